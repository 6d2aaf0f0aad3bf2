// File > Back Up Handset... and File > Restore From Backup... against the emulated handset: the
// folder chooser and the remembered folder, the progress sheet and its stop, the summary, the
// questions before anything on the handset is replaced, the failures, and the list's marks of
// the files the last backup does not hold.
#include <QFileDialog>
#include <QLabel>
#include <QProgressBar>
#include <QSignalSpy>
#include <fstream>

#include "AppTestSupport.h"
#include "Backup.h"
#include "BackupController.h"
#include "FileListModel.h"
#include "ShiftJISCodec.h"

namespace {

using namespace airh;
using namespace airh::test;
namespace fs = std::filesystem;

class BackupWindowTest : public AppTest {
protected:
    BackupController& backups() { return window->backupController(); }
    fs::path backupPath() const { return scratch.path() / "backup"; }
    BackupManifest manifest() const {
        return BackupFolder(backupPath(), BackupFolder::Use::Read).manifest();
    }
    static std::size_t fileReads(const emu::HandsetEmulator& emulator) {
        return requestsReceived(emulator, wire::kCommandTransfer, wire::kSubFileRead);
    }
    static std::size_t uploads(const emu::HandsetEmulator& emulator) {
        return requestsReceived(emulator, wire::kCommandTransfer, wire::kSubFileWrite);
    }
    // The visible chooser of that name, waited for (bounded).
    QFileDialog* waitForChooser(const char* objectName) {
        return airh::test::waitForChooser(window.get(), objectName);
    }
    // Chooses the folder in the chooser as a person would: the folder, then its accept button.
    static void choose(QFileDialog* chooser, const fs::path& folder) {
        chooser->setDirectory(QString::fromStdString(folder.parent_path().string()));
        chooser->selectFile(QString::fromStdString(folder.string()));
        static_cast<QDialog*>(chooser)->accept();
    }
    // The notice at the end, its texts, and OK pressed.
    struct Notice {
        QString text, informative, details;
    };
    Notice takeNotice() {
        QMessageBox* notice = waitForAlert("noticeAlert");
        if (!notice) return {};
        Notice taken{notice->text(), notice->informativeText(), notice->detailedText()};
        notice->button(QMessageBox::Ok) ? notice->button(QMessageBox::Ok)->click()
                                        : notice->buttons().front()->click();
        deliverQueued();
        return taken;
    }
    Notice takeFailure() {
        QMessageBox* alert = waitForAlert("failureAlert");
        if (!alert) return {};
        Notice taken{alert->text(), alert->informativeText(), alert->detailedText()};
        alert->buttons().front()->click();
        deliverQueued();
        return taken;
    }
    // The names the list marks as not in the last backup.
    std::set<std::string> marked() const {
        std::set<std::string> names;
        const QAbstractItemModel* model = window->tableView()->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex name = model->index(row, FileListModel::kNameColumn);
            if (name.data(Qt::ToolTipRole).toString() == "Not in the last backup")
                names.insert(name.data(Qt::DisplayRole).toString().toStdString());
        }
        return names;
    }
    void refreshList(const emu::HandsetEmulator& emulator) {
        directory().updateDirectory();
        ASSERT_TRUE(waitForLogout(emulator));
    }
    QString backupNotice() const {
        auto* label = window->findChild<QLabel*>("backupNotice");
        return label ? label->text() : QString("<no label>");
    }
};

