// Copies out of and into the handset as the list's drags, drops and "Copy to Folder..." start
// them: free names and placeholders at the drop, the copy when the drag has ended, the clean-up
// of what the program made after a failure, the replace question, and the lazy file list.
#include <QDragEnterEvent>
#include <QFileDialog>
#include <QMimeData>
#include <QPointer>
#include <QTimer>
#include <set>
#include <QUrl>
#include <atomic>
#include <fstream>
#include <thread>
#include <sys/stat.h>

#include "AirHPhoneException.h"
#include "AppTestSupport.h"
#include "BookmarksWindow.h"
#include "DirectSave.h"
#include "FileListModel.h"
#include "PromisedFilesMimeData.h"

namespace {

using namespace airh;
using namespace airh::test;
namespace fs = std::filesystem;

class TransferTest : public AppTest {
protected:
    // A whole drag onto a folder: started on the named row, names asked at the drop, then ended.
    QStringList dragOnto(const std::string& row, const fs::path& folder) {
        EXPECT_TRUE(directory().startDragOfRows({rowOf(row)}));
        QStringList dropped =
            copyOut().claimNamesInFolder(QString::fromStdString(folder));
        copyOut().draggedImageEnded();
        return dropped;
    }
    static std::vector<std::string> folderContents(const fs::path& folder) {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(folder))
            found.push_back(entry.path().filename().string());
        std::sort(found.begin(), found.end());
        return found;
    }
    static void writeLocal(const fs::path& path, const std::string& contents) {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << contents;
    }
    static std::unique_ptr<QMimeData> filesData(const std::vector<fs::path>& paths) {
        auto data = std::make_unique<QMimeData>();
        QList<QUrl> urls;
        for (const fs::path& path : paths) urls << QUrl::fromLocalFile(QString::fromStdString(path));
        data->setUrls(urls);
        return data;
    }
    // Drops the files on the list as another program would, and lets the queued copy start.
    bool dropFiles(const std::vector<fs::path>& paths) {
        auto data = filesData(paths);
        if (!directory().validateDrop(data.get(), nullptr)) return false;
        const bool taken = directory().acceptDrop(data.get(), nullptr);
        deliverQueued();
        return taken;
    }
    static std::size_t framesOf(const emu::HandsetEmulator& emulator, std::uint16_t command) {
        std::size_t count = 0;
        for (const emu::Frame& frame : emulator.receivedFrames())
            if (frame.command() == command) ++count;
        return count;
    }
    QMessageBox* replaceQuestion() {
        auto* alert = window->findChild<QMessageBox*>("replaceAlert");
        return alert && alert->isVisible() ? alert : nullptr;
    }
};

// ---------------------------------------------------------------------------------------------
// Copy out

TEST_F(TransferTest, ACopyOutWritesTheWholeSelectionUnderFreeNamesAndLeavesTheListAsItWas) {
    EmulatorFixture handset;
    handset.putFile("photo.jpg", std::string(3000, 'p'));
    handset.putFile("memo", "the memo");
    handset.putFile("other.txt", "not selected");
    keychainHolds("1234");
    makeWindow(handset.devicePath());
    listAndSelect(handset.emulator(), {"photo.jpg", "memo"});
    const fs::path folder = scratch.path() / "out";
    writeLocal(folder / "photo.jpg", "mine");
    writeLocal(folder / "photo-1.jpg", "mine too");
    writeLocal(folder / "memo", "my memo");
    handset.emulator().clearReceivedFrames();

    // Dragged by one selected row, the drop takes the whole selection; placeholders are there,
    // empty, as soon as the names are given, before anything is read.
    ASSERT_TRUE(directory().startDragOfRows({rowOf("memo")}));
    const QStringList dropped =
        copyOut().claimNamesInFolder(QString::fromStdString(folder));
    QStringList expected{"photo-2.jpg", "memo-1."};
    if (rowOf("memo") < rowOf("photo.jpg")) std::swap(expected[0], expected[1]);
    EXPECT_EQ(dropped, expected);
    EXPECT_EQ(fs::file_size(folder / "photo-2.jpg"), 0u);
    EXPECT_EQ(fs::file_size(folder / "memo-1."), 0u);
    EXPECT_TRUE(handset.emulator().receivedFrames().empty());

    copyOut().draggedImageEnded();
    EXPECT_EQ(EmulatorFixture::readFile(folder / "photo-2.jpg"), std::string(3000, 'p'));
    EXPECT_EQ(EmulatorFixture::readFile(folder / "memo-1."), "the memo");
    // The user's own files are untouched.
    EXPECT_EQ(EmulatorFixture::readFile(folder / "photo.jpg"), "mine");
    EXPECT_EQ(EmulatorFixture::readFile(folder / "photo-1.jpg"), "mine too");
    EXPECT_EQ(EmulatorFixture::readFile(folder / "memo"), "my memo");
    EXPECT_EQ(folderContents(folder), (std::vector<std::string>{"memo", "memo-1.", "photo-1.jpg",
                                                                "photo-2.jpg", "photo.jpg"}));
    EXPECT_FALSE(handset.emulator().receivedFrames().empty());
    EXPECT_EQ(names().size(), 3u);
    EXPECT_EQ(window->findChild<QMessageBox*>("failureAlert"), nullptr);
    EXPECT_TRUE(copyOut().createdPaths().empty());
}

TEST_F(TransferTest, ADragFromAnUnselectedRowOrWithoutADropCopiesNothing) {
    EmulatorFixture handset;
    handset.putFile("a.txt", "a");
    handset.putFile("b.txt", "b");
    keychainHolds("1234");
    makeWindow(handset.devicePath());
    listAndSelect(handset.emulator(), {"a.txt"});
    handset.emulator().clearReceivedFrames();
    const fs::path folder = scratch.path() / "out";
    fs::create_directories(folder);

    EXPECT_FALSE(directory().startDragOfRows({rowOf("b.txt")}));
    EXPECT_FALSE(directory().startDragOfRows({}));
    // Started, but dropped nowhere (refused, or cancelled with Escape).
    ASSERT_TRUE(directory().startDragOfRows({rowOf("a.txt")}));
    copyOut().draggedImageEnded();
    EXPECT_TRUE(handset.emulator().receivedFrames().empty());
    EXPECT_TRUE(folderContents(folder).empty());

    // A drag that ends without a drop after an earlier drop's names does not repeat that copy.
    dragOnto("a.txt", folder);
    EXPECT_EQ(EmulatorFixture::readFile(folder / "a.txt"), "a");
    ASSERT_TRUE(waitForLogout(handset.emulator()));  // the copy's end has reached the handset
    handset.emulator().clearReceivedFrames();
    ASSERT_TRUE(directory().startDragOfRows({rowOf("a.txt")}));
    copyOut().draggedImageEnded();
    EXPECT_TRUE(handset.emulator().receivedFrames().empty());
    EXPECT_EQ(folderContents(folder), std::vector<std::string>{"a.txt"});
}

