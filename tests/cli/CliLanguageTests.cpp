// airh in the user's language: chosen from the locale's variables, for its help, its messages and
// its prompts, while what programs read stays the same in every language.
#include <gtest/gtest.h>

#include "CliTestSupport.h"

using namespace airh::test;

namespace {

// A marker of each language's help.
constexpr char kEnglishHeading[] = "\nCommands:\n";
// The newlines on both sides make the marker match a heading on a line of its own, not the same
// word inside a sentence.
constexpr char kJapaneseHeading[] = "\n\xE3\x82\xB3\xE3\x83\x9E\xE3\x83\xB3\xE3\x83\x89:\n";  // コマンド:

// Runs the program without an emulated handset, with the locale's variables as its environment
// settings and the given text on standard input.
RunResult runIn(const Locale& locale, const std::vector<std::string>& args,
                const std::string& input = "") {
    RunOptions options;
    options.environment = locale;
    options.input = input;
    return runAirh(args, options);
}

// Splits at newlines and drops them. Blank lines stay as empty strings, and a final newline adds
// no extra line: "a\n\nb\n" gives "a", "" and "b".
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        // The last line may lack a newline. The start then moves past the end of the text and the
        // loop stops.
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// The cells of each line of a table whose columns are two or more spaces apart.
std::vector<std::vector<std::string>> cellsOf(const std::string& table) {
    std::vector<std::vector<std::string>> rows;
    for (const std::string& line : linesOf(table)) {
        std::vector<std::string> cells;
        // Leading spaces are skipped first; a blank line has no start and gives a row without
        // cells.
        for (std::size_t start = line.find_first_not_of(' '); start != std::string::npos;) {
            // Only a double space ends a cell, so "01/31/06 18:45" stays in one piece.
            std::size_t end = line.find("  ", start);
            cells.push_back(line.substr(start, end == std::string::npos ? end : end - start));
            // Skips the rest of the gap, however wide. Trailing spaces leave nothing to find,
            // which ends the row without an empty cell.
            start = end == std::string::npos ? end : line.find_first_not_of(' ', end);
        }
        rows.push_back(cells);
    }
    return rows;
}

TEST(AirhLanguage, ComesFromTheLocaleVariablesAndIsEnglishForC) {
    struct Case {
        Locale locale;
        bool japanese;
    };
    // The rows pin the order of precedence. LC_ALL beats LANG in both directions, LC_MESSAGES
    // beats LANG, and LANGUAGE picks Japanese although LANG says English. C, C.UTF-8 and POSIX
    // mean English, as does a language the program has no texts for.
    const Case cases[] = {
        {{{"LANG", "ja_JP.UTF-8"}}, true},
        {{{"LC_MESSAGES", "ja_JP.UTF-8"}}, true},
        {{{"LC_ALL", "ja_JP.UTF-8"}, {"LANG", "C"}}, true},
        {{{"LANG", "en_US.UTF-8"}, {"LANGUAGE", "ja:en"}}, true},
        {{{"LANG", "ja_JP.UTF-8"}, {"LC_ALL", "C"}}, false},
        {{{"LANG", "ja_JP.UTF-8"}, {"LC_ALL", "C.UTF-8"}}, false},
        {{{"LANG", "ja_JP.UTF-8"}, {"LC_MESSAGES", "POSIX"}}, false},
        {{{"LANG", "de_DE.UTF-8"}}, false},  // a language without a table
        {{{"LANG", ""}}, false},             // none at all
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.locale));
        RunResult help = runIn(c.locale, {"--help"});
        EXPECT_EQ(help.exitStatus, 0);
        // One heading is enough to tell which language the whole help was printed in.
        EXPECT_NE(help.out.find(c.japanese ? kJapaneseHeading : kEnglishHeading),
                  std::string::npos)
            << help.out;
    }
}

