// The private staging folders of drags to file managers that take a file list.
#include "StagingFolders.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr char kRunPrefix[] = "run-";
// A run folder is made under this name and renamed once its run holds the lock, so that a start
// cleaning up at the same moment never takes it for the folder of a run that has died.
constexpr char kStartingPrefix[] = ".starting-";
constexpr char kDragPrefix[] = "drag-";
constexpr char kUniqueSuffix[] = "XXXXXX";
// Renaming a new run folder to a name an earlier run still has is retried under a new name.
constexpr int kRunFolderAttempts = 100;

[[noreturn]] void fail(const std::string& what, int error) {
    throw std::system_error(error, std::generic_category(), what);
}

bool startsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

// A new folder, readable by its owner only, named prefix and six random characters.
fs::path makeUniqueFolder(const fs::path& folder, const char* prefix) {
    std::string pattern = (folder / (std::string(prefix) + kUniqueSuffix)).string();
    if (!::mkdtemp(pattern.data())) fail("cannot make a folder in " + folder.string(), errno);
    return pattern;
}

// The folder opened and locked without waiting; -1 while another open of it holds the lock (its
// run is alive), or when it cannot be opened.
int lockFolder(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd == -1) return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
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

void removeOldDragFolders(const fs::path& runFolder) {
    for (const fs::path& path : entriesOf(runFolder))
        if (startsWith(path.filename().string(), kDragPrefix) &&
            olderThan(path, StagingFolders::kMaxAge))
            removeTree(path);
}

// The root as a folder of this user's, readable by the user only; its parent (the user's runtime
// or cache folder) is made when missing.
void makePrivateRoot(const fs::path& root) {
    std::error_code ignored;
    fs::create_directories(root.parent_path(), ignored);
    if (::mkdir(root.c_str(), 0700) != 0 && errno != EEXIST)
        fail("cannot make " + root.string(), errno);
    struct stat status {};
    if (::lstat(root.c_str(), &status) != 0) fail("cannot use " + root.string(), errno);
    if (!S_ISDIR(status.st_mode) || status.st_uid != ::geteuid())
        fail(root.string() + " is not a folder of this user's", EPERM);
    if ((status.st_mode & 07777) != 0700 && ::chmod(root.c_str(), 0700) != 0)
        fail("cannot make " + root.string() + " private", errno);
}

}  // namespace

StagingFolders::StagingFolders(fs::path root) : root_(std::move(root)) {}

StagingFolders::~StagingFolders() {
    if (runLock_ != -1) ::close(runLock_);
}

void StagingFolders::clean() {
    for (const fs::path& path : entriesOf(root_)) {
        const std::string name = path.filename().string();
        std::error_code error;
        if (fs::is_symlink(path, error)) continue;
        if (startsWith(name, kRunPrefix)) {
            const int lock = lockFolder(path);
            if (lock != -1) {
                // Nobody holds it: its run has ended or was killed.
                removeTree(path);
                ::close(lock);
            } else {
                removeOldDragFolders(path);
            }
        } else if (startsWith(name, kStartingPrefix) && olderThan(path, kMaxAge)) {
            removeTree(path);  // a run that died while making its folder
        }
    }
}

void StagingFolders::makeRunFolder() {
    makePrivateRoot(root_);
    for (int attempt = 0; attempt < kRunFolderAttempts; ++attempt) {
        const fs::path starting = makeUniqueFolder(root_, kStartingPrefix);
        const int lock = lockFolder(starting);
        if (lock == -1) {
            const int error = errno;
            removeTree(starting);
            fail("cannot lock " + starting.string(), error);
        }
        const fs::path run =
            root_ / (kRunPrefix + starting.filename().string().substr(std::strlen(kStartingPrefix)));
        if (::renameat2(AT_FDCWD, starting.c_str(), AT_FDCWD, run.c_str(), RENAME_NOREPLACE) == 0) {
            runFolder_ = run;
            runLock_ = lock;
            return;
        }
        const int error = errno;
        ::close(lock);
        removeTree(starting);
        if (error != EEXIST) fail("cannot make " + run.string(), error);
    }
    fail("cannot make a folder in " + root_.string(), EEXIST);
}

fs::path StagingFolders::makeDragFolder() {
    std::error_code error;
    if (runLock_ != -1 && !fs::is_directory(fs::symlink_status(runFolder_, error))) {
        // Removed behind this run's back: a new one.
        ::close(runLock_);
        runLock_ = -1;
    }
    if (runLock_ == -1) makeRunFolder();
    return makeUniqueFolder(runFolder_, kDragPrefix);
}
