/*
 * Builds the application's window over a given device path and supplies the steps the window tests
 * share. The fixture's constructor redirects the settings first; a test then makes the window, and
 * the other fixture helpers act on it through its controllers and widgets. Waits go through
 * QTest::qWaitFor, which keeps processing events until kGuiDeadlineMs, so the window can carry on
 * meanwhile. The free functions query the emulator's record of received frames or take the string
 * tables out again.
 */
#include "AppTestSupport.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTranslator>
#include <fstream>

#include "FileTypeTable.h"
#include "Translations.h"

namespace airh::test {

std::string makeDriverBundle(const std::filesystem::path& folder, const std::string& version) {
    std::filesystem::create_directories(folder / "Contents");
    std::ofstream plist(folder / "Contents" / "Info.plist");
    plist << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
             "<plist version=\"1.0\"><dict><key>CFBundleShortVersionString</key><string>"
          << version << "</string></dict></plist>\n";
    // The stream is closed as the function returns, so the plist is complete on disk before the
    // caller can use the path.
    return folder.string();
}

AppTest::AppTest() {
    QCoreApplication::setOrganizationName("airh-tests");
    QCoreApplication::setApplicationName("AH-K3001V");
    // Every test starts from no saved column layout.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       QString::fromStdString(settingsDir.path().string()));
    // A default QSettings takes its names and path from the calls above, so this must come after
    // them.
    QSettings().clear();
}

AppTest::~AppTest() {
    // Destroyed here rather than with the members, so that deliverQueued runs with the window gone
    // but the folders and keychain still alive.
    window.reset();
    deliverQueued();
}

void AppTest::makeWindow(const std::string& devicePath, std::optional<std::string> driverBundle) {
    makeWindowWith(devicePath, std::move(driverBundle), false);
}

void AppTest::makeWindowWith(const std::string& devicePath,
                             std::optional<std::string> driverBundle, bool dragFolder) {
    AppOptions options = AppOptions::defaults();
    options.dragFolder = dragFolder;
    options.devicePath = QString::fromStdString(devicePath);
    options.driverBundlePath = QString::fromStdString(
        driverBundle ? *driverBundle : makeDriverBundle(scratch.path() / "driver.kext", "1.2"));
    options.fileTypeTablePath = AIRH_FILE_TYPE_TABLE;
    options.stagingRoot = QString::fromStdString((scratch.path() / "staging").string());
    // A silent handset fails a test in seconds, not after the program's own half minute.
    options.silenceLimit = std::chrono::seconds(5);
    // The launch is not run here; a test that needs it calls launch() afterwards.
    window = std::make_unique<MainWindow>(keychain, options);
    window->resize(640, 400);
    window->show();
    deliverQueued();
}

void AppTest::answerPasswordSheet(const QString& password, bool save) {
    // A failed ASSERT leaves only this helper; the calling test carries on.
    ASSERT_TRUE(passwordSheetIsUp());
    QDialog* sheet = passwords().passwordSheet();
    QTest::keyClicks(passwords().passwordField(), password);
    passwords().savePasswordButton()->setChecked(save);
    QTest::mouseClick(sheet->findChild<QPushButton*>("okButton"), Qt::LeftButton);
}

void AppTest::listAndSelect(emu::HandsetEmulator& handset,
                            const std::vector<std::string>& selected) {
    directory().updateDirectory();
    // The handset has seen the whole refresh before a test counts or clears its frames.
    ASSERT_TRUE(waitForLogout(handset));
    selectNames(selected);
}

// Replaces the selection. Positions in names() serve as view rows, so both must keep the same
// order. Duplicates are all selected: with a, b, a shown, asking for a selects rows 0 and 2. Names
// not shown are ignored.
void AppTest::selectNames(const std::vector<std::string>& selected) {
    QTableView* view = window->tableView();
    view->clearSelection();
    const std::vector<std::string> shown = names();
    for (int row = 0; row < int(shown.size()); ++row)
        if (std::find(selected.begin(), selected.end(), shown[std::size_t(row)]) !=
            selected.end())
            view->selectionModel()->select(view->model()->index(row, 0),
                                           QItemSelectionModel::Select |
                                               QItemSelectionModel::Rows);
}

int AppTest::rowOf(const std::string& name) const {
    const std::vector<std::string> shown = names();
    // The first match wins; a name not shown gives the row count, not -1.
    return int(std::find(shown.begin(), shown.end(), name) - shown.begin());
}

std::vector<std::string> AppTest::names() const {
    std::vector<std::string> result;
    // A record without a name still takes a place, which keeps positions equal to rows.
    for (const AirHFile& file : window->directoryController().shownFiles())
        result.push_back(file.fileName().value_or("<none>"));
    return result;
}

QMessageBox* AppTest::waitForAlert(const char* objectName) {
    QMessageBox* alert = nullptr;
    (void)QTest::qWaitFor(
        [&] {
            // Looked up again on each poll, since the alert may not exist yet when the wait
            // begins.
            alert = window->findChild<QMessageBox*>(objectName);
            return alert && alert->isVisible();
        },
        kGuiDeadlineMs);
    return alert && alert->isVisible() ? alert : nullptr;
}

std::vector<std::string> passwordsTried(const emu::HandsetEmulator& emulator) {
    std::vector<std::string> passwords;
    for (const emu::Frame& frame : emulator.receivedFrames())
        if (frame.command() == wire::kCommandPassword)
        {
            std::string password(frame.payload.begin(), frame.payload.end());
            // Strips trailing NULs only: for "1234" and two NULs the last other byte is at 3, so
            // erasing starts at 4. With nothing but NULs, npos + 1 wraps to 0 and the result is
            // empty.
            password.erase(password.find_last_not_of('\0') + 1);
            passwords.push_back(password);
        }
    return passwords;
}

}  // namespace airh::test

namespace airh::test {

std::size_t requestsReceived(const emu::HandsetEmulator& emulator, std::uint16_t command,
                             std::uint16_t subCommand) {
    std::size_t count = 0;
    for (const emu::Frame& frame : emulator.receivedFrames())
        count += frame.command() == command && frame.subCommand() == subCommand;
    return count;
}

// Any logout still on record ends the wait at once, so clear the received frames first to wait for
// a new one.
bool waitForLogout(const emu::HandsetEmulator& emulator) {
    return QTest::qWaitFor(
        [&] {
            for (const emu::Frame& frame : emulator.receivedFrames())
                if (frame.command() == wire::kCommandLogout) return true;
            return false;
        },
        kGuiDeadlineMs);
}

void removeTranslations() {
    // Finds only translators that descend from the application object. The list is a separate
    // copy, so deleting does not disturb the loop.
    for (QTranslator* translator : QCoreApplication::instance()->findChildren<QTranslator*>()) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
}

void JapaneseAppTest::SetUp() {
    // Runs before the test body, hence before its window is made. On failure GoogleTest skips the
    // body but still calls TearDown.
    ASSERT_TRUE(installTranslations(*QCoreApplication::instance(),
                                    QLocale(QLocale::Japanese, QLocale::Japan)));
}

}  // namespace airh::test