TEST_F(TransferTest, HandsetNamesBecomePlainFreeFilesInsideTheFolder) {
    // No handset is reached: the names and placeholders come at the drop, before any copy.
    makeWindow("/nonexistent/tty");
    struct Case {
        std::string handsetName;
        std::vector<std::string> existing;
        std::string expected;
    };
    const std::vector<Case> cases{
        {"photo.jpg", {"photo.jpg", "photo-1.jpg"}, "photo-2.jpg"},
        {"photo.jpg", {"photo-1.jpg"}, "photo.jpg"},
        {"memo", {"memo"}, "memo-1."},
        {"archive.tar.gz", {"archive.tar.gz"}, "archive.tar-1.gz"},
        {"../x", {}, ".._x"},
        {"a/b", {}, "a_b"},
        {"..", {}, "_.."},
        {"", {}, "unnamed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.handsetName);
        TempDir outer;
        const fs::path folder = outer.path() / "in";
        fs::create_directories(folder);
        for (const std::string& name : c.existing) writeLocal(folder / name, "mine");
        AirHFile record;
        record.setFileName(c.handsetName);
        directory().setContent({record});
        window->tableView()->selectRow(0);

        ASSERT_TRUE(directory().startDragOfRows({0}));
        const QStringList dropped =
            copyOut().claimNamesInFolder(QString::fromStdString(folder));
        EXPECT_EQ(dropped, QStringList{QString::fromStdString(c.expected)});
        ASSERT_EQ(copyOut().destinationFiles().size(), 1u);
        EXPECT_EQ(fs::path(copyOut().destinationFiles()[0]), folder / c.expected);
        EXPECT_EQ(fs::file_size(folder / c.expected), 0u);
        // Nothing was made outside the folder.
        EXPECT_EQ(folderContents(outer.path()), std::vector<std::string>{"in"});
        for (const std::string& name : c.existing)
            EXPECT_EQ(EmulatorFixture::readFile(folder / name), "mine");
    }
}

TEST_F(TransferTest, AFailedCopyOutKeepsCompletedFilesAndRemovesOnlyWhatItMade) {
    // How many bytes the handset sends for a login and the first file alone, measured on a twin.
    std::uint64_t firstFileBytes = 0;
    {
        EmulatorFixture twin;
        twin.putFile("1-first.txt", "first file");
        twin.putFile("2-second.bin", std::string(200000, 's'));
        AirHPhone phone;
        twin.configure(phone);
        std::vector<AirHFile> listed;
        RecordingProgress progress;
        ASSERT_TRUE(phone.readDirectory(listed, "1234", progress));
        const std::uint64_t afterListing = twin.emulator().bytesSent();
        std::vector<AirHFile> first;
        for (const AirHFile& file : listed)
            if (file.fileName() == "1-first.txt") first.push_back(file);
        std::vector<std::string> to{(twin.scratch() / "first").string()};
        ASSERT_TRUE(phone.readFileFrom(first, to, "1234", progress));
        firstFileBytes = twin.emulator().bytesSent() - afterListing;
    }

    EmulatorFixture handset;
    handset.putFile("1-first.txt", "first file");
    handset.putFile("2-second.bin", std::string(200000, 's'));
    handset.putFile("3-third.txt", "third");
    keychainHolds("1234");
    makeWindow(handset.devicePath());
    listAndSelect(handset.emulator(), {"1-first.txt", "2-second.bin", "3-third.txt"});
    window->tableView()->sortByColumn(FileListModel::kNameColumn, Qt::AscendingOrder);
    const fs::path folder = scratch.path() / "out";
    // The user already has a file of the third's name; the copy's own goes beside it.
    writeLocal(folder / "3-third.txt", "mine");
    emu::Faults faults;
    faults.hangUpAfterBytesSent = handset.emulator().bytesSent() + firstFileBytes + 50000;
    handset.emulator().setFaults(faults);

    EXPECT_EQ(dragOnto("1-first.txt", folder),
              (QStringList{"1-first.txt", "2-second.bin", "3-third-1.txt"}));

    QMessageBox* alert = waitForAlert("failureAlert");
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->text(), "Couldn't get the files from the AIR-EDGE PHONE.");
    EXPECT_EQ(alert->informativeText().section('\n', 0, 0), msg::kCannotReadPort);
    // The first stays complete; the partial second and the third's placeholder were removed
    // before the alert; the user's file of the same name stays.
    EXPECT_EQ(folderContents(folder), (std::vector<std::string>{"1-first.txt", "3-third.txt"}));
    EXPECT_EQ(EmulatorFixture::readFile(folder / "1-first.txt"), "first file");
    EXPECT_EQ(EmulatorFixture::readFile(folder / "3-third.txt"), "mine");
    EXPECT_TRUE(copyOut().createdPaths().empty());
}

TEST_F(TransferTest, PlaceholdersThatNoCopyWillFillAreRemoved) {
    // A drop's placeholders wait while the password sheet is up; they go once nothing can fill
    // them any more.
    enum class Target { Promised, Folder };
    enum class End { Cancel, SheetTakenOver, WindowClosed };
    struct Case {
        const char* name;
        Target target;
        End end;
    };
    const Case cases[] = {
        {"promised drop, cancelled", Target::Promised, End::Cancel},
        {"folder target, cancelled", Target::Folder, End::Cancel},
        {"promised drop, the sheet taken over by the bookmarks window", Target::Promised,
         End::SheetTakenOver},
        {"folder target, the window closed with the sheet up", Target::Folder, End::WindowClosed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EmulatorFixture handset;
        handset.putFile("a.txt", "alpha");
        handset.putFile("b.txt", "beta");
        keychainHolds("1234");
        makeWindow(handset.devicePath());
        listAndSelect(handset.emulator(), {"a.txt", "b.txt"});
        keychain.items.clear();  // the keychain no longer holds it: the copy must ask
        const TempDir target;
        const fs::path folder = target.path();
        handset.emulator().clearReceivedFrames();

        ASSERT_TRUE(directory().startDragOfRows({rowOf("a.txt")}));
        if (c.target == Target::Folder) {
            // The target is not told of files that are not there.
            EXPECT_FALSE(copyOut().dropOnFolder(QString::fromStdString(folder.string())));
            copyOut().draggedImageEnded();
        } else {
            copyOut().claimNamesInFolder(
                QString::fromStdString(folder.string()));
            copyOut().draggedImageEnded();
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return passwordSheetIsUp(); }, kGuiDeadlineMs));
        EXPECT_EQ(folderContents(folder), (std::vector<std::string>{"a.txt", "b.txt"}));

        switch (c.end) {
        case End::Cancel:
            QTest::mouseClick(passwords().passwordSheet()->findChild<QPushButton*>("cancelButton"),
                              Qt::LeftButton);
            break;
        case End::SheetTakenOver:
            // The bookmarks window is not blocked by the main window's sheet; its reading asks
            // for the password on the same sheet, and the copy's request is gone.
            window->bookmarksAction()->trigger();
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    return passwordSheetIsUp() &&
                           passwords().passwordSheet()->parentWidget() ==
                               static_cast<QWidget*>(window->bookmarksWindow());
                },
                kGuiDeadlineMs));
            break;
        case End::WindowClosed:
            window.reset();
            break;
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return fs::is_empty(folder); }, kGuiDeadlineMs));
        EXPECT_EQ(framesOf(handset.emulator(), wire::kCommandTransfer), 0u);
        if (!window) continue;
        EXPECT_TRUE(copyOut().createdPaths().empty());
        EXPECT_EQ(window->findChild<QMessageBox*>("failureAlert"), nullptr);
        if (c.end != End::Cancel) continue;

        // The next drag's sheet, confirmed, copies into that drag's own placeholders.
        dragOnto("a.txt", folder);
        answerPasswordSheet("1234", false);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return EmulatorFixture::readFile(folder / "b.txt") == "beta"; }, kGuiDeadlineMs));
        EXPECT_EQ(EmulatorFixture::readFile(folder / "a.txt"), "alpha");
        EXPECT_EQ(folderContents(folder), (std::vector<std::string>{"a.txt", "b.txt"}));
    }
}

