// The handset on the desktop, as the user units run it: the mount unit's own command against the
// emulated handset with the password in a real keyring, the mount seen, copied from and ejected
// through GIO; the handset unplugged under a copy; and the notifications, taken by a small
// notification server of the test on the private session bus (tests/common/session-bus.sh
// --keyring runs it all in a temporary home).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>
#include <QVariantMap>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <unistd.h>

#include "EmulatorFixture.h"
#include "FuseMount.h"
#include "KeychainSecretStore.h"
#include "TestSupport.h"
#include "UtilityPresence.h"

namespace fs = std::filesystem;
using namespace airh::test;

namespace {

constexpr char kPassword[] = "1234";

// Runs the event loop until done() holds or the deadline passes; the answer is done()'s.
bool waitUntil(const std::function<bool()>& done, int milliseconds = 30000) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > milliseconds) return done();
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

}  // namespace

// The desktop's notification service, as far as airh uses it: it keeps what it was shown and
// answers with the actions the test takes.
class NotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Shown {
        quint32 id;
        QString summary, body;
        QStringList actions;  // key, label, key, label, ...
        bool closed = false;
    };
    std::vector<Shown> shown;

    bool start() {
        QDBusConnection bus = QDBusConnection::sessionBus();
        return bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), this,
                                  QDBusConnection::ExportScriptableSlots) &&
               bus.registerService(QStringLiteral("org.freedesktop.Notifications"));
    }
    ~NotificationServer() override {
        QDBusConnection bus = QDBusConnection::sessionBus();
        bus.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
        bus.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
    }

    void takeAction(quint32 id, const QString& key) {
        QDBusMessage signal = QDBusMessage::createSignal(
            QStringLiteral("/org/freedesktop/Notifications"),
            QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("ActionInvoked"));
        signal << id << key;
        QDBusConnection::sessionBus().send(signal);
    }

public slots:
    Q_SCRIPTABLE quint32 Notify(const QString&, quint32, const QString&, const QString& summary,
                                const QString& body, const QStringList& actions,
                                const QVariantMap&, qint32) {
        shown.push_back({nextId_, summary, body, actions});
        return nextId_++;
    }
    Q_SCRIPTABLE void CloseNotification(quint32 id) {
        for (Shown& notice : shown)
            if (notice.id == id) notice.closed = true;
    }
    Q_SCRIPTABLE QStringList GetCapabilities() { return {QStringLiteral("actions"), QStringLiteral("body")}; }

private:
    quint32 nextId_ = 1;
};

namespace {

// A fake ah-k3001v on the PATH that writes its arguments into a file, one a line.
class FakeUtility {
public:
    FakeUtility() {
        fs::path program = folder_.path() / "ah-k3001v";
        std::ofstream script(program);
        script << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << (folder_.path() / "args.tmp").string()
               << "'\nmv '" << (folder_.path() / "args.tmp").string() << "' '" << log().string()
               << "'\n";
        script.close();
        fs::permissions(program, fs::perms::owner_all);
    }
    fs::path folder() const { return folder_.path(); }
    fs::path log() const { return folder_.path() / "args"; }
    bool started() const { return fs::exists(log()); }
    std::string arguments() const { return EmulatorFixture::readFile(log()); }

private:
    TempDir folder_;
};

// The mount unit's command as its file says, with the built airh in place of the installed one
// and the emulator's device put before the command.
QStringList unitCommand(const std::string& unit, const std::string& device) {
    std::ifstream file(fs::path(AIRH_UNIT_DIR) / unit);
    std::string line;
    while (std::getline(file, line)) {
        if (line.rfind("ExecStart=", 0) != 0) continue;
        std::istringstream words(line.substr(std::strlen("ExecStart=")));
        std::string program;
        words >> program;
        EXPECT_EQ(fs::path(program).filename(), "airh") << line;
        QStringList arguments = {QStringLiteral("--device"), QString::fromStdString(device)};
        for (std::string word; words >> word;) {
            EXPECT_EQ(word.find('%'), std::string::npos) << "a specifier the test does not fill: " << line;
            arguments << QString::fromStdString(word);
        }
        return arguments;
    }
    ADD_FAILURE() << "no ExecStart in " << unit;
    return {};
}

// The output of a program run to its end.
std::string output(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000)) return "(did not end)";
    return (process.readAllStandardOutput() + process.readAllStandardError()).toStdString();
}

