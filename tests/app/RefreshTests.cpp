// The refresh as one transaction against the emulated handset: the new list when done, the
// password sheet (and an emptied list) when the password is missing or refused, and the failure
// alert (with the list kept) when the library fails.
#include <QAbstractButton>
#include <sys/sysmacros.h>
#include <QApplication>
#include <QLabel>

#include "AirHPhoneException.h"
#include "AppTestSupport.h"
#include "FakeSystem.h"
#include "LocalizeTransformer.h"

namespace {

using namespace airh;
using namespace airh::test;
using namespace std::chrono_literals;

// Exercises the window's refresh from start to outcome. A test stocks the fake keychain, opens a
// window on an emulated handset or on a path that does not exist, and usually calls
// updateDirectory() directly. It then compares what the user would see (list, password sheet,
// failure alert) with what the other side recorded: the passwords and frames the emulator
// received, and the waits noSleep noted instead of sleeping. The handset has to exist before the
// window, because makeWindow() takes its device path.
class RefreshTest : public AppTest {
protected:
    RefreshTest() {
        // Registered in the constructor, which runs before the test body, so the transformer is in
        // place by the time a test makes its window.
        ValueTransformer::setValueTransformer(std::make_shared<LocalizeTransformer>(),
                                              LocalizeTransformer::kName);
    }
    // A list the window showed before the refresh.
    void showOldList() {
        // No test puts a file of this name on a handset, so afterwards the list tells which way
        // the refresh went: old.txt alone means kept, nothing means emptied, other names mean
        // replaced.
        AirHFile old;
        old.setFileName("old.txt");
        directory().setContent({old});
    }
    // Waits (bounded) until the list shows the given names.
    bool waitForNames(const std::vector<std::string>& expected) {
        // The comparison is of whole vectors, so order and count matter too. qWaitFor runs the
        // event loop while it polls, which lets a refresh started from the password sheet proceed;
        // at the deadline the result is false.
        return QTest::qWaitFor([&] { return names() == expected; }, kGuiDeadlineMs);
    }
};

TEST_F(RefreshTest, ADoneRefreshShowsTheHandsetsFilesWithTheProgressSheetClosed) {
    EmulatorFixture handset;
    // The contents are just 2048 letters j, so the type jpeg expected below cannot have been read
    // from the file's bytes.
    handset.putFile("写真0001.jpg", std::string(2048, 'j'), localTime(2006, 1, 31, 18, 45));
    handset.putFile("着信音.mid", "MThd", localTime(2006, 2, 1, 9, 5));
    keychainHolds("1234");
    makeWindow(handset.devicePath());
    showOldList();

    directory().updateDirectory();

    // Read without waiting: the refresh has finished by the time updateDirectory() returns.
    const std::vector<AirHFile>& files = directory().content();
    ASSERT_EQ(files.size(), 2u);
    // Keyed by name so that the checks do not depend on how the list is arranged. operator[] would
    // quietly add an empty entry for an absent name, hence the count check before the first
    // lookup.
    std::map<std::string, AirHFile> byName;
    for (const AirHFile& file : files) byName[file.fileName().value()] = file;
    ASSERT_EQ(byName.count("写真0001.jpg"), 1u);
    EXPECT_EQ(byName["写真0001.jpg"].fileSize(), 2048);
    EXPECT_EQ(byName["写真0001.jpg"].fileType(), "jpeg");
    EXPECT_EQ(byName["写真0001.jpg"].fileDate(), localTime(2006, 1, 31, 18, 45));
    EXPECT_EQ(byName["着信音.mid"].fileType(), "midi");

    // The progress sheet was opened over this window and is gone, after its half-second pause.
    ProgressController& progress = window->progressController();
    ASSERT_NE(progress.progressSheet(), nullptr);
    EXPECT_EQ(progress.progressSheet()->parentWidget(), window.get());
    EXPECT_FALSE(progress.progressSheet()->isVisible());
    EXPECT_FALSE(progress.isOpened());
    // Exactly one wait also shows that the device opened at the first attempt, since retries would
    // be recorded here as well.
    EXPECT_EQ(noSleep.waits, std::vector<std::chrono::milliseconds>{500ms});
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_FALSE(passwordSheetIsUp());
    // One entry means that a whole refresh logs in only once.
    EXPECT_EQ(passwordsTried(handset.emulator()), std::vector<std::string>{"1234"});
    EXPECT_EQ(window->statusBar()->findChild<QLabel*>()->text(), "2 files");
}

TEST_F(RefreshTest, ARefusedPasswordEmptiesTheListAndConfirmingRepeatsWithTheNewOne) {
    EmulatorFixture handset;
    handset.putFile("memo.txt", "memo");
    keychainHolds("9999");
    makeWindow(handset.devicePath());
    showOldList();

    directory().updateDirectory();
    EXPECT_TRUE(directory().content().empty());
    ASSERT_TRUE(passwordSheetIsUp());
    EXPECT_EQ(passwordsTried(handset.emulator()), std::vector<std::string>{"9999"});
    EXPECT_EQ(window->findChild<QMessageBox*>("failureAlert"), nullptr);

    // The second argument is the state of the sheet's save box; true sends the new password to the
    // keychain, as checked below.
    answerPasswordSheet("1234", true);
    // Confirming only sets the repeated refresh going, so unlike the first one its result has to
    // be waited for.
    ASSERT_TRUE(waitForNames({"memo.txt"}));
    EXPECT_EQ((passwordsTried(handset.emulator())), (std::vector<std::string>{"9999", "1234"}));
    // Saved with the box on: the keychain now holds it, and memory does not.
    EXPECT_EQ(keychain.items.value({PasswordController::kServiceName,
                                    PasswordController::kAccountName}),
              QByteArray("1234"));
    EXPECT_FALSE(passwords().currentPassword().has_value());
    EXPECT_FALSE(passwordSheetIsUp());
}

TEST_F(RefreshTest, APasswordTypedWithTheBoxOffIsUsedAheadOfTheKeychain) {
    EmulatorFixture handset;
    handset.putFile("a.txt", "a");
    keychainHolds("9999");
    makeWindow(handset.devicePath());
    directory().updateDirectory();
    answerPasswordSheet("1234", false);
    ASSERT_TRUE(waitForNames({"a.txt"}));

    // A later refresh takes the password from memory; the keychain still holds the old one.
    handset.putFile("b.txt", "b");
    directory().updateDirectory();
    EXPECT_EQ(directory().content().size(), 2u);
    // The third entry decides it: had the keychain been asked first, the list would read 9999,
    // 1234, 9999.
    EXPECT_EQ((passwordsTried(handset.emulator())),
              (std::vector<std::string>{"9999", "1234", "1234"}));
    EXPECT_EQ(keychain.items.value({PasswordController::kServiceName,
                                    PasswordController::kAccountName}),
              QByteArray("9999"));
}

TEST_F(RefreshTest, CancellingTheSheetRepeatsNothing) {
    EmulatorFixture handset;
    keychainHolds("9999");
    makeWindow(handset.devicePath());
    showOldList();
    directory().updateDirectory();
    ASSERT_TRUE(passwordSheetIsUp());
    // The refused session must be over before its frames are counted, or its own late frames would
    // look like a repeated refresh.
    ASSERT_TRUE(waitForLogout(handset.emulator()));
    const std::size_t framesBefore = handset.emulator().receivedFrames().size();

    QTest::mouseClick(passwords().passwordSheet()->findChild<QPushButton*>("cancelButton"),
                      Qt::LeftButton);
    // Lets anything the cancel may have queued run first; without this the frame count could match
    // merely because a repeat had not started yet.
    deliverQueued();
    EXPECT_FALSE(passwordSheetIsUp());
    EXPECT_TRUE(directory().content().empty());
    EXPECT_EQ(handset.emulator().receivedFrames().size(), framesBefore);
    EXPECT_EQ(window->findChild<QMessageBox*>("failureAlert"), nullptr);
}

// Each pass breaks the exchange at a different point and expects the same outcome, apart from the
// message that gives the reason.
TEST_F(RefreshTest, ALibraryFailureKeepsTheListAndShowsBothMessages) {
    struct Case {
        const char* name;
        std::function<void(emu::Faults&)> fault;
        // Null where timing decides between the read and the write message; either one is then
        // accepted.
        const char* libraryMessage;
    };
    const Case cases[] = {
        {"the handset stops answering after the count request",
         [](emu::Faults& f) { f.stallAfterRequest = {{wire::kCommandCount, wire::kSubDirectoryCount}}; },
         airh::msg::kCannotReadPort},
        // A line that drops is seen by whichever of the phone's reads or writes comes next.
        {"the line is hung up mid-listing",
         [](emu::Faults& f) { f.hangUpAfterBytesSent = 60; }, nullptr},
        {"the handset never shows the top screen",
         [](emu::Faults& f) { f.topScreenFailures = 100; }, airh::msg::kNotTopScreen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        emu::Options options;
        // The fault is set in the options before the emulator is built from them, so it is in
        // force from the first byte.
        c.fault(options.faults);
        EmulatorFixture handset(options);
        handset.putFile("one.txt", "1");
        handset.putFile("two.txt", "2");
        keychainHolds("1234");
        makeWindow(handset.devicePath());
        // Shortens the time a silent handset is waited for, so the stalled case fails quickly.
        directory().setSilenceLimit(300ms);
        showOldList();

        directory().updateDirectory();

        QMessageBox* alert = waitForAlert("failureAlert");
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->icon(), QMessageBox::Critical);
        EXPECT_EQ(alert->windowModality(), Qt::WindowModal);
        EXPECT_EQ(alert->parentWidget(), window.get());
        EXPECT_EQ(alert->text(), "Couldn't get the directory from the AIR-EDGE PHONE.");
        if (c.libraryMessage)
            EXPECT_EQ(alert->informativeText(), c.libraryMessage);
        else
            EXPECT_TRUE(alert->informativeText() == airh::msg::kCannotReadPort ||
                        alert->informativeText() == airh::msg::kCannotWritePort)
                << alert->informativeText().toStdString();
        ASSERT_EQ(alert->buttons().size(), 1);
        EXPECT_EQ(alert->buttons().front()->text(), "OK");
        // The handset was opened: what the system shows of it has nothing to add.
        EXPECT_TRUE(alert->detailedText().isEmpty());

        EXPECT_EQ(names(), std::vector<std::string>{"old.txt"});
        EXPECT_FALSE(passwordSheetIsUp());
        EXPECT_FALSE(window->progressController().isOpened());
        EXPECT_FALSE(window->progressController().progressSheet()->isVisible());
        // The alert is the only thing holding the window now; its button lets it go.
        EXPECT_EQ(QApplication::activeModalWidget(), alert);
        QTest::mouseClick(alert->buttons().front(), Qt::LeftButton);
        deliverQueued();
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_EQ(names(), std::vector<std::string>{"old.txt"});
        // The window belongs to the fixture and the handset to this pass of the loop, so the
        // window is destroyed here, before the handset it was opened on.
        window.reset();
    }
}

TEST_F(RefreshTest, AMissingDeviceIsReportedAfterItsRetriesWithWhatTheSystemShowsOfTheHandset) {
    // The system the detection looks at: a handset whose tty has a name, but not the one the
    // window opens.
    FakeSystem system;
    // The ids, port, interface class, driver and tty number given here come back in the expected
    // details; for instance makedev(166, 0) is shown as "device 166:0".
    auto device = system.addUsbDevice("1-1", "0482", "0203");
    system.addTty(system.addInterface(device, 0, "02/02/01", "cdc_acm"), "ttyACM0",
                  makedev(166, 0));
    ScopedEnvironment root("AIRH_DETECT_ROOT", system.root().string());
    const std::string missing = (scratch.path() / "no-such-device").string();

    // Without a password the refresh would stop at the password sheet and never try the missing
    // device.
    keychainHolds("1234");
    makeWindow(missing);
    showOldList();
    directory().updateDirectory();
    QMessageBox* alert = waitForAlert("failureAlert");
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->informativeText(), airh::msg::kNotConnected);
    const QString details = alert->detailedText();
    for (const std::string& line :
         std::vector<std::string>{"USB device 0482:0203 at 1-1 (bus 1, device 5)",
                                  "interface 0 (class 02/02/01, driver cdc_acm)",
                                  "ttyACM0 (device 166:0)", missing + " does not exist."}) {
        EXPECT_TRUE(details.contains(QString::fromStdString(line)))
            << line << "\n---\n" << details.toStdString();
    }
    EXPECT_EQ(names(), std::vector<std::string>{"old.txt"});
    // Eight retry waits and the progress sheet's pause, none of them real.
    EXPECT_EQ(noSleep.waits.size(), 9u);
}