TEST_F(TransferTest, AfterAMissingOrRefusedPasswordTheDragsCopyGoesIntoItsOwnPlaceholders) {
    struct Case {
        const char* way;
        bool folderTarget;  // names its folder itself (direct save, extract call) after the drag
        QByteArray keychain;  // empty: no password stored
    };
    const Case cases[] = {
        {"promised drop, no password", false, {}},
        {"promised drop, refused password", false, "9999"},
        {"folder target, no password", true, {}},
        {"folder target, refused password", true, "9999"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.way);
        EmulatorFixture handset;
        handset.putFile("a.txt", "alpha");
        handset.putFile("b.txt", "beta");
        keychainHolds("1234");
        makeWindow(handset.devicePath());  // a new window: no password kept from the last case
        listAndSelect(handset.emulator(), {"a.txt", "b.txt"});
        keychain.items.clear();
        if (!c.keychain.isEmpty()) keychainHolds(c.keychain);
        const TempDir target;
        const fs::path folder = target.path();

        ASSERT_TRUE(directory().startDragOfRows({rowOf("a.txt")}));
        if (c.folderTarget) {
            copyOut().draggedImageEnded();
            // Not there yet: the target is told so.
            EXPECT_FALSE(copyOut().dropOnFolder(QString::fromStdString(folder.string())));
        } else {
            copyOut().claimNamesInFolder(
                QString::fromStdString(folder.string()));
            copyOut().draggedImageEnded();
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return passwordSheetIsUp(); }, kGuiDeadlineMs));
        EXPECT_EQ(folderContents(folder), (std::vector<std::string>{"a.txt", "b.txt"}));
        answerPasswordSheet("1234", false);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return EmulatorFixture::readFile(folder / "b.txt") == "beta"; }, kGuiDeadlineMs));
        EXPECT_EQ(EmulatorFixture::readFile(folder / "a.txt"), "alpha");
        EXPECT_EQ(folderContents(folder), (std::vector<std::string>{"a.txt", "b.txt"}));
        EXPECT_EQ(window->findChild<QMessageBox*>("failureAlert"), nullptr);
    }
}

TEST_F(TransferTest, AFileListDropThatNeedsThePasswordGetsNothingAndTheUserIsTold) {
    struct Case {
        const char* name;
        QByteArray keychain;  // empty: no password stored
        bool confirm;
    };
    const Case cases[] = {
        {"no password, confirmed", {}, true},
        {"refused password, confirmed", "9999", true},
        {"no password, cancelled", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EmulatorFixture handset;
        handset.putFile("a.txt", "alpha");
        keychainHolds("1234");
        makeWindow(handset.devicePath());
        listAndSelect(handset.emulator(), {"a.txt"});
        keychain.items.clear();
        if (!c.keychain.isEmpty()) keychainHolds(c.keychain);
        handset.emulator().clearReceivedFrames();

        // The target asks at the drop and gets no files; the placeholders of the private folder
        // go at once.
        ASSERT_TRUE(directory().startDragOfRows({0}));
        std::unique_ptr<QMimeData> data(dragOut().makeDragData([] { return true; }));
        EXPECT_TRUE(data->urls().isEmpty());
        const fs::path staging = dragOut().stagingFolder().toStdString();
        EXPECT_TRUE(fs::is_empty(staging));
        copyOut().draggedImageEnded();
        ASSERT_TRUE(passwordSheetIsUp());

        if (c.confirm) {
            answerPasswordSheet("1234", false);
            QMessageBox* alert = waitForAlert("failureAlert");
            ASSERT_NE(alert, nullptr);
            EXPECT_EQ(alert->text(), "Couldn't get the files from the AIR-EDGE PHONE.");
            EXPECT_EQ(alert->informativeText(),
                      "The folder got no files because the password was asked for first. Drag "
                      "the files again.");
        } else {
            QTest::mouseClick(passwords().passwordSheet()->findChild<QPushButton*>("cancelButton"),
                              Qt::LeftButton);
            deliverQueued();
            EXPECT_EQ(window->findChild<QMessageBox*>("failureAlert"), nullptr);
        }
        // Nothing was read for a target that has gone.
        EXPECT_EQ(framesOf(handset.emulator(), wire::kCommandTransfer), 0u);
        EXPECT_TRUE(fs::is_empty(staging));
    }
}

TEST_F(TransferTest, CopyToFolderCopiesTheSelectionIntoTheChosenFolder) {
    EmulatorFixture handset;
    handset.putFile("a.txt", "alpha");
    handset.putFile("b.txt", "beta");
    keychainHolds("1234");
    makeWindow(handset.devicePath());
    directory().updateDirectory();
    ASSERT_TRUE(waitForLogout(handset.emulator()));
    EXPECT_FALSE(window->copyToFolderAction()->isEnabled());
    selectNames({"b.txt"});
    ASSERT_TRUE(window->copyToFolderAction()->isEnabled());
    EXPECT_EQ(window->copyToFolderAction()->shortcut(), QKeySequence("Ctrl+Shift+C"));
    EXPECT_TRUE(window->tableView()->actions().contains(window->copyToFolderAction()));
    const fs::path folder = scratch.path() / "chosen";
    writeLocal(folder / "b.txt", "mine");

    window->copyToFolderAction()->trigger();
    auto* chooser = window->findChild<QFileDialog*>("copyToFolderDialog");
    ASSERT_NE(chooser, nullptr);
    ASSERT_TRUE(chooser->isVisible());
    EXPECT_EQ(chooser->windowModality(), Qt::WindowModal);
    // Cancelling the chooser copies nothing.
    chooser->reject();
    deliverQueued();
    EXPECT_EQ(folderContents(folder), std::vector<std::string>{"b.txt"});

    window->copyToFolderAction()->trigger();
    chooser = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (auto* dialog : window->findChildren<QFileDialog*>("copyToFolderDialog"))
                if (dialog->isVisible()) chooser = dialog;
            return chooser != nullptr;
        },
        kGuiDeadlineMs));
    // Chosen in the dialog itself, as a person would: the folder, then its Choose button.
    chooser->setDirectory(QString::fromStdString(folder.parent_path().string()));
    chooser->selectFile(QString::fromStdString(folder.string()));
    static_cast<QDialog*>(chooser)->accept();
    ASSERT_TRUE(QTest::qWaitFor([&] { return fs::exists(folder / "b-1.txt") &&
                                             EmulatorFixture::readFile(folder / "b-1.txt") == "beta"; },
                                kGuiDeadlineMs));
    EXPECT_EQ(EmulatorFixture::readFile(folder / "b.txt"), "mine");
}

// ---------------------------------------------------------------------------------------------
// The lazy file list of a drag out

