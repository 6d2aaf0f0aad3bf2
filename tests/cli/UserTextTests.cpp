// Texts for a person outside Qt (airh, the handset's folder): the values filled into a text, and
// the table a locale chooses.
#include <gtest/gtest.h>

#include <QLocale>

#include "AirHBookmark.h"
#include "AirHPhoneException.h"
#include "BackupText.h"
#include "UserText.h"

using namespace airh;

namespace {

TEST(UserText, FillsEachPlaceholderOnceWithTheBytesOfItsValue) {
    struct Case {
        const char* text;
        std::initializer_list<std::string> values;
        std::string filled;
    };
    const Case cases[] = {
        {"%1: %2", {"a.txt", "gone"}, "a.txt: gone"},
        {"%2 (%1)", {"first", "second"}, "second (first)"},  // a translation may reorder them
        {"%1 and %1", {"x"}, "x and x"},
        // A value is never searched for placeholders itself.
        {"%1 then %2", {"%2", "b"}, "%2 then b"},
        // A path that is not UTF-8 keeps its bytes.
        {"%1: not a folder", {"dir\xFF\xFE"}, "dir\xFF\xFE: not a folder"},
        // Placeholders without a value, and other percent signs, stay as they stand.
        {"%1 of %3", {"a", "b"}, "a of %3"},
        {"100% done, %0, %", {"x"}, "100% done, %0, %"},
        {"%10 %1", {"1", "2", "3", "4", "5", "6", "7", "8", "9", "ten"}, "ten 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(fillPlaceholders(c.text, c.values), c.filled);
    }
    EXPECT_EQ(UserText("bookmark %1 of %2: %3").arg(std::size_t{7}, 100, "name"),
              "bookmark 7 of 100: name");
}

// Switches to a language for one test and back to English after it.
class UserTextLanguage : public ::testing::Test {
protected:
    void TearDown() override { useLanguageOf(QLocale::c()); }
};

TEST_F(UserTextLanguage, AJapaneseLocaleTranslatesAirhsAndTheLibrarysTexts) {
    ASSERT_TRUE(useLanguageOf(QLocale(QLocale::Japanese, QLocale::Japan)));
    EXPECT_EQ(translate("airh", "Commands:"), "\xE3\x82\xB3\xE3\x83\x9E\xE3\x83\xB3\xE3\x83\x89:");
    EXPECT_EQ(translate("airh", "%1: not a folder").arg("/tmp/x"),
              "/tmp/x: \xE3\x83\x95\xE3\x82\xA9\xE3\x83\xAB\xE3\x83\x80\xE3\x81\xA7\xE3\x81\xAF"
              "\xE3\x81\x82\xE3\x82\x8A\xE3\x81\xBE\xE3\x81\x9B\xE3\x82\x93");  // フォルダではありません
    // A text the table does not have is itself.
    EXPECT_EQ(translate("airh", "no such text"), "no such text");

    AirHPhoneException failure(AirHPhoneException::Kind::CannotWriteFile, "No space left on device");
    // ファイルに書き込めませんでした。 (the system's reason as the system gives it)
    EXPECT_EQ(failureText(failure),
              "\xE3\x83\x95\xE3\x82\xA1\xE3\x82\xA4\xE3\x83\xAB\xE3\x81\xAB\xE6\x9B\xB8\xE3\x81"
              "\x8D\xE8\xBE\xBC\xE3\x82\x81\xE3\x81\xBE\xE3\x81\x9B\xE3\x82\x93\xE3\x81\xA7\xE3"
              "\x81\x97\xE3\x81\x9F\xE3\x80\x82 (No space left on device)");

    // The bookmark record describes a refused URL in the same language.
    AirHBookmarkError refusal;
    EXPECT_FALSE(AirHBookmark::validateLocation("http://x/" + std::string(300, 'a'), &refusal));
    EXPECT_EQ(refusal.localizedDescription,
              "URL\xE3\x81\xAF""256\xE3\x83\x90\xE3\x82\xA4\xE3\x83\x88\xE3\x82\x92\xE8\xB6\x85"
              "\xE3\x81\x88\xE3\x82\x8B\xE3\x81\x93\xE3\x81\xA8\xE3\x81\xAF\xE3\x81\xA7\xE3\x81"
              "\x8D\xE3\x81\xBE\xE3\x81\x9B\xE3\x82\x93\xE3\x80\x82");  // URLは256バイトを超えることはできません。
}

TEST_F(UserTextLanguage, ALocaleWithoutATableGoesBackToEnglish) {
    // Each time after Japanese, so that a table left over from it would show.
    for (const QLocale& other : {QLocale::c(), QLocale(QLocale::German, QLocale::Germany)}) {
        SCOPED_TRACE(other.name().toStdString());
        ASSERT_TRUE(useLanguageOf(QLocale(QLocale::Japanese, QLocale::Japan)));
        EXPECT_FALSE(useLanguageOf(other));
        EXPECT_EQ(translate("airh", "Commands:"), "Commands:");
        EXPECT_EQ(libraryText(airh::msg::kNotConnected), airh::msg::kNotConnected);
        AirHBookmarkError refusal;
        AirHBookmark::validateLocation("http://x/" + std::string(300, 'a'), &refusal);
        EXPECT_EQ(refusal.localizedDescription, airh::msg::kURLTooLong);
    }
}

TEST(BackupText, OneFileIsSaidInTheSingular) {
    struct Case {
        std::string text;
        std::string expected;
    };
    for (const Case& c : {
             Case{restoreSummaryText("B", 1, 0, 2),
                  "Restored from B: 1 file sent, 0 already there, 2 left alone."},
             Case{restoreSummaryText("B", 3, 1, 0),
                  "Restored from B: 3 files sent, 1 already there, 0 left alone."},
             Case{backupKeptText("B", 1), "The backup in B keeps what it held and the 1 file this "
                                          "run copied; the next backup goes on from there."},
             Case{backupKeptText("B", 0), "The backup in B keeps what it held and the 0 files "
                                          "this run copied; the next backup goes on from there."},
         }) {
        EXPECT_EQ(c.text, c.expected);
    }
}

}  // namespace
