#pragma once
// The handset's files that a drag offers, as a read-only folder whose reads wait for the handset.
//
// A drag out of the desktop utility hands its target paths in this folder (served through FUSE by
// DragFolderMount), one sub-folder per drag: "1/photo.jpg", "1/memo.txt", "2/...". The drop is
// answered at once, with nothing copied yet. Only when a program opens one of the files is the
// front end asked to copy the offer's files out of the handset (wanted); it copies them into
// local files that this folder makes (beginCopy) and tells how far it is (dataArrived,
// fileCompleted, copyEnded). A read waits until the handset has sent the part it asks for, so the
// program's own copy runs at the line's pace and shows its own progress. A read never sees the end
// of a file before the file is complete, and a file that could not be copied fails its reads
// (EIO, or ECANCELED when the user stopped the copy), so a program never takes a part of a file
// for the whole of it.
//
// A program that gives its copy up closes the file before it is complete. When it closes the last
// descriptor of a file that is not complete and opens none of the offer's files afterwards, the
// front end is told at the next file (wantsFile) to stop there. (A program that merely looks at
// the start of a file, to guess its type, opens it again for the copy, which keeps the copy going.)
//
// Safe from any thread. The names are the handset's names as `airh get` saves them.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/types.h>
#include <vector>

#include "AirHFile.h"

namespace airh::folder {

class MountCache;

class DragFolder {
public:
    using Handle = std::uint64_t;
    using OfferId = std::uint64_t;
    using Clock = std::chrono::steady_clock;

    struct Settings {
        uid_t owner = 0;  // of the folder and every file
        gid_t group = 0;
        // Called, without the folder's lock, when a program opens a file of an offer that nobody
        // is copying and that is not complete: the front end should copy the offer's files now.
        // From whichever thread the open came.
        std::function<void(OfferId offer)> wanted = nullptr;
        // Whether a waiting read's program gave the read up (a signal interrupted it).
        std::function<bool()> readInterrupted = nullptr;
        // How long an open or a read that needs the handset waits for the drag under way to
        // end (a drop ends it at once); then the open goes on without asking for the copy and
        // the read fails (EIO). A program that looks into the files while the pointer merely
        // passes over it is so never held waiting for a copy that the drag holds back.
        std::chrono::milliseconds dragEndWait{1000};
    };

    // What a drag offers: its sub-folder and, in the order of the records, the names there.
    struct Offer {
        OfferId id = 0;
        std::string folder;
        std::vector<std::string> names;
    };
    // A file of an offer to copy now, and the local file its data goes into.
    struct Copy {
        std::size_t number;  // in the offer
        AirHFile record;
        std::string localPath;
    };

    // cache makes the local files, which go with it.
    DragFolder(MountCache& cache, Settings settings);
    ~DragFolder();
    DragFolder(const DragFolder&) = delete;
    DragFolder& operator=(const DragFolder&) = delete;

    // ---- The front end's side

    // Offers the records as a sub-folder of their own. Offers that nobody reads any more (every
    // file either complete or never opened, none open and none being copied) are withdrawn, with
    // their local copies.
    Offer offer(std::vector<AirHFile> records);
    // The copy of the offer begins: the files it should copy (those neither complete nor stopped
    // by the user), each with a new empty local file to write. Empty when there is nothing to copy.
    // Raises std::system_error when a local file cannot be made.
    std::vector<Copy> beginCopy(OfferId offer);
    // Data has reached the local file of the file under way: reads waiting for it look again.
    void dataArrived();
    // The file is complete in its local file: its reads go to its end.
    void fileCompleted(OfferId offer, std::size_t number);
    // The copy has ended; the files it began and did not complete, and those it did not reach,
    // fail their reads with error (a negative errno: -EIO for a failure, -EACCES for a password
    // the user did not give, -ECANCELED for a copy stopped). When final is false (the program
    // reading the drag gave it up) a later open tries those files again; when it is true they
    // fail their opens from now on.
    void copyEnded(OfferId offer, int error, bool final);
    // Asked before the copy begins each file: false when the program that was reading the offer
    // has given it up (see above), and the copy should stop there.
    bool wantsFile(OfferId offer, std::size_t number) const;
    // From a drag's start to its end no copy can begin: opens and reads that need one wait for
    // the end (see Settings::dragEndWait).
    void setDragUnderWay(bool underWay);
    // Whether any program has a file of the folder open now.
    bool inUse() const;
    // Waits, at most until deadline, until no program has a file open; true when none has.
    bool waitUntilUnused(Clock::time_point deadline) const;
    // From now on waiting reads fail (EIO) instead of waiting: the folder is going away.
    void end();