bool mountedAt(const fs::path& point) {
    std::ifstream table("/proc/self/mountinfo");
    std::string line;
    while (std::getline(table, line))
        if (line.find(" " + point.string() + " ") != std::string::npos) return true;
    return false;
}

class DesktopHandset : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr)
            << "run under tests/common/session-bus.sh --keyring";
        ASSERT_TRUE(notifications.start()) << "the notification service could not be registered";
        handset = std::make_unique<EmulatorFixture>(linked());
        mountPoint = fs::path(std::getenv("HOME")) / "AH-K3001V";
        forgetPassword();
    }

    void TearDown() override {
        if (airh.state() != QProcess::NotRunning) {
            airh.kill();
            airh.waitForFinished(10000);
        }
        if (mountedAt(mountPoint)) output("fusermount3", {"-u", "-z", QString::fromStdString(mountPoint)});
    }

    static airh::emu::Options linked() {
        static int count = 0;
        airh::emu::Options options;
        options.linkPath = fs::temp_directory_path() /
                           ("airh-desktop-test-" + std::to_string(::getpid()) + "-" + std::to_string(count++));
        return options;
    }

    void savePassword(const char* password) {
        KeychainSecretStore store;
        ASSERT_TRUE(store.save(QStringLiteral("AH-K3001V Password"), QStringLiteral("AH-K3001V"),
                               QByteArray(password))
                        .stored);
    }
    void forgetPassword() {
        output("secret-tool", {"clear", "server", "AH-K3001V Password", "user", "AH-K3001V"});
    }

    void start(const QStringList& arguments) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        environment.insert(QStringLiteral("PATH"), QString::fromStdString(utility.folder().string()) +
                                                       ":" + environment.value(QStringLiteral("PATH")));
        airh.setProcessEnvironment(environment);
        airh.start(QString::fromLatin1(AIRH_CLI_PATH), arguments);
        ASSERT_TRUE(airh.waitForStarted());
    }
    // The mount unit's command, waited on until it says it has mounted.
    void mountAsTheUnitDoes() {
        start(unitCommand("airh-automount@.service", handset->devicePath()));
        ASSERT_TRUE(waitUntil([&] {
            stdoutText += airh.readAllStandardOutput().toStdString();
            return stdoutText.find("is mounted on") != std::string::npos ||
                   airh.state() == QProcess::NotRunning;
        })) << stdoutText;
        ASSERT_TRUE(mountedAt(mountPoint)) << stdoutText << airh.readAllStandardError().toStdString();
    }
    // Waits for airh to end; its exit status, or -1.
    int finished(int milliseconds = 60000) {
        waitUntil([&] { return airh.state() == QProcess::NotRunning; }, milliseconds);
        if (airh.state() != QProcess::NotRunning || airh.exitStatus() != QProcess::NormalExit) return -1;
        return airh.exitCode();
    }
    std::string errors() { return stderrText += airh.readAllStandardError().toStdString(); }

    NotificationServer notifications;
    std::unique_ptr<EmulatorFixture> handset;
    fs::path mountPoint;
    FakeUtility utility;
    QProcess airh;
    std::string stdoutText, stderrText;
};

TEST_F(DesktopHandset, TheUnitsMountIsListedByGioCopiedFromAndEjected) {
    if (auto missing = airh::folder::fuseUnavailableReason(airh::folder::FuseEnvironment::system()))
        GTEST_SKIP() << "no FUSE mount can be made here: " << *missing;
    const std::string photo(150000, 'p');
    handset->putFile("photo.jpg", photo);
    savePassword(kPassword);
    mountAsTheUnitDoes();

    // GIO's own view: a mount in the home folder, by the folder's name, of this program's type.
    std::string mounts = output("gio", {"mount", "-l"});
    EXPECT_NE(mounts.find("AH-K3001V -> file://" + mountPoint.string()), std::string::npos) << mounts;
    std::string info = output("gio", {"info", QString::fromStdString(mountPoint)});
    EXPECT_NE(info.find("fuse.airh"), std::string::npos) << info;

    TempDir copies;
    fs::path copy = copies.path() / "photo.jpg";
    output("gio", {"copy", QString::fromStdString(mountPoint / "photo.jpg"), QString::fromStdString(copy)});
    EXPECT_EQ(EmulatorFixture::readFile(copy), photo);

    // The eject of the sidebar is GIO's unmount; the mount ends and its folder goes.
    std::string ejected = output("gio", {"mount", "-u", QString::fromStdString(mountPoint)});
    EXPECT_EQ(finished(), 0) << ejected << errors();
    EXPECT_FALSE(mountedAt(mountPoint));
    EXPECT_FALSE(fs::exists(mountPoint));
    EXPECT_TRUE(notifications.shown.empty());
}

