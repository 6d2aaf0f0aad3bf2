#pragma once
// The handset's files as one folder, in the terms of the file system's calls. This is what
// `airh mount` serves through FUSE, kept apart from FUSE so that it can be driven directly.
//
// The listing is read once and kept: looking at files never costs a transaction. It is read again
// by a directory read once it is older than a few seconds or after a file was sent, and when
// ".refresh" is touched. A file is copied out of the handset into a private local copy at its
// first open for reading (or the first read or write of a handle opened for writing), and served
// from there.
//
// Sending. The handset acknowledges no upload, so a file is sent where the program that wrote it
// sees the result: at the close (flush) of a descriptor that wrote it, and at fsync. It is sent
// when it changed since it was last sent whole, and stays marked changed until a send succeeds,
// so the next close or fsync tries again; nothing is ever sent at the release that follows the
// last close, whose result nobody sees. A close is not the one that sends when:
//  - the same program still has the file open for writing through another descriptor (a shell's
//    `> file` closes a duplicate before the command writes): that descriptor's close sends;
//  - the program is dying of a signal (killed part way through writing): what it wrote may be a
//    part, and a part must not replace the handset's file. A program that catches the signal and
//    closes the file itself before dying (dd on Ctrl-C does) cannot be told from one that
//    finished, and its file is sent.
// A send runs beside the call that waits for it, so that a signal interrupts the wait (EINTR):
// the upload is then stopped after its current block, the rest of the data it announced goes
// out as zero bytes (the handset is left usable, holding an incomplete file under that name),
// and the file stays marked changed. Unmounting stops an upload the same way. Unless told not
// to, every upload is confirmed by reading the listing after it: a file the listing does not show
// with the size sent fails the close (EIO).
//
// Opening a file for writing first makes sure the handset answers, so that a program that never
// looks at its close (a shell's `>`) sees a handset that is not there at the open.
//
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
#include <thread>
#include <vector>

#include "AirHFile.h"
#include "FileTypeTable.h"
#include "HandsetLine.h"
#include "MountCache.h"

namespace airh::folder {

// A directory read reads the listing again when it is older than this.
inline constexpr std::chrono::seconds kListingMaxAge{5};
// Creating (touching) this name reads the listing again, unless the handset holds a file so named.
inline constexpr char kRefreshName[] = ".refresh";

// The program a call of the folder comes from, as far as the folder needs to know it. FUSE tells
// it from the kernel's request; a call made directly (as the tests make them) has no program
// behind it, which is what this base class describes.
class Caller {
public:
    virtual ~Caller() = default;
    // The signal the program is ending because of, when it is: what it wrote may stop part way.
    virtual std::optional<int> dyingOf() const { return std::nullopt; }
    // Names of the folder (as the program opened them) that the program still has open for
    // writing through other descriptors, whose closes will come later.
    virtual std::vector<std::string> stillWriting() const { return {}; }
    // Waits until the descriptor `ready` can be read: true; false when the program gave up the
    // call first (a signal interrupted it).
    virtual bool waitFor(int ready) const;
};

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
        // Read the listing after each upload to see that the file arrived whole.
        bool confirmUploads = true;
        // True once the mount is going away: an upload under way stops. May be empty.
        std::function<bool()> unmounting;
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
    int open(const std::string& name, int flags, Handle& handle, const Caller& caller = Caller());
    int create(const std::string& name, int flags, Handle& handle,
               const Caller& caller = Caller());
    long read(Handle handle, char* buffer, std::size_t size, off_t offset);
    long write(Handle handle, const char* buffer, std::size_t size, off_t offset);
    // handle: the open file the call came through, if any.
    int truncate(const std::string& name, off_t size, const Handle* handle,
                 const Caller& caller = Caller());
    // The close of one descriptor: sends the file when this close is the one to (see above).
    int flush(Handle handle, const Caller& caller = Caller());
    // Sends a changed file the handset already has. A file made here and not sent yet is not:
    // programs that replace a file write a temporary, sync it and rename it over the file, and
    // the handset could neither rename nor remove the temporary once it had it.
    int fsync(Handle handle, const Caller& caller = Caller());
    int release(Handle handle);  // never sends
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
    struct Job;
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
    // Reads the listing and takes it, unless a send ended meanwhile; files: what was read.
    int rereadListing(std::vector<AirHFile>* files = nullptr);
    int fill(Staged& staged);  // staged.lock held
    int cut(const std::shared_ptr<Staged>& staged, off_t size);
    // Runs work on a thread of its own and waits for its result while the caller waits; when the
    // caller gives up, work is told to stop and -EINTR is returned at once.
    int runFor(const Caller& caller, std::function<int(const std::atomic<bool>& stop)> work);
    // Makes sure the handset answers before a file is opened for writing.
    int checkLine(const std::string& name, const Caller& caller);
    int send(const std::shared_ptr<Staged>& staged, const Caller& caller);
    // The upload and its confirmation, on a job's thread.
    int upload(const std::shared_ptr<Staged>& staged, const std::atomic<bool>& stop);
    bool stopping(const std::atomic<bool>& stop) const;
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

    std::mutex jobsMutex_;
    std::vector<std::shared_ptr<Job>> jobs_;  // joined when they have ended, and at the end
    std::atomic<bool> ending_{false};
};

}  // namespace airh::folder
