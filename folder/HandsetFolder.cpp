// The handset's files as one folder, in the terms of the file system's calls.
#include "HandsetFolder.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <system_error>
#include <unistd.h>

#include "AirHPhone.h"
#include "FolderFailure.h"
#include "UserText.h"
#include "FileDescriptor.h"
#include "HandsetNames.h"
#include "LocalNames.h"
#include "MountNames.h"
#include "ShiftJISCodec.h"
#include "TextUtil.h"
#include "WireFormat.h"

namespace fs = std::filesystem;

namespace airh::folder {

namespace {

constexpr mode_t kFolderMode = 0755;
constexpr mode_t kFileMode = 0644;
constexpr mode_t kModeBits = 07777;
// The handset does not tell how much room it has. The largest file its 32-bit sizes can describe
// is shown as free, so that programs which check the room before copying do not refuse.
constexpr std::uint64_t kShownFreeBytes = INT32_MAX;
constexpr unsigned long kShownNameMax = NAME_MAX;

std::string keyOf(const AirHFile& record) { return handsetNameBytes(record).value_or(""); }

// How a file is named in the log: as the folder shows it, harmless for a terminal.
std::string logName(const AirHFile& record) {
    return printableText(safeFileName(record.fileName().value_or("")));
}

// The errno a failure of the library stands for.
int errnoOf(const AirHPhoneException& failure) {
    using Kind = AirHPhoneException::Kind;
    switch (failure.kind()) {
    case Kind::FileNotFound: return ENOENT;
    case Kind::UnusableCharacter: return EINVAL;
    case Kind::FileNameTooLong: return ENAMETOOLONG;
    case Kind::UploadStopped: return EINTR;
    default: return EIO;  // the line, the handset's replies, the local copy
    }
}

}  // namespace

// A file's local copy while it is open. The folder's mutex guards the fields marked so; `lock`
// makes the copy out, the writes, the cutting and the sending of one file take turns.
struct HandsetFolder::Staged {
    // The local copy goes with the last reference to it, which may be a send that outlives the
    // last close; one handed to the cache has no path here any more.
    ~Staged() {
        if (fd >= 0) ::close(fd);
        std::error_code ignored;
        if (!path.empty()) fs::remove(path, ignored);
    }
    std::string key;   // (folder) the name's bytes
    AirHFile record;   // (folder) what it is copied out of and sent as
    fs::path path;
    int fd = -1;
    bool created = false;    // (folder) the handset has never had it
    bool discarded = false;  // (folder) no longer the copy of its name: never sent nor kept
    int handles = 0;         // (folder)
    int writers = 0;         // (folder)
    std::mutex lock;
    std::atomic<bool> filled{false};  // holds the file's data
    // Changes made here are counted; the file needs sending while the handset has not had the
    // last of them whole. A failed send leaves the count as it was, so the next close retries.
    std::atomic<std::uint64_t> changes{0};
    std::atomic<std::uint64_t> sentChanges{0};
    std::atomic<bool> changed{false};  // differs from the handset's file: never kept
    // The changes whose failure to be sent was logged already.
    std::atomic<std::uint64_t> reportedChanges{0};