TEST_F(BackupWindowTest, BacksUpIntoTheChosenFolderRemembersItAndThenReadsOnlyTheChanges) {
    EmulatorFixture handset;
    handset.putFile("photo.jpg", seededData(3000, 1), localTime(2006, 1, 31, 18, 45));
    const std::string memo = "\x83\x81\x83\x82.txt";  // メモ.txt in Shift_JIS
    handset.putFile(memo, "the memo", localTime(2006, 2, 1, 9, 0));
    handset.emulator().setBookmarks({{"Example", "http://example.com/", 3, 0}});
    makeWindow(handset.devicePath());
    EXPECT_TRUE(backupNotice().isEmpty()) << backupNotice().toStdString();
    fs::create_directories(backupPath());

    // No password in the keychain: the sheet asks, and its confirmation runs the backup.
    window->backUpAction()->trigger();
    QFileDialog* chooser = waitForChooser("backupFolderChooser");
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(chooser->windowModality(), Qt::WindowModal);
    choose(chooser, backupPath());
    ASSERT_TRUE(QTest::qWaitFor([&] { return passwordSheetIsUp(); }, kGuiDeadlineMs));
    answerPasswordSheet("1234", false);
    Notice summary = takeNotice();
    EXPECT_EQ(summary.text, "The AIR-EDGE PHONE is backed up.");
    EXPECT_TRUE(summary.informative.contains("2 new, 0 changed, 0 unchanged, 0 gone; 1 bookmarks"))
        << summary.informative.toStdString();
    EXPECT_TRUE(summary.details.contains(QString::fromUtf8("new: メモ.txt")))
        << summary.details.toStdString();
    EXPECT_EQ(QSettings().value(BackupController::kFolderKey).toString().toStdString(),
              backupPath().string());
    BackupManifest recorded = manifest();
    ASSERT_EQ(recorded.files.size(), 2u);
    EXPECT_TRUE(recorded.complete);
    for (const BackupEntry& entry : recorded.files)
        EXPECT_EQ(EmulatorFixture::readFile(backupPath() / "files" / entry.localName),
                  EmulatorFixture::readFile(handset.storage() / entry.nameBytes));
    EXPECT_TRUE(marked().empty());

    // Changed on the handset: one file added, one replaced with another size.
    handset.putFile("new.bin", seededData(500, 2));
    handset.putFile("photo.jpg", seededData(2000, 3), localTime(2006, 3, 1, 10, 0));
    refreshList(handset.emulator());
    EXPECT_EQ(marked(), (std::set<std::string>{"new.bin", "photo.jpg"}));
    EXPECT_EQ(backupNotice(), "2 files are not in the last backup.");
    // The mark is a dot before the name; the others keep its room, so that the names align.
    const QAbstractItemModel* model = window->tableView()->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex name = model->index(row, FileListModel::kNameColumn);
        const QImage mark = name.data(Qt::DecorationRole).value<QIcon>().pixmap(16).toImage();
        ASSERT_FALSE(mark.isNull());
        const bool dotted = qAlpha(mark.pixel(8, 8)) > 0;
        EXPECT_EQ(dotted, marked().count(name.data().toString().toStdString()) == 1)
            << name.data().toString().toStdString();
    }

    // Again: the chooser opens in the remembered folder, and only the changes are read.
    handset.emulator().clearReceivedFrames();
    window->backUpAction()->trigger();
    chooser = waitForChooser("backupFolderChooser");
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(fs::path(chooser->directory().absolutePath().toStdString()), backupPath());
    static_cast<QDialog*>(chooser)->accept();
    summary = takeNotice();
    EXPECT_TRUE(summary.informative.contains("1 new, 1 changed, 1 unchanged, 0 gone"))
        << summary.informative.toStdString();
    EXPECT_EQ(fileReads(handset.emulator()), 2u);
    EXPECT_TRUE(marked().empty());
    EXPECT_TRUE(backupNotice().isEmpty());
}

TEST_F(BackupWindowTest, TheSheetBecomesACopysSheetWhoseStopEndsTheBackupBetweenFiles) {
    EmulatorFixture handset;
    for (const char* name : {"1.bin", "2.bin", "3.bin"})
        handset.putFile(name, seededData(6000, name[0]));
    keychainHolds("1234");
    makeWindow(handset.devicePath());
    ProgressController& sheet = window->progressController();
    QString fileShown, countShown;
    bool stopOffered = false;
    QObject::connect(&sheet, &ProgressController::fileBegun, [&](std::size_t number) {
        if (number != 0) return;
        fileShown = sheet.fileLabel()->text();
        countShown = sheet.countLabel()->text();
        stopOffered = sheet.stopButton()->isVisible() && sheet.stopButton()->isEnabled();
        sheet.stopButton()->click();
    });

    backups().backUpInto(QString::fromStdString(backupPath().string()));
    Notice stopped = takeNotice();
    EXPECT_EQ(stopped.text, "The backup was stopped.");
    EXPECT_TRUE(stopped.informative.contains("Stopped after 1 of 3 files"))
        << stopped.informative.toStdString();
    EXPECT_TRUE(fileShown.endsWith(".bin")) << fileShown.toStdString();
    EXPECT_EQ(countShown, "1 of 3");
    EXPECT_TRUE(stopOffered);
    BackupManifest recorded = manifest();
    EXPECT_FALSE(recorded.complete);
    ASSERT_EQ(recorded.files.size(), 1u);

    // The next backup goes on from there: the two files left, and no stop this time.
    QObject::disconnect(&sheet, &ProgressController::fileBegun, nullptr, nullptr);
    handset.emulator().clearReceivedFrames();
    backups().backUpInto(QString::fromStdString(backupPath().string()));
    Notice summary = takeNotice();
    EXPECT_TRUE(summary.informative.contains("2 new, 0 changed, 1 unchanged"))
        << summary.informative.toStdString();
    EXPECT_EQ(fileReads(handset.emulator()), 2u);
    EXPECT_TRUE(manifest().complete);
}