TEST(AirhLanguage, HelpIsTranslatedButNotTheCommandsAndOptions) {
    RunResult english = runIn(kEnglish, {"--help"});
    RunResult japanese = runIn(kJapanese, {"--help"});
    ASSERT_EQ(english.exitStatus, 0);
    ASSERT_EQ(japanese.exitStatus, 0);

    // Every usage line says the same after its first word ("Usage:", "or:").
    std::vector<std::string> usage;
    for (const std::string& line : linesOf(english.out)) {
        // The space before the program's name is kept, so the part compared starts right after the
        // translated first word: "Usage: airh ..." leaves " airh ...".
        std::size_t program = line.find(" airh ");
        if (line.rfind("Usage: ", 0) == 0 || line.rfind("  or:  ", 0) == 0) {
            usage.push_back(line.substr(program));
        }
    }
    // A usage line added to the help has to be counted here too. The fixed number also keeps the
    // loop below from passing over an empty list.
    ASSERT_EQ(usage.size(), 14u) << english.out;
    std::size_t at = 0;
    for (const std::string& line : usage) {
        // Each search starts where the last match began, so the Japanese help has to list the
        // lines in the same order. After a miss the position is past the end, and the lines that
        // follow fail as well.
        at = japanese.out.find(line + "\n", at);
        EXPECT_NE(at, std::string::npos) << line << "\n" << japanese.out;
    }
    // The trailing spaces belong to the check: each term fills 23 characters, so the descriptions
    // start in the same column as in English.
    for (const char* term : {"  --device PATH        ", "  --password-stdin     ",
                             "  --silence-limit SEC  ", "  get NAME...          ",
                             "  bookmarks export     "}) {
        EXPECT_NE(japanese.out.find(term), std::string::npos) << term;
    }
    // The descriptions are Japanese, with the values filled in.
    EXPECT_NE(japanese.out.find("/dev/cu.ah-k3001v.data"), std::string::npos);
    // The default silence limit of 30 seconds has to appear inside the translated text.
    EXPECT_NE(japanese.out.find("(\xE7\x9C\x81\xE7\x95\xA5\xE6\x99\x82 30)"), std::string::npos)
        << japanese.out;  // (省略時 30)
    // Pieces of the English descriptions; finding one would mean a text was left untranslated.
    for (const char* english : {"copy files out", "Exit status", "a slow line"}) {
        EXPECT_EQ(japanese.out.find(english), std::string::npos) << english;
    }
}

TEST(AirhLanguage, UsageErrorsInTheUsersLanguageWithTheSameStatus) {
    struct Case {
        std::vector<std::string> args;
        const char* english;
        const char* japanese;
    };
    // The third row gives only a fragment of the Japanese message, which is why the Japanese texts
    // are searched for anywhere while the English ones have to start the output.
    const Case cases[] = {
        {{"frob"}, "airh: unknown command 'frob'\n",
         "airh: \xE4\xB8\x8D\xE6\x98\x8E\xE3\x81\xAA\xE3\x82\xB3\xE3\x83\x9E\xE3\x83\xB3\xE3\x83\x89"
         "\xE3\x81\xA7\xE3\x81\x99: 'frob'\n"},  // 不明なコマンドです: 'frob'
        {{"bookmarks"}, "airh: bookmarks needs 'export' or 'import'\n",
         "airh: bookmarks \xE3\x81\xAB\xE3\x81\xAF'export' \xE3\x81\xBE\xE3\x81\x9F\xE3\x81\xAF "
         "'import'\xE3\x81\x8C\xE5\xBF\x85\xE8\xA6\x81\xE3\x81\xA7\xE3\x81\x99\n"},
        // bookmarks には'export' または 'import'が必要です
        {{"list", "--silence-limit", "0"},
         "airh: --silence-limit needs a number of seconds above 0 and at most 3600, not '0'\n",
         "3600\xE4\xBB\xA5\xE4\xB8\x8B"},  // 3600以下
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        RunResult english = runIn(kEnglish, c.args);
        RunResult japanese = runIn(kJapanese, c.args);
        // Status 2 stands for a usage error in both languages, apart from the 1 given when a
        // command fails.
        EXPECT_EQ(english.exitStatus, 2);
        EXPECT_EQ(japanese.exitStatus, 2);
        // Standard output stays empty, so a program reading it does not take an error for data.
        EXPECT_EQ(english.out, "");
        EXPECT_EQ(japanese.out, "");
        EXPECT_EQ(english.err.rfind(c.english, 0), 0u) << english.err;
        // The hint follows the specific message, which the check above requires at the very start.
        EXPECT_NE(english.err.find("Try 'airh --help' for more information.\n"),
                  std::string::npos);
        EXPECT_NE(japanese.err.find(c.japanese), std::string::npos) << japanese.err;
        // 詳しくは 'airh --help' を実行してください。
        EXPECT_NE(japanese.err.find("\n\xE8\xA9\xB3\xE3\x81\x97\xE3\x81\x8F\xE3\x81\xAF 'airh --help'"),
                  std::string::npos)
            << japanese.err;
    }
}

