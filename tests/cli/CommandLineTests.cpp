// Command lines the tool accepts, and what it makes of them.
#include <gtest/gtest.h>

#include "AirHPhone.h"
#include "CommandContext.h"
#include "CommandLine.h"

using namespace airh::cli;
using airh::BookmarkFormat;

namespace {

// Each parse yields an Invocation: a pointer to the matched command, the fields its options set,
// and the operands in the order given. Options may stand before or after the command's name, and a
// value may follow as the next argument or after '='. Fields no option touched must keep their
// defaults.
TEST(CommandLine, ReadsEachCommandWithItsOptionsInAnyPosition) {
    Invocation list = parseCommandLine({"list", "--json", "--device=/dev/ttyACM0"});
    EXPECT_EQ(list.command->name, "list");
    EXPECT_TRUE(list.json);
    EXPECT_EQ(list.devicePath, "/dev/ttyACM0");
    EXPECT_FALSE(list.passwordFromStdin);

    // "out" is taken by --to as its value, so it is no operand. After "--" nothing is read as an
    // option: "-dash.txt" and the second "--to" join the two names before them, which makes four
    // operands.
    Invocation get = parseCommandLine(
        {"--password-stdin", "get", "a.jpg", "--to", "out", "b c.txt", "--", "-dash.txt", "--to"});
    EXPECT_EQ(get.command->name, "get");
    EXPECT_TRUE(get.passwordFromStdin);
    EXPECT_EQ(get.devicePath, kDefaultDevicePath);
    EXPECT_EQ(get.destinationFolder, "out");
    EXPECT_EQ(get.operands, (std::vector<std::string>{"a.jpg", "b c.txt", "-dash.txt", "--to"}));

    // A lone "-" is an operand, although it starts like an option.
    Invocation put = parseCommandLine({"put", "--replace", "x", "-"});
    EXPECT_EQ(put.command->name, "put");
    EXPECT_TRUE(put.replace);
    EXPECT_EQ(put.operands, (std::vector<std::string>{"x", "-"}));

    // The two words "bookmarks export" select one command, whose name holds both; neither is left
    // among the operands.
    Invocation exported = parseCommandLine({"bookmarks", "export", "-o", "b.html", "--format=json"});
    EXPECT_EQ(exported.command->name, "bookmarks export");
    EXPECT_EQ(exported.outputPath, "b.html");
    EXPECT_EQ(exported.format, BookmarkFormat::Json);

    Invocation imported = parseCommandLine({"bookmarks", "import", "b.plist"});
    EXPECT_EQ(imported.command->name, "bookmarks import");
    EXPECT_EQ(imported.operands, std::vector<std::string>{"b.plist"});

    Invocation mount = parseCommandLine({"mount", "--read-only", "/mnt/phone"});
    EXPECT_EQ(mount.command->name, "mount");
    EXPECT_TRUE(mount.readOnly);
    EXPECT_EQ(mount.operands, std::vector<std::string>{"/mnt/phone"});
    EXPECT_FALSE(parseCommandLine({"mount", "/mnt/phone"}).readOnly);

    // Without the option the limit has no value at all, so a caller can tell "not given" from a
    // duration.
    EXPECT_EQ(list.silenceLimit, std::nullopt);
    // The argument is in seconds and may have a fraction, which must survive the conversion: 0.25
    // becomes 250 ms, not 0 s.
    EXPECT_EQ(parseCommandLine({"--silence-limit", "0.25", "list"}).silenceLimit,
              std::chrono::milliseconds(250));
    EXPECT_EQ(parseCommandLine({"list", "--silence-limit=90"}).silenceLimit,
              std::chrono::seconds(90));

    EXPECT_TRUE(parseCommandLine({"put", "x", "--help"}).help);
    // Accepted with no command, where an empty command line is refused with "no command given".
    EXPECT_TRUE(parseCommandLine({"--version"}).version);
}

TEST(CommandLine, RefusesWhatItCannotRunWithAOneLineReason) {
    struct Case {
        std::vector<std::string> args;
        // Only a part of the message: it is searched for, so a case can leave out the wording
        // around it.
        const char* reason;
    };
    // Several cases sit at an edge. 3601 is the first whole number above the limit of 3600, and
    // 0.0001 s is a tenth of a millisecond, refused although it is above 0. "-1" is read as the
    // value of --silence-limit, not as an unknown option. An empty value, as in "--to=", counts as
    // none.
    const Case cases[] = {
        {{}, "no command given"},
        {{"copy"}, "unknown command 'copy'"},
        {{"list", "--to", "x"}, "--to does not apply to this command"},
        {{"get", "a", "--replace"}, "--replace does not apply"},
        {{"bookmarks", "import", "a.json", "--format", "json"}, "--format does not apply"},
        {{"get", "--to="}, "--to needs a folder"},
        {{"list", "--device"}, "--device needs a value"},
        {{"list", "--json=1"}, "--json takes no value"},
        {{"list", "-x"}, "unknown option '-x'"},
        {{"bookmarks", "export", "--format", "csv"}, "unknown format 'csv' (use plist, json or html)"},
        {{"list", "--silence-limit", "0"}, "--silence-limit needs a number of seconds above 0"},
        {{"list", "--silence-limit", "-1"}, "--silence-limit needs a number of seconds"},
        {{"list", "--silence-limit", "0.0001"}, "--silence-limit needs a number of seconds"},
        {{"list", "--silence-limit", "3601"}, "at most 3600, not '3601'"},
        {{"list", "--silence-limit", "30s"}, "--silence-limit needs a number of seconds"},
        {{"list", "--silence-limit", "nan"}, "--silence-limit needs a number of seconds"},
        {{"list", "--silence-limit"}, "--silence-limit needs a value"},
        {{"list", "x"}, "list takes no operands"},
        {{"get", "--to", "x"}, "get needs the name of at least one file"},
        {{"bookmarks", "import", "a.json", "b.json"}, "bookmarks import needs one file"},
        {{"bookmarks"}, "bookmarks needs 'export' or 'import'"},
        {{"bookmarks", "delete"}, "unknown bookmarks command 'delete'"},
        {{"mount", "a", "b"}, "mount needs one folder to mount on"},
        {{"put", "x", "--read-only"}, "--read-only does not apply"},
        {{"mount", "a", "--read-only=yes"}, "--read-only takes no value"},
        {{"backup", "a", "b"}, "backup needs one folder"},
        {{"restore", "--dry-run"}, "restore needs the backup's folder"},
        {{"backup", "a", "--dry-run"}, "--dry-run does not apply"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        try {
            // The result is dropped because only a UsageError passes. An exception of another type
            // would leave the loop and fail the test with the later cases untried.
            parseCommandLine(c.args);
            // Records the failure without returning, so the remaining cases still run.
            ADD_FAILURE() << "accepted";
        } catch (const UsageError& error) {
            EXPECT_NE(std::string(error.what()).find(c.reason), std::string::npos) << error.what();
            EXPECT_EQ(std::string(error.what()).find('\n'), std::string::npos);
        }
    }
}

// A command the tool does not have yet is one entry: its usage line, its lines under Commands, its
// operands and its options all come from the entry.
TEST(CommandTable, ANewCommandIsOneEntry) {
    // Stand-ins for the fields the real options would keep their values in.
    static const CommandOption readOnly{"--read-only", "", "", "", false,
                                        [](Invocation& invocation, const std::string&,
                                           const std::string&) { invocation.replace = true; }};
    // The table keeps a pointer to the option, so the option has to outlive it. It sets another
    // field than readOnly does, which lets the checks below tell which of the two was applied.
    static const CommandOption probe{"--probe", "", "", "", false,
                                     [](Invocation& invocation, const std::string&,
                                        const std::string&) { invocation.json = true; }};
    auto runNothing = [](CommandContext&) {};
    // The general options are the tool's own, so the usage lines below start with --device and
    // --password-stdin. The third string of an entry completes its refusal: "mount" and "one
    // folder to mount on" give "mount needs one folder to mount on".
    const CommandTable table{
        commandTable().generalOptions,
        {{"mount", "MOUNTPOINT", "one folder to mount on", {&readOnly},
          "show the handset's files as the folder\nMOUNTPOINT until it is unmounted", runNothing},
         {"detect", "", "", {&probe}, "whether a handset is plugged in", runNothing}}};

    std::string help = helpText(table);
    // One usage line per entry, in table order, with the entry's own options in brackets after its
    // operands.
    EXPECT_NE(help.find("Usage: airh [--device PATH] [--password-stdin] mount MOUNTPOINT [--read-only]\n"
                        "  or:  airh [--device PATH] [--password-stdin] detect [--probe]\n"
                        "  or:  airh --help | --version\n"),
              std::string::npos)
        << help;
    // Descriptions start after 23 characters: "  mount MOUNTPOINT" takes 18 and 5 spaces follow, "
    // detect" takes 8 and 15 follow. A line break inside a description is continued at the same
    // column.
    EXPECT_NE(help.find("Commands:\n"
                        "  mount MOUNTPOINT     show the handset's files as the folder\n"
                        "                       MOUNTPOINT until it is unmounted\n"
                        "  detect               whether a handset is plugged in\n\n"),
              std::string::npos)
        << help;
    // Operands too long for the column stay in the usage line only.
    EXPECT_NE(helpText().find("\n  bookmarks import     write the bookmarks of FILE"), std::string::npos);

    // The option comes before the command it belongs to, so whether it applies can be settled only
    // once the command is known.
    Invocation mount = parseCommandLine({"--read-only", "mount", "/mnt/phone"}, table);
    // Compares addresses: the Invocation points into the table it was parsed with, so that table
    // must outlive it.
    EXPECT_EQ(mount.command, &table.commands[0]);
    EXPECT_EQ(mount.operands, std::vector<std::string>{"/mnt/phone"});
    EXPECT_TRUE(mount.replace);
    Invocation detect = parseCommandLine({"detect", "--probe"}, table);
    EXPECT_EQ(detect.command, &table.commands[1]);
    EXPECT_TRUE(detect.json);

    struct Case {
        std::vector<std::string> args;
        const char* reason;
    };
    // "list" is a command of the tool's own table, yet unknown here: the table passed in replaces
    // that one and is not added to it.
    const Case cases[] = {
        {{"mount"}, "mount needs one folder to mount on"},
        {{"mount", "a", "b"}, "mount needs one folder to mount on"},
        {{"detect", "x"}, "detect takes no operands"},
        {{"detect", "--read-only"}, "--read-only does not apply to this command"},
        {{"mount", "a", "--probe"}, "--probe does not apply to this command"},
        {{"list"}, "unknown command 'list'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        try {
            parseCommandLine(c.args, table);
            ADD_FAILURE() << "accepted";
        } catch (const UsageError& error) {
            // The whole message must match here, not just a part of it.
            EXPECT_EQ(std::string(error.what()), c.reason);
        }
    }
}

// How many operands each form of a usage line takes.
TEST(CommandTable, TakesTheOperandsItsUsageLineShows) {
    auto runNothing = [](CommandContext&) {};
    // Nothing but the operands string tells how many an entry takes: empty means none, a plain
    // word one, "..." one or more, and brackets make the part optional. So "DIR [NAME...]" needs
    // one operand and may have more.
    const CommandTable table{commandTable().generalOptions,
                             {{"none", "", "", {}, "", runNothing},
                              {"one", "FILE", "one file", {}, "", runNothing},
                              {"many", "NAME...", "a name", {}, "", runNothing},
                              {"maybe", "[FOLDER]", "one folder", {}, "", runNothing},
                              {"some", "DIR [NAME...]", "a folder", {}, "", runNothing}}};
    struct Case {
        const char* command;
        std::size_t least;
        std::size_t most;  // of the counts tried, 0 to 3
        const char* reason;
    };
    // A most of 3 is only the highest count tried: "many" and "some" must accept every count from
    // their least up to the end of the loop.
    const Case cases[] = {{"none", 0, 0, "none takes no operands"},
                          {"one", 1, 1, "one needs one file"},
                          {"many", 1, 3, "many needs a name"},
                          {"maybe", 0, 1, "maybe needs one folder"},
                          {"some", 1, 3, "some needs a folder"}};
    for (const Case& c : cases) {
        for (std::size_t count = 0; count <= 3; ++count) {
            SCOPED_TRACE(std::string(c.command) + " with " + std::to_string(count));
            std::vector<std::string> args{c.command};
            // The names differ (op0, op1, op2), so a lost or reordered operand shows in the
            // comparison.
            for (std::size_t i = 0; i < count; ++i) args.push_back("op" + std::to_string(i));
            if (count >= c.least && count <= c.most) {
                // Skips the command's name; what is left must come back complete and in order. For
                // "none" with 0 both sides are empty.
                EXPECT_EQ(parseCommandLine(args, table).operands,
                          std::vector<std::string>(args.begin() + 1, args.end()));
                continue;
            }
            try {
                parseCommandLine(args, table);
                ADD_FAILURE() << "accepted";
            } catch (const UsageError& error) {
                // Too few and too many give the same message: "one" answers both 0 and 2 operands
                // with "one needs one file".
                EXPECT_EQ(std::string(error.what()), c.reason);
            }
        }
    }
}

}  // namespace
