// The private folder of one run, locked while the run lives.
#include "RunFolder.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace airh {

namespace {

// The lock is a file inside the run's folder rather than the folder itself: a folder cannot be
// opened for writing, and NFS takes an exclusive flock only on a file open for writing.
constexpr char kLockName[] = ".lock";
// A run's folder is made under this prefix and gets its run name once its lock is held.
constexpr char kStartingPrefix[] = ".starting-";
constexpr char kUniqueSuffix[] = "XXXXXX";
// A folder being made has its lock within moments; one still without a held lock this long
// after it was made was left by a run that died while making it.
constexpr std::chrono::hours kStartingGrace{1};
// A new folder's run name already taken (by the folder of a run long gone) is retried under a
// new one.
constexpr int kAttempts = 100;

[[noreturn]] void fail(RunFolderError::Kind kind, const fs::path& path, int error,
                       const std::string& what) {
    throw RunFolderError(kind, path, error, what);
}

[[noreturn]] void failSystem(const fs::path& path, int error, const std::string& what) {
    fail(RunFolderError::Kind::System, path, error, what);
}

bool startsWith(const std::string& text, const std::string& prefix) {
    return text.rfind(prefix, 0) == 0;
}

bool isOwnFolder(const fs::path& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
           status.st_uid == ::geteuid();
}

// parent as a folder of this user's that nobody else may enter; it and the folders above it are
// made when missing.
void makePrivateParent(const fs::path& parent) {
    std::error_code ignored;
    fs::create_directories(parent.parent_path(), ignored);
    if (::mkdir(parent.c_str(), 0700) != 0 && errno != EEXIST)
        failSystem(parent, errno, "cannot make " + parent.string());
    struct stat status {};
    if (::lstat(parent.c_str(), &status) != 0)
        failSystem(parent, errno, "cannot use " + parent.string());
    if (!S_ISDIR(status.st_mode) || status.st_uid != ::geteuid())
        fail(RunFolderError::Kind::ForeignParent, parent, EPERM,
             parent.string() + " is not a folder of this user's");
    if ((status.st_mode & 07777) != 0700 && ::chmod(parent.c_str(), 0700) != 0)
        failSystem(parent, errno, "cannot make " + parent.string() + " private");
}

// The lock file of folder, opened and locked without waiting; invalid with error set when it
// cannot be opened (ENOENT: there is none) or another open of it holds the lock (EWOULDBLOCK).
FileDescriptor takeLock(const fs::path& folder, int& error) {
    FileDescriptor lock(::open((folder / kLockName).c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC));
    if (lock.get() == -1 || ::flock(lock.get(), LOCK_EX | LOCK_NB) != 0) {
        error = errno;
        lock.reset();
    }
    return lock;
}

// Whether path still names the file open as fd: a file removed meanwhile, and possibly made
// anew under the same name, is not the one locked.
bool stillNamed(int fd, const fs::path& path) {
    struct stat open {}, named {};
    return ::fstat(fd, &open) == 0 && open.st_nlink > 0 && ::lstat(path.c_str(), &named) == 0 &&
           open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

bool olderThan(const fs::path& path, std::chrono::hours age) {
    std::error_code error;
    const fs::file_time_type modified = fs::last_write_time(path, error);
    return !error && modified < fs::file_time_type::clock::now() - age;
}

void removeTree(const fs::path& path) {
    std::error_code ignored;
    fs::remove_all(path, ignored);  // symbolic links inside go themselves, never followed
}

std::vector<fs::path> entriesOf(const fs::path& folder) {
    std::vector<fs::path> entries;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        entries.push_back(it->path());
    return entries;
}

// Renames without replacing what is there; where the file system cannot promise that, a plain
// rename still never replaces a run's folder, which always holds its lock file (rename replaces
// only an empty folder).
int renameNoReplace(const fs::path& from, const fs::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL) return -1;
    return ::rename(from.c_str(), to.c_str());
}

}  // namespace

RunFolder::RunFolder(const fs::path& parent, std::string_view prefix, AtEnd atEnd)
    : atEnd_(atEnd) {
    makePrivateParent(parent);
    const std::string startingName = kStartingPrefix + std::string(prefix);
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        std::string pattern = (parent / (startingName + kUniqueSuffix)).string();
        if (!::mkdtemp(pattern.data()))  // mode 0700
            failSystem(parent, errno, "cannot make a folder in " + parent.string());
        const fs::path starting = pattern;
        const fs::path lockPath = starting / kLockName;
        FileDescriptor lock(
            ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (lock.get() == -1 || ::flock(lock.get(), LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            // Taken for one of a dead run by a start that tidied up meanwhile; it removes it.
            if (error == ENOENT || error == EWOULDBLOCK) continue;
            removeTree(starting);
            failSystem(lockPath, error, "cannot lock " + lockPath.string());
        }
        const fs::path run = parent / (std::string(prefix) +
                                       starting.filename().string().substr(startingName.size()));
        if (renameNoReplace(starting, run) != 0) {
            const int error = errno;
            if (error == ENOENT) continue;  // as above
            removeTree(starting);
            if (error == EEXIST || error == ENOTEMPTY || error == ENOTDIR) continue;
            failSystem(run, error, "cannot make " + run.string());
        }
        // A start that took the folder for a dead run's may have removed the lock file before
        // the rename moved the rest away from it.
        if (!stillNamed(lock.get(), run / kLockName)) {
            removeTree(run);
            continue;
        }
        path_ = run;
        lock_ = std::move(lock);
        return;
    }
    failSystem(parent, EEXIST, "cannot make a folder in " + parent.string());
}

RunFolder::~RunFolder() {
    // Removed while still locked: a start meanwhile leaves it alone, or, once its lock file is
    // gone, helps remove it.
    if (atEnd_ == AtEnd::Remove) removeTree(path_);
}

void RunFolder::removeEndedRuns(const fs::path& parent, std::string_view prefix,
                                const std::function<void(const fs::path&)>& liveRun) {
    if (prefix.empty() || !isOwnFolder(parent)) return;
    const std::string runName(prefix);
    const std::string startingName = kStartingPrefix + runName;
    for (const fs::path& folder : entriesOf(parent)) {
        const std::string name = folder.filename().string();
        const bool isRun = startsWith(name, runName);
        if (!isRun && !startsWith(name, startingName)) continue;
        if (!isOwnFolder(folder)) continue;  // a link or someone else's: not ours to judge
        if (!isRun && !olderThan(folder, kStartingGrace)) continue;  // being made right now
        int error = 0;
        FileDescriptor lock = takeLock(folder, error);
        if (lock.get() == -1) {
            if (error == EWOULDBLOCK) {
                if (isRun && liveRun) liveRun(folder);
                continue;
            }
            // Without a lock file it is what a removal cut short, or a start that died before
            // making it, left; no run can take the folder back.
            if (error != ENOENT) continue;
        } else if (!stillNamed(lock.get(), folder / kLockName)) {
            continue;  // removed by another start between the open and the lock
        }
        removeTree(folder);
    }
}

}  // namespace airh