    bool unsent() const { return changes != sentChanges; }
    void change() {
        ++changes;
        changed = true;
    }
};

// A transfer on a thread of its own, so that the call waiting for it can give up.
struct HandsetFolder::Job {
    std::atomic<bool> stop{false};      // the caller gave up: stop at the next block
    std::atomic<bool> finished{false};
    std::atomic<int> result{0};
    FileDescriptor ready{::eventfd(0, EFD_CLOEXEC)};  // readable once finished
    std::thread thread;
};

bool Caller::waitFor(int ready) const {
    pollfd event{ready, POLLIN, 0};
    while (::poll(&event, 1, -1) < 0 && errno == EINTR) {
    }
    return true;
}

HandsetFolder::HandsetFolder(HandsetLine& line, MountCache& cache, Settings settings,
                             std::vector<AirHFile> listing)
    : line_(line),
      cache_(cache),
      settings_(std::move(settings)),
      types_(FileTypeTable::load(settings_.fileTypeTablePath.empty()
                                     ? FileTypeTable::defaultPath()
                                     : settings_.fileTypeTablePath)),
      listing_(std::move(listing)),
      listedAt_(settings_.now()),
      listedAtWall_(std::chrono::system_clock::now()) {
    reindex();
}

HandsetFolder::~HandsetFolder() {
    // Uploads under way stop after their current block, leaving the handset usable.
    ending_ = true;
    std::vector<std::shared_ptr<Job>> jobs;
    {
        std::lock_guard<std::mutex> lock(jobsMutex_);
        jobs.swap(jobs_);
    }
    for (const std::shared_ptr<Job>& job : jobs) job->thread.join();
    // Still open when the mount ended (interrupted in the middle of a copy): half a file is not
    // sent. The local copies go with the records.
    for (const auto& [key, staged] : staged_) {
        if (staged->unsent() && !staged->discarded)
            log(translate("airh", "%1: not sent, it was still open when the mount ended")
                    .arg(logName(staged->record)));
    }
}

void HandsetFolder::log(const std::string& line) const {
    if (settings_.log) settings_.log(line);
}

int HandsetFolder::failed(const std::string& what) {
    try {
        throw;
    } catch (const AirHPhoneException& failure) {
        log(what + ": " + failureText(failure));
        return -errnoOf(failure);
    } catch (const PasswordRefused& failure) {
        log(what + ": " + failure.what());
        return -EACCES;
    } catch (const std::exception& failure) {
        log(what + ": " + failure.what());
        return -EIO;
    }
}

int HandsetFolder::refuse() const { return settings_.readOnly ? -EROFS : -EPERM; }

// ---------------------------------------------------------------------------------------------
// Names

std::optional<std::size_t> HandsetFolder::find(const std::string& name) const {
    if (auto shown = byShown_.find(name); shown != byShown_.end()) return shown->second;
    // A name written with the very bytes of a listed one is that file: メモ〜.txt is the file
    // shown as メモ～.txt, as the handset would take it for one.
    std::optional<std::string> bytes = ShiftJISCodec::encode(name);
    if (!bytes) return std::nullopt;
    if (auto listed = byBytes_.find(*bytes); listed != byBytes_.end()) return listed->second;
    return std::nullopt;
}

void HandsetFolder::reindex() {
    entries_.clear();
    byShown_.clear();
    byBytes_.clear();
    std::vector<AirHFile> records = listing_;
    std::vector<bool> created(records.size(), false);
    for (const auto& [key, record] : created_) {
        bool listed = false;
        for (const AirHFile& file : listing_) listed = listed || keyOf(file) == key;
        if (listed) continue;
        records.push_back(record);
        created.push_back(true);
    }
    std::vector<std::string> shown = shownNames(records);
    for (std::size_t i = 0; i < records.size(); ++i) {
        entries_.push_back({shown[i], records[i], created[i]});
        byShown_.emplace(shown[i], i);
        byBytes_.emplace(keyOf(records[i]), i);  // the first of equal bytes, as the handset finds
    }
}

int HandsetFolder::checkNewName(const std::string& name, AirHFile& record) {
    // The listing separates its fields with TAB: a name holding one would not come back whole.
    if (name.find('\t') != std::string::npos) return -EINVAL;
    std::optional<std::string> bytes = ShiftJISCodec::encode(name);
    std::string type = types_.typeForPath(name);
    std::optional<std::string> typeBytes = ShiftJISCodec::encode(type);
    try {
        AirHPhone::dataFileName(name, type);
    } catch (const AirHPhoneException&) {
        return failed(translate("airh", "%1: not made").arg(printableText(name)));
    }
    record = AirHFile();
    record.setListedName(*bytes);
    record.setListedType(*typeBytes);
    record.setFileSize(0);
    record.setFileDate(std::chrono::system_clock::now());
    return 0;
}

// ---------------------------------------------------------------------------------------------
// The listing

int HandsetFolder::rereadListing(std::vector<AirHFile>* read) {
    std::uint64_t sendsBefore;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        sendsBefore = sends_;
    }
    std::vector<AirHFile> files;
    try {
        files = line_.readDirectory();
    } catch (...) {
        return failed(translate("airh", "the file list"));
    }
    if (read) *read = files;
    std::lock_guard<std::mutex> lock(mutex_);
    // A file sent meanwhile may be missing from what was read: keep what is known and read
    // again next time.
    if (sends_ != sendsBefore) return 0;
    listing_ = std::move(files);
    listedAt_ = settings_.now();
    listedAtWall_ = std::chrono::system_clock::now();
    listingStale_ = false;
    cache_.keepOnly([&](const std::string& key, const AirHFile& record) {
        for (const AirHFile& file : listing_)
            if (keyOf(file) == key) return file == record;
        return false;
    });
    reindex();
    return 0;
}

