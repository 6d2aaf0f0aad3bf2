// A drag out of the list through the drag folder, mounted for real: what a file manager's own copy
// (cp, in a process of its own) finds there, and what the window does while the handset sends.
#include <QMessageBox>
#include <QUrl>
#include <fcntl.h>
#include <future>
#include <sys/wait.h>
#include <unistd.h>

#include "AppTestSupport.h"
#include "FuseMount.h"
#include "TransactionRunner.h"

namespace {

using namespace airh;
using namespace airh::test;
namespace fs = std::filesystem;

// A file manager's copy: cp of the sources into a folder, in a process of its own, whose end the
// window's event loop waits for.
class ProgramCopy {
public:
    ProgramCopy(const std::vector<fs::path>& sources, const fs::path& folder) {
        std::vector<std::string> arguments = {"cp"};
        for (const fs::path& source : sources) arguments.push_back(source.string());
        arguments.push_back(folder.string() + "/");
        ended_ = std::async(std::launch::async, [arguments] {
            std::vector<char*> argv;
            for (const std::string& argument : arguments)
                argv.push_back(const_cast<char*>(argument.c_str()));
            argv.push_back(nullptr);
            pid_t child = ::fork();
            if (child == 0) {
                ::execvp("cp", argv.data());
                ::_exit(127);
            }
            int status = 0;
            ::waitpid(child, &status, 0);
            return status;
        });
    }
    // The exit status, once the event loop has run until cp ended (bounded); -1 if it never did.
    int status() {
        if (!QTest::qWaitFor(
                [&] { return ended_.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
                kGuiDeadlineMs))
            return -1;
        const int status = ended_.get();
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

private:
    std::future<int> ended_;
};

class DragFolderTest : public AppTest {
protected:
    void SetUp() override {
        if (auto missing = folder::fuseUnavailableReason(folder::FuseEnvironment::system()))
            GTEST_SKIP() << "no FUSE mount can be made here: " << *missing;
    }
    // The handset's photo and note (and a file nobody drags), listed, the two selected.
    void setUpHandset(EmulatorFixture& handset, bool passwordSaved = true) {
        handset.putFile("photo.jpg", kPhoto);
        handset.putFile("メモ.txt", kNote);
        handset.putFile("other.txt", "not dragged");
        keychainHolds("1234");
        makeWindowWith(handset.devicePath(), std::nullopt, true);
        listAndSelect(handset.emulator(), {"photo.jpg", "メモ.txt"});
        // The list was read with the saved password, which has gone since.
        if (!passwordSaved) keychain.items.clear();
        handset.emulator().clearReceivedFrames();
        fs::create_directories(target);
    }
    // A drag of the selection, dropped at once as the drag folder lets it be: the files' paths.
    std::vector<fs::path> dragAndDrop() {
        EXPECT_TRUE(directory().startDragOfRows({rowOf("photo.jpg")}));
        const QList<QUrl> urls = copyOut().offerSelectionToDrag();
        copyOut().draggedImageEnded();
        std::vector<fs::path> paths;
        for (const QUrl& url : urls) paths.emplace_back(url.toLocalFile().toStdString());
        return paths;
    }
    static std::size_t fileRequests(const emu::HandsetEmulator& handset) {
        return requestsReceived(handset, wire::kCommandTransfer, wire::kSubFileRead);
    }
    static std::size_t logins(const emu::HandsetEmulator& handset) {
        return passwordsTried(handset).size();
    }
    bool alertIsUp() const {
        auto* alert = window->findChild<QMessageBox*>("failureAlert");
        return alert && alert->isVisible();
    }
    std::string targetFile(const std::string& name) const {
        return fs::exists(target / name) ? EmulatorFixture::readFile(target / name) : "(none)";
    }

    const std::string kPhoto = [] {
        std::string photo;
        for (int i = 0; i < 60000; ++i) photo += char(i * 7 % 251);
        return photo;
    }();
    const std::string kNote = "買い物";
    const fs::path target = scratch.path() / "target";
};

TEST_F(DragFolderTest, AFileManagersCopyArrivesWholeInOneExchangeAndTheDropWaitsForNothing) {
    EmulatorFixture handset;
    setUpHandset(handset);

    const std::vector<fs::path> dragged = dragAndDrop();
    ASSERT_EQ(dragged.size(), 2u);
    EXPECT_EQ(dragged[0].filename(), "photo.jpg");
    EXPECT_EQ(dragged[1].filename(), "メモ.txt");
    // Under the program's private staging folder, listed with the handset's sizes.
    EXPECT_EQ(dragged[0].string().rfind((scratch.path() / "staging").string(), 0), 0u);
    EXPECT_EQ(fs::file_size(dragged[0]), kPhoto.size());
    // Nothing was asked of the handset for the drop.
    EXPECT_EQ(logins(handset.emulator()), 0u);

    ProgramCopy copy(dragged, target);
    EXPECT_EQ(copy.status(), 0);
    EXPECT_EQ(targetFile("photo.jpg"), kPhoto);
    EXPECT_EQ(targetFile("メモ.txt"), kNote);
    // Both files came in the one exchange the first open asked for.
    EXPECT_EQ(logins(handset.emulator()), 1u);
    EXPECT_EQ(fileRequests(handset.emulator()), 2u);
    EXPECT_FALSE(alertIsUp());

    // Copied again, the files come from the drag folder's copies, not the handset.
    fs::remove_all(target);
    fs::create_directories(target);
    ProgramCopy again(dragged, target);
    EXPECT_EQ(again.status(), 0);
    EXPECT_EQ(targetFile("photo.jpg"), kPhoto);
    EXPECT_EQ(logins(handset.emulator()), 1u);
}

TEST_F(DragFolderTest, StopAfterThisFileEndsTheCopyThereAndTheFileManagerIsToldOfTheRest) {
    EmulatorFixture handset;
    setUpHandset(handset);
    emu::Faults faults;
    faults.holdFileRequests = true;
    handset.emulator().setFaults(faults);

    StopDuringFirstFile press(handset.emulator(), window->progressController(), false);
    ProgramCopy copy(dragAndDrop(), target);
    // The copy starts from the event loop, once cp has opened the photo.
    ASSERT_TRUE(QTest::qWaitFor([&] { return press.posted(); }, kGuiDeadlineMs));
    ASSERT_TRUE(press.held());
    EXPECT_TRUE(press.enabledBefore);
    EXPECT_NE(copy.status(), 0);  // cp names the file it could not copy: "Operation canceled"
    EXPECT_EQ(targetFile("photo.jpg"), kPhoto);
    EXPECT_FALSE(fs::exists(target / "メモ.txt"));
    EXPECT_EQ(fileRequests(handset.emulator()), 1u);
    EXPECT_FALSE(alertIsUp());
    EXPECT_EQ(window->findChild<QLabel*>("handsetNotice")->text(),
              QStringLiteral("Copy stopped: 1 of 2 files copied."));
}

TEST_F(DragFolderTest, AFileManagerThatGivesItsCopyUpStopsTheHandsetAfterTheFileUnderWay) {
    EmulatorFixture handset;
    setUpHandset(handset);
    emu::Faults faults;
    faults.bytesPerSecond = 50000;  // the photo takes more than a second
    handset.emulator().setFaults(faults);
    const std::vector<fs::path> dragged = dragAndDrop();

    // The file manager opens the photo, which returns once it has begun to come, and closes it
    // at once: its user cancelled the copy.
    std::atomic<bool> closed{false};
    std::thread fileManager([&] {
        int fd = ::open(dragged[0].c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) ::close(fd);
        closed = true;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return closed.load(); }, kGuiDeadlineMs));
    fileManager.join();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !TransactionRunner::lineBusy() && waitForLogout(handset.emulator()); },
        kGuiDeadlineMs));
    EXPECT_EQ(fileRequests(handset.emulator()), 1u);
    EXPECT_FALSE(alertIsUp());

    // Asked again (the file manager's Retry), the rest comes.
    handset.emulator().setFaults({});
    ProgramCopy retry(dragged, target);
    EXPECT_EQ(retry.status(), 0);
    EXPECT_EQ(targetFile("photo.jpg"), kPhoto);
    EXPECT_EQ(targetFile("メモ.txt"), kNote);
}