TEST_F(TransferTest, TheFileListReadsNothingWhileHoveringAndGivesTheCopiesAtTheDrop) {
    EmulatorFixture handset;
    handset.putFile("a.txt", "alpha");
    handset.putFile("b.txt", "beta");
    keychainHolds("1234");
    makeWindow(handset.devicePath());
    listAndSelect(handset.emulator(), {"a.txt", "b.txt"});
    handset.emulator().clearReceivedFrames();

    bool dropped = false;
    ASSERT_TRUE(directory().startDragOfRows({rowOf("a.txt")}));
    std::unique_ptr<QMimeData> data(dragOut().makeDragData([&] { return dropped; }));
    EXPECT_TRUE(data->hasFormat("text/uri-list"));
    // Hovering, asked both ways Qt asks: where the files will be, empty, in a folder of the
    // owner's only, and nothing read from the handset.
    EXPECT_EQ(data->urls().size(), 2);
    const QList<QUrl> planned = data->urls();
    EXPECT_FALSE(data->data("text/uri-list").isEmpty());
    const fs::path staging = dragOut().stagingFolder().toStdString();
    ASSERT_FALSE(staging.empty());
    EXPECT_EQ(fs::status(staging).permissions() & fs::perms::all, fs::perms::owner_all);
    for (const QUrl& url : planned) {
        ASSERT_TRUE(url.isLocalFile());
        const fs::path path = url.toLocalFile().toStdString();
        EXPECT_EQ(path.parent_path(), staging);
        EXPECT_EQ(fs::file_size(path), 0u);
    }
    EXPECT_TRUE(handset.emulator().receivedFrames().empty());

    dropped = true;
    const QList<QUrl> urls = data->urls();
    EXPECT_EQ(urls, planned);
    std::map<std::string, std::string> staged;
    for (const QUrl& url : urls) {
        const fs::path path = url.toLocalFile().toStdString();
        staged[path.filename().string()] = EmulatorFixture::readFile(path);
    }
    EXPECT_EQ(staged, (std::map<std::string, std::string>{{"a.txt", "alpha"}, {"b.txt", "beta"}}));
    // Asked again (as targets do, in bytes), the same files: one copy per drop.
    const std::size_t transfers = framesOf(handset.emulator(), wire::kCommandTransfer);
    EXPECT_TRUE(data->data("text/uri-list").contains("a.txt"));
    EXPECT_EQ(framesOf(handset.emulator(), wire::kCommandTransfer), transfers);
    // The drag's end copies nothing more.
    copyOut().draggedImageEnded();
    EXPECT_EQ(framesOf(handset.emulator(), wire::kCommandTransfer), transfers);

    // The target may still be copying them in the background: the next drag stages into a
    // folder of its own, and the run's end leaves both.
    ASSERT_TRUE(directory().startDragOfRows({rowOf("a.txt")}));
    std::unique_ptr<QMimeData> next(dragOut().makeDragData([] { return true; }));
    EXPECT_EQ(next->urls().size(), 2);
    const fs::path nextStaging = dragOut().stagingFolder().toStdString();
    EXPECT_NE(nextStaging, staging);
    for (const QUrl& url : urls) EXPECT_TRUE(fs::exists(url.toLocalFile().toStdString()));
    next.reset();
    data.reset();
    window.reset();
    EXPECT_EQ(EmulatorFixture::readFile(staging / "a.txt"), "alpha");
    EXPECT_EQ(EmulatorFixture::readFile(nextStaging / "b.txt"), "beta");
    // The next start, with that run over, removes them.
    makeWindow(handset.devicePath());
    EXPECT_FALSE(fs::exists(staging));
    EXPECT_FALSE(fs::exists(nextStaging));
}

TEST_F(TransferTest, AHoveredDragThatEndsElsewhereCopiesNothingIntoTheStagingFolder) {
    EmulatorFixture handset;
    handset.putFile("a.txt", "alpha");
    keychainHolds("1234");
    makeWindow(handset.devicePath());
    listAndSelect(handset.emulator(), {"a.txt"});
    handset.emulator().clearReceivedFrames();
    const fs::path folder = scratch.path() / "target";
    fs::create_directories(folder);

    // Hovered over a target that asks early, then dropped nowhere.
    ASSERT_TRUE(directory().startDragOfRows({0}));
    std::unique_ptr<QMimeData> data(dragOut().makeDragData([] { return false; }));
    EXPECT_EQ(data->urls().size(), 1);
    const fs::path staging = dragOut().stagingFolder().toStdString();
    copyOut().draggedImageEnded();
    EXPECT_TRUE(handset.emulator().receivedFrames().empty());
    EXPECT_TRUE(fs::is_empty(staging));

    // Hovered, then dropped on a target that names its own folder: the files go there only.
    ASSERT_TRUE(directory().startDragOfRows({0}));
    data.reset(dragOut().makeDragData([] { return false; }));
    EXPECT_EQ(data->urls().size(), 1);
    const fs::path staging2 = dragOut().stagingFolder().toStdString();
    EXPECT_TRUE(copyOut().dropOnFolder(QString::fromStdString(folder.string())));
    copyOut().draggedImageEnded();
    EXPECT_EQ(EmulatorFixture::readFile(folder / "a.txt"), "alpha");
    EXPECT_TRUE(fs::is_empty(staging2));
}

TEST_F(TransferTest, AFileListThatCouldNotBeCopiedIsEmptyAndLeavesNothing) {
    EmulatorFixture handset;
    handset.putFile("a.txt", "alpha");
    keychainHolds("1234");
    makeWindow(handset.devicePath());
    listAndSelect(handset.emulator(), {"a.txt"});
    emu::Faults faults;
    faults.hangUpAfterBytesSent = handset.emulator().bytesSent() + 10;
    handset.emulator().setFaults(faults);

    ASSERT_TRUE(directory().startDragOfRows({rowOf("a.txt")}));
    std::unique_ptr<QMimeData> data(dragOut().makeDragData([] { return true; }));
    EXPECT_TRUE(data->urls().isEmpty());
    ASSERT_NE(waitForAlert("failureAlert"), nullptr);
    const fs::path staging = dragOut().stagingFolder().toStdString();
    EXPECT_TRUE(fs::is_empty(staging));
    copyOut().draggedImageEnded();  // no second try when the drag ends
    EXPECT_TRUE(fs::is_empty(staging));
}

TEST_F(TransferTest, AFolderNamedAfterTheFilesWereStagedGetsTheStagedCopiesFilledUnderFreeNames) {
    // Nemo and Dolphin look at the file list while hovering, so the files are staged at the
    // release, and then name a folder at the drop.
    EmulatorFixture handset;
    handset.putFile("a.txt", "alpha");
    handset.putFile("b.txt", std::string(5000, 'b'));
    keychainHolds("1234");
    makeWindow(handset.devicePath());
    listAndSelect(handset.emulator(), {"a.txt", "b.txt"});
    const fs::path folder = scratch.path() / "out";
    writeLocal(folder / "a.txt", "mine");

    ASSERT_TRUE(directory().startDragOfRows({rowOf("a.txt")}));
    std::unique_ptr<PromisedFilesMimeData> data(
        static_cast<PromisedFilesMimeData*>(dragOut().makeDragData([] { return false; })));
    const QList<QUrl> shown = data->urls();
    ASSERT_EQ(shown.size(), 2);
    handset.emulator().clearReceivedFrames();
    ASSERT_TRUE(data->stage());
    ASSERT_EQ(data->stagedUrls(), shown);
    const fs::path stagedB =
        shown[rowOf("b.txt") < rowOf("a.txt") ? 0 : 1].toLocalFile().toStdString();
    const auto stagedDate = fs::last_write_time(stagedB);
    // The staging's logout may reach the emulated handset after stage() has returned.
    ASSERT_TRUE(waitForLogout(handset.emulator()));
    handset.emulator().clearReceivedFrames();

    EXPECT_TRUE(dragOut().deliverToFolder(data.get(), QString::fromStdString(folder.string())));
    copyOut().draggedImageEnded();
    EXPECT_EQ(folderContents(folder), (std::vector<std::string>{"a-1.txt", "a.txt", "b.txt"}));
    EXPECT_EQ(EmulatorFixture::readFile(folder / "a.txt"), "mine");
    EXPECT_EQ(EmulatorFixture::readFile(folder / "a-1.txt"), "alpha");
    EXPECT_EQ(EmulatorFixture::readFile(folder / "b.txt"), std::string(5000, 'b'));
    EXPECT_EQ(fs::last_write_time(folder / "b.txt"), stagedDate);
    // Read once from the handset; the staged copies go, as the drop's target took its own.
    EXPECT_TRUE(handset.emulator().receivedFrames().empty());
    for (const QUrl& url : shown) EXPECT_FALSE(fs::exists(url.toLocalFile().toStdString()));
    EXPECT_EQ(window->findChild<QMessageBox*>("failureAlert"), nullptr);
}