int HandsetFolder::readdir(std::vector<std::string>& names) {
    bool reread;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        reread = listingStale_ || settings_.now() - listedAt_ >= kListingMaxAge;
    }
    if (reread) {
        if (int result = rereadListing(); result < 0) return result;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    names.clear();
    for (const Entry& entry : entries_) names.push_back(entry.shown);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Attributes

int HandsetFolder::getattr(const std::string& name, struct stat& attributes) {
    attributes = {};
    attributes.st_uid = settings_.owner;
    attributes.st_gid = settings_.group;
    attributes.st_blksize = wire::kBlockSize;
    std::lock_guard<std::mutex> lock(mutex_);
    timespec listed = toTimespec(listedAtWall_);
    attributes.st_atim = attributes.st_mtim = attributes.st_ctim = listed;
    if (name.empty()) {
        attributes.st_mode = S_IFDIR | kFolderMode;
        attributes.st_nlink = 2;
        return 0;
    }
    attributes.st_mode = S_IFREG | kFileMode;
    attributes.st_nlink = 1;
    std::optional<std::size_t> found = find(name);
    if (!found) return name == kRefreshName && refreshHandles_ > 0 ? 0 : -ENOENT;
    const AirHFile& record = entries_[*found].record;
    attributes.st_size = std::max<std::int32_t>(record.fileSize(), 0);
    if (record.fileDate()) {
        attributes.st_atim = attributes.st_mtim = attributes.st_ctim =
            toTimespec(*record.fileDate());
    }
    // An open file is what its local copy holds, written to or not yet sent.
    if (auto staged = staged_.find(keyOf(record)); staged != staged_.end() && staged->second->filled) {
        struct stat local {};
        if (::fstat(staged->second->fd, &local) == 0) {
            attributes.st_size = local.st_size;
            if (staged->second->changed)
                attributes.st_atim = attributes.st_mtim = attributes.st_ctim = local.st_mtim;
        }
    }
    attributes.st_blocks = (attributes.st_size + 511) / 512;
    return 0;
}

int HandsetFolder::statfs(struct statvfs& status) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::uint64_t used = 0;
    for (const Entry& entry : entries_)
        used += static_cast<std::uint64_t>(std::max<std::int32_t>(entry.record.fileSize(), 0));
    status = {};
    status.f_bsize = status.f_frsize = wire::kBlockSize;
    status.f_bfree = status.f_bavail = kShownFreeBytes / wire::kBlockSize;
    status.f_blocks = (used + wire::kBlockSize - 1) / wire::kBlockSize + status.f_bfree;
    status.f_namemax = kShownNameMax;
    if (settings_.readOnly) status.f_flag |= ST_RDONLY;
    return 0;
}

int HandsetFolder::chmod(const std::string& name, mode_t mode) {
    if (settings_.readOnly) return -EROFS;
    struct stat attributes {};
    if (int result = getattr(name, attributes); result < 0) return result;
    // Setting the mode a file already has changes nothing; any other mode the handset cannot keep.
    return (mode & kModeBits) == (attributes.st_mode & kModeBits) ? 0 : -EPERM;
}

