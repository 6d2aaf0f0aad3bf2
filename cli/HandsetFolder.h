#pragma once
// The handset's files as one folder, in the terms of the file system's calls. This is what
// `airh mount` serves through FUSE, kept apart from FUSE so that it can be driven directly.
//
// The listing is read once and kept: looking at files never costs a transaction. It is read again
// by a directory read once it is older than a few seconds or after a file was sent, and when
// ".refresh" is touched. A file is copied out of the handset into a private local copy at its
// first open for reading (or the first read or write of a handle opened for writing), and served
// from there; a file opened for writing is sent back at each close of a handle that changed it.
// The handset can neither delete nor rename, so neither can the folder, except for files made here
// and not sent yet, which the handset has never seen.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <vector>

#include "AirHFile.h"
#include "FileTypeTable.h"
#include "HandsetLine.h"
#include "MountCache.h"

namespace airh::cli {

// A directory read reads the listing again when it is older than this.
inline constexpr std::chrono::seconds kListingMaxAge{5};
// Creating (touching) this name reads the listing again, unless the handset holds a file so named.
inline constexpr char kRefreshName[] = ".refresh";

class HandsetFolder {
public:
    using Clock = std::chrono::steady_clock;
    using Handle = std::uint64_t;

    struct Settings {
        bool readOnly = false;
        uid_t owner = 0;  // of the folder and every file
        gid_t group = 0;
        std::function<Clock::time_point()> now = [] { return Clock::now(); };
        std::string fileTypeTablePath;  // types of new files; empty: the installed table
        // One line per transfer and per failure; may be empty.
        std::function<void(const std::string& line)> log;
    };

    // listing: the handset's files as just read.
    HandsetFolder(HandsetLine& line, MountCache& cache, Settings settings,
                  std::vector<AirHFile> listing);
    ~HandsetFolder();
    HandsetFolder(const HandsetFolder&) = delete;
    HandsetFolder& operator=(const HandsetFolder&) = delete;

    // Each returns 0 (read and write: the count of bytes) or a negated errno, as FUSE wants them.
    // Names are entries of the folder; "" is the folder itself. Safe from any thread.
    int getattr(const std::string& name, struct stat& attributes);
    int readdir(std::vector<std::string>& names);
    int open(const std::string& name, int flags, Handle& handle);
    int create(const std::string& name, int flags, Handle& handle);
    long read(Handle handle, char* buffer, std::size_t size, off_t offset);
    long write(Handle handle, const char* buffer, std::size_t size, off_t offset);
    // handle: the open file the call came through, if any.
    int truncate(const std::string& name, off_t size, const Handle* handle);
    int flush(Handle handle);
    int fsync(Handle handle);  // nothing: a file is sent at its close
    int release(Handle handle);
    int rename(const std::string& from, const std::string& to);
    int unlink(const std::string& name);
    int chmod(const std::string& name, mode_t mode);
    int chown(const std::string& name, uid_t owner, gid_t group);
    int utimens(const std::string& name);
    int statfs(struct statvfs& status);
    // What the handset has no notion of: folders, links, special files.
    int refuse() const;

private:
    struct Staged;
    struct Entry {
        std::string shown;
        AirHFile record;  // names the file to the handset: the listing's bytes
        bool created;     // made here and not sent yet
    };
    struct OpenHandle {
        std::shared_ptr<Staged> staged;  // none for the handle of a refresh
        bool writer = false;
    };

    // Under mutex_.
    std::optional<std::size_t> find(const std::string& name) const;
    void reindex();
    std::shared_ptr<Staged> attach(std::size_t entry, bool writer, Handle& handle);
    std::shared_ptr<Staged> stagedOf(Handle handle, bool* writer = nullptr);

    // Without mutex_.
    int rereadListing();
    int fill(Staged& staged);  // staged.lock held
    int cut(const std::shared_ptr<Staged>& staged, off_t size);
    int send(const std::shared_ptr<Staged>& staged);
    int checkNewName(const std::string& name, AirHFile& record);
    int failed(const std::string& what);  // from within a catch block
    void log(const std::string& line) const;

    HandsetLine& line_;
    MountCache& cache_;
    const Settings settings_;
    const FileTypeTable types_;

    mutable std::mutex mutex_;
    std::vector<AirHFile> listing_;
    std::map<std::string, AirHFile> created_;  // by name bytes: made here, not sent yet
    std::vector<Entry> entries_;               // the listing, then what was made here
    std::map<std::string, std::size_t> byShown_;
    std::map<std::string, std::size_t> byBytes_;
    Clock::time_point listedAt_;
    std::chrono::system_clock::time_point listedAtWall_;  // the date of files listed without one
    bool listingStale_ = false;
    std::uint64_t sends_ = 0;  // so that a listing read across a send is not put over it
    std::map<std::string, std::shared_ptr<Staged>> staged_;  // by name bytes, while open
    std::map<Handle, OpenHandle> handles_;
    Handle nextHandle_ = 1;
    int refreshHandles_ = 0;
};

}  // namespace airh::cli