TEST_F(DragFolderTest, AFailedCopyFailsTheFileManagersReadAndTheWindowSaysWhy) {
    EmulatorFixture handset;
    setUpHandset(handset);
    emu::Faults faults;
    // Unplugged part way through the photo.
    faults.hangUpAfterBytesSent = handset.emulator().bytesSent() + 20000;
    handset.emulator().setFaults(faults);

    ProgramCopy copy(dragAndDrop(), target);
    EXPECT_NE(copy.status(), 0);
    QMessageBox* alert = waitForAlert("failureAlert");
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->text(), QStringLiteral("Couldn't get the files from the AIR-EDGE PHONE."));
    EXPECT_NE(targetFile("photo.jpg"), kPhoto);
}

TEST_F(DragFolderTest, TheFileManagersCopyWaitsForThePasswordSheet) {
    struct Case {
        const char* what;
        bool confirm;
    } cases[] = {{"confirmed", true}, {"cancelled", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EmulatorFixture handset;
        setUpHandset(handset, false);
        fs::remove_all(target);
        fs::create_directories(target);
        ProgramCopy copy(dragAndDrop(), target);
        ASSERT_TRUE(QTest::qWaitFor([&] { return passwordSheetIsUp(); }, kGuiDeadlineMs));
        if (c.confirm) {
            answerPasswordSheet("1234", false);
            EXPECT_EQ(copy.status(), 0);
            EXPECT_EQ(targetFile("photo.jpg"), kPhoto);
        } else {
            QTest::keyClick(passwords().passwordSheet(), Qt::Key_Escape);
            EXPECT_NE(copy.status(), 0);  // "Permission denied"
            EXPECT_FALSE(fs::exists(target / "photo.jpg"));
        }
    }
}

TEST_F(DragFolderTest, QuittingFinishesTheFileUnderWayForTheFileManagerFirst) {
    EmulatorFixture handset;
    setUpHandset(handset);
    emu::Faults faults;
    faults.holdFileRequests = true;
    handset.emulator().setFaults(faults);
    bool quitReady = false;
    QObject::connect(&directory(), &DirectoryController::quitReady, [&] { quitReady = true; });

    ProgramCopy copy(dragAndDrop(), target);
    std::thread quit([&] {
        if (!handset.emulator().waitForHeldFileRequests(1, std::chrono::milliseconds(kGuiDeadlineMs)))
            return;
        QMetaObject::invokeMethod(window.get(), [&] { window->requestQuit(); }, Qt::QueuedConnection);
        handset.emulator().releaseFileRequest();
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return quitReady; }, kGuiDeadlineMs));
    quit.join();
    // The run ends: the file manager has what it was reading, whole.
    window.reset();
    EXPECT_NE(copy.status(), 0);  // the note was not copied
    EXPECT_EQ(targetFile("photo.jpg"), kPhoto);
    EXPECT_FALSE(fs::exists(target / "メモ.txt"));
    EXPECT_EQ(fileRequests(handset.emulator()), 1u);
}

}  // namespace