TEST_F(TransferTest, AStagedCopyThatCannotBeCopiedOnLeavesTheNamedFolderAsItWas) {
    EmulatorFixture handset;
    handset.putFile("a.txt", "alpha");
    handset.putFile("b.txt", "beta");
    keychainHolds("1234");
    makeWindow(handset.devicePath());
    listAndSelect(handset.emulator(), {"a.txt", "b.txt"});
    const fs::path folder = scratch.path() / "out";
    writeLocal(folder / "a.txt", "mine");

    ASSERT_TRUE(directory().startDragOfRows({rowOf("a.txt")}));
    std::unique_ptr<PromisedFilesMimeData> data(
        static_cast<PromisedFilesMimeData*>(dragOut().makeDragData([] { return true; })));
    ASSERT_TRUE(data->stage());
    // The second staged copy has gone (removed from outside) before the target names its folder.
    fs::remove(data->stagedUrls()->back().toLocalFile().toStdString());

    EXPECT_FALSE(dragOut().deliverToFolder(data.get(), QString::fromStdString(folder.string())));
    // The first file, already copied, goes too: the folder holds only what it held.
    EXPECT_EQ(folderContents(folder), std::vector<std::string>{"a.txt"});
    EXPECT_EQ(EmulatorFixture::readFile(folder / "a.txt"), "mine");
    QMessageBox* alert = waitForAlert("failureAlert");
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->text(), "Couldn't get the files from the AIR-EDGE PHONE.");
    // A folder that is not there gets nothing, and nothing is made.
    EXPECT_FALSE(dragOut().deliverToFolder(data.get(),
                                           QString::fromStdString((folder / "none").string())));
    EXPECT_FALSE(fs::exists(folder / "none"));
}

TEST(PromisedFilesMimeData, StagesOnceAndRefusesTheFileListWhileTheCopyRuns) {
    const QList<QUrl> planned{QUrl::fromLocalFile("/staging/a.txt")};
    int copies = 0;
    QList<QUrl> askedDuringCopy{QUrl("file:///not-asked")};
    PromisedFilesMimeData* self = nullptr;
    PromisedFilesMimeData data([] { return false; }, [&] { return planned; },
                               [&] {
                                   ++copies;
                                   // A target asking while the files are copied gets nothing.
                                   askedDuringCopy = self->urls();
                                   return planned;
                               });
    self = &data;
    EXPECT_EQ(data.urls(), planned);  // hovering: shown, not copied
    EXPECT_FALSE(data.stagedUrls().has_value());
    EXPECT_EQ(copies, 0);
    EXPECT_TRUE(data.stage());
    EXPECT_TRUE(askedDuringCopy.isEmpty());
    EXPECT_TRUE(data.stage());
    EXPECT_EQ(copies, 1);
    EXPECT_EQ(data.stagedUrls(), planned);
    EXPECT_EQ(data.urls(), planned);

    // A copy that failed is not tried again at the drop either.
    PromisedFilesMimeData failed([] { return true; }, [&] { return planned; },
                                 [&] { ++copies; return QList<QUrl>(); });
    EXPECT_FALSE(failed.stage());
    EXPECT_TRUE(failed.urls().isEmpty());
    EXPECT_FALSE(failed.stagedUrls().has_value());
    EXPECT_EQ(copies, 2);
}

// ---------------------------------------------------------------------------------------------
// On a line as slow as a handset's

// What the window shows at every round of events while a copy runs: whether the progress sheet
// is up and its bar, and whether the window that started the copy (a chooser, a question) is
// still on screen.
class ProgressWatch {
public:
    struct Sample {
        bool sheetVisible;
        double value;
        bool starterVisible;
    };
    ProgressWatch(const ProgressController& progress, std::function<bool()> starterVisible)
        : progress_(progress), starterVisible_(std::move(starterVisible)) {
        // A timer of no interval fires at every round of events, also at the sheet's own pumps.
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const QDialog* sheet = progress_.progressSheet();
            samples.push_back({sheet && sheet->isVisible(), progress_.value(),
                               starterVisible_ && starterVisible_()});
        });
        timer_.start();
    }
    // The sheet was up from before the first byte, its bar moved, and nothing else was on screen
    // meanwhile.
    void expectProgressShownAlone() const {
        std::vector<Sample> shown;
        for (const Sample& sample : samples)
            if (sample.sheetVisible) shown.push_back(sample);
        ASSERT_FALSE(shown.empty()) << "the progress sheet never showed";
        EXPECT_EQ(shown.front().value, 0.0);
        std::set<double> values;
        for (const Sample& sample : shown) {
            EXPECT_FALSE(sample.starterVisible) << "still on screen during the copy";
            if (sample.starterVisible) break;
            values.insert(sample.value);
        }
        EXPECT_GE(values.size(), 3u) << "the bar did not move";
    }
    std::vector<Sample> samples;

private:
    const ProgressController& progress_;
    std::function<bool()> starterVisible_;
    QTimer timer_;
};

class SlowLineTest : public TransferTest {
protected:
    static constexpr std::uint64_t kLinePace = 50000;  // bytes a second
    // A handset whose file big.bin takes most of a second to come, listed and selected.
    void setUpSlowHandset(EmulatorFixture& handset) {
        handset.putFile("big.bin", kContents);
        keychainHolds("1234");
        makeWindow(handset.devicePath());
        listAndSelect(handset.emulator(), {"big.bin"});
        emu::Faults faults;
        faults.bytesPerSecond = kLinePace;
        handset.emulator().setFaults(faults);
    }
    bool arrived(const fs::path& path) const {
        return fs::exists(path) && EmulatorFixture::readFile(path) == kContents;
    }
    const std::string kContents = std::string(40000, 'b');
};

TEST_F(SlowLineTest, CopyToFolderClosesTheChooserBeforeTheCopyShowsItsProgress) {
    EmulatorFixture handset;
    setUpSlowHandset(handset);
    const fs::path folder = scratch.path() / "chosen";
    fs::create_directories(folder);

    window->copyToFolderAction()->trigger();
    QPointer<QFileDialog> chooser = window->findChild<QFileDialog*>("copyToFolderDialog");
    ASSERT_NE(chooser, nullptr);
    ProgressWatch watch(window->progressController(),
                        [&] { return chooser && chooser->isVisible(); });
    chooser->setDirectory(QString::fromStdString(folder.parent_path().string()));
    chooser->selectFile(QString::fromStdString(folder.string()));
    static_cast<QDialog*>(chooser)->accept();
    ASSERT_TRUE(QTest::qWaitFor([&] { return arrived(folder / "big.bin"); }, kGuiDeadlineMs));
    watch.expectProgressShownAlone();
}

