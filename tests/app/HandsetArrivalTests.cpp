// The window following the handset: the emulator publishing its device under a link and removing
// it, as a driver does when the handset is plugged in and out. The list is read once when the
// window is idle, the unplugged handset's list stays, and a plug-in seen while the window is busy
// waits until it is idle.
#include <QDialog>
#include <QFileSystemWatcher>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <atomic>
#include <optional>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>

#include "AppTestSupport.h"

namespace {

using namespace airh;
using namespace airh::test;
namespace fs = std::filesystem;

constexpr char kUnplugged[] = "The AIR-EDGE PHONE was unplugged.";

class HandsetArrivalTest : public AppTest {
protected:
    // Where the window looks for the handset: a link that does not exist until a handset is
    // plugged in.
    fs::path devicePath() const { return scratch.path() / "dev" / "cu.ah-k3001v.data"; }

    // Plugs in a handset with these files: the emulator publishes its device at devicePath(),
    // whose folder too is made only now.
    std::unique_ptr<EmulatorFixture> plugIn(const std::vector<std::string>& files) {
        fs::create_directories(devicePath().parent_path());
        emu::Options options;
        options.linkPath = devicePath();
        auto handset = std::make_unique<EmulatorFixture>(options);
        for (const std::string& name : files) handset->putFile(name, name);
        return handset;
    }
    // A window launched with a handset already plugged in, its list read.
    std::unique_ptr<EmulatorFixture> launchWithHandset(const std::vector<std::string>& files) {
        keychainHolds("1234");
        auto handset = plugIn(files);
        makeWindow(devicePath().string());
        launch();
        EXPECT_TRUE(waitForNames(files));
        EXPECT_TRUE(waitForLogout(handset->emulator()));
        handset->emulator().clearReceivedFrames();
        return handset;
    }
    // The link made anew for the same device, as when the handset is pulled out and plugged in
    // again at once.
    void replug(EmulatorFixture& handset) const {
        fs::remove(devicePath());
        fs::create_symlink(handset.emulator().slavePath(), devicePath());
    }
    // Where the last request with this sub-command stands among those received, if anywhere.
    static std::optional<std::size_t> lastRequest(const emu::HandsetEmulator& handset,
                                                  std::uint16_t subCommand) {
        const std::vector<emu::Frame> frames = handset.receivedFrames();
        std::optional<std::size_t> last;
        for (std::size_t i = 0; i < frames.size(); ++i)
            if (frames[i].subCommand() == subCommand) last = i;
        return last;
    }
    QString notice() const { return window->findChild<QLabel*>("handsetNotice")->text(); }
    bool waitForNames(const std::vector<std::string>& expected) {
        return QTest::qWaitFor([&] { return names() == expected; }, kGuiDeadlineMs);
    }
    static std::size_t listings(const emu::HandsetEmulator& handset) {
        return requestsReceived(handset, wire::kCommandCount, wire::kSubDirectoryCount);
    }
};

TEST_F(HandsetArrivalTest, TheListIsReadWhenTheHandsetArrivesAndKeptWhenItGoes) {
    keychainHolds("1234");
    makeWindow(devicePath().string());
    launch();  // no handset yet: the launch's refresh fails
    QMessageBox* alert = waitForAlert("failureAlert");
    ASSERT_NE(alert, nullptr);

    // Plugged in while the alert is up: read once the alert has gone, not before.
    auto first = plugIn({"a.txt"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return directory().arrivalPending(); }, kGuiDeadlineMs));
    for (int round = 0; round < 3; ++round) deliverQueued();
    EXPECT_TRUE(directory().arrivalPending());
    EXPECT_TRUE(first->emulator().receivedFrames().empty());
    buttonWithText(alert, "OK")->click();
    ASSERT_TRUE(waitForNames({"a.txt"}));
    ASSERT_TRUE(waitForLogout(first->emulator()));
    EXPECT_EQ(listings(first->emulator()), 1u);
    EXPECT_FALSE(directory().arrivalPending());

