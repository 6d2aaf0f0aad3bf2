#pragma once
// The private folder of a mount's local copies: files copied out of the handset while they are
// open, files being written until they are sent, and copies kept after their last close while
// the listing says the handset's file is unchanged.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <list>
#include <optional>
#include <string>

#include "AirHFile.h"
#include "RunFolder.h"

namespace airh::folder {

// Kept copies together stay below this; the least recently closed go first.
inline constexpr std::uint64_t kKeptCopiesBytes = 64u << 20;

class MountCache {
public:
    // Makes this run's folder (mode 0700) inside parent, which is made 0700 when missing and must
    // be a folder of this user. The run's folder is locked while it lives; the folders of runs
    // that ended without removing theirs (killed) are removed here. Raises FolderFailure.
    explicit MountCache(const std::filesystem::path& parent,
                        std::uint64_t keptBytesLimit = kKeptCopiesBytes);
    ~MountCache() = default;  // removes the run's folder with everything in it
    MountCache(const MountCache&) = delete;
    MountCache& operator=(const MountCache&) = delete;

    // $XDG_CACHE_HOME/airh, else $HOME/.cache/airh. Raises FolderFailure when neither is set.
    static std::filesystem::path defaultParent();

    const std::filesystem::path& folder() const { return run_.path(); }

    // A new empty file of this run (mode 0600), made exclusively under a name of its own; the
    // handset's names never name local files here. Safe from any thread. Raises std::system_error.
    std::filesystem::path newFile();

    // The kept copies. Not safe from several threads: the mount calls them under its own lock.
    // keep() takes over the file at path as the copy of the handset file `record` (key: its name
    // bytes); a copy larger than the limit is removed at once.
    void keep(const std::string& key, const std::filesystem::path& path, const AirHFile& record);
    // Hands back the kept copy of key when it was kept for the same record (name, type, size and
    // date as listed); the caller owns the file from then on. A copy kept for another record is
    // removed.
    std::optional<std::filesystem::path> take(const std::string& key, const AirHFile& record);
    // Removes the copies whose record isCurrent no longer finds in the listing.
    void keepOnly(const std::function<bool(const std::string& key, const AirHFile& record)>& isCurrent);
    void drop(const std::string& key);
    std::uint64_t keptBytes() const { return keptBytes_; }
    std::size_t keptCount() const { return kept_.size(); }

private:
    struct Kept {
        std::string key;
        std::filesystem::path path;
        AirHFile record;
        std::uint64_t size = 0;
    };
    void remove(std::list<Kept>::iterator copy);

    RunFolder run_;
    std::uint64_t keptBytesLimit_;
    std::atomic<std::uint64_t> nextFile_{0};
    std::list<Kept> kept_;  // most recently kept first
    std::uint64_t keptBytes_ = 0;
};

}  // namespace airh::folder