TEST_F(SlowLineTest, DragsOutAndDropsInShowTheirProgressFromTheStart) {
    EmulatorFixture handset;
    setUpSlowHandset(handset);
    const fs::path folder = scratch.path() / "target";
    fs::create_directories(folder);
    const fs::path dropped = scratch.path() / "dropped" / "big.bin";
    writeLocal(dropped, std::string(40000, 'n'));

    {
        SCOPED_TRACE("a target that names its folder when the drag is over");
        ProgressWatch watch(window->progressController(), {});
        ASSERT_TRUE(directory().startDragOfRows({rowOf("big.bin")}));
        copyOut().draggedImageEnded();
        ASSERT_TRUE(copyOut().dropOnFolder(QString::fromStdString(folder.string())));
        ASSERT_TRUE(QTest::qWaitFor([&] { return arrived(folder / "big.bin"); }, kGuiDeadlineMs));
        watch.expectProgressShownAlone();
    }
    {
        SCOPED_TRACE("the file list a target asks for at the drop");
        ProgressWatch watch(window->progressController(), {});
        ASSERT_TRUE(directory().startDragOfRows({rowOf("big.bin")}));
        std::unique_ptr<QMimeData> data(dragOut().makeDragData([] { return true; }));
        const QList<QUrl> urls = data->urls();
        ASSERT_EQ(urls.size(), 1);
        EXPECT_TRUE(arrived(urls.front().toLocalFile().toStdString()));
        watch.expectProgressShownAlone();
        copyOut().draggedImageEnded();
    }
    {
        SCOPED_TRACE("a drop in, after the replace question, and the refresh after it");
        ProgressWatch watch(window->progressController(), [&] { return replaceQuestion(); });
        ASSERT_TRUE(dropFiles({dropped}));
        ASSERT_NE(replaceQuestion(), nullptr);
        buttonWithText(replaceQuestion(), "Replace")->click();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return EmulatorFixture::readFile(handset.storage() / "big.bin") ==
                           std::string(40000, 'n') &&
                       !window->progressController().isOpened();
            },
            kGuiDeadlineMs));
        watch.expectProgressShownAlone();
    }
}

// ---------------------------------------------------------------------------------------------
// Copy in

TEST_F(TransferTest, TheReplaceQuestionComesOnceOnlyForAnExactNameAndCancelWritesNothing) {
    EmulatorFixture handset;
    handset.putFile("photo.jpg", "old photo");
    keychainHolds("1234");
    makeWindow(handset.devicePath());
    directory().updateDirectory();
    ASSERT_TRUE(waitForLogout(handset.emulator()));
    const fs::path one = scratch.path() / "one" / "photo.jpg";
    const fs::path two = scratch.path() / "two" / "photo.jpg";
    const fs::path upper = scratch.path() / "Photo.JPG";
    writeLocal(one, "new photo");
    writeLocal(two, "newer photo");
    writeLocal(upper, "upper");
    handset.emulator().clearReceivedFrames();

    // Two dropped files of the listed name: one question; Cancel sends nothing.
    ASSERT_TRUE(dropFiles({one, two}));
    QMessageBox* question = replaceQuestion();
    ASSERT_NE(question, nullptr);
    int questions = 0;
    for (QMessageBox* box : window->findChildren<QMessageBox*>()) questions += box->isVisible();
    EXPECT_EQ(questions, 1);
    EXPECT_EQ(question->windowModality(), Qt::WindowModal);
    EXPECT_EQ(question->icon(), QMessageBox::Information);
    EXPECT_EQ(question->text(), "The file that has same name exists in the AIR-EDGE PHONE. Are "
                                "you sure you want to replace ?");
    EXPECT_EQ(question->informativeText(),
              "If you select to replace then the file in the AIR-EDGE PHONE will be replaced.");
    ASSERT_EQ(question->buttons().size(), 2);
    buttonWithText(question, "Cancel")->click();
    deliverQueued();
    EXPECT_EQ(replaceQuestion(), nullptr);
    EXPECT_TRUE(handset.emulator().receivedFrames().empty());
    EXPECT_EQ(EmulatorFixture::readFile(handset.storage() / "photo.jpg"), "old photo");

    // A name differing in case only is another name: written at once, and the list read again.
    ASSERT_TRUE(dropFiles({upper}));
    EXPECT_EQ(replaceQuestion(), nullptr);
    EXPECT_EQ(EmulatorFixture::readFile(handset.storage() / "Photo.JPG"), "upper");
    EXPECT_EQ(names().size(), 2u);

    // Replace writes the drop.
    ASSERT_TRUE(dropFiles({one}));
    question = replaceQuestion();
    ASSERT_NE(question, nullptr);
    buttonWithText(question, "Replace")->click();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return EmulatorFixture::readFile(handset.storage() / "photo.jpg") == "new photo"; },
        kGuiDeadlineMs));
    EXPECT_EQ(replaceQuestion(), nullptr);
}

TEST_F(TransferTest, TheReplaceQuestionComparesTheBytesTheNamesAreStoredUnder) {
    EmulatorFixture handset;
    handset.putFile("メモ～.txt", "old memo");    // 81 60, the bytes of 〜 as well
    handset.putFile("\x87\x90.txt", "row 13");  // shown as ≒.txt, but ≒ is stored as 81 E0
    keychainHolds("1234");
    makeWindow(handset.devicePath());
    directory().updateDirectory();
    ASSERT_TRUE(waitForLogout(handset.emulator()));
    ASSERT_EQ(names(), (std::vector<std::string>{"≒.txt", "メモ～.txt"}));
    const fs::path waveDash = scratch.path() / "メモ〜.txt";  // what an input method types
    const fs::path sign = scratch.path() / "≒.txt";
    writeLocal(waveDash, "new memo");
    writeLocal(sign, "row 2");

    // Another character, the same bytes: the listed file would be replaced, so the question comes.
    ASSERT_TRUE(dropFiles({waveDash}));
    QMessageBox* question = replaceQuestion();
    ASSERT_NE(question, nullptr);
    buttonWithText(question, "Replace")->click();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return EmulatorFixture::readFile(handset.storage() / "メモ～.txt") == "new memo"; },
        kGuiDeadlineMs));
    ASSERT_TRUE(waitForLogout(handset.emulator()));

    // The same character, other bytes: a new file beside the listed one, without a question.
    ASSERT_TRUE(dropFiles({sign}));
    EXPECT_EQ(replaceQuestion(), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return names().size() == 3; }, kGuiDeadlineMs));
    EXPECT_EQ(EmulatorFixture::readFile(handset.storage() / "\x87\x90.txt"), "row 13");
    EXPECT_EQ(EmulatorFixture::readFile(handset.storage() / "≒.txt"), "row 2");
}

TEST_F(TransferTest, AfterARefusedPasswordTheCopyInRunsWithoutAskingAgain) {
    EmulatorFixture handset;
    handset.putFile("photo.jpg", "old photo");
    keychainHolds("1234");
    makeWindow(handset.devicePath());
    directory().updateDirectory();
    ASSERT_TRUE(waitForLogout(handset.emulator()));
    const fs::path photo = scratch.path() / "photo.jpg";
    writeLocal(photo, "new photo");
    keychainHolds("9999");

    ASSERT_TRUE(dropFiles({photo}));
    ASSERT_NE(replaceQuestion(), nullptr);
    buttonWithText(replaceQuestion(), "Replace")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return passwordSheetIsUp(); }, kGuiDeadlineMs));
    answerPasswordSheet("1234", false);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return EmulatorFixture::readFile(handset.storage() / "photo.jpg") == "new photo"; },
        kGuiDeadlineMs));
    EXPECT_EQ(replaceQuestion(), nullptr);
    EXPECT_EQ(passwordsTried(handset.emulator()),
              (std::vector<std::string>{"1234", "9999", "1234", "1234"}));
}

