// What the progress sheet says of the window's exchanges with the emulated handset: the copies
// out and in with their files and bytes, the bookmarks read and written, in English and Japanese.
#include <QLocale>
#include <QMimeData>
#include <QProgressBar>
#include <QUrl>
#include <fstream>

#include "AppTestSupport.h"
#include "BookmarksWindow.h"
#include "Translations.h"

namespace {

using namespace airh;
using namespace airh::test;
namespace fs = std::filesystem;

class ProgressSheetTest : public AppTest {
protected:
    // What the sheet showed while its full bar was up, at the end of an exchange.
    struct Shown {
        QString message;
        QString lines;  // "file | count | bytes", empty without the copy's lines
        bool barFull = false;
    };

    void SetUp() override {
        QLocale::setDefault(locale());
        keychainHolds("1234");
        makeWindow(handset.devicePath());
        noSleep.onWait = [this](int) {
            ProgressController& progress = window->progressController();
            Shown seen{progress.progressMessage()->text(), {},
                       progress.progressBar()->value() == progress.progressBar()->maximum()};
            if (progress.fileLabel()->isVisible())
                seen.lines = progress.fileLabel()->text() + " | " +
                             progress.countLabel()->text() + " | " +
                             progress.bytesLabel()->text();
            shown.push_back(seen);
        };
    }
    void TearDown() override { QLocale::setDefault(previousLocale); }
    virtual QLocale locale() const { return QLocale(QLocale::English, QLocale::UnitedStates); }

    // Reads the list, then copies every file out into the folder, as Copy to Folder does.
    void copyOutEverything(const fs::path& folder) {
        directory().updateDirectory();
        ASSERT_TRUE(waitForLogout(handset.emulator()));
        window->tableView()->selectAll();
        ASSERT_TRUE(directory().startDragOfRows({0}));
        ASSERT_FALSE(copyOut().claimNamesInFolder(QString::fromStdString(folder)).isEmpty());
        shown.clear();
        copyOut().draggedImageEnded();
    }
    // Drops the files on the list as another program would; waits for the list read after it.
    void copyIn(const std::vector<fs::path>& paths, std::size_t listedAfter) {
        QMimeData data;
        QList<QUrl> urls;
        for (const fs::path& path : paths)
            urls << QUrl::fromLocalFile(QString::fromStdString(path));
        data.setUrls(urls);
        shown.clear();
        ASSERT_TRUE(directory().validateDrop(&data, nullptr));
        ASSERT_TRUE(directory().acceptDrop(&data, nullptr));
        ASSERT_TRUE(QTest::qWaitFor([&] { return names().size() == listedAfter; }, kGuiDeadlineMs));
    }
    // Reads the bookmarks into their window, then writes them back, which reads them again.
    void readAndWriteBookmarks() {
        handset.emulator().setBookmarks({{"News", "http://news.example.com/", 0, 4}});
        shown.clear();
        window->bookmarksAction()->trigger();
        BookmarksWindow* bookmarks = window->bookmarksWindow();
        ASSERT_NE(bookmarks, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return bookmarks->model().count() == 1; },
                                    kGuiDeadlineMs));
        bookmarks->writeAction()->trigger();
        QMessageBox* question = waitForAlert("replaceBookmarksAlert");
        ASSERT_NE(question, nullptr);
        QAbstractButton* replace = nullptr;
        for (QAbstractButton* button : question->buttons())
            if (question->buttonRole(button) == QMessageBox::AcceptRole) replace = button;
        ASSERT_NE(replace, nullptr);
        replace->click();  // the write runs from here, and the question goes
        ASSERT_TRUE(QTest::qWaitFor([&] { return shown.size() == 3; }, kGuiDeadlineMs));
    }

    QLocale previousLocale;
    EmulatorFixture handset;
    std::vector<Shown> shown;
};

TEST_F(ProgressSheetTest, RealCopiesTellTheirFilesAndBytesToTheEnd) {
    handset.putFile("写真0001.jpg", std::string(150000, 'p'));
    handset.putFile("memo.txt", std::string(50000, 'm'));
    copyOutEverything(scratch.path());
    // The last file the copy began, as the list arranges them.
    const QString last =
        QString::fromStdString(directory().selectedObjects().back().fileName().value());
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].message, "Copying from the AIR-EDGE PHONE...");
    EXPECT_EQ(shown[0].lines, last + " | 2 of 2 | 195.3 KiB of 195.3 KiB");
    EXPECT_TRUE(shown[0].barFull);
    EXPECT_EQ(fs::file_size(scratch.path() / "写真0001.jpg"), 150000u);

    // Copied in again under other names: the local files' names and sizes; the list read after
    // it has the plain sheet.
    const fs::path in = scratch.path() / "in";
    fs::create_directories(in);
    std::ofstream(in / "夏の写真.jpg", std::ios::binary) << std::string(3000, 'a');
    std::ofstream(in / "empty.txt", std::ios::binary);
    copyIn({in / "夏の写真.jpg", in / "empty.txt"}, 4);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].message, "Copying into the AIR-EDGE PHONE...");
    EXPECT_EQ(shown[0].lines, "empty.txt | 2 of 2 | 2.9 KiB of 2.9 KiB");
    EXPECT_EQ(shown[1].message, "Updating the file list...");
    EXPECT_EQ(shown[1].lines, "");
}

TEST_F(ProgressSheetTest, TheBookmarksSheetSaysWhetherItReadsOrWrites) {
    readAndWriteBookmarks();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].message, "Reading the bookmarks from the AIR-EDGE PHONE...");
    EXPECT_EQ(shown[1].message, "Writing the bookmarks into the AIR-EDGE PHONE...");
    EXPECT_EQ(shown[2].message, "Reading the bookmarks from the AIR-EDGE PHONE...");
    for (const Shown& seen : shown) EXPECT_EQ(seen.lines, "");
}

class JapaneseProgressSheetTest : public ProgressSheetTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(installTranslations(*QCoreApplication::instance(), locale()));
        ProgressSheetTest::SetUp();
    }
    void TearDown() override {
        ProgressSheetTest::TearDown();
        removeTranslations();
    }
    QLocale locale() const override { return QLocale(QLocale::Japanese, QLocale::Japan); }
};

TEST_F(JapaneseProgressSheetTest, TheSheetSpeaksJapanese) {
    handset.putFile("写真0001.jpg", std::string(2048, 'p'));
    copyOutEverything(scratch.path());
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].message, "AIR-EDGE PHONEからコピーしています...");
    EXPECT_EQ(shown[0].lines, "写真0001.jpg | 1 / 1 | 2.0 KiB / 2.0 KiB");

    readAndWriteBookmarks();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].message, "AIR-EDGE PHONEからブックマークを読み込んでいます...");
    EXPECT_EQ(shown[1].message, "AIR-EDGE PHONEにブックマークを書き込んでいます...");
}

}  // namespace
