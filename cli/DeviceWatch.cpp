// Tells when the handset's device node goes away: the handset was unplugged.
#include "DeviceWatch.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include "CliFailure.h"
#include "UserText.h"

namespace fs = std::filesystem;

namespace airh::cli {

DeviceWatch::DeviceWatch(const std::string& devicePath, std::function<void()> gone)
    : gone_(std::move(gone)) {
    fs::path path = fs::absolute(devicePath);
    name_ = path.filename().string();
    const std::string folder = path.parent_path().string();
    inotify_ = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    stop_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    // udev removes the node and its links; a link may also be moved away.
    if (inotify_ < 0 || stop_ < 0 ||
        ::inotify_add_watch(inotify_, folder.c_str(), IN_DELETE | IN_MOVED_FROM | IN_DELETE_SELF) < 0) {
        int error = errno;
        if (inotify_ >= 0) ::close(inotify_);
        if (stop_ >= 0) ::close(stop_);
        throw CliFailure(kExitFailure, translate("airh", "Couldn't watch %1 for the handset's unplugging: %2")
                                           .arg(folder, std::strerror(error)));
    }
    thread_ = std::thread([this, path] {
        struct stat status {};
        // Gone before the watch began: nothing would tell of it afterwards.
        if (::lstat(path.c_str(), &status) != 0) {
            gone_();
            return;
        }
        watch();
    });
}

DeviceWatch::~DeviceWatch() {
    std::uint64_t one = 1;
    if (::write(stop_, &one, sizeof one) < 0) {
        // An eventfd takes a write unless its counter is full, which one write never makes it.
    }
    thread_.join();
    ::close(inotify_);
    ::close(stop_);
}

void DeviceWatch::watch() {
    alignas(inotify_event) char buffer[sizeof(inotify_event) + NAME_MAX + 1];
    while (true) {
        pollfd events[2] = {{inotify_, POLLIN, 0}, {stop_, POLLIN, 0}};
        if (::poll(events, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (events[1].revents) return;
        ssize_t count = ::read(inotify_, buffer, sizeof buffer);
        if (count <= 0) continue;
        for (char* at = buffer; at < buffer + count;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            at += sizeof(inotify_event) + event->len;
            if ((event->mask & IN_DELETE_SELF) || (event->len > 0 && name_ == event->name)) {
                gone_();
                return;
            }
        }
    }
}

}  // namespace airh::cli