// ---------------------------------------------------------------------------------------------

using AirhLanguageWithHandset = AirhAgainstHandset;

TEST_F(AirhLanguageWithHandset, TheLibrarysFailuresAndThePasswordsRefusalInTheUsersLanguage) {
    // The path lies in the test's own work folder, where nothing has that name, so opening the
    // device fails before a password matters.
    const std::vector<std::string> missing = {
        "--device", (work.path() / "no-such-device").string(), "--password-stdin", "list"};
    RunResult english = runIn(kEnglish, missing, "1234\n");
    RunResult japanese = runIn(kJapanese, missing, "1234\n");
    EXPECT_EQ(english.exitStatus, 1);
    EXPECT_EQ(japanese.exitStatus, 1);
    // The whole output is compared: the program's prefix and the translated message, with no
    // English text beside them.
    EXPECT_EQ(english.err, "airh: The AIR-EDGE PHONE wasn't connected.\n");
    // AIR-EDGE PHONEが接続されていません。
    EXPECT_EQ(japanese.err, "airh: AIR-EDGE PHONE\xE3\x81\x8C\xE6\x8E\xA5\xE7\xB6\x9A\xE3\x81\x95"
                            "\xE3\x82\x8C\xE3\x81\xA6\xE3\x81\x84\xE3\x81\xBE\xE3\x81\x9B\xE3\x82"
                            "\x93\xE3\x80\x82\n");

    // A wrong password, sent to a handset that is there and answers, unlike the missing device
    // above.
    RunResult refused = airh({"list"}, "9876", kJapanese);
    // A refused password has its own status, so a script can tell it from other failures without
    // reading the translated message.
    EXPECT_EQ(refused.exitStatus, 3);
    // AIR-EDGE PHONEがパスワードを受け付けませんでした。
    EXPECT_EQ(refused.err, "airh: AIR-EDGE PHONE\xE3\x81\x8C\xE3\x83\x91\xE3\x82\xB9\xE3\x83\xAF"
                           "\xE3\x83\xBC\xE3\x83\x89\xE3\x82\x92\xE5\x8F\x97\xE3\x81\x91\xE4\xBB"
                           "\x98\xE3\x81\x91\xE3\x81\xBE\xE3\x81\x9B\xE3\x82\x93\xE3\x81\xA7\xE3"
                           "\x81\x97\xE3\x81\x9F\xE3\x80\x82\n");
}

TEST_F(AirhLanguageWithHandset, AnImportsWarningsAndRefusalInTheUsersLanguage) {
    // A data: bookmark left out, and a name with a character Shift_JIS lacks.
    const std::string file = airh::test::bookmarkFixture("japanese.html").string();
    // One file brings out both texts: a warning for a bookmark that is left out, and a refusal for
    // another whose name cannot be sent.
    RunResult run = airh({"bookmarks", "import", file}, kHandsetPassword, kJapanese);
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_NE(run.err.find("airh: 警告: 端末で開けないブックマーク1件を除きました"), std::string::npos)
        << run.err;
    // Matched as one string, so the line naming the third bookmark has to follow the refusal
    // directly. The name is shown with the character that caused it.
    EXPECT_NE(run.err.find("端末が受け付けられないブックマークがあります。何も送信していません。\n"
                           "  ブックマーク 3 (カフェ ☕ 銀座): 名前にAIR-EDGE PHONEで使用できない文字が"
                           "含まれています。\n"),
              std::string::npos)
        << run.err;
    // Bears out the message's claim that nothing was sent.
    EXPECT_TRUE(handset.emulator().receivedFrames().empty());
}

