// Whether the desktop utility's window is open.
#include "UtilityPresence.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace airh::folder {

namespace {

constexpr char kLockName[] = "ah-k3001v-window.lock";

int openLock(const fs::path& path) {
    return ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
}

}  // namespace

fs::path UtilityPresence::lockPath() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime == '/') return fs::path(runtime) / kLockName;
    const char* home = std::getenv("HOME");
    if (home && *home == '/') return fs::path(home) / ".cache" / "airh" / kLockName;
    return {};
}

std::unique_ptr<UtilityPresence> UtilityPresence::announce() {
    fs::path path = lockPath();
    if (path.empty()) return nullptr;
    std::error_code ignored;
    fs::create_directories(path.parent_path(), ignored);
    int fd = openLock(path);
    if (fd < 0) return nullptr;
    // Shared: every window of every utility that runs holds it at once.
    int locked;
    do locked = ::flock(fd, LOCK_SH);
    while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<UtilityPresence>(new UtilityPresence(fd));
}

bool UtilityPresence::windowOpen() {
    fs::path path = lockPath();
    if (path.empty()) return false;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;  // never made: no utility has run
    // An exclusive lock is refused exactly while some window holds its shared one. Taken, it is
    // given back at once.
    bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

UtilityPresence::~UtilityPresence() { ::close(fd_); }

}  // namespace airh::folder
