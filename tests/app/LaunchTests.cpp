// The launch: the driver check with its alert and the end of the run, the first refresh, and the
// window's closing.
#include <QAbstractButton>
#include <QSignalSpy>

#include "AppTestSupport.h"
#include "LocalizeTransformer.h"

namespace {

using namespace airh;
using namespace airh::test;

// Starts the window against an emulated handset and follows the two ways a launch can go: it stops
// at the driver alert, or it goes on to the first refresh, which waits at the password sheet when
// the keychain holds nothing. The end of the run is observed as the applicationShouldTerminate
// signal, whose argument is the exit status: non-zero after the driver alert, zero when the window
// is closed.
class LaunchTest : public AppTest {};

TEST_F(LaunchTest, WithoutTheDriverTheAlertNamesItAndTheRunEndsWithAFailureStatus) {
    struct Case {
        const char* name;
        std::function<std::string(const std::filesystem::path&)> bundle;
    };
    // A missing path, a version below 1.2 and a folder that gives no version all count as no
    // driver, so the folder's existence alone is not enough.
    const Case cases[] = {
        {"no bundle", [](const std::filesystem::path& dir) { return (dir / "missing").string(); }},
        {"too old", [](const std::filesystem::path& dir) {
             return makeDriverBundle(dir / "old.kext", "1.1");
         }},
        {"no version", [](const std::filesystem::path& dir) {
             std::filesystem::create_directories(dir / "bare.kext");
             return (dir / "bare.kext").string();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EmulatorFixture handset;
        // With a password at hand, the missing driver is the only reason left for the handset not
        // being contacted.
        keychainHolds("1234");
        makeWindow(handset.devicePath(), c.bundle(scratch.path()));
        QSignalSpy terminate(&directory(), &DirectoryController::applicationShouldTerminate);
        launch();

        QMessageBox* alert = waitForAlert("driverAlert");
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->icon(), QMessageBox::Critical);
        EXPECT_EQ(alert->windowModality(), Qt::ApplicationModal);
        EXPECT_EQ(alert->text(),
                  "Couldn't use this application because the AH-K3001V USB Driver 1.2 didn't "
                  "exist.");
        EXPECT_EQ(alert->informativeText(),
                  "You need to install the AH-K3001V USB Driver 1.2 or later. The application "
                  "will be quited.");
        ASSERT_EQ(alert->buttons().size(), 1);
        EXPECT_EQ(alert->buttons().front()->text(), "Quit");

        // Nothing else happens meanwhile: no refresh, no password, no handset traffic.
        deliverQueued();
        // Checked after the queued events have run, so a refresh or an end of the run that was
        // merely posted would show up here.
        EXPECT_TRUE(terminate.isEmpty());
        EXPECT_TRUE(directory().content().empty());
        EXPECT_FALSE(passwordSheetIsUp());
        EXPECT_TRUE(handset.emulator().receivedFrames().empty());

        QTest::mouseClick(alert->buttons().front(), Qt::LeftButton);
        ASSERT_EQ(terminate.size(), 1);
        EXPECT_NE(terminate[0][0].toInt(), 0);
        // The window goes before this round's emulator, which is destroyed at the end of the loop
        // body.
        window.reset();
    }
}

TEST_F(LaunchTest, AFirstLaunchWithoutAPasswordAsksForItWithoutTouchingTheHandset) {
    EmulatorFixture handset;
    makeWindow(handset.devicePath());
    launch();
    EXPECT_TRUE(passwordSheetIsUp());
    EXPECT_EQ(passwords().passwordSheet()->parentWidget(), window.get());
    EXPECT_TRUE(directory().content().empty());
    EXPECT_TRUE(handset.emulator().receivedFrames().empty());
    // One look in the keychain for the whole launch.
    EXPECT_EQ(keychain.findCount, 1);
    EXPECT_EQ(window->findChild<QMessageBox*>("failureAlert"), nullptr);
    // The transformer for the type column is in place from the launch on.
    EXPECT_NE(ValueTransformer::valueTransformerForName("LocalizeTransformer"), nullptr);

    // The answer repeats the refresh, which now reaches the handset.
    handset.putFile("readme.txt", "hello");
    // The file is put on the handset before this answer, because the answer sets off the refresh
    // that has to find it.
    answerPasswordSheet("1234", false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !directory().content().empty(); }, kGuiDeadlineMs));
    EXPECT_EQ(names(), std::vector<std::string>{"readme.txt"});
    EXPECT_EQ(passwordsTried(handset.emulator()), std::vector<std::string>{"1234"});
}

TEST_F(LaunchTest, ClosingTheWindowEndsTheRun) {
    makeWindow("/nonexistent/device");
    QSignalSpy terminate(&directory(), &DirectoryController::applicationShouldTerminate);
    // close() handles the close event before it returns, so the signal is counted without running
    // the event loop.
    window->close();
    ASSERT_EQ(terminate.size(), 1);
    EXPECT_EQ(terminate[0][0].toInt(), 0);
}

}  // namespace
