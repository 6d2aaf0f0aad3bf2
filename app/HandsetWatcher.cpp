// Watching the folder of the handset's device node for its arrival and departure.
#include "HandsetWatcher.h"

#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <cerrno>
#include <cstring>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The device's folder: its entries coming and going, and the folder itself going.
constexpr std::uint32_t kDeviceFolderEvents =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
// A folder on the way to it: the next folder down appearing, and the folder itself going.
constexpr std::uint32_t kAncestorEvents =
    IN_CREATE | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

bool isFolder(const QByteArray& path) {
    struct stat status {};
    return ::stat(path.constData(), &status) == 0 && S_ISDIR(status.st_mode);
}

QByteArray parentOf(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    return slash <= 0 ? QByteArray("/") : path.left(slash);
}

QByteArray nameOf(const QByteArray& path) { return path.mid(path.lastIndexOf('/') + 1); }

}  // namespace

HandsetWatcher::HandsetWatcher(QString devicePath, QObject* parent)
    : QObject(parent), devicePath_(QFile::encodeName(QFileInfo(devicePath).absoluteFilePath())) {}

HandsetWatcher::~HandsetWatcher() {
    if (inotify_ != -1) ::close(inotify_);
}

void HandsetWatcher::start() {
    if (inotify_ != -1) return;
    inotify_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (inotify_ == -1) {
        emit unavailable(QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    notifier_ = new QSocketNotifier(inotify_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &HandsetWatcher::readEvents);
    watchNearestFolder();
    present_ = isPresent();
}

bool HandsetWatcher::isPresent() const {
    struct stat status {};
    return ::stat(devicePath_.constData(), &status) == 0;  // through a link, to what it names
}

void HandsetWatcher::watchNearestFolder() {
    QByteArray folder = parentOf(devicePath_);
    QByteArray name = nameOf(devicePath_);
    while (!isFolder(folder) && folder != "/") {
        name = nameOf(folder);
        folder = parentOf(folder);
    }
    watchingDeviceFolder_ = folder == parentOf(devicePath_);
    awaitedName_ = name;
    if (watch_ != -1) ::inotify_rm_watch(inotify_, watch_);
    watch_ = ::inotify_add_watch(inotify_, folder.constData(),
                                 watchingDeviceFolder_ ? kDeviceFolderEvents : kAncestorEvents);
    if (watch_ == -1)
        emit unavailable(QString::fromLocal8Bit(std::strerror(errno)));
}

void HandsetWatcher::readEvents() {
    bool created = false;  // the awaited name was made (or renamed into place)
    bool removed = false;  // ... or removed (or renamed away)
    bool rearm = false;    // the watched folder went, or the folder on the way appeared
    alignas(inotify_event) char buffer[4096];
    while (true) {
        const ssize_t length = ::read(inotify_, buffer, sizeof buffer);
        if (length <= 0) break;  // EAGAIN: all read
        for (ssize_t at = 0; at < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            at += ssize_t(sizeof(inotify_event) + event->len);
            // Events behind the kernel's queue limit are lost: look afresh.
            if (event->mask & IN_Q_OVERFLOW) rearm = true;
            if (event->wd != watch_) continue;  // a folder no longer watched
            if (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) rearm = true;
            if (event->len == 0 || awaitedName_ != event->name) continue;
            if (event->mask & (IN_CREATE | IN_MOVED_TO)) created = true;
            if (event->mask & (IN_DELETE | IN_MOVED_FROM)) removed = true;
        }
    }
    if (rearm || (created && !watchingDeviceFolder_)) watchNearestFolder();

    const bool now = isPresent();
    // Made anew while known to be there: the old one went, whether or not that was seen.
    if (present_ && (removed || created || !now)) {
        present_ = false;
        emit departed();
    }
    if (now && !present_) {
        present_ = true;
        emit arrived();
    }
}
