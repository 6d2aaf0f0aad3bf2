#pragma once
// The application's window with its three controllers, over an in-memory keychain, with the
// settings in a temporary folder and the program's fixed waits skipped.
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QToolBar>
#include <QSettings>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "CopyOut.h"
#include "DirectoryController.h"
#include "DragOut.h"
#include "EmulatorFixture.h"
#include "FileListView.h"
#include "GuiTestSupport.h"
#include "MainWindow.h"
#include "MemorySecretStore.h"
#include "PasswordController.h"
#include "ProgressController.h"
#include "TestSupport.h"
#include "WireFormat.h"

namespace airh::test {

// A driver bundle folder whose Info.plist holds the given short version string.
std::string makeDriverBundle(const std::filesystem::path& folder, const std::string& version);

class AppTest : public ::testing::Test {
protected:
    AppTest();
    ~AppTest() override;

    // A window pointed at devicePath, with a driver bundle of version 1.2 unless told otherwise;
    // its drags stage their files (the drag folder is the tests' own choice: makeWindowWith).
    void makeWindow(const std::string& devicePath, std::optional<std::string> driverBundle = {});
    void makeWindowWith(const std::string& devicePath, std::optional<std::string> driverBundle,
                        bool dragFolder);
    // Runs the launch as the program does once its event loop runs.
    void launch() { window->directoryController().startOnceRunning(); }

    void keychainHolds(const QByteArray& password) {
        keychain.items[{PasswordController::kServiceName, PasswordController::kAccountName}] =
            password;
    }
    DirectoryController& directory() { return window->directoryController(); }
    CopyOut& copyOut() { return window->directoryController().copyOut(); }
    DragOut& dragOut() { return window->dragOut(); }
    PasswordController& passwords() { return window->passwordController(); }
    bool passwordSheetIsUp() const {
        return window->passwordController().passwordSheet() &&
               window->passwordController().passwordSheet()->isVisible();
    }
    // Types into the password sheet and confirms it.
    void answerPasswordSheet(const QString& password, bool save);
    std::vector<std::string> names() const;  // the arranged records' names
    // Reads the handset's list into the window and selects the rows with the given names.
    void listAndSelect(emu::HandsetEmulator& handset, const std::vector<std::string>& selected);
    void selectNames(const std::vector<std::string>& selected);
    int rowOf(const std::string& name) const;
    // The visible failure alert, waited for (bounded); null when none came.
    QMessageBox* waitForAlert(const char* objectName);

    TempDir settingsDir;
    TempDir scratch;
    NoSleep noSleep;
    MemorySecretStore keychain;
    std::unique_ptr<MainWindow> window;
};

// The passwords the handset was sent, in order (the payloads of the password frames).
std::vector<std::string> passwordsTried(const emu::HandsetEmulator& emulator);
// How many requests of this command and sub-command the handset has received.
std::size_t requestsReceived(const emu::HandsetEmulator& emulator, std::uint16_t command,
                             std::uint16_t subCommand);
// Waits (bounded) until the handset has received a logout frame: the transaction's last frame,
// which the emulator records on its own thread after the library has already moved on.
bool waitForLogout(const emu::HandsetEmulator& emulator);

// Stops the copy from its progress sheet (the button, or Escape) while the copy's first file is
// under way. The handset holds that file's request until the press has been posted to the window,
// so the press is taken at one of the first file's progress reports, and what the sheet showed
// before and after it is kept for the test.
class StopDuringFirstFile {
public:
    StopDuringFirstFile(emu::HandsetEmulator& handset, ProgressController& progress, bool escape)
        : thread_([this, &handset, &progress, escape] {
              if (!handset.waitForHeldFileRequests(1, std::chrono::milliseconds(kGuiDeadlineMs)))
                  return;
              held_ = true;
              QMetaObject::invokeMethod(
                  &progress,
                  [this, &progress, escape] {
                      enabledBefore = progress.stopButton()->isVisible() &&
                                      progress.stopButton()->isEnabled();
                      if (escape)
                          QTest::keyClick(progress.progressSheet(), Qt::Key_Escape);
                      else
                          QTest::mouseClick(progress.stopButton(), Qt::LeftButton);
                      messageAfter = progress.progressMessage()->text();
                      enabledAfter = progress.stopButton()->isEnabled();
                  },
                  Qt::QueuedConnection);
              handset.releaseFileRequest();
          }) {}
    ~StopDuringFirstFile() { waitForEnd(); }
    // Whether the press has been posted yet, without waiting.
    bool posted() const { return held_; }
    // Once the press has been posted (or the handset never held a request).
    bool held() {
        waitForEnd();
        return held_;
    }

    bool enabledBefore = false;
    bool enabledAfter = true;
    QString messageAfter;

private:
    void waitForEnd() {
        if (thread_.joinable()) thread_.join();
    }
    std::atomic<bool> held_{false};
    std::thread thread_;
};

// Removes and deletes every string table installed into the application (ours and Qt's), so that
// the next test starts in English.
void removeTranslations();

// The window in a Japanese session: the tables installed as the program installs them.
class JapaneseAppTest : public AppTest {
protected:
    void SetUp() override;
    void TearDown() override { removeTranslations(); }
};

}  // namespace airh::test
