// The private folder of a mount's local copies.
#include "MountCache.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

#include "CliFailure.h"
#include "CliText.h"

namespace fs = std::filesystem;

namespace airh::cli {

namespace {

// Names the run folders and also recognises them during cleanup, so other entries of the parent
// are left alone.
constexpr char kRunPrefix[] = "mount-";
constexpr char kLockName[] = ".lock";

// Takes the error as an argument because calls made before reporting may change errno.
[[noreturn]] void fail(const fs::path& path, int error) {
    throw CliFailure(kExitFailure, path.string() + ": " + std::strerror(error));
}

// parent as a folder of this user that nobody else may enter, made when missing.
void preparePrivateFolder(const fs::path& parent) {
    std::error_code ignored;
    // A failure here needs no report of its own: the mkdir below then fails and names the folder.
    fs::create_directories(parent.parent_path(), ignored);
    if (::mkdir(parent.c_str(), 0700) != 0 && errno != EEXIST) fail(parent, errno);
    struct stat status {};
    if (::lstat(parent.c_str(), &status) != 0) fail(parent, errno);
    // A link or someone else's folder could lead the copies where others read them.
    if (!S_ISDIR(status.st_mode) || status.st_uid != ::getuid())
        throw CliFailure(kExitFailure, translate("airh", "%1: not a folder of this user").arg(parent.string()));
    // Any group or other permission bit triggers the change: 0755 & 077 is 055, so the mode
    // becomes 0700.
    if ((status.st_mode & 077) != 0 && ::chmod(parent.c_str(), 0700) != 0) fail(parent, errno);
}

// Removes the folders of runs that are over: their lock is free.
void removeEndedRuns(const fs::path& parent) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(parent, error)) {
        if (entry.path().filename().string().rfind(kRunPrefix, 0) != 0) continue;
        int fd = ::open((entry.path() / kLockName).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) continue;  // not locked yet by a run that is starting, or not ours
        // The system drops a lock when its process ends, even by a crash, so getting it without
        // waiting means that the run is over.
        bool ended = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        if (ended) fs::remove_all(entry.path(), error);
        ::close(fd);
    }
}

}  // namespace

MountCache::MountCache(const fs::path& parent, std::uint64_t keptBytesLimit)
    : keptBytesLimit_(keptBytesLimit) {
    preparePrivateFolder(parent);
    removeEndedRuns(parent);
    std::string pattern = (parent / (std::string(kRunPrefix) + "XXXXXX")).string();
    // mkdtemp writes the chosen name over the X characters, so it needs a writable, terminated
    // buffer.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (!::mkdtemp(name.data())) fail(parent, errno);  // mode 0700
    folder_ = name.data();
    // The descriptor stays open for the object's whole life, since the lock on it tells other runs
    // that this folder is in use.
    lockFd_ = ::open((folder_ / kLockName).c_str(),
                     O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lockFd_ < 0 || ::flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
        // Saved first, because removing the folder can overwrite errno.
        int error = errno;
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
        fail(folder_, error);
    }
}

MountCache::~MountCache() {
    std::error_code ignored;
    // Deletes while the lock is still held, so another run starting now does not take the folder
    // for an ended one.
    fs::remove_all(folder_, ignored);
    ::close(lockFd_);
}

fs::path MountCache::defaultParent() {
    const char* cache = std::getenv("XDG_CACHE_HOME");
    // An unset, empty or relative value is passed over, here and for HOME below.
    if (cache && *cache == '/') return fs::path(cache) / "airh";
    const char* home = std::getenv("HOME");
    if (home && *home == '/') return fs::path(home) / ".cache" / "airh";
    throw CliFailure(kExitFailure,
                     translate("airh", "No folder for the mount's copies: neither XDG_CACHE_HOME nor HOME is set."));
}

// Creates an empty file under a fresh number and hands its path to the caller. It does not count
// towards keptBytes_ until it is given to keep.
fs::path MountCache::newFile() {
    std::string name = "f";
    name += std::to_string(nextFile_++);
    fs::path path = folder_ / name;
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) throw std::system_error(errno, std::generic_category(), path.string());
    ::close(fd);
    return path;
}

void MountCache::remove(std::list<Kept>::iterator copy) {
    std::error_code ignored;
    fs::remove(copy->path, ignored);
    // The size must be subtracted before erase, which invalidates the iterator.
    keptBytes_ -= copy->size;
    kept_.erase(copy);
}

// Takes over the file at path: it is either listed as the newest copy or deleted. An older copy
// under the same key goes first, so a key is listed at most once.
void MountCache::keep(const std::string& key, const fs::path& path, const AirHFile& record) {
    drop(key);
    std::error_code error;
    std::uint64_t size = fs::file_size(path, error);
    if (error || size > keptBytesLimit_) {
        fs::remove(path, error);
        return;
    }
    // Newest in front, so eviction starts at the back. With a limit of 100 and copies of 60 and 30
    // (oldest), adding 50 makes 140; removing 30 and then 60 leaves 50. The new copy itself always
    // fits, as larger ones were turned away above.
    kept_.push_front({key, path, record, size});
    keptBytes_ += size;
    while (keptBytes_ > keptBytesLimit_) remove(std::prev(kept_.end()));
}

// A match leaves the list but stays on disk, so the caller now owns the file and can return it
// through keep. A copy whose record differs is stale and is deleted.
std::optional<fs::path> MountCache::take(const std::string& key, const AirHFile& record) {
    for (auto copy = kept_.begin(); copy != kept_.end(); ++copy) {
        if (copy->key != key) continue;
        if (!(copy->record == record)) {
            remove(copy);
            return std::nullopt;
        }
        fs::path path = copy->path;
        keptBytes_ -= copy->size;
        kept_.erase(copy);
        return path;
    }
    return std::nullopt;
}

void MountCache::keepOnly(
    const std::function<bool(const std::string& key, const AirHFile& record)>& isCurrent) {
    for (auto copy = kept_.begin(); copy != kept_.end();) {
        // Fetched beforehand, because remove invalidates copy.
        auto next = std::next(copy);
        if (!isCurrent(copy->key, copy->record)) remove(copy);
        copy = next;
    }
}

// Deletes the key's copy from list and disk; an unknown key changes nothing.
void MountCache::drop(const std::string& key) {
    for (auto copy = kept_.begin(); copy != kept_.end(); ++copy) {
        if (copy->key == key) {
            remove(copy);
            return;
        }
    }
}

}  // namespace airh::cli