// The sidebar's eject (GIO's unmount), airh's own and FUSE's all end the mount the same way.
TEST_F(DesktopHandset, EveryEjectEndsTheMountAndTakesTheFolderAway) {
    if (auto missing = airh::folder::fuseUnavailableReason(airh::folder::FuseEnvironment::system()))
        GTEST_SKIP() << "no FUSE mount can be made here: " << *missing;
    savePassword(kPassword);
    const QString point = QString::fromStdString(mountPoint);
    const std::vector<std::pair<QString, QStringList>> ejects = {
        {"gio", {"mount", "-u", point}},
        {QString::fromLatin1(AIRH_CLI_PATH), {"mount", "--stop"}},
        {"fusermount3", {"-u", point}},
    };
    for (const auto& [program, arguments] : ejects) {
        SCOPED_TRACE(program.toStdString() + " " + arguments.join(' ').toStdString());
        stdoutText.clear();
        mountAsTheUnitDoes();
        std::string said = output(program, arguments);
        EXPECT_EQ(finished(), 0) << said << errors();
        EXPECT_FALSE(mountedAt(mountPoint));
        EXPECT_FALSE(fs::exists(mountPoint));
    }
    // Nothing left to eject: said so, and a failure.
    QProcess again;
    again.start(QString::fromLatin1(AIRH_CLI_PATH), {"mount", "--stop"});
    ASSERT_TRUE(again.waitForFinished(30000));
    EXPECT_EQ(again.exitCode(), 1);
    EXPECT_TRUE(again.readAllStandardError().contains("is not mounted on"));
}

// systemd stops the unit (the handset's device went, or the user stopped it) with SIGTERM; the
// keyring's threads are there by then, and the mount must end all the same.
TEST_F(DesktopHandset, StoppedByItsUnitTheIdleMountEnds) {
    if (auto missing = airh::folder::fuseUnavailableReason(airh::folder::FuseEnvironment::system()))
        GTEST_SKIP() << "no FUSE mount can be made here: " << *missing;
    savePassword(kPassword);
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        stdoutText.clear();
        mountAsTheUnitDoes();
        ::kill(static_cast<pid_t>(airh.processId()), signal);
        EXPECT_EQ(finished(20000), 0) << errors();
        EXPECT_FALSE(mountedAt(mountPoint));
        EXPECT_FALSE(fs::exists(mountPoint));
    }
}

TEST_F(DesktopHandset, UnpluggedUnderACopyTheCopyFailsAndTheMountEnds) {
    if (auto missing = airh::folder::fuseUnavailableReason(airh::folder::FuseEnvironment::system()))
        GTEST_SKIP() << "no FUSE mount can be made here: " << *missing;
    savePassword(kPassword);
    mountAsTheUnitDoes();
    airh::emu::Faults held;
    held.holdFileRequests = true;
    handset->emulator().setFaults(held);

    // A copy in whose upload the handset holds: its close waits for the handset.
    TempDir sources;
    fs::path source = sources.path() / "memo.txt";
    std::ofstream(source) << std::string(60000, 'm');
    QProcess copy;
    copy.start(QStringLiteral("cp"), {QString::fromStdString(source), QString::fromStdString(mountPoint / "memo.txt")});
    ASSERT_TRUE(handset->emulator().waitForHeldFileRequests(1, std::chrono::seconds(30)));

    handset.reset();  // unplugged: the line and the device link are gone
    ASSERT_TRUE(waitUntil([&] { return copy.state() == QProcess::NotRunning; }));
    EXPECT_NE(copy.exitCode(), 0) << "cp reported the copy done";
    EXPECT_EQ(finished(), 0) << errors();
    EXPECT_EQ(errors().find("copied in"), std::string::npos) << errors();
    EXPECT_FALSE(mountedAt(mountPoint));
    EXPECT_FALSE(fs::exists(mountPoint));
}