TEST_F(RefreshTest, TheAlertAddsTheSystemsReasonOnALineOfItsOwn) {
    makeWindow("/nonexistent/device");
    struct Case {
        std::function<void()> raise;
        QString informative;
    };
    // The three shapes of the text: a message with the system's reason after a line break, a
    // message with no reason and so no trailing break, and a plain exception's what() as it
    // stands.
    const Case cases[] = {
        {[] {
             throw AirHPhoneException(AirHPhoneException::Kind::CannotWriteFile,
                                      "No space left on device");
         },
         "Couldn't write a file.\nNo space left on device"},
        {[] { throw AirHPhoneException(AirHPhoneException::Kind::CannotReadFile); },
         "Couldn't read a file."},
        {[] { throw std::runtime_error("something else"); }, "something else"},
    };
    for (const Case& c : cases) {
        // Really thrown and caught by base reference, so showAlertMessageText() has to find the
        // extra reason from the exception's dynamic type.
        try {
            c.raise();
        } catch (const std::exception& exception) {
            directory().showAlertMessageText(DirectoryController::kReadFilesFailure, exception);
        }
        QMessageBox* alert = waitForAlert("failureAlert");
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->text(), "Couldn't get the files from the AIR-EDGE PHONE.");
        EXPECT_EQ(alert->informativeText(), c.informative);
        QTest::mouseClick(alert->buttons().front(), Qt::LeftButton);
        // Finishes closing this alert before the next pass looks for one of the same name.
        deliverQueued();
    }
}

TEST_F(RefreshTest, TheRefreshActionRunsTheRefreshFromTheMenuToolbarAndKeyboard) {
    // Had the trigger below reached for this missing device, its retries would show up in
    // noSleep.waits.
    makeWindow("/nonexistent/device");
    QAction* refresh = window->refreshAction();
    EXPECT_EQ(refresh->shortcut(), QKeySequence(QKeySequence::Refresh));
    EXPECT_FALSE(window->menuBar()->actions().isEmpty());
    bool inMenu = false;
    // Menu and toolbar are searched for the very same QAction, so one shortcut and one handler
    // serve them both.
    for (QAction* menu : window->menuBar()->actions())
        if (menu->menu() && menu->menu()->actions().contains(refresh)) inMenu = true;
    EXPECT_TRUE(inMenu);
    bool inToolbar = false;
    for (QToolBar* bar : window->findChildren<QToolBar*>())
        if (bar->actions().contains(refresh)) inToolbar = true;
    EXPECT_TRUE(inToolbar);

    refresh->trigger();  // no password yet: the sheet, without touching the device
    EXPECT_TRUE(passwordSheetIsUp());
    EXPECT_TRUE(noSleep.waits.empty());
}

}  // namespace