int HandsetFolder::chown(const std::string& name, uid_t owner, gid_t group) {
    if (settings_.readOnly) return -EROFS;
    struct stat attributes {};
    if (int result = getattr(name, attributes); result < 0) return result;
    bool sameOwner = owner == static_cast<uid_t>(-1) || owner == settings_.owner;
    bool sameGroup = group == static_cast<gid_t>(-1) || group == settings_.group;
    return sameOwner && sameGroup ? 0 : -EPERM;
}

int HandsetFolder::utimens(const std::string& name) {
    if (settings_.readOnly) return -EROFS;
    // The handset dates its files itself; a date set here would not last, and refusing it would
    // fail `touch` and the copies that keep dates for nothing.
    struct stat attributes {};
    return getattr(name, attributes);
}

// ---------------------------------------------------------------------------------------------
// Opening and closing

std::shared_ptr<HandsetFolder::Staged> HandsetFolder::attach(std::size_t entry, bool writer,
                                                             Handle& handle) {
    const Entry& chosen = entries_[entry];
    std::string key = keyOf(chosen.record);
    std::shared_ptr<Staged>& staged = staged_[key];
    if (!staged) {
        auto fresh = std::make_shared<Staged>();
        fresh->key = key;
        fresh->record = chosen.record;
        fresh->created = chosen.created;
        if (std::optional<fs::path> kept = cache_.take(key, chosen.record)) {
            fresh->path = *kept;
            fresh->filled = true;
        } else {
            try {
                fresh->path = cache_.newFile();
            } catch (...) {
                staged_.erase(key);
                throw;
            }
        }
        fresh->fd = ::open(fresh->path.c_str(), O_RDWR | O_CLOEXEC);
        if (fresh->fd < 0) {
            int error = errno;
            std::error_code ignored;
            fs::remove(fresh->path, ignored);
            staged_.erase(key);
            throw std::system_error(error, std::generic_category(), fresh->path.string());
        }
        staged = fresh;
    }
    ++staged->handles;
    if (writer) ++staged->writers;
    handle = nextHandle_++;
    handles_[handle] = {staged, writer};
    return staged;
}

std::shared_ptr<HandsetFolder::Staged> HandsetFolder::stagedOf(Handle handle, bool* writer) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = handles_.find(handle);
    if (found == handles_.end()) return nullptr;
    if (writer) *writer = found->second.writer;
    return found->second.staged;
}

int HandsetFolder::open(const std::string& name, int flags, Handle& handle, const Caller& caller) {
    bool writes = (flags & O_ACCMODE) != O_RDONLY || (flags & O_TRUNC);
    if (writes && settings_.readOnly) return -EROFS;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!find(name)) return -ENOENT;
    }
    if (writes) {
        if (int result = checkLine(name, caller); result < 0) return result;
    }
    std::shared_ptr<Staged> staged;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        std::optional<std::size_t> found = find(name);
        if (!found) return -ENOENT;
        try {
            staged = attach(*found, writes, handle);
        } catch (...) {
            return failed(printableText(name));
        }
    }
    int result = 0;
    if (flags & O_TRUNC) {
        result = cut(staged, 0);
    } else if (!writes) {
        // A file opened for reading is copied out now, so that a failure shows at the open.
        // One opened for writing waits for its first read or write: it may be replaced whole.
        std::lock_guard<std::mutex> lock(staged->lock);
        result = fill(*staged);
    }
    if (result < 0) release(handle);
    return result;
}

int HandsetFolder::create(const std::string& name, int flags, Handle& handle,
                          const Caller& caller) {
    if (settings_.readOnly) return -EROFS;
    bool exists;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        exists = find(name).has_value();
    }
    if (exists) return (flags & O_EXCL) ? -EEXIST : open(name, flags, handle, caller);

    if (name == kRefreshName) {
        if (int result = rereadListing(); result < 0) return result;
        std::lock_guard<std::mutex> lock(mutex_);
        ++refreshHandles_;
        handle = nextHandle_++;
        handles_[handle] = {nullptr, false};
        return 0;
    }

    AirHFile record;
    if (int result = checkNewName(name, record); result < 0) return result;
    if (int result = checkLine(name, caller); result < 0) return result;
    std::lock_guard<std::mutex> lock(mutex_);
    std::string key = keyOf(record);
    if (byBytes_.count(key)) return -EEXIST;  // made by another caller meanwhile
    created_[key] = record;
    reindex();
    try {
        std::shared_ptr<Staged> staged = attach(byBytes_.at(key), true, handle);
        // Sent at its close even when nothing is written: an empty file is a file too.
        staged->filled = true;
        staged->change();
    } catch (...) {
        created_.erase(key);
        reindex();
        return failed(printableText(name));
    }
    return 0;
}