// No password to mount with: no mount, and a notification whose action opens the utility.
TEST_F(DesktopHandset, WithoutAWorkingPasswordTheNotificationOpensTheUtility) {
    struct Case {
        const char* saved;  // nullptr: none
        const char* bodyPart;
    };
    for (Case c : {Case{nullptr, "No password"}, Case{"9999", "refused the password saved"}}) {
        SCOPED_TRACE(c.saved ? c.saved : "none saved");
        forgetPassword();
        if (c.saved) savePassword(c.saved);
        notifications.shown.clear();
        fs::remove(utility.log());
        start(unitCommand("airh-automount@.service", handset->devicePath()));
        ASSERT_TRUE(waitUntil([&] { return !notifications.shown.empty(); })) << errors();
        const NotificationServer::Shown notice = notifications.shown.front();
        EXPECT_EQ(notice.summary, "AH-K3001V not mounted");
        EXPECT_TRUE(notice.body.contains(QString::fromLatin1(c.bodyPart))) << notice.body.toStdString();
        EXPECT_TRUE(notice.actions.contains(QStringLiteral("password"))) << notice.actions.join(',').toStdString();
        EXPECT_FALSE(mountedAt(mountPoint));

        notifications.takeAction(notice.id, QStringLiteral("password"));
        EXPECT_TRUE(waitUntil([&] { return utility.started(); }));
        EXPECT_EQ(utility.arguments(), "--device\n" + handset->devicePath() + "\n");
        EXPECT_EQ(finished(), 3) << errors();
        EXPECT_FALSE(fs::exists(mountPoint)) << "the folder made for the mount stayed";
        stderrText.clear();
    }
}

TEST_F(DesktopHandset, PluggedInWithAutomountOffTheNoticeOpensTheUtility) {
    start(unitCommand("airh-connected@.service", handset->devicePath()));
    ASSERT_TRUE(waitUntil([&] { return !notifications.shown.empty(); })) << errors();
    const NotificationServer::Shown notice = notifications.shown.front();
    EXPECT_EQ(notice.summary, "AH-K3001V connected");
    // The click on the notice itself is the first action.
    ASSERT_GE(notice.actions.size(), 4);
    EXPECT_EQ(notice.actions[0], "default");
    EXPECT_TRUE(notice.actions.contains(QStringLiteral("open")));
    EXPECT_TRUE(notice.actions.contains(QStringLiteral("backup")));
    notifications.takeAction(notice.id, QStringLiteral("default"));
    EXPECT_TRUE(waitUntil([&] { return utility.started(); }));
    EXPECT_EQ(utility.arguments(), "--device\n" + handset->devicePath() + "\n");
    EXPECT_EQ(finished(), 0) << errors();
    EXPECT_EQ(notifications.shown.size(), 1u);

    // "Back Up..." opens the utility on its backup.
    notifications.shown.clear();
    fs::remove(utility.log());
    start(unitCommand("airh-connected@.service", handset->devicePath()));
    ASSERT_TRUE(waitUntil([&] { return !notifications.shown.empty(); })) << errors();
    notifications.takeAction(notifications.shown.front().id, QStringLiteral("backup"));
    EXPECT_TRUE(waitUntil([&] { return utility.started(); }));
    EXPECT_EQ(utility.arguments(), "--device\n" + handset->devicePath() + "\n--back-up\n");
    EXPECT_EQ(finished(), 0) << errors();
}

TEST_F(DesktopHandset, PluggedInWhileTheUtilitysWindowIsOpenNothingIsShown) {
    std::unique_ptr<airh::folder::UtilityPresence> window = airh::folder::UtilityPresence::announce();
    ASSERT_TRUE(window);
    start(unitCommand("airh-connected@.service", handset->devicePath()));
    EXPECT_EQ(finished(), 0) << errors();
    // Once the window has gone, the next plug-in is told again.
    window.reset();
    start(unitCommand("airh-connected@.service", handset->devicePath()));
    EXPECT_TRUE(waitUntil([&] { return !notifications.shown.empty(); }));
    ASSERT_EQ(notifications.shown.size(), 1u);
    notifications.takeAction(notifications.shown.front().id, QStringLiteral("open"));
    EXPECT_EQ(finished(), 0) << errors();
}

// A withdrawn notice: the unit stopped (the handset unplugged) while the notice waits.
TEST_F(DesktopHandset, StoppedWhileTheNoticeWaitsItIsWithdrawn) {
    start(unitCommand("airh-connected@.service", handset->devicePath()));
    ASSERT_TRUE(waitUntil([&] { return !notifications.shown.empty(); })) << errors();
    airh.terminate();
    EXPECT_EQ(finished(), 0) << errors();
    EXPECT_TRUE(waitUntil([&] { return notifications.shown.front().closed; }));
    EXPECT_FALSE(utility.started());
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

#include "CliDesktopTests.moc"
