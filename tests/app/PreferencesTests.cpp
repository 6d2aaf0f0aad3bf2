// Edit > Preferences...: the check box and `airh automount` turn the same setting on and off, and
// a setting that cannot be changed says why and leaves the box as the setting is.
#include <QCheckBox>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <cstdlib>
#include <fstream>

#include <QPushButton>

#include "AppTestSupport.h"
#include "DesktopMount.h"
#include "FuseMount.h"
#include "PreferencesDialog.h"

namespace {

using namespace airh::test;

class PreferencesTest : public AppTest {
protected:
    void SetUp() override {
        const char* before = std::getenv("XDG_CONFIG_HOME");
        if (before) previous_ = before;
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(config.path().string()));
        makeWindow("/nonexistent/handset");
    }
    void TearDown() override {
        if (previous_) qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(*previous_));
        else qunsetenv("XDG_CONFIG_HOME");
    }

    // The dialog as the user opens it, from the Edit menu.
    PreferencesDialog* open() {
        QAction* item = window->findChild<QAction*>("actionPreferences");
        EXPECT_NE(item, nullptr);
        if (!item) return nullptr;
        EXPECT_TRUE(window->menuBar()->findChild<QMenu*>("menuEdit")->actions().contains(item));
        item->trigger();
        auto* dialog = window->findChild<PreferencesDialog*>();
        EXPECT_TRUE(dialog && dialog->isVisible());
        return dialog;
    }

    // airh's own word on the setting, in the same environment.
    std::string airhStatus() {
        QProcess airh;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("LC_ALL", "C.UTF-8");
        airh.setProcessEnvironment(environment);
        airh.start(QString::fromLatin1(AIRH_CLI_PATH), {"automount", "status"});
        airh.waitForFinished(30000);
        return airh.readAllStandardOutput().toStdString();
    }
    void airh(const char* onOrOff) {
        QProcess airh;
        airh.start(QString::fromLatin1(AIRH_CLI_PATH), {"automount", onOrOff});
        ASSERT_TRUE(airh.waitForFinished(30000));
        ASSERT_EQ(airh.exitCode(), 0) << airh.readAllStandardError().toStdString();
    }

    TempDir config;
    std::optional<std::string> previous_;
};

TEST_F(PreferencesTest, TheBoxAndTheCommandTurnTheSameSetting) {
    PreferencesDialog* dialog = open();
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->automountBox()->isChecked()) << "automount is off until turned on";

    dialog->automountBox()->click();
    EXPECT_NE(airhStatus().find("Automount is on"), std::string::npos);
    dialog->automountBox()->click();
    EXPECT_NE(airhStatus().find("Automount is off."), std::string::npos);

    // Turned on by the command while the dialog is closed: the box shows it at the next opening.
    dialog->close();
    airh("on");
    EXPECT_TRUE(open()->automountBox()->isChecked());
    EXPECT_TRUE(dialog->failureLabel()->isHidden());
}

TEST_F(PreferencesTest, ASettingThatCannotBeWrittenSaysWhyAndTheBoxStaysOff) {
    // A file where the setting's folder would be: no user, root included, can make it.
    std::ofstream(config.path() / "airh") << "not a folder";
    PreferencesDialog* dialog = open();
    ASSERT_NE(dialog, nullptr);
    dialog->automountBox()->click();
    EXPECT_FALSE(dialog->automountBox()->isChecked());
    EXPECT_FALSE(dialog->failureLabel()->isHidden());
    EXPECT_TRUE(dialog->failureLabel()->text().contains("airh")) << dialog->failureLabel()->text().toStdString();
    EXPECT_NE(airhStatus().find("Automount is off."), std::string::npos);
}

// The handset mounted on the desktop: the dialog offers its eject, which ends the mount.
TEST_F(PreferencesTest, TheDialogEjectsTheDesktopsMount) {
    if (auto missing = airh::folder::fuseUnavailableReason(airh::folder::FuseEnvironment::system()))
        GTEST_SKIP() << "no FUSE mount can be made here: " << *missing;
    TempDir home;
    const QByteArray previousHome = qgetenv("HOME");
    qputenv("HOME", QByteArray::fromStdString(home.path().string()));
    const std::filesystem::path point = home.path() / "AH-K3001V";
    std::filesystem::create_directory(point);
    EmulatorFixture handset;

    PreferencesDialog* dialog = open();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->ejectButton()->isHidden()) << "nothing mounted yet";
    dialog->close();

    QProcess airh;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("LC_ALL", "C.UTF-8");
    environment.insert("XDG_CACHE_HOME", QString::fromStdString((home.path() / "cache").string()));
    airh.setProcessEnvironment(environment);
    airh.start(QString::fromLatin1(AIRH_CLI_PATH),
               {"--device", QString::fromStdString(handset.devicePath()), "--password-stdin", "mount",
                QString::fromStdString(point.string())});
    airh.write("1234\n");
    QByteArray said;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        said += airh.readAllStandardOutput();
        return said.contains("is mounted on");
    }, kGuiDeadlineMs)) << airh.readAllStandardError().toStdString();

    dialog = open();
    ASSERT_FALSE(dialog->ejectButton()->isHidden());
    dialog->ejectButton()->click();
    EXPECT_TRUE(airh.waitForFinished(kGuiDeadlineMs));
    EXPECT_EQ(airh.exitCode(), 0) << airh.readAllStandardError().toStdString();
    EXPECT_FALSE(airh::folder::handsetMountedOn(point));
    EXPECT_TRUE(dialog->ejectButton()->isHidden());
    EXPECT_TRUE(dialog->failureLabel()->isHidden()) << dialog->failureLabel()->text().toStdString();
    qputenv("HOME", previousHome);
}

}  // namespace