// The Quit key during a backup never cuts a copy off: the file under way is completed and
// recorded, the backup stops there, and the run ends once the handset is free.
TEST_F(BackupWindowTest, AQuitDuringTheBackupEndsTheRunAfterTheFileUnderWay) {
    EmulatorFixture handset;
    for (const char* name : {"1.bin", "2.bin", "3.bin"})
        handset.putFile(name, seededData(6000, name[0]));
    keychainHolds("1234");
    makeWindow(handset.devicePath());
    QSignalSpy ends(&directory(), &DirectoryController::applicationShouldTerminate);
    ProgressController& sheet = window->progressController();
    QObject::connect(&sheet, &ProgressController::fileBegun, [&](std::size_t number) {
        if (number == 0)
            QTest::keyClick(sheet.progressSheet(), Qt::Key_Q, Qt::ControlModifier);
    });

    backups().backUpInto(QString::fromStdString(backupPath().string()));
    ASSERT_TRUE(ends.size() == 1 || ends.wait(kGuiDeadlineMs));
    EXPECT_EQ(ends.front().front().toInt(), 0);
    EXPECT_FALSE(window->isVisible());
    const BackupManifest recorded = manifest();
    EXPECT_FALSE(recorded.complete);
    ASSERT_EQ(recorded.files.size(), 1u);
    EXPECT_EQ(EmulatorFixture::readFile(backupPath() / "files" / recorded.files[0].localName),
              EmulatorFixture::readFile(handset.storage() / recorded.files[0].nameBytes));
    EXPECT_EQ(fileReads(handset.emulator()), 1u);
}

TEST_F(BackupWindowTest, AFolderThatCannotServeOrADeadLineIsReportedAndTheCopiesStay) {
    EmulatorFixture handset;
    handset.putFile("a.bin", seededData(12000, 1));
    handset.putFile("b.bin", seededData(12000, 2));
    keychainHolds("1234");
    makeWindow(handset.devicePath());

    // A folder of other things is never written into, and nothing is asked of the handset.
    const fs::path documents = scratch.path() / "documents";
    fs::create_directories(documents);
    std::ofstream(documents / "letter.txt") << "mine";
    backups().backUpInto(QString::fromStdString(documents.string()));
    Notice refused = takeFailure();
    EXPECT_EQ(refused.text, "Couldn't back up the AIR-EDGE PHONE.");
    EXPECT_TRUE(refused.informative.contains("holds other files and no backup"))
        << refused.informative.toStdString();
    EXPECT_TRUE(handset.emulator().receivedFrames().empty());
    EXPECT_EQ(EmulatorFixture::readFile(documents / "letter.txt"), "mine");

    // Unplugged in the second file: the first stays, recorded, and the alert says so.
    auto faults = handset.emulator().faults();
    faults.hangUpAfterBytesSent = 20000;
    handset.emulator().setFaults(faults);
    backups().backUpInto(QString::fromStdString(backupPath().string()));
    Notice failed = takeFailure();
    EXPECT_EQ(failed.text, "Couldn't back up the AIR-EDGE PHONE.");
    EXPECT_TRUE(failed.informative.contains("keeps what it held and the 1 file this run copied"))
        << failed.informative.toStdString();
    BackupManifest recorded = manifest();
    EXPECT_FALSE(recorded.complete);
    ASSERT_EQ(recorded.files.size(), 1u);
    EXPECT_EQ(EmulatorFixture::readFile(backupPath() / "files" / recorded.files[0].localName),
              EmulatorFixture::readFile(handset.storage() / recorded.files[0].nameBytes));
}

// A backup of one handset restored into another through the window.
class RestoreWindowTest : public BackupWindowTest {
protected:
    void backUp(EmulatorFixture& from) {
        AirHPhone phone;
        from.configure(phone);
        BackupFolder folder(backupPath(), BackupFolder::Use::Write);
        QuietBackupProgress progress;
        BackupSummary summary;
        ASSERT_TRUE(backUpHandset(phone, "1234", folder, false, progress, summary));
    }
    void SetUp() override {
        source.putFile("photo.jpg", seededData(5000, 1));
        source.putFile("メモ.txt", "memo");
        source.putFile("ring.mld", seededData(700, 2));
        source.emulator().setBookmarks({{"Example", "http://example.com/", 3, 0},
                                        {"News", "http://example.org/news", 1, 2}});
        backUp(source);
        // The handset to restore into holds one of the names with other data, and a bookmark of
        // its own.
        target.putFile("photo.jpg", "shorter");
        target.emulator().setBookmarks({{"Kept", "http://example.net/", 1, 1}});
        keychainHolds("1234");
        makeWindow(target.devicePath());
    }
    QMessageBox* question(const char* objectName) { return waitForAlert(objectName); }