int HandsetFolder::release(Handle handle) {
    OpenHandle closing;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto found = handles_.find(handle);
        if (found == handles_.end()) return -EBADF;
        closing = found->second;
        handles_.erase(found);
        if (!closing.staged) {
            --refreshHandles_;
            return 0;
        }
    }
    std::shared_ptr<Staged>& staged = closing.staged;
    std::lock_guard<std::mutex> lock(mutex_);
    if (closing.writer && --staged->writers == 0 && staged->unsent() && !staged->discarded &&
        staged->reportedChanges != staged->changes) {
        // Its last close failed, the program died writing it, or it changed after that close
        // (through a mapping): nothing is sent now, when no program would hear of the result.
        log(translate("airh", "%1: not copied in").arg(logName(staged->record)));
    }
    if (--staged->handles > 0) return 0;
    if (auto current = staged_.find(staged->key);
        current != staged_.end() && current->second == staged) {
        staged_.erase(current);
    }
    if (staged->created && !staged->discarded) {
        // Never sent: the file does not exist beyond this mount.
        created_.erase(staged->key);
        reindex();
    }
    if (!staged->discarded && !staged->created && staged->filled && !staged->changed) {
        // Unchanged, so no send holds it: the cache takes the copy over.
        ::close(staged->fd);
        staged->fd = -1;
        cache_.keep(staged->key, staged->path, staged->record);
        staged->path.clear();
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Data

int HandsetFolder::fill(Staged& staged) {
    if (staged.filled) return 0;
    AirHFile record;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        record = staged.record;
    }
    try {
        line_.readFile(record, staged.path.string());
    } catch (...) {
        // Nothing half-copied is ever served; the next access tries again.
        if (::ftruncate(staged.fd, 0) != 0) log(logName(record) + ": " + std::strerror(errno));
        int result = failed(translate("airh", "%1: couldn't copy out").arg(logName(record)));
        if (result == -ENOENT) {
            std::lock_guard<std::mutex> lock(mutex_);
            listingStale_ = true;
        }
        return result;
    }
    struct stat local {};
    ::fstat(staged.fd, &local);
    staged.filled = true;
    log(translate("airh", "%1: copied out, %2 bytes").arg(logName(record), local.st_size));
    return 0;
}

long HandsetFolder::read(Handle handle, char* buffer, std::size_t size, off_t offset) {
    std::shared_ptr<Staged> staged = stagedOf(handle);
    if (!staged) return 0;  // the refresh: an empty file
    if (!staged->filled) {
        std::lock_guard<std::mutex> lock(staged->lock);
        if (int result = fill(*staged); result < 0) return result;
    }
    while (true) {
        ssize_t count = ::pread(staged->fd, buffer, size, offset);
        if (count < 0 && errno == EINTR) continue;
        return count < 0 ? -errno : count;
    }
}

long HandsetFolder::write(Handle handle, const char* buffer, std::size_t size, off_t offset) {
    if (settings_.readOnly) return -EROFS;
    bool writer = false;
    std::shared_ptr<Staged> staged = stagedOf(handle, &writer);
    if (!staged) return static_cast<long>(size);  // the refresh takes anything and keeps nothing
    if (!writer) return -EBADF;
    std::lock_guard<std::mutex> lock(staged->lock);
    // Writing into a file that was not cut: the rest of it must be there.
    if (int result = fill(*staged); result < 0) return result;
    std::size_t done = 0;
    while (done < size) {
        ssize_t count = ::pwrite(staged->fd, buffer + done, size - done,
                                 offset + static_cast<off_t>(done));
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) return done > 0 ? static_cast<long>(done) : -errno;
        done += static_cast<std::size_t>(count);
    }
    staged->change();
    return static_cast<long>(done);
}

