// A notice on the user's desktop, through the freedesktop notification service.
#include "DesktopNotification.h"

#include <csignal>
#include <fcntl.h>
#include <iterator>
#include <unistd.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>

#include "QtApplication.h"
#include "UserText.h"

namespace airh::cli {

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
// The name the notice is shown under and the menu entry whose icon it takes.
const QString kApplicationName = QStringLiteral("AH-K3001V");
const QString kDesktopEntry = QStringLiteral("ah-k3001v");

// Takes the action and close signals of one notice off the bus.
class NoticeReceiver : public QObject {
    Q_OBJECT
public:
    quint32 id = 0;
    std::optional<QString> action;
    bool closed = false;

signals:
    void ended();

public slots:
    void actionInvoked(quint32 notice, const QString& key) {
        if (notice != id || action) return;
        action = key;
        emit ended();
    }
    void notificationClosed(quint32 notice, quint32) {
        if (notice != id) return;
        closed = true;
        emit ended();
    }
};

// SIGINT, SIGTERM and SIGHUP as events while a notice is waited on, whichever thread of the
// process the kernel gives them to (Qt's D-Bus thread among them): a handler writes a byte into a
// pipe. The earlier handlers come back when this ends.
int interruptPipe = -1;

void noteInterrupt(int) {
    char byte = 0;
    if (::write(interruptPipe, &byte, 1) < 0) {
        // The pipe is full: an interrupt is noted already.
    }
}

class InterruptEvents {
public:
    InterruptEvents() {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return;
        readEnd_ = ends[0];
        interruptPipe = ends[1];
        struct sigaction noted {};
        noted.sa_handler = noteInterrupt;
        sigemptyset(&noted.sa_mask);
        for (std::size_t i = 0; i < std::size(kSignals); ++i) ::sigaction(kSignals[i], &noted, &before_[i]);
    }
    ~InterruptEvents() {
        if (readEnd_ < 0) return;
        for (std::size_t i = 0; i < std::size(kSignals); ++i) ::sigaction(kSignals[i], &before_[i], nullptr);
        ::close(interruptPipe);
        interruptPipe = -1;
        ::close(readEnd_);
    }
    int fd() const { return readEnd_; }

private:
    static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
    struct sigaction before_[std::size(kSignals)] {};
    int readEnd_ = -1;
};

}  // namespace

NoticeOutcome showDesktopNotice(const DesktopNotice& notice, std::chrono::milliseconds wait) {
    ensureQtApplication();
    NoticeOutcome outcome;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        outcome.failure = translate("airh", "No desktop session bus: %1")
                              .arg(bus.lastError().message().toStdString());
        return outcome;
    }

    NoticeReceiver receiver;
    // Listened to before the notice exists, so that no answer can come before it is heard.
    if (!notice.actions.empty()) {
        bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), &receiver,
                    SLOT(actionInvoked(quint32, QString)));
        bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), &receiver,
                    SLOT(notificationClosed(quint32, quint32)));
    }

    QStringList actions;
    for (std::size_t i = 0; i < notice.actions.size(); ++i) {
        if (i == 0) actions << QStringLiteral("default") << QString::fromStdString(notice.actions[i].second);
        actions << QString::fromStdString(notice.actions[i].first)
                << QString::fromStdString(notice.actions[i].second);
    }
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), kDesktopEntry);
    // Resident where the server keeps such notices: the action stays until the user takes it.
    if (!notice.actions.empty()) hints.insert(QStringLiteral("resident"), true);

    // Taken as events from before the notice shows, so that one coming as it shows is not lost.
    std::optional<InterruptEvents> interrupts;
    if (!notice.actions.empty()) interrupts.emplace();

    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface,
                                                       QStringLiteral("Notify"));
    call << kApplicationName << quint32(0) << kDesktopEntry
         << QString::fromStdString(notice.summary) << QString::fromStdString(notice.body)
         << actions << hints << qint32(-1);
    QDBusReply<quint32> reply = bus.call(call);
    if (!reply.isValid()) {
        outcome.failure = translate("airh", "The desktop showed no notification: %1")
                              .arg(reply.error().message().toStdString());
        return outcome;
    }
    outcome.shown = true;
    receiver.id = reply.value();
    if (notice.actions.empty()) return outcome;

    QEventLoop loop;
    QObject::connect(&receiver, &NoticeReceiver::ended, &loop, &QEventLoop::quit);
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    deadline.start(static_cast<int>(wait.count()));
    std::optional<QSocketNotifier> interrupted;
    if (interrupts->fd() >= 0) {
        interrupted.emplace(interrupts->fd(), QSocketNotifier::Read);
        QObject::connect(&*interrupted, &QSocketNotifier::activated, &loop, &QEventLoop::quit);
    }
    loop.exec();

    if (receiver.action) {
        // The default action is the first one's.
        outcome.action = *receiver.action == QLatin1String("default")
                             ? notice.actions.front().first
                             : receiver.action->toStdString();
    } else if (!receiver.closed) {
        // Given up: a button that nobody would answer any more is taken away.
        QDBusMessage close = QDBusMessage::createMethodCall(kService, kPath, kInterface,
                                                            QStringLiteral("CloseNotification"));
        close << receiver.id;
        bus.call(close);
    }
    return outcome;
}

}  // namespace airh::cli

#include "DesktopNotification.moc"