    // Unplugged: the window says so and keeps the list.
    first.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return notice() == kUnplugged; }, kGuiDeadlineMs));
    EXPECT_EQ(names(), std::vector<std::string>{"a.txt"});
    EXPECT_EQ(window->findChild<QMessageBox*>("failureAlert"), nullptr);

    // Another handset: its list, and the notice is gone.
    auto second = plugIn({"b.txt", "c.txt"});
    ASSERT_TRUE(waitForNames({"b.txt", "c.txt"}));
    EXPECT_TRUE(notice().isEmpty());
    ASSERT_TRUE(waitForLogout(second->emulator()));
    EXPECT_EQ(listings(second->emulator()), 1u);
}

TEST_F(HandsetArrivalTest, AnotherWindowInUseHoldsTheReadingUntilThisOneIsActiveAgain) {
    keychainHolds("1234");
    makeWindow(devicePath().string());
    launch();  // no handset yet
    QMessageBox* alert = waitForAlert("failureAlert");
    ASSERT_NE(alert, nullptr);
    buttonWithText(alert, "OK")->click();
    deliverQueued();

    // Another window asks something of the user, who is typing into it: the reading's sheet
    // would take the keyboard from it.
    QMainWindow other;
    other.show();
    auto* sheet = new QDialog(&other);
    sheet->open();
    ASSERT_EQ(sheet->windowModality(), Qt::WindowModal);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == sheet; },
                                kGuiDeadlineMs));

    auto handset = plugIn({"a.txt"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return directory().arrivalPending(); }, kGuiDeadlineMs));
    for (int round = 0; round < 3; ++round) deliverQueued();
    EXPECT_TRUE(directory().arrivalPending());
    EXPECT_TRUE(handset->emulator().receivedFrames().empty());
    EXPECT_EQ(QApplication::activeWindow(), sheet);

    // Back in this window, which the other's sheet does not block: read.
    window->activateWindow();
    ASSERT_TRUE(waitForNames({"a.txt"}));
    EXPECT_TRUE(sheet->isVisible());
}

TEST_F(HandsetArrivalTest, ANodeWhoseAttributesChangeIsNotReadAgainButOneReplacedIs) {
    auto handset = launchWithHandset({"a.txt"});

    // New times on the link (as udev sets a node's permissions after making it): the same node.
    // Once a watcher of every change in the folder has seen it, the window's would have it too,
    // and the rounds of events after that have dealt with it.
    QFileSystemWatcher folderWatcher({QString::fromStdString(devicePath().parent_path())});
    bool folderChanged = false;
    QObject::connect(&folderWatcher, &QFileSystemWatcher::directoryChanged,
                     [&] { folderChanged = true; });
    const timespec now[2] = {{0, UTIME_NOW}, {0, UTIME_NOW}};
    ASSERT_EQ(::utimensat(AT_FDCWD, devicePath().c_str(), now, AT_SYMLINK_NOFOLLOW), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return folderChanged; }, kGuiDeadlineMs));
    for (int round = 0; round < 3; ++round) deliverQueued();
    EXPECT_FALSE(directory().arrivalPending());
    EXPECT_TRUE(handset->emulator().receivedFrames().empty());

    // Made anew at once: read again.
    replug(*handset);
    ASSERT_TRUE(QTest::qWaitFor([&] { return listings(handset->emulator()) == 1u; },
                                kGuiDeadlineMs));
    ASSERT_TRUE(waitForLogout(handset->emulator()));
    deliverQueued();
    EXPECT_EQ(listings(handset->emulator()), 1u);
    EXPECT_FALSE(directory().arrivalPending());
}