    // ---- The file system's side (as FUSE calls them)
    // Each returns 0 (read: the count of bytes) or a negated errno. Paths are relative to the
    // folder: "" is the folder itself, "N" an offer's sub-folder, "N/name" a file.

    int getattr(const std::string& path, struct stat& attributes) const;
    int readdir(const std::string& path, std::vector<std::string>& names) const;
    // Returns once the file's first bytes have come (or it is complete), or the copy failed.
    int open(const std::string& path, int flags, Handle& handle);
    // Returns once every byte asked for is there, or what is left of a complete file (0 at its
    // end): never fewer bytes before the end, which a program and the kernel take for the end.
    long read(Handle handle, char* buffer, std::size_t size, off_t offset);
    int release(Handle handle);
    int statfs(struct statvfs& status) const;

private:
    enum class State {
        Offered,    // not copied; nobody asked for it, or its copy failed and may be tried again
        Wanted,     // opened, waiting for its copy to begin
        Copying,    // its local file fills
        Complete,   // its local file holds it whole
        Failed,     // its last copy did not complete it; a new open tries again
        Stopped,    // its copy ended for good: never copied in this offer
    };
    struct File {
        AirHFile record;
        std::string name;
        State state = State::Offered;
        int error = 0;  // of Failed and Stopped
        std::filesystem::path local;
        int fd = -1;  // the local file, for reading
        int handles = 0;
    };
    struct OfferedFiles {
        std::string folder;
        std::vector<File> files;
        bool copyAsked = false;  // wanted was called, and the copy has not begun
        bool copying = false;
        std::uint64_t opens = 0;
        // The count of opens when a program closed a file that was not complete, leaving none
        // open: the offer is given up unless an open came since.
        std::optional<std::uint64_t> givenUpAt;
    };
    struct OpenFile {
        OfferId offer;
        std::size_t number;
    };

    // Under mutex_.
    File* find(const std::string& path, OfferId* offer = nullptr, std::size_t* number = nullptr);
    const File* find(const std::string& path) const;
    bool isUnread(const OfferedFiles& offer) const;
    // Whether the file holds its bytes up to end: 1 when it does (or is complete), 0 not yet,
    // else the negated errno its reads fail with.
    int availability(const OpenFile& where, off_t end) const;
    // Waits, at most Settings::dragEndWait, until no drag is under way; false when one still is.
    bool awaitDragEnd(std::unique_lock<std::mutex>& lock);
    // Asks for the copy of the file's offer unless it is complete or under way (or failed, when
    // retryFailed is false), and waits until the file holds its bytes up to end (0), or its copy
    // failed (the negated errno).
    int requestData(std::unique_lock<std::mutex>& lock, const OpenFile& where, off_t end,
                    bool retryFailed);
    void discard(File& file);
    static int handlesOf(const OfferedFiles& offer);

    MountCache& cache_;
    const Settings settings_;
    const std::chrono::system_clock::time_point madeAt_;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;  // data arrived, a file's state or a handle changed
    std::map<OfferId, OfferedFiles> offers_;
    OfferId nextOffer_ = 1;
    std::map<Handle, OpenFile> handles_;
    Handle nextHandle_ = 1;
    bool ending_ = false;
    bool dragUnderWay_ = false;
};

}  // namespace airh::folder
