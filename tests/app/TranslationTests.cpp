// The string table: the Japanese table covers every library message and is chosen by a Japanese
// locale; the options the program takes from its command line.
#include <QFile>
#include <QTranslator>

#include "AirHBookmark.h"
#include "AirHPhoneException.h"
#include "AppOptions.h"
#include "AppTestSupport.h"
#include "FileTypeTable.h"
#include "HandsetFindingsText.h"
#include "HandsetReport.h"
#include "LibraryText.h"
#include "Translations.h"

namespace {

using namespace airh;
using namespace airh::test;

// Checks the program's texts at three depths, then its command line. The first tests compare the
// application's key lists with the texts the library gives and look the keys up in a translator of
// their own, so nothing is installed. The locale tests go through installTranslations, which
// changes what the whole process shows; each case therefore ends with removeTranslations, or its
// language would leak into the next. The JapaneseAppTest cases read finished sentences from alerts
// and from a rendered report. The Options tests parse argument lists directly, and the refusals
// run in child processes because they end the program.
TEST(StringTable, EveryLibraryMessageIsAKeyOfTheTable) {
    // Every kind, up to the first value that is none (whose message is empty): a kind added to
    // the library needs its message in the table too.
    using Kind = AirHPhoneException::Kind;
    const QStringList keys = libraryTextKeys();
    int kinds = 0;
    // The condition fetches the message and tests its first character, so the first empty message
    // ends the loop. This relies on the kinds being numbered from 0 without gaps.
    for (const char* message; *(message = AirHPhoneException::message(static_cast<Kind>(kinds)));
         ++kinds) {
        EXPECT_TRUE(keys.contains(message)) << message;
    }
    // The count ends one past the last kind that has a message. Were NotABookmarkList 12, it would
    // have to reach at least 13, so a message missing early on cannot end the loop unnoticed.
    EXPECT_GT(kinds, static_cast<int>(Kind::NotABookmarkList));
    // A progress text, not an exception's message, so it is checked by itself.
    EXPECT_TRUE(keys.contains("Updating the file list..."));
}

TEST(StringTable, TheJapaneseTableTranslatesEveryLibraryMessage) {
    QTranslator japanese;
    // Qt tries file names built from the locale, such as airh_ja_JP and then airh_ja, in the
    // resource folder. Without a table every lookup below would fail, hence the assertion.
    ASSERT_TRUE(japanese.load(QLocale(QLocale::Japanese, QLocale::Japan), "airh", "_", ":/i18n"));
    for (const QString& key : libraryTextKeys()) {
        // Asked directly, a translator gives an empty string for an unknown key;
        // QCoreApplication::translate would give the source text back and hide the gap.
        const QString translated = japanese.translate("AirHPhone", key.toUtf8().constData());
        EXPECT_FALSE(translated.isEmpty()) << key.toStdString();
        // An entry that merely copies its key is not empty, so it needs this check of its own.
        EXPECT_NE(translated, key) << key.toStdString();
    }
}

TEST(StringTable, TheHandsetsFindingsAreKeysOfTheTableAndTranslated) {
    QStringList library;
    for (const char* text : airh::detect::reportTexts()) library << QString::fromUtf8(text);
    QStringList keys = handsetFindingsTextKeys();
    // Sorted, the lists may differ in order, but a missing, extra or doubled text still makes them
    // unequal.
    library.sort();
    keys.sort();
    EXPECT_EQ(keys, library) << "the application's list of the findings' texts is not the library's";

    QTranslator japanese;
    ASSERT_TRUE(japanese.load(QLocale(QLocale::Japanese, QLocale::Japan), "airh", "_", ":/i18n"));
    for (const QString& key : keys) {
        // These texts are stored under a context of their own; the same key looked up under
        // another context would not be found.
        const QString translated = japanese.translate(kHandsetFindingsContext, key.toUtf8().constData());
        EXPECT_FALSE(translated.isEmpty()) << key.toStdString();
        // The same placeholders, however the sentence is turned.
        for (const char* placeholder : {"%1", "%2", "%3", "%4", "%5"})
            EXPECT_EQ(translated.contains(placeholder), key.contains(placeholder))
                << key.toStdString() << " / " << placeholder;
    }
}

TEST(StringTable, TheJapaneseSourceTableHasNoUnfinishedEntries) {
    QFile ts(AIRH_TEST_SOURCE_DIR "/app/translations/airh_ja.ts");
    ASSERT_TRUE(ts.open(QIODevice::ReadOnly));
    // The marks are looked for in the source table, since the compiled one does not carry them.
    const QByteArray text = ts.readAll();
    EXPECT_FALSE(text.contains("type=\"unfinished\""));
    EXPECT_FALSE(text.contains("type=\"vanished\""));
    EXPECT_FALSE(text.contains("type=\"obsolete\""));
}

TEST(StringTable, OnlyAJapaneseLocaleLoadsATable) {
    struct Case {
        QLocale locale;
        bool loads;
    };
    const Case cases[] = {
        {QLocale(QLocale::Japanese, QLocale::Japan), true},
        {QLocale(QLocale::English, QLocale::UnitedStates), false},
        {QLocale(QLocale::German, QLocale::Germany), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        // With no table installed the source text comes back, which shows that nothing is left
        // over from an earlier case or test.
        const auto before = QCoreApplication::translate("ProgressController", "Communicating...");
        EXPECT_EQ(before, "Communicating...");
        EXPECT_EQ(installTranslations(*QCoreApplication::instance(), c.locale), c.loads);
        const auto after = QCoreApplication::translate("ProgressController", "Communicating...");
        // For German both sides are false: the text stays English and no table was loaded. For
        // Japanese both must be true.
        EXPECT_EQ(after != "Communicating...", c.loads);
        // Take the table out again for the next case and the other tests.
        removeTranslations();
    }
}

TEST(StringTable, ARefusedBookmarkURLIsDescribedInTheSessionsLanguage) {
    // 19 bytes of address and 300 more make 319, above the limit of 256.
    const std::string tooLong = "http://example.org/" + std::string(300, 'a');
    struct Case {
        QLocale locale;
        QString description;
    };
    const Case cases[] = {
        {QLocale(QLocale::Japanese, QLocale::Japan),
         QString::fromUtf8("URLは256バイトを超えることはできません。")},
        {QLocale(QLocale::English, QLocale::UnitedStates), airh::msg::kURLTooLong},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        // The result is not checked here: the English case loads no table and expects the
        // library's own message.
        installTranslations(*QCoreApplication::instance(), c.locale);
        AirHBookmarkError error;
        EXPECT_FALSE(AirHBookmark::validateLocation(tooLong, &error));
        EXPECT_EQ(error.localizedDescription, c.description.toStdString());
        removeTranslations();
    }
}

TEST_F(JapaneseAppTest, TheAlertsShowTranslatedTextsWithTheDriverNameFilledIn) {
    makeWindow("/nonexistent/device", (scratch.path() / "missing").string());
    launch();
    QMessageBox* driverAlert = waitForAlert("driverAlert");
    ASSERT_NE(driverAlert, nullptr);
    EXPECT_EQ(driverAlert->text(),
              QString::fromUtf8("AH-K3001V USB Driver 1.2 がインストールされていないため、"
                                "このアプリケーションを使用できません。"));
    EXPECT_TRUE(driverAlert->informativeText().startsWith("AH-K3001V USB Driver 1.2 "));
    EXPECT_EQ(driverAlert->buttons().front()->text(), QString::fromUtf8("終了"));
    // Closed before the next alert is raised, so that the two never overlap.
    driverAlert->close();

    // Raised directly with an exception made here, so no handset has to fail: the first argument
    // decides the heading, the exception's kind the explanation below it.
    directory().showAlertMessageText(DirectoryController::kUpdateDirectoryFailure,
                                     AirHPhoneException(AirHPhoneException::Kind::CannotReadPort));
    QMessageBox* failure = waitForAlert("failureAlert");
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(failure->text(),
              QString::fromUtf8("AIR-EDGE PHONEからファイル一覧を取得できませんでした。"));
    EXPECT_EQ(failure->informativeText(),
              QString::fromUtf8("シリアルポートから読み込めませんでした。"));
    failure->close();
}

TEST_F(JapaneseAppTest, WhatTheSystemShowsOfTheHandsetIsInJapaneseToo) {
    TempDir emptySystem;
    // An empty folder stands in for the system, so that the findings do not depend on the machine
    // the test runs on.
    ScopedEnvironment root("AIRH_DETECT_ROOT", emptySystem.path().string());
    const std::string missing = (scratch.path() / "no-such-device").string();
    keychainHolds("1234");
    makeWindow(missing);
    directory().updateDirectory();
    QMessageBox* failure = waitForAlert("failureAlert");
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(failure->informativeText(), QString::fromUtf8("AIR-EDGE PHONEが接続されていません。"));
    const QString details = failure->detailedText();
    EXPECT_TRUE(details.contains(QString::fromStdString(missing) + QString::fromUtf8(" は存在しません。")))
        << details.toStdString();
    EXPECT_TRUE(details.contains(QString::fromUtf8("ModemManagerは動作していません。")))
        << details.toStdString();
    failure->close();
}

TEST_F(JapaneseAppTest, AProbesFailureIsTheLibrarysMessageInJapaneseInsideTheFindingsLine) {
    using namespace airh::detect;
    // The failure goes in as the text of what(), as a probe would carry it, and has to come out
    // translated within the line.
    const std::vector<ProbeResult> probes = {
        {"/dev/ttyACM0", ProbeResult::Outcome::Failed,
         AirHPhoneException(AirHPhoneException::Kind::CannotReadPort).what()}};
    const std::string report =
        renderReport(reportLines(Findings{}, &probes), handsetFindingsTranslator());
    const QString line =
        QString::fromUtf8("  /dev/ttyACM0: 端末からの応答がありません (シリアルポートから読み込めませんでした。)\n");
    EXPECT_TRUE(QString::fromStdString(report).contains(line)) << report;
}

TEST(Options, DefaultsThePathOptionsAndTheSwitches) {
    struct Case {
        QStringList arguments;
        QString device;
        QString driverBundle;
        bool dragFolder = true;
        bool backUp = false;
    };
    const QString defaultDevice = "/dev/cu.ah-k3001v.data";
    // Where the driver bundle is depends on the platform and the install prefix; its name does not.
    const QString defaultBundle = AppOptions::defaults().driverBundlePath;
    // The cases below compare with this same default, so its form is checked here first: an
    // absolute path ending in the bundle's name.
    EXPECT_TRUE(defaultBundle.startsWith('/') && defaultBundle.endsWith("/AHK3001VDriver.kext"))
        << defaultBundle.toStdString();
    const Case cases[] = {
        {{"ah-k3001v"}, defaultDevice, defaultBundle},
        {{"ah-k3001v", "--device", "/tmp/dev"}, "/tmp/dev", defaultBundle},
        {{"ah-k3001v", "--driver-bundle=/tmp/d.kext"}, defaultDevice, "/tmp/d.kext"},
        {{"ah-k3001v", "--driver-bundle", "/b", "--device", "/dev/ttyACM0"}, "/dev/ttyACM0", "/b"},
        {{"ah-k3001v", "--no-drag-folder"}, defaultDevice, defaultBundle, false},
        {{"ah-k3001v", "--device", "/d", "--back-up"}, "/d", defaultBundle, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const AppOptions options = AppOptions::fromCommandLine(c.arguments);
        EXPECT_EQ(options.devicePath, c.device);
        EXPECT_EQ(options.driverBundlePath, c.driverBundle);
        // No case gives an option for the table or the silence limit, so both must keep their
        // defaults whatever else is set.
        EXPECT_EQ(options.fileTypeTablePath.toStdString(), airh::FileTypeTable::defaultPath());
        EXPECT_FALSE(options.silenceLimit.has_value());
        EXPECT_EQ(options.dragFolder, c.dragFolder);
        EXPECT_EQ(options.backUpAtStart, c.backUp);
    }
}

TEST(Options, AnUnknownOptionOrArgumentEndsTheProgramWithAMessage) {
    // The program has threads (Qt's own); a fresh process per check is the safe way to die.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const QStringList& arguments :
         {QStringList{"ah-k3001v", "--verbose"}, QStringList{"ah-k3001v", "extra"}}) {
        // The call must itself exit with status 1 and write something to standard error; returning
        // normally fails the check.
        EXPECT_EXIT(AppOptions::fromCommandLine(arguments), ::testing::ExitedWithCode(1), ".+")
            << arguments.join(' ').toStdString();
    }
}

}  // namespace