TEST_F(AirhLanguageWithHandset, WhatProgramsReadIsTheSameInEveryLanguage) {
    // The dates and the Japanese name below are there because they are the values a language
    // setting might change.
    handset.putFile("photo.jpg", "12345", localTime(2006, 1, 31, 18, 45));
    handset.putFile("\xE3\x83\xA1\xE3\x83\xA2.txt", "memo", localTime(2007, 12, 1, 0, 5));  // メモ.txt
    handset.emulator().setBookmarks({{"Search", "http://www.example.jp/", 1, 0}});

    // These outputs are meant for other programs, so a translated key or a date in the locale's
    // form would break their readers.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"list", "--json"},
          {"bookmarks", "export", "--format", "html"},
          {"bookmarks", "export", "--format", "json"},
          {"bookmarks", "export", "--format", "plist"}}) {
        SCOPED_TRACE(testing::PrintToString(args));
        RunResult english = airh(args, kHandsetPassword, kEnglish);
        RunResult japanese = airh(args, kHandsetPassword, kJapanese);
        ASSERT_EQ(english.exitStatus, 0) << english.err;
        ASSERT_EQ(japanese.exitStatus, 0) << japanese.err;
        // Compared byte for byte, including the order of the entries.
        EXPECT_EQ(japanese.out, english.out);
    }

    // The table: a heading for people in their language, over the same values in the rows. The
    // columns are as wide as their heading needs, so the spaces between them may differ.
    RunResult english = airh({"list"}, kHandsetPassword, kEnglish);
    RunResult japanese = airh({"list"}, kHandsetPassword, kJapanese);
    ASSERT_EQ(english.exitStatus, 0) << english.err;
    ASSERT_EQ(japanese.exitStatus, 0) << japanese.err;
    std::vector<std::vector<std::string>> englishRows = cellsOf(english.out);
    std::vector<std::vector<std::string>> japaneseRows = cellsOf(japanese.out);
    // The heading and one row for each of the two files; the checks below index these rows, so a
    // different count stops the test.
    ASSERT_EQ(englishRows.size(), 3u) << english.out;
    ASSERT_EQ(japaneseRows.size(), 3u) << japanese.out;
    EXPECT_EQ(englishRows[0], (std::vector<std::string>{"Name", "Type", "Size", "Date"}));
    // 名前, 種類, サイズ, 日付
    EXPECT_EQ(japaneseRows[0],
              (std::vector<std::string>{"\xE5\x90\x8D\xE5\x89\x8D", "\xE7\xA8\xAE\xE9\xA1\x9E",
                                        "\xE3\x82\xB5\xE3\x82\xA4\xE3\x82\xBA",
                                        "\xE6\x97\xA5\xE4\xBB\x98"}));
    // Everything below the heading has to agree cell by cell, including the type names and the
    // date's form, which Japanese does not change.
    EXPECT_EQ(std::vector(japaneseRows.begin() + 1, japaneseRows.end()),
              std::vector(englishRows.begin() + 1, englishRows.end()));
    // Pins the values themselves, since the comparison above would also pass if both languages
    // were wrong in the same way.
    EXPECT_EQ(englishRows[1], (std::vector<std::string>{"photo.jpg", "jpeg", "5", "01/31/06 18:45"}));

    // get prints the files it wrote, whatever the language.
    RunResult copied = airh({"get", "photo.jpg"}, kHandsetPassword, kJapanese);
    ASSERT_EQ(copied.exitStatus, 0) << copied.err;
    // Without --to the path starts with the current folder, and no translated words surround it,
    // so a script can use the line as a path.
    EXPECT_EQ(copied.out, "./photo.jpg\n");
}