int HandsetFolder::cut(const std::shared_ptr<Staged>& staged, off_t size) {
    std::lock_guard<std::mutex> lock(staged->lock);
    // Cutting to nothing needs nothing of the handset's file; anything else keeps a part of it.
    if (size > 0) {
        if (int result = fill(*staged); result < 0) return result;
    }
    if (::ftruncate(staged->fd, size) != 0) return -errno;
    staged->filled = true;
    staged->change();
    return 0;
}

int HandsetFolder::truncate(const std::string& name, off_t size, const Handle* handle,
                            const Caller& caller) {
    if (settings_.readOnly) return -EROFS;
    if (handle) {
        bool writer = false;
        std::shared_ptr<Staged> staged = stagedOf(*handle, &writer);
        if (!staged) return 0;
        if (!writer) return -EBADF;
        return cut(staged, size);
    }
    // Cut by name, with no open file to close afterwards: sent at once.
    Handle own;
    if (int result = open(name, O_WRONLY, own, caller); result < 0) return result;
    std::shared_ptr<Staged> staged = stagedOf(own);
    int result = cut(staged, size);
    if (result == 0) result = send(staged, caller);
    release(own);
    return result;
}

// ---------------------------------------------------------------------------------------------
// Sending

int HandsetFolder::runFor(const Caller& caller,
                          std::function<int(const std::atomic<bool>& stop)> work) {
    auto job = std::make_shared<Job>();
    if (job->ready.get() < 0) return -errno;
    {
        std::lock_guard<std::mutex> lock(jobsMutex_);
        // Those that ended are joined here, so that the threads do not pile up.
        std::erase_if(jobs_, [](const std::shared_ptr<Job>& done) {
            if (!done->finished) return false;
            done->thread.join();
            return true;
        });
        try {
            job->thread = std::thread([job, work = std::move(work)] {
                job->result = work(job->stop);
                job->finished = true;
                std::uint64_t one = 1;
                ssize_t written = ::write(job->ready.get(), &one, sizeof one);
                (void)written;  // an eventfd that counts from 0 takes it
            });
        } catch (const std::system_error& failure) {
            return -failure.code().value();
        }
        jobs_.push_back(job);
    }
    if (caller.waitFor(job->ready.get())) return job->result;
    // Given up: the job stops as soon as it can and tells its end in the log.
    job->stop = true;
    return -EINTR;
}

bool HandsetFolder::stopping(const std::atomic<bool>& stop) const {
    return stop || ending_ || (settings_.unmounting && settings_.unmounting());
}

int HandsetFolder::checkLine(const std::string& name, const Caller& caller) {
    return runFor(caller, [this, name](const std::atomic<bool>&) {
        try {
            line_.check();
        } catch (...) {
            return failed(translate("airh", "%1: not opened for writing").arg(printableText(name)));
        }
        return 0;
    });
}

int HandsetFolder::send(const std::shared_ptr<Staged>& staged, const Caller& caller) {
    return runFor(caller, [this, staged](const std::atomic<bool>& stop) {
        return upload(staged, stop);
    });
}