TEST_F(TransferTest, ACopyInIsDoneOnlyWhenTheListReadAfterItShowsEveryFileWhole) {
    // The handset acknowledges no upload: the list read after the drop confirms it or names the
    // file that did not arrive whole.
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> dropped;  // relative path, contents
        // A folder in the handset's storage where a file would go: the handset cannot store it.
        std::string handsetFolder;
        QString notWhole;           // the files the alert names; empty: no alert
    };
    const Case cases[] = {
        {"every file arrived", {{"a.txt", "alpha"}, {"b.txt", "beta"}}, "", ""},
        {"the handset could not store one",
         {{"a.txt", "alpha"}, {"b.txt", "beta"}},
         "b.txt",
         "\u201cb.txt\u201d (4 bytes sent)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EmulatorFixture handset;
        if (!c.handsetFolder.empty()) fs::create_directories(handset.storage() / c.handsetFolder);
        keychainHolds("1234");
        makeWindow(handset.devicePath());
        directory().updateDirectory();
        ASSERT_TRUE(waitForLogout(handset.emulator()));
        const TempDir local;
        std::vector<fs::path> paths;
        for (const auto& [path, contents] : c.dropped) {
            writeLocal(local.path() / path, contents);
            paths.push_back(local.path() / path);
        }

        ASSERT_TRUE(dropFiles(paths));
        // Read after the copy, whatever it found.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return framesOf(handset.emulator(), wire::kCommandCount) == 2u; },
            kGuiDeadlineMs));
        ASSERT_TRUE(waitForLogout(handset.emulator()));
        deliverQueued();
        QMessageBox* alert = window->findChild<QMessageBox*>("failureAlert");
        if (c.notWhole.isEmpty()) {
            EXPECT_EQ(alert, nullptr);
            continue;
        }
        ASSERT_NE(alert, nullptr);
        EXPECT_TRUE(alert->isVisible());
        EXPECT_EQ(alert->text(), "Couldn't put the files into the AIR-EDGE PHONE.");
        EXPECT_EQ(alert->informativeText(),
                  QString(msg::kNotStoredWhole) + "\nMissing from its list, or listed with another size: " + c.notWhole);
        EXPECT_TRUE(window->findChild<QLabel*>("handsetNotice")->text().isEmpty());
    }
}

TEST_F(TransferTest, AFailedCopyInShowsItsAlertAndDoesNotReadTheListAgain) {
    EmulatorFixture handset;
    keychainHolds("1234");
    makeWindow(handset.devicePath());
    AirHFile shown;
    shown.setFileName("shown.txt");
    directory().setContent({shown});
    // Gone between the drop and the copy.
    directory().setSourcePaths({(scratch.path() / "vanished.txt").string()});

    directory().writeFiles();
    QMessageBox* alert = waitForAlert("failureAlert");
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->text(), "Couldn't put the files into the AIR-EDGE PHONE.");
    EXPECT_EQ(alert->informativeText().section('\n', 0, 0), msg::kCannotReadFile);
    EXPECT_EQ(names(), std::vector<std::string>{"shown.txt"});
    EXPECT_EQ(framesOf(handset.emulator(), wire::kCommandCount), 0u);
}

TEST_F(TransferTest, ACopyInToAHandsetThatStopsReadingEndsWithTheAlertAndTheSheetClosed) {
    EmulatorFixture handset;
    handset.putFile("on-handset.txt", "kept");
    keychainHolds("1234");
    makeWindow(handset.devicePath());
    directory().setSilenceLimit(std::chrono::milliseconds(300));
    // The handset takes the login (the top-screen check and the password), then nothing more.
    emu::Faults faults;
    faults.stopReadingAfterBytesReceived = 2 * wire::kHeaderSize + 1 + 4;
    handset.emulator().setFaults(faults);
    const fs::path big = scratch.path() / "big.bin";
    writeLocal(big, std::string(4 * 1024 * 1024, 'b'));

    ASSERT_TRUE(dropFiles({big}));
    QMessageBox* alert = waitForAlert("failureAlert");
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->text(), "Couldn't put the files into the AIR-EDGE PHONE.");
    // The handset took the request's header: it holds part of the file under its name.
    EXPECT_EQ(alert->informativeText(),
              QString(msg::kCannotWritePort) +
                  "\nIncomplete in the AIR-EDGE PHONE: \u201cbig.bin\u201d");
    EXPECT_FALSE(window->progressController().isOpened());
    EXPECT_FALSE(window->progressController().progressSheet()->isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), alert);
    QTest::mouseClick(alert->buttons().front(), Qt::LeftButton);
    deliverQueued();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    // Once the handset reads again, the window's next refresh works.
    handset.emulator().setFaults({});
    directory().updateDirectory();
    ASSERT_TRUE(waitForLogout(handset.emulator()));
    EXPECT_EQ(window->findChild<QMessageBox*>("failureAlert"), nullptr);
    EXPECT_EQ(names(), std::vector<std::string>{"on-handset.txt"});
}

TEST_F(TransferTest, DropsFromTheListItselfNonLocalUrlsAndFoldersAreRefused) {
    EmulatorFixture handset;
    handset.putFile("a.txt", "alpha");
    keychainHolds("1234");
    makeWindow(handset.devicePath());
    directory().updateDirectory();
    ASSERT_TRUE(waitForLogout(handset.emulator()));
    handset.emulator().clearReceivedFrames();
    const fs::path file = scratch.path() / "file.txt";
    writeLocal(file, "file");
    const fs::path folder = scratch.path() / "Pictures";
    fs::create_directories(folder);

    // Our own drag, recognised by its source or by its data.
    auto own = filesData({file});
    EXPECT_FALSE(directory().validateDrop(own.get(), window->tableView()->viewport()));
    EXPECT_FALSE(directory().acceptDrop(own.get(), window->tableView()->viewport()));
    std::unique_ptr<QMimeData> ours(dragOut().makeDragData([] { return false; }));
    EXPECT_FALSE(directory().validateDrop(ours.get(), nullptr));
    EXPECT_FALSE(directory().acceptDrop(ours.get(), nullptr));
    EXPECT_FALSE(directory().dropHighlighted());

    // Another program's local files: the whole list is the target while hovering.
    auto other = filesData({file});
    EXPECT_TRUE(directory().validateDrop(other.get(), nullptr));
    EXPECT_TRUE(directory().dropHighlighted());

    QMimeData remote;
    remote.setUrls({QUrl("https://example.org/file.txt")});
    EXPECT_FALSE(directory().validateDrop(&remote, nullptr));
    EXPECT_FALSE(directory().dropHighlighted());
    EXPECT_FALSE(directory().acceptDrop(&remote, nullptr));

    auto withFolder = filesData({file, folder});
    EXPECT_FALSE(directory().acceptDrop(withFolder.get(), nullptr));
    deliverQueued();
    QMessageBox* alert = waitForAlert("failureAlert");
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->text(), "Couldn't put the files into the AIR-EDGE PHONE.");
    EXPECT_TRUE(alert->informativeText().contains("Pictures"));
    EXPECT_TRUE(handset.emulator().receivedFrames().empty());
    EXPECT_FALSE(fs::exists(handset.storage() / "file.txt"));
}

