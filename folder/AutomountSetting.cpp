// Whether the handset is mounted on the desktop when it is plugged in, and where.
#include "AutomountSetting.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "FolderFailure.h"
#include "UserText.h"

namespace fs = std::filesystem;

namespace airh::folder {

namespace {

// What the file says to a person who finds it.
constexpr char kSwitchText[] =
    "# The AH-K3001V handset is mounted on ~/AH-K3001V when it is plugged in.\n"
    "# 'airh automount off' (or the utility's preferences) removes this file and turns it off.\n";

fs::path home() {
    const char* home = std::getenv("HOME");
    if (home && *home == '/') return home;
    throw FolderFailure(translate("airh", "HOME is not set."));
}

}  // namespace

AutomountSetting AutomountSetting::forUser() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    fs::path folder = config && *config == '/' ? fs::path(config) : home() / ".config";
    return AutomountSetting(folder / "airh" / "automount");
}

bool AutomountSetting::isOn() const {
    std::error_code error;
    return fs::exists(fs::symlink_status(switchFile_, error));
}

void AutomountSetting::turn(bool on) const {
    const std::string path = switchFile_.string();
    if (!on) {
        if (::unlink(path.c_str()) != 0 && errno != ENOENT)
            throw FolderFailure(path + ": " + std::strerror(errno));
        return;
    }
    if (isOn()) return;
    std::error_code error;
    fs::create_directories(switchFile_.parent_path(), error);
    if (error) throw FolderFailure(switchFile_.parent_path().string() + ": " + error.message());
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        if (errno == EEXIST) return;
        throw FolderFailure(path + ": " + std::strerror(errno));
    }
    // The file's presence is the setting and its text only explains it; still, a file that
    // could not be written whole is not left behind.
    const auto size = static_cast<ssize_t>(sizeof kSwitchText - 1);
    ssize_t written = ::write(fd, kSwitchText, sizeof kSwitchText - 1);
    int failure = written < 0 ? errno : written != size ? ENOSPC : 0;
    if (::close(fd) != 0 && failure == 0) failure = errno;
    if (failure != 0) {
        ::unlink(path.c_str());
        throw FolderFailure(path + ": " + std::strerror(failure));
    }
}

fs::path desktopMountPoint() { return home() / "AH-K3001V"; }

}  // namespace airh::folder