int HandsetFolder::upload(const std::shared_ptr<Staged>& staged, const std::atomic<bool>& stop) {
    std::lock_guard<std::mutex> lock(staged->lock);
    const std::uint64_t changes = staged->changes;
    if (changes == staged->sentChanges) return 0;  // sent by another close meanwhile
    AirHFile target;
    {
        std::lock_guard<std::mutex> folderLock(mutex_);
        if (staged->discarded) return 0;
        target = staged->record;
    }
    struct stat local {};
    if (::fstat(staged->fd, &local) != 0) return -errno;
    const std::string name = logName(target);

    // The handset may now hold something else under this name (a stopped upload leaves the
    // file ending in zero bytes): the listing is read again at the next look, and a file made
    // here counts as the handset's once the listing shows it.
    auto reachedHandset = [&] {
        std::lock_guard<std::mutex> folderLock(mutex_);
        cache_.drop(staged->key);
        listingStale_ = true;
    };
    auto failedSend = [&](const std::string& what) {
        staged->reportedChanges = changes;
        return failed(what);
    };

    // Asked once before the file is begun, then after each block of its data: a stop seen in
    // the middle leaves the line busy with zero bytes for the rest of the file, which is said at
    // once, since it takes as long as the rest of the file would have.
    bool begun = false;
    bool told = false;
    auto stopNow = [&] {
        bool now = stopping(stop);
        if (now && begun && !told) {
            told = true;
            log(translate("airh", "%1: stopping; the rest of it goes to the handset as zero bytes")
                    .arg(name));
        }
        begun = true;
        return now;
    };
    UploadOutcome outcome;
    try {
        line_.writeFile(staged->path.string(), target, stopNow, outcome);
    } catch (const AirHPhoneException& failure) {
        if (!outcome.sent.empty() || outcome.incomplete) reachedHandset();
        if (failure.kind() == AirHPhoneException::Kind::UploadStopped) {
            // Stopped in the middle: the rest went out as zero bytes, so the handset is usable
            // and holds an incomplete file under this name.
            staged->reportedChanges = changes;
            log(name + ": " + failureText(failure));
            return -EINTR;
        }
        return failedSend(translate("airh", "%1: couldn't copy in").arg(name));
    } catch (...) {
        // Nothing was begun: the handset keeps what it had under this name.
        return failedSend(translate("airh", "%1: couldn't copy in").arg(name));
    }

    if (outcome.sent.empty() && stopping(stop)) {
        // Given up while it waited for the line: nothing was begun.
        staged->reportedChanges = changes;
        log(translate("airh", "%1: not copied in: stopped before it began").arg(name));
        return -EINTR;
    }
    AirHFile sent = target;
    sent.setFileSize(static_cast<std::int32_t>(local.st_size));
    sent.setFileDate(std::chrono::system_clock::now());
    std::vector<AirHFile> listing;
    if (settings_.confirmUploads) {
        // The handset acknowledges nothing: the file counts as copied in once the listing shows
        // it under its name bytes with the size sent.
        if (int result = rereadListing(&listing); result < 0) {
            reachedHandset();
            staged->reportedChanges = changes;
            log(translate("airh", "%1: sent, but the file list to confirm it could not be read")
                    .arg(name));
            return result;
        }
        std::vector<AirHFile> missing = filesNotStoredWhole(listing, outcome.sent);
        if (outcome.sent.empty() || !missing.empty()) {
            reachedHandset();
            std::optional<std::int32_t> listedSize;
            for (const AirHFile& file : listing)
                if (keyOf(file) == staged->key) listedSize = file.fileSize();
            std::string detail =
                listedSize
                    ? translate("airh", "sent %1 bytes, the list shows %2")
                          .arg(local.st_size, *listedSize)
                    : translate("airh", "sent %1 bytes, the list does not show it").arg(local.st_size);
            staged->reportedChanges = changes;
            log(name + ": " +
                failureText(AirHPhoneException(AirHPhoneException::Kind::NotStoredWhole, detail)));
            return -EIO;
        }
        for (const AirHFile& file : listing)
            if (keyOf(file) == staged->key) sent = file;
    }
    {
        std::lock_guard<std::mutex> folderLock(mutex_);
        bool listed = false;
        for (AirHFile& file : listing_) {
            if (keyOf(file) == staged->key) {
                file = sent;
                listed = true;
            }
        }
        if (!listed) listing_.push_back(sent);
        if (staged->created) {
            staged->created = false;
            created_.erase(staged->key);
        }
        staged->record = sent;
        staged->sentChanges = changes;
        cache_.drop(staged->key);
        // A confirmed upload's listing was just read and taken; an unconfirmed one is read again
        // at the next look.
        listingStale_ = !settings_.confirmUploads;
        ++sends_;
        reindex();
    }
    log(settings_.confirmUploads
            ? translate("airh", "%1: copied in, %2 bytes").arg(name, local.st_size)
            : translate("airh", "%1: sent, %2 bytes (not confirmed in the file list)")
                  .arg(name, local.st_size));
    return 0;
}