    EmulatorFixture source;
    EmulatorFixture target;
};

TEST_F(RestoreWindowTest, PutsBackWhatTheHandsetLacksAndReplacesOnlyAfterTheQuestions) {
    window->restoreAction()->trigger();
    QFileDialog* chooser = waitForChooser("restoreFolderChooser");
    ASSERT_NE(chooser, nullptr);
    choose(chooser, backupPath());

    QMessageBox* replace = question("replaceFromBackupAlert");
    ASSERT_NE(replace, nullptr);
    EXPECT_TRUE(replace->informativeText().contains(QString::fromUtf8("\u201cphoto.jpg\u201d")))
        << replace->informativeText().toStdString();
    EXPECT_TRUE(uploads(target.emulator()) == 0);
    buttonWithText(replace, "Replace")->click();

    QMessageBox* bookmarks = question("restoreBookmarksAlert");
    ASSERT_NE(bookmarks, nullptr);
    EXPECT_TRUE(bookmarks->informativeText().contains("(2 in all)"));
    // Replacing the whole list is never the default.
    EXPECT_EQ(bookmarks->defaultButton()->text(), "Leave Them");
    buttonWithText(bookmarks, "Replace Bookmarks")->click();

    Notice summary = takeNotice();
    EXPECT_EQ(summary.text, "The backup is restored.");
    EXPECT_TRUE(summary.informative.contains(": 3 files sent, 0 already there, 0 left alone."))
        << summary.informative.toStdString();
    EXPECT_TRUE(summary.informative.contains("now the backup's 2"))
        << summary.informative.toStdString();
    // Byte for byte, under the very name bytes the backup recorded.
    for (const auto& entry : fs::directory_iterator(source.storage()))
        EXPECT_EQ(EmulatorFixture::readFile(target.storage() / entry.path().filename()),
                  EmulatorFixture::readFile(entry.path()))
            << entry.path().filename();
    EXPECT_EQ(target.emulator().bookmarks(), source.emulator().bookmarks());
    // The window's list is the one read to confirm the copies.
    EXPECT_EQ(names().size(), 3u);
}

TEST_F(RestoreWindowTest, DontReplaceAndLeaveThemSendOnlyTheMissingFiles) {
    backups().restoreFrom(QString::fromStdString(backupPath().string()));
    QMessageBox* replace = question("replaceFromBackupAlert");
    ASSERT_NE(replace, nullptr);
    buttonWithText(replace, "Don't Replace")->click();
    QMessageBox* bookmarks = question("restoreBookmarksAlert");
    ASSERT_NE(bookmarks, nullptr);
    bookmarks->reject();  // Escape: the bookmarks stay

    Notice summary = takeNotice();
    EXPECT_TRUE(summary.informative.contains(": 2 files sent, 0 already there, 1 left alone."))
        << summary.informative.toStdString();
    EXPECT_EQ(EmulatorFixture::readFile(target.storage() / "photo.jpg"), "shorter");
    EXPECT_EQ(EmulatorFixture::readFile(target.storage() / "ring.mld"), seededData(700, 2));
    EXPECT_EQ(target.emulator().bookmarks(),
              (std::vector<emu::StoredBookmark>{{"Kept", "http://example.net/", 1, 1}}));

    // Restored again, nothing is missing any more: nothing is sent, and the summary says so.
    target.emulator().clearReceivedFrames();
    backups().restoreFrom(QString::fromStdString(backupPath().string()));
    ASSERT_NE(question("replaceFromBackupAlert"), nullptr);
    buttonWithText(question("replaceFromBackupAlert"), "Don't Replace")->click();
    question("restoreBookmarksAlert")->reject();
    summary = takeNotice();
    EXPECT_EQ(summary.text, "Nothing was sent to the AIR-EDGE PHONE.");
    EXPECT_TRUE(summary.informative.contains(": 0 files sent, 2 already there, 1 left alone."));
    EXPECT_EQ(uploads(target.emulator()), 0u);
}

