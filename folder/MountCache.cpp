// The private folder of a mount's local copies.
#include "MountCache.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

#include "FolderFailure.h"
#include "UserText.h"

namespace fs = std::filesystem;

namespace airh::folder {

namespace {

constexpr char kRunPrefix[] = "mount-";

// This run's folder, after removing those of runs that are over; failures in the tool's words.
RunFolder startRun(const fs::path& parent) {
    RunFolder::removeEndedRuns(parent, kRunPrefix);
    try {
        return RunFolder(parent, kRunPrefix, RunFolder::AtEnd::Remove);
    } catch (const RunFolderError& failure) {
        if (failure.kind() == RunFolderError::Kind::ForeignParent)
            throw FolderFailure(translate("airh", "%1: not a folder of this user")
                                    .arg(failure.path().string()));
        throw FolderFailure(failure.path().string() + ": " +
                            std::strerror(failure.code().value()));
    }
}

}  // namespace

MountCache::MountCache(const fs::path& parent, std::uint64_t keptBytesLimit)
    : run_(startRun(parent)), keptBytesLimit_(keptBytesLimit) {}

fs::path MountCache::defaultParent() {
    const char* cache = std::getenv("XDG_CACHE_HOME");
    // Only an absolute path counts; an empty or relative value is passed over as if unset. With
    // XDG_CACHE_HOME=cache and HOME=/home/u the result is /home/u/.cache/airh.
    if (cache && *cache == '/') return fs::path(cache) / "airh";
    const char* home = std::getenv("HOME");
    if (home && *home == '/') return fs::path(home) / ".cache" / "airh";
    throw FolderFailure(translate(
        "airh", "No folder for the mount's copies: neither XDG_CACHE_HOME nor HOME is set."));
}

fs::path MountCache::newFile() {
    std::string name = "f";
    name += std::to_string(nextFile_++);
    fs::path path = folder() / name;
    // The counter gives f0, f1 and so on, a different number to each call, even from several
    // threads. O_EXCL turns a name that already exists into an error, so no other copy is ever
    // opened here by mistake.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) throw std::system_error(errno, std::generic_category(), path.string());
    ::close(fd);
    return path;
}

// Keeps keptBytes_ equal to the sum of the sizes in kept_. The entry goes even when its file
// cannot be deleted. The iterator is invalid afterwards.
void MountCache::remove(std::list<Kept>::iterator copy) {
    std::error_code ignored;
    fs::remove(copy->path, ignored);
    keptBytes_ -= copy->size;
    kept_.erase(copy);
}

void MountCache::keep(const std::string& key, const fs::path& path, const AirHFile& record) {
    // A key stands in the list at most once; take() and drop() rely on this when they stop at the
    // first match.
    drop(key);
    std::error_code error;
    std::uint64_t size = fs::file_size(path, error);
    // A copy of exactly the limit is still kept. A larger one must not enter the list, since the
    // loop below would push out every other copy before reaching it.
    if (error || size > keptBytesLimit_) {
        fs::remove(path, error);
        return;
    }
    // The newest goes to the front and the loop removes from the back. With a limit of 100 and
    // copies of 30 and 60 (the oldest), adding 40 makes 130; the 60 goes and 70 remain.
    kept_.push_front({key, path, record, size});
    keptBytes_ += size;
    while (keptBytes_ > keptBytesLimit_) remove(std::prev(kept_.end()));
}

std::optional<fs::path> MountCache::take(const std::string& key, const AirHFile& record) {
    for (auto copy = kept_.begin(); copy != kept_.end(); ++copy) {
        if (copy->key != key) continue;
        if (!(copy->record == record)) {
            remove(copy);
            return std::nullopt;
        }
        // The path is copied out before the entry is destroyed. Plain erase, not remove(), because
        // the file must stay on disk for the caller.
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
        // Fetched first, because remove() invalidates copy but leaves the other iterators of the
        // list usable.
        auto next = std::next(copy);
        if (!isCurrent(copy->key, copy->record)) remove(copy);
        copy = next;
    }
}

void MountCache::drop(const std::string& key) {
    for (auto copy = kept_.begin(); copy != kept_.end(); ++copy) {
        if (copy->key == key) {
            remove(copy);
            return;
        }
    }
}

}  // namespace airh::folder