TEST_F(AirhLanguageWithHandset, ThePromptsAndTheProgressBarOnATerminal) {
    // A single file, so the progress bar's count ends at 1/1 in both languages.
    handset.putFile("big.bin", std::string(100000, 'x'));
    struct Case {
        const Locale* locale;
        const char* prompt;
        const char* refused;
        const char* saveQuestion;
        const char* listing;
        const char* files;
    };
    // Each row follows one dialogue in order: the prompt, the refusal, the question about saving,
    // and then two texts of the progress bar.
    const Case cases[] = {
        {&kEnglish, "Password for the AIR-EDGE PHONE: ", "The AIR-EDGE PHONE refused the password.",
         "Save the password in the keyring? [y/N] ", "Updating the file list...", "1/1 files"},
        // AIR-EDGE PHONEのパスワード: / ...がパスワードを受け付けませんでした。 /
        // パスワードをキーリングに保存しますか? [y/N] / ファイル一覧を更新しています... / 1/1 個のファイル
        {&kJapanese, "AIR-EDGE PHONE\xE3\x81\xAE\xE3\x83\x91\xE3\x82\xB9\xE3\x83\xAF\xE3\x83\xBC"
                     "\xE3\x83\x89: ",
         "\xE3\x83\x91\xE3\x82\xB9\xE3\x83\xAF\xE3\x83\xBC\xE3\x83\x89\xE3\x82\x92\xE5\x8F\x97"
         "\xE3\x81\x91\xE4\xBB\x98\xE3\x81\x91\xE3\x81\xBE\xE3\x81\x9B\xE3\x82\x93",
         "\xE3\x82\xAD\xE3\x83\xBC\xE3\x83\xAA\xE3\x83\xB3\xE3\x82\xB0\xE3\x81\xAB\xE4\xBF\x9D"
         "\xE5\xAD\x98\xE3\x81\x97\xE3\x81\xBE\xE3\x81\x99\xE3\x81\x8B? [y/N] ",
         "\xE3\x83\x95\xE3\x82\xA1\xE3\x82\xA4\xE3\x83\xAB\xE4\xB8\x80\xE8\xA6\xA7\xE3\x82\x92"
         "\xE6\x9B\xB4\xE6\x96\xB0\xE3\x81\x97\xE3\x81\xA6\xE3\x81\x84\xE3\x81\xBE\xE3\x81\x99...",
         "1/1 \xE5\x80\x8B\xE3\x81\xAE\xE3\x83\x95\xE3\x82\xA1\xE3\x82\xA4\xE3\x83\xAB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(*c.locale));
        // A new folder for each language; in a shared one the second copy would find its name
        // taken and be written under another.
        TempDir destination;
        RunOptions options;
        options.environment = *c.locale;
        // The prompts and the bar need a terminal, so the program gets one here, and
        // --password-stdin is left out to make it ask.
        TerminalRun run({"--device", handset.devicePath(), "get", "big.bin", "--to",
                         destination.path().string()},
                        options);
        ASSERT_TRUE(run.waitFor(c.prompt)) << run.transcript();
        // A wrong password first, to see the refusal and to have the question asked again.
        run.type("9999\n");
        ASSERT_TRUE(run.waitFor(c.refused)) << run.transcript();
        // Waits for the prompt's second appearance. The first one is still in the transcript and
        // would satisfy a plain wait at once, before the program is ready for the next password.
        ASSERT_TRUE(run.waitFor(c.prompt, std::chrono::seconds(30), 2)) << run.transcript();
        run.type(std::string(kHandsetPassword) + "\n");
        // Asked only by builds with keyring support.
        if (run.waitFor(c.saveQuestion, std::chrono::seconds(10))) run.type("n\n");
        RunResult result = run.finish();
        // The refused first attempt does not count against the run once the second password is
        // accepted.
        EXPECT_EQ(result.exitStatus, 0) << result.out;
        // The bar's texts are looked for in the full output after the program has ended, so it
        // does not matter how briefly they were on screen.
        EXPECT_NE(result.out.find(c.listing), std::string::npos) << result.out;
        EXPECT_NE(result.out.find(c.files), std::string::npos) << result.out;
    }
}

}  // namespace