int HandsetFolder::flush(Handle handle, const Caller& caller) {
    bool writer = false;
    std::shared_ptr<Staged> staged = stagedOf(handle, &writer);
    if (!staged || !writer || !staged->unsent()) return 0;
    // Another descriptor of the same program still writes the file: its close sends it. (A
    // shell's `> file` closes a duplicate before the command writes, and touch its first
    // descriptor before it sets the date.)
    for (const std::string& name : caller.stillWriting()) {
        std::lock_guard<std::mutex> lock(mutex_);
        std::optional<std::size_t> found = find(name);
        if (found && keyOf(entries_[*found].record) == staged->key) return 0;
    }
    if (std::optional<int> signal = caller.dyingOf()) {
        // Killed while writing, perhaps part way: a part must not replace the handset's file.
        staged->reportedChanges = staged->changes.load();
        std::lock_guard<std::mutex> lock(mutex_);
        log(translate("airh", "%1: not copied in: the program writing it was ended by signal %2")
                .arg(logName(staged->record), *signal));
        return -EINTR;
    }
    return send(staged, caller);
}

int HandsetFolder::fsync(Handle handle, const Caller& caller) {
    bool writer = false;
    std::shared_ptr<Staged> staged = stagedOf(handle, &writer);
    if (!staged || !writer || !staged->unsent()) return 0;
    {
        // Made here and not sent yet: it may be a temporary about to be renamed, and only its
        // close sends it.
        std::lock_guard<std::mutex> lock(mutex_);
        if (staged->created) return 0;
    }
    return send(staged, caller);
}

// ---------------------------------------------------------------------------------------------
// Renaming and removing: only what the handset has never seen

int HandsetFolder::rename(const std::string& from, const std::string& to) {
    if (settings_.readOnly) return -EROFS;
    AirHFile target;
    if (int result = checkNewName(to, target); result < 0) return result;
    std::lock_guard<std::mutex> lock(mutex_);
    std::optional<std::size_t> source = find(from);
    if (!source) return -ENOENT;
    std::string fromKey = keyOf(entries_[*source].record);
    auto moving = staged_.find(fromKey);
    // Programs that write a temporary and rename it over the file (while it is still open) get
    // their rename; anything that reached the handset stays as it is.
    if (!entries_[*source].created || moving == staged_.end()) return -EPERM;
    std::shared_ptr<Staged> staged = moving->second;

    std::optional<std::size_t> replaced = find(to);
    std::string toKey = keyOf(target);
    if (replaced) {
        toKey = keyOf(entries_[*replaced].record);
        if (toKey == fromKey) return 0;
        if (!entries_[*replaced].created) {
            // Sent under the bytes and type the handset lists it with.
            AirHFile listed = entries_[*replaced].record;
            listed.setFileSize(0);
            target = listed;
        }
    }
    if (auto open = staged_.find(toKey); open != staged_.end()) {
        // The replaced file's copy keeps what it held for those who have it open, as a removed
        // file does; one that is being written cannot be replaced.
        if (open->second->writers > 0 || open->second->unsent()) return -EBUSY;
        open->second->discarded = true;
        staged_.erase(open);
    }
    created_.erase(toKey);
    created_.erase(fromKey);
    staged_.erase(fromKey);
    staged->key = toKey;
    staged->record = target;
    created_[toKey] = target;
    staged_[toKey] = staged;
    reindex();
    return 0;
}

int HandsetFolder::unlink(const std::string& name) {
    if (settings_.readOnly) return -EROFS;
    std::lock_guard<std::mutex> lock(mutex_);
    std::optional<std::size_t> found = find(name);
    if (!found) return -ENOENT;
    if (!entries_[*found].created) return -EPERM;
    std::string key = keyOf(entries_[*found].record);
    created_.erase(key);
    if (auto open = staged_.find(key); open != staged_.end()) {
        open->second->discarded = true;
        staged_.erase(open);
    }
    reindex();
    return 0;
}

}  // namespace airh::folder