TEST_F(TransferTest, TheListTakesAnotherProgramsDropWhereverItComesAndCopiesTheFilesIn) {
    EmulatorFixture handset;
    handset.putFile("a.txt", "alpha");
    keychainHolds("1234");
    makeWindow(handset.devicePath());
    directory().updateDirectory();
    ASSERT_TRUE(waitForLogout(handset.emulator()));
    const fs::path file = scratch.path() / "new.txt";
    writeLocal(file, "new");
    auto data = filesData({file});
    QWidget* viewport = window->tableView()->viewport();

    // Over the first row: the whole list is the target, for a copy.
    const QPoint overRow = window->tableView()->visualRect(window->tableView()->model()->index(0, 0)).center();
    QDragEnterEvent enter(overRow, Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton,
                          Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
    EXPECT_EQ(enter.answerRect(), viewport->rect());
    EXPECT_TRUE(directory().dropHighlighted());
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(viewport, &leave);
    EXPECT_FALSE(directory().dropHighlighted());

    QDragEnterEvent again(overRow, Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton,
                          Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &again);
    QDropEvent drop(QPointF(overRow), Qt::CopyAction | Qt::MoveAction, data.get(), Qt::NoButton,
                    Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(drop.dropAction(), Qt::CopyAction);
    ASSERT_TRUE(QTest::qWaitFor([&] { return names().size() == 2u; }, kGuiDeadlineMs));
    EXPECT_EQ(EmulatorFixture::readFile(handset.storage() / "new.txt"), "new");
    EXPECT_TRUE(fs::exists(file));  // a copy: the dropped file stays
}

// ---------------------------------------------------------------------------------------------
// Stopping a copy between files

TEST_F(TransferTest, StoppingACopyEndsItAfterTheCurrentFileWithoutAnAlert) {
    struct Case {
        const char* name;
        bool copyIn;
        bool escape;
    };
    const Case cases[] = {
        {"copy out, button", false, false},
        {"copy out, Escape", false, true},
        {"copy in, button", true, false},
        {"copy in, Escape", true, true},
    };
    // The first file is larger than the terminal's buffers, so a copy in is still sending it
    // while the handset holds its request.
    const std::vector<std::pair<std::string, std::string>> files = {
        {"1-big.bin", std::string(300000, 'b')}, {"2-a.txt", "a"}, {"3-b.txt", "b"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EmulatorFixture handset;
        keychainHolds("1234");
        makeWindow(handset.devicePath());
        const fs::path local = scratch.path() / c.name;
        fs::create_directories(local);
        std::vector<fs::path> sources;
        for (const auto& [name, contents] : files) {
            if (c.copyIn) {
                writeLocal(local / name, contents);
                sources.push_back(local / name);
            } else {
                handset.putFile(name, contents);
            }
        }
        listAndSelect(handset.emulator(), {"1-big.bin", "2-a.txt", "3-b.txt"});
        window->tableView()->sortByColumn(FileListModel::kNameColumn, Qt::AscendingOrder);
        handset.emulator().clearReceivedFrames();
        emu::Faults faults;
        faults.holdFileRequests = true;
        handset.emulator().setFaults(faults);

        StopDuringFirstFile press(handset.emulator(), window->progressController(), c.escape);
        if (c.copyIn) {
            ASSERT_TRUE(dropFiles(sources));
        } else {
            dragOnto("1-big.bin", local);
        }
        ASSERT_TRUE(press.held());
        EXPECT_TRUE(press.enabledBefore);
        EXPECT_FALSE(press.enabledAfter);
        EXPECT_EQ(press.messageAfter, "Stopping after the current file...");

        // The first file is complete; the others were not begun, and no placeholder is left.
        const fs::path copies = c.copyIn ? handset.storage() : local;
        EXPECT_EQ(folderContents(copies), std::vector<std::string>{"1-big.bin"});
        EXPECT_EQ(EmulatorFixture::readFile(copies / "1-big.bin"), files[0].second);
        std::size_t fileRequests = 0;
        for (const emu::Frame& frame : handset.emulator().receivedFrames())
            fileRequests += frame.command() == wire::kCommandTransfer &&
                            frame.subCommand() == (c.copyIn ? wire::kSubFileWrite : wire::kSubFileRead);
        EXPECT_EQ(fileRequests, 1u);
        EXPECT_TRUE(copyOut().createdPaths().empty());
        // A stop is no failure: the window says how far the copy came. A copy in reads the list
        // again, as after any copy in.
        EXPECT_EQ(window->findChild<QMessageBox*>("failureAlert"), nullptr);
        EXPECT_EQ(window->findChild<QLabel*>("handsetNotice")->text(),
                  "Copy stopped: 1 of 3 files copied.");
        if (c.copyIn) {
            EXPECT_EQ(names(), std::vector<std::string>{"1-big.bin"});
        }
    }
}

}  // namespace

namespace {

using namespace airh;
using namespace airh::test;
namespace fs = std::filesystem;

TEST(DirectSaveUrl, TheFolderOfALocalFileUrlOnly) {
    struct Case {
        const char* url;
        const char* folder;
    };
    const Case cases[] = {
        {"file:///home/me/Desktop/photo.jpg", "/home/me/Desktop"},
        {"file://thishost/home/me/photo.jpg", "/home/me"},
        {"file://THISHOST/home/me/photo.jpg", "/home/me"},
        {"file://localhost/tmp/a.txt", "/tmp"},
        {"file:///home/me/My%20Files/a.txt", "/home/me/My Files"},
        {"file:///home/me/Desktop/\r\n", "/home/me/Desktop/"},
        {"file://otherhost/home/me/photo.jpg", ""},
        {"smb://server/share/photo.jpg", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(direct_save::folderFromUrl(c.url, "thishost"), QString(c.folder));
    }
}

class FolderTargetTest : public AppTest {};

TEST_F(FolderTargetTest, ATargetNamingItsFolderGetsTheFilesOnceEvenWhenItCallsAfterTheDrag) {
    EmulatorFixture handset;
    handset.putFile("a.txt", "alpha");
    keychainHolds("1234");
    makeWindow(handset.devicePath());
    directory().updateDirectory();
    ASSERT_TRUE(waitForLogout(handset.emulator()));
    window->tableView()->selectRow(0);
    const fs::path first = scratch.path() / "first";
    const fs::path second = scratch.path() / "second";
    fs::create_directories(first);
    fs::create_directories(second);

    // The drag has ended (nothing dropped yet) when the target calls with its folder, as a file
    // URL; a second call in the same drag, or a folder that is not one, makes nothing. The
    // target's answer comes once the file is complete there.
    ASSERT_TRUE(directory().startDragOfRows({0}));
    copyOut().draggedImageEnded();
    EXPECT_FALSE(copyOut().dropOnFolder(QString::fromStdString((scratch.path() / "none").string())));
    EXPECT_TRUE(copyOut().dropOnFolder(
        QUrl::fromLocalFile(QString::fromStdString(first.string())).toString()));
    EXPECT_EQ(EmulatorFixture::readFile(first / "a.txt"), "alpha");
    EXPECT_FALSE(copyOut().dropOnFolder(QString::fromStdString(second.string())));
    EXPECT_TRUE(fs::is_empty(second));
}

TEST_F(FolderTargetTest, ADirectSaveTargetIsToldOfSuccessOnlyWithTheFilesComplete) {
    // What the direct-save request and the extract call answer: the files are there, or a
    // failure, never a promise.
    struct Case {
        const char* name;
        std::function<void(emu::HandsetEmulator&)> fault;
        bool delivered;
    };
    const Case cases[] = {
        {"copied", [](emu::HandsetEmulator&) {}, true},
        {"the line broke in the copy",
         [](emu::HandsetEmulator& handset) {
             emu::Faults faults;
             faults.hangUpAfterBytesSent = handset.bytesSent() + 100;
             handset.setFaults(faults);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EmulatorFixture handset;
        handset.putFile("a.txt", std::string(5000, 'a'));
        keychainHolds("1234");
        makeWindow(handset.devicePath());
        directory().updateDirectory();
        ASSERT_TRUE(waitForLogout(handset.emulator()));
        window->tableView()->selectRow(0);
        const TempDir target;
        c.fault(handset.emulator());

        ASSERT_TRUE(directory().startDragOfRows({0}));
        const bool delivered =
            dragOut().deliverToFolder(nullptr, QString::fromStdString(target.path().string()));
        EXPECT_EQ(delivered, c.delivered);
        if (c.delivered) {
            EXPECT_EQ(EmulatorFixture::readFile(target.path() / "a.txt"), std::string(5000, 'a'));
        } else {
            EXPECT_TRUE(fs::is_empty(target.path()));
            EXPECT_NE(waitForAlert("failureAlert"), nullptr);
        }
        copyOut().draggedImageEnded();
        deliverQueued();
    }
}

}  // namespace