TEST_F(RestoreWindowTest, AStopIsReportedOnlyOnceTheListShowsTheFilesSentAndSendsNoMore) {
    ProgressController& sheet = window->progressController();
    QObject::connect(&sheet, &ProgressController::fileBegun, [&](std::size_t number) {
        if (number == 0) sheet.stopButton()->click();
    });
    target.emulator().clearReceivedFrames();
    backups().restoreFrom(QString::fromStdString(backupPath().string()));
    buttonWithText(question("replaceFromBackupAlert"), "Replace")->click();
    buttonWithText(question("restoreBookmarksAlert"), "Replace Bookmarks")->click();

    Notice stopped = takeNotice();
    EXPECT_EQ(stopped.text, "The restore was stopped.");
    EXPECT_EQ(stopped.informative, "1 of 3 files were restored; the others were not sent.");
    EXPECT_EQ(uploads(target.emulator()), 1u);
    // The handset acknowledges no upload: its list was read after the copy, before the notice.
    const std::vector<emu::Frame> frames = target.emulator().receivedFrames();
    std::size_t lastUpload = 0, lastListing = 0;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        if (frames[i].command() == wire::kCommandTransfer &&
            frames[i].subCommand() == wire::kSubFileWrite)
            lastUpload = i;
        if (frames[i].command() == wire::kCommandCount &&
            frames[i].subCommand() == wire::kSubDirectoryCount)
            lastListing = i;
    }
    EXPECT_GT(lastListing, lastUpload);
    EXPECT_EQ(names().size(), 2u);  // the window shows that list: photo.jpg and the file sent
    // Nothing after the stop: the bookmarks stay the handset's own.
    EXPECT_EQ(target.emulator().bookmarks(),
              (std::vector<emu::StoredBookmark>{{"Kept", "http://example.net/", 1, 1}}));
}

TEST_F(RestoreWindowTest, ACopyThatIsNotTheDataRecordedSendsNothingAtAll) {
    const BackupManifest recorded = manifest();
    const BackupEntry* ring = nullptr;
    for (const BackupEntry& entry : recorded.files)
        if (entry.nameBytes == "ring.mld") ring = &entry;
    ASSERT_NE(ring, nullptr);
    std::ofstream(backupPath() / "files" / ring->localName, std::ios::binary | std::ios::trunc)
        << seededData(700, 9);  // the same size, other data

    backups().restoreFrom(QString::fromStdString(backupPath().string()));
    Notice failed = takeFailure();
    EXPECT_EQ(failed.text, "Couldn't restore the backup into the AIR-EDGE PHONE.");
    EXPECT_TRUE(failed.informative.contains("ring.mld")) << failed.informative.toStdString();
    EXPECT_TRUE(failed.informative.contains("nothing was sent"));
    EXPECT_EQ(uploads(target.emulator()), 0u);
    EXPECT_FALSE(fs::exists(target.storage() / "ring.mld"));

    // A folder without a backup is refused before the handset is asked anything. The alert may
    // come before the handset has read the refused restore's logout, so that is waited for first.
    ASSERT_TRUE(waitForLogout(target.emulator()));
    target.emulator().clearReceivedFrames();
    const fs::path empty = scratch.path() / "empty";
    fs::create_directories(empty);
    backups().restoreFrom(QString::fromStdString(empty.string()));
    failed = takeFailure();
    EXPECT_TRUE(failed.informative.contains("holds no backup")) << failed.informative.toStdString();
    EXPECT_TRUE(target.emulator().receivedFrames().empty());
}

class JapaneseBackupWindowTest : public JapaneseAppTest {};

TEST_F(JapaneseBackupWindowTest, TheMenuItemsAndTheSummaryAreInJapanese) {
    EmulatorFixture handset;
    handset.putFile("photo.jpg", seededData(1000, 1));
    keychainHolds("1234");
    makeWindow(handset.devicePath());
    const std::string backUp = window->backUpAction()->text().toStdString();
    EXPECT_NE(backUp.find("\xE3\x83\x90\xE3\x83\x83"), std::string::npos) << backUp;  // バッ
    EXPECT_NE(window->restoreAction()->text(), "Res&tore From Backup...");

    window->backupController().backUpInto(QString::fromStdString((scratch.path() / "b").string()));
    QMessageBox* notice = waitForAlert("noticeAlert");
    ASSERT_NE(notice, nullptr);
    EXPECT_NE(notice->text(), "The AIR-EDGE PHONE is backed up.");
    EXPECT_FALSE(notice->informativeText().contains("Backed up into"))
        << notice->informativeText().toStdString();
    notice->buttons().front()->click();
}

}  // namespace