TEST_F(HandsetArrivalTest, APlugInSeenDuringACopyIsReadAfterIt) {
    auto handset = launchWithHandset({"a.txt", "b.txt"});
    window->tableView()->selectAll();
    emu::Faults faults;
    faults.holdFileRequests = true;
    handset->emulator().setFaults(faults);

    // While the copy's first request is held, the node goes and comes back.
    std::atomic<bool> replugged{false};
    std::thread replugger([&] {
        if (handset->emulator().waitForHeldFileRequests(1, std::chrono::milliseconds(kGuiDeadlineMs))) {
            replug(*handset);
            replugged = true;
        }
        handset->emulator().releaseFileRequest();
        handset->emulator().waitForHeldFileRequests(2, std::chrono::milliseconds(kGuiDeadlineMs));
        handset->emulator().releaseFileRequest();
    });
    const fs::path folder = scratch.path() / "out";
    fs::create_directories(folder);
    ASSERT_TRUE(directory().startDragOfRows({0}));
    copyOut().claimNamesInFolder(QString::fromStdString(folder.string()));
    copyOut().draggedImageEnded();
    replugger.join();
    ASSERT_TRUE(replugged);

    // One reading, after the copy's logout.
    ASSERT_TRUE(QTest::qWaitFor([&] { return listings(handset->emulator()) == 1u; },
                                kGuiDeadlineMs));
    EXPECT_GT(lastRequest(handset->emulator(), wire::kSubDirectoryCount),
              lastRequest(handset->emulator(), wire::kSubFileRead));
    EXPECT_EQ(EmulatorFixture::readFile(folder / "b.txt"), "b.txt");
    EXPECT_TRUE(notice().isEmpty());
}

TEST_F(HandsetArrivalTest, APlugInWhileACopyAsksForThePasswordIsReadAfterTheConfirmedCopy) {
    auto handset = launchWithHandset({"a.txt"});
    window->tableView()->selectAll();
    keychain.items.clear();
    const fs::path folder = scratch.path() / "out";
    fs::create_directories(folder);
    ASSERT_TRUE(directory().startDragOfRows({0}));
    copyOut().claimNamesInFolder(QString::fromStdString(folder.string()));
    copyOut().draggedImageEnded();
    ASSERT_TRUE(passwordSheetIsUp());

    replug(*handset);
    ASSERT_TRUE(QTest::qWaitFor([&] { return directory().arrivalPending(); }, kGuiDeadlineMs));
    // The confirmed sheet's copy comes first; the list is read after it.
    answerPasswordSheet("1234", false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return listings(handset->emulator()) == 1u; },
                                kGuiDeadlineMs));
    EXPECT_EQ(EmulatorFixture::readFile(folder / "a.txt"), "a.txt");
    ASSERT_TRUE(lastRequest(handset->emulator(), wire::kSubFileRead));
    EXPECT_GT(lastRequest(handset->emulator(), wire::kSubDirectoryCount),
              lastRequest(handset->emulator(), wire::kSubFileRead));
}

TEST_F(HandsetArrivalTest, AHandsetWithoutAPasswordAsksForItAndIsReadOnce) {
    makeWindow(devicePath().string());
    launch();  // no password: the sheet, without reaching for the handset
    ASSERT_TRUE(passwordSheetIsUp());
    QTest::mouseClick(passwords().passwordSheet()->findChild<QPushButton*>("cancelButton"),
                      Qt::LeftButton);
    deliverQueued();

    auto handset = plugIn({"a.txt"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return passwordSheetIsUp(); }, kGuiDeadlineMs));
    EXPECT_TRUE(handset->emulator().receivedFrames().empty());
    answerPasswordSheet("1234", false);
    ASSERT_TRUE(waitForNames({"a.txt"}));
    ASSERT_TRUE(waitForLogout(handset->emulator()));
    deliverQueued();
    EXPECT_EQ(listings(handset->emulator()), 1u);
    EXPECT_FALSE(directory().arrivalPending());
    EXPECT_FALSE(passwordSheetIsUp());
}

}  // namespace
