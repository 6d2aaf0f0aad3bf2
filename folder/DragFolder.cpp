// The files a drag offers, whose reads wait for the handset.
#include "DragFolder.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

#include "MountCache.h"
#include "MountNames.h"
#include "WireFormat.h"

namespace fs = std::filesystem;

namespace airh::folder {

namespace {

// No write bits anywhere: programs can list, enter and read, and open refuses writing as well.
constexpr mode_t kFolderMode = 0555;
constexpr mode_t kFileMode = 0444;
constexpr unsigned long kShownNameMax = NAME_MAX;
// A read waiting for the handset looks this often whether its program has given it up.
constexpr std::chrono::milliseconds kInterruptCheck{100};

// "N" -> N; nothing for anything else.
std::optional<DragFolder::OfferId> offerNumber(const std::string& text) {
    // Eighteen digits always fit in 64 bits, so the sum below cannot overflow. A leading zero is
    // refused so that "01" is no second name for "1"; "0" goes with it, as the numbers start at 1.
    if (text.empty() || text.size() > 18 || text.front() == '0') return std::nullopt;
    DragFolder::OfferId number = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        number = number * 10 + static_cast<DragFolder::OfferId>(c - '0');
    }
    return number;
}

}  // namespace

DragFolder::DragFolder(MountCache& cache, Settings settings)
    : cache_(cache), settings_(std::move(settings)), madeAt_(std::chrono::system_clock::now()) {}

DragFolder::~DragFolder() {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& [id, offer] : offers_)
        for (File& file : offer.files) discard(file);
}

// Leaves the file with no descriptor and no local path, so a second call does nothing. Callers
// hold mutex_ and set the state themselves.
void DragFolder::discard(File& file) {
    if (file.fd >= 0) ::close(file.fd);
    file.fd = -1;
    std::error_code ignored;
    if (!file.local.empty()) fs::remove(file.local, ignored);
    file.local.clear();
}

int DragFolder::handlesOf(const OfferedFiles& offer) {
    int handles = 0;
    for (const File& file : offer.files) handles += file.handles;
    return handles;
}

// A Failed file keeps its offer alive, because a new open may still try it again; Wanted and
// Copying files keep it because someone waits for them or fills them.
bool DragFolder::isUnread(const OfferedFiles& offer) const {
    if (offer.copying || offer.copyAsked || handlesOf(offer) > 0) return false;
    return std::all_of(offer.files.begin(), offer.files.end(), [](const File& file) {
        return file.state == State::Complete || file.state == State::Offered ||
               file.state == State::Stopped;
    });
}

// ---------------------------------------------------------------------------------------------
// The front end's side

DragFolder::Offer DragFolder::offer(std::vector<AirHFile> records) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Withdrawing comes before the new offer is added: that one has no handles and only Offered
    // files, so it would count as unread itself.
    for (auto it = offers_.begin(); it != offers_.end();) {
        if (!isUnread(it->second)) {
            ++it;
            continue;
        }
        for (File& file : it->second.files) discard(file);
        it = offers_.erase(it);
    }
    Offer made;
    made.id = nextOffer_++;
    made.folder = std::to_string(made.id);
    // The names are made while the records are still whole; the loop below moves them out one by
    // one and pairs them with the names by index.
    made.names = shownNames(records);
    OfferedFiles& offered = offers_[made.id];
    offered.folder = made.folder;
    for (std::size_t i = 0; i < records.size(); ++i) {
        File file;
        file.record = std::move(records[i]);
        file.name = made.names[i];
        offered.files.push_back(std::move(file));
    }
    return made;
}

std::vector<DragFolder::Copy> DragFolder::beginCopy(OfferId id) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<Copy> copies;
    auto found = offers_.find(id);
    if (found == offers_.end()) return copies;
    OfferedFiles& offer = found->second;
    // Only here is copyAsked cleared, so after a call to wanted the offer isn't asked for again
    // until beginCopy has run for it.
    offer.copyAsked = false;
    std::vector<File*> toCopy;
    for (File& file : offer.files)
        if (file.state != State::Complete && file.state != State::Stopped) toCopy.push_back(&file);
    // Made first, so that a failure leaves every file as it was.
    std::vector<std::pair<fs::path, int>> made;
    // Works in two passes: first all local files and descriptors, then the change of states. When
    // the first pass throws, files already Wanted stay so and their readers go on waiting;
    // copyEnded is what makes those fail.
    try {
        for (std::size_t i = 0; i < toCopy.size(); ++i) {
            fs::path local = cache_.newFile();
            // The folder keeps its own read-only descriptor, apart from the one the front end
            // writes through, and serves every read and size check from it.
            int fd = ::open(local.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0) {
                // Saved before the removal, which may change errno.
                int error = errno;
                std::error_code ignored;
                fs::remove(local, ignored);
                throw std::system_error(error, std::generic_category(), local.string());
            }
            made.emplace_back(local, fd);
        }
    } catch (...) {
        for (auto& [local, fd] : made) {
            ::close(fd);
            std::error_code ignored;
            fs::remove(local, ignored);
        }
        throw;
    }
    for (std::size_t i = 0; i < toCopy.size(); ++i) {
        File& file = *toCopy[i];
        discard(file);
        file.local = made[i].first;
        file.fd = made[i].second;
        file.state = State::Copying;
        file.error = 0;
        // The number is the file's place in the offer, not in toCopy: when file 0 of three is
        // already complete, toCopy[0] is file 1 and gets number 1. fileCompleted and wantsFile
        // expect this number.
        copies.push_back({std::size_t(&file - offer.files.data()), file.record, file.local.string()});
    }
    offer.copying = !copies.empty();
    changed_.notify_all();
    return copies;
}

// Passes no count: the woken readers measure the local file again in availability. Bytes must
// therefore have reached the file itself, not just a buffer of the writer, before this is called.
void DragFolder::dataArrived() {
    std::lock_guard<std::mutex> lock(mutex_);
    changed_.notify_all();
}

void DragFolder::fileCompleted(OfferId id, std::size_t number) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = offers_.find(id);
    if (found == offers_.end() || number >= found->second.files.size()) return;
    File& file = found->second.files[number];
    // Only a file being copied can become complete; a late call after copyEnded leaves Failed or
    // Stopped as it is.
    if (file.state == State::Copying) file.state = State::Complete;
    changed_.notify_all();
}

// error must be negative. availability hands it to the waiting readers as it is, where 0 would
// mean "not yet" and keep them waiting, and a positive value would mean "ready".
void DragFolder::copyEnded(OfferId id, int error, bool final) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = offers_.find(id);
    if (found == offers_.end()) return;
    OfferedFiles& offer = found->second;
    offer.copying = false;
    for (File& file : offer.files) {
        if (file.state != State::Copying && file.state != State::Wanted) continue;
        discard(file);
        file.state = final ? State::Stopped : State::Failed;
        file.error = error;
    }
    changed_.notify_all();
}

bool DragFolder::wantsFile(OfferId id, std::size_t number) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = offers_.find(id);
    if (found == offers_.end() || number >= found->second.files.size()) return false;
    const OfferedFiles& offer = found->second;
    // A program that opens a file once and closes it early leaves opens and givenUpAt both at 1,
    // so the copy should stop. If it opens a file again, opens becomes 2, the counts differ and
    // the copy goes on.
    return !(offer.givenUpAt && *offer.givenUpAt == offer.opens && handlesOf(offer) == 0);
}

bool DragFolder::inUse() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return !handles_.empty();
}

bool DragFolder::waitUntilUnused(Clock::time_point deadline) const {
    std::unique_lock<std::mutex> lock(mutex_);
    // release notifies changed_ after it has erased its handle, which ends this wait.
    return changed_.wait_until(lock, deadline, [this] { return handles_.empty(); });
}

void DragFolder::end() {
    std::lock_guard<std::mutex> lock(mutex_);
    ending_ = true;
    changed_.notify_all();
}

// ---------------------------------------------------------------------------------------------
// The file system's side

DragFolder::File* DragFolder::find(const std::string& path, OfferId* id, std::size_t* number) {
    // Splits at the first slash only, so "1/a/b" looks for a file named "a/b" in offer 1. The
    // pointer returned is good only while mutex_ is held, since a withdrawn offer takes its files
    // with it.
    const std::size_t slash = path.find('/');
    if (slash == std::string::npos) return nullptr;
    std::optional<OfferId> offer = offerNumber(path.substr(0, slash));
    if (!offer) return nullptr;
    auto found = offers_.find(*offer);
    if (found == offers_.end()) return nullptr;
    const std::string name = path.substr(slash + 1);
    std::vector<File>& files = found->second.files;
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (files[i].name != name) continue;
        if (id) *id = *offer;
        if (number) *number = i;
        return &files[i];
    }
    return nullptr;
}

const DragFolder::File* DragFolder::find(const std::string& path) const {
    return const_cast<DragFolder*>(this)->find(path);
}

int DragFolder::getattr(const std::string& path, struct stat& attributes) const {
    attributes = {};
    attributes.st_uid = settings_.owner;
    attributes.st_gid = settings_.group;
    attributes.st_blksize = wire::kBlockSize;
    const timespec made = toTimespec(madeAt_);
    attributes.st_atim = attributes.st_mtim = attributes.st_ctim = made;
    std::lock_guard<std::mutex> lock(mutex_);
    bool folder = path.empty();
    // A path without a slash can only be an offer's folder; an unknown number falls through to
    // find, which returns null for it, and so to ENOENT.
    if (!folder && path.find('/') == std::string::npos)
        if (std::optional<OfferId> offer = offerNumber(path)) folder = offers_.count(*offer) > 0;
    if (folder) {
        attributes.st_mode = S_IFDIR | kFolderMode;
        attributes.st_nlink = 2;
        return 0;
    }
    const File* file = find(path);
    if (!file) return -ENOENT;
    attributes.st_mode = S_IFREG | kFileMode;
    attributes.st_nlink = 1;
    // A negative size in the record is shown as 0.
    attributes.st_size = std::max<std::int32_t>(file->record.fileSize(), 0);
    // Once complete, what the handset sent, whatever its listing said.
    struct stat local {};
    if (file->state == State::Complete && ::fstat(file->fd, &local) == 0)
        attributes.st_size = local.st_size;
    if (file->record.fileDate())
        attributes.st_atim = attributes.st_mtim = attributes.st_ctim =
            toTimespec(*file->record.fileDate());
    // st_blocks counts units of 512 bytes, rounded up: 1025 bytes give 3.
    attributes.st_blocks = (attributes.st_size + 511) / 512;
    return 0;
}

int DragFolder::readdir(const std::string& path, std::vector<std::string>& names) const {
    std::lock_guard<std::mutex> lock(mutex_);
    names.clear();
    if (path.empty()) {
        for (const auto& [id, offer] : offers_) names.push_back(offer.folder);
        return 0;
    }
    std::optional<OfferId> id = offerNumber(path);
    auto found = id ? offers_.find(*id) : offers_.end();
    // A path such as "1/photo.jpg" is no offer number, but find knows it as a file, hence ENOTDIR
    // rather than ENOENT.
    if (found == offers_.end()) return find(path) ? -ENOTDIR : -ENOENT;
    for (const File& file : found->second.files) names.push_back(file.name);
    return 0;
}

int DragFolder::open(const std::string& path, int flags, Handle& handle) {
    // O_TRUNC is checked separately because it can come together with O_RDONLY.
    if ((flags & O_ACCMODE) != O_RDONLY || (flags & O_TRUNC)) return -EROFS;
    std::unique_lock<std::mutex> lock(mutex_);
    OfferId id = 0;
    std::size_t number = 0;
    File* file = find(path, &id, &number);
    if (!file) return -ENOENT;
    // Ended for good: the program hears so at once, before it makes a file of its own.
    if (file->state == State::Stopped) return file->error;
    // Counted before any wait: the waits below let go of the mutex, and the open handle is what
    // keeps offer() from withdrawing this offer meanwhile. The raised count of opens also revokes
    // an earlier giving up.
    ++file->handles;
    ++offers_.at(id).opens;
    handle = nextHandle_++;
    handles_[handle] = {id, number};
    changed_.notify_all();
    // A program that looks into the files while the drag still runs (to guess their kind, say)
    // gets no copy: none can begin before the drag has ended.
    if (!awaitDragEnd(lock)) return 0;
    // The open returns once the file has begun to come: a copy that fails before (the handset
    // not there, the password not given) fails the open, and the program makes no file of its own.
    const int result = requestData(lock, {id, number}, 1, true);
    // The open has asked for one byte, so an empty file passes only once it is complete. On
    // failure the handle is taken back through release, which locks mutex_ itself; the lock must
    // be dropped first or the thread would block on its own mutex.
    if (result < 0) {
        lock.unlock();
        release(handle);
    }
    return result < 0 ? result : 0;
}

int DragFolder::availability(const OpenFile& where, off_t end) const {
    auto offer = offers_.find(where.offer);
    if (offer == offers_.end()) return -EIO;
    const File& file = offer->second.files[where.number];
    if (file.state == State::Failed || file.state == State::Stopped) return file.error;
    if (file.state == State::Complete) return 1;
    if (file.state == State::Copying) {
        struct stat local {};
        if (::fstat(file.fd, &local) != 0) return -errno;
        // The size stands for the data received, so the local file must be filled from front to
        // back and never extended ahead. With 6000 bytes there, a read of 4096 at offset 4096
        // needs 8192 and waits; once the file is complete it goes ahead and gets the last 1904.
        if (local.st_size >= end) return 1;
    }
    return 0;
}

bool DragFolder::awaitDragEnd(std::unique_lock<std::mutex>& lock) {
    const Clock::time_point deadline = Clock::now() + settings_.dragEndWait;
    while (dragUnderWay_) {
        // The folder's end and an interrupted program also give false, not just the deadline.
        // readInterrupted is called with mutex_ held, here and in requestData, so it must not call
        // back into this folder.
        if (ending_ || (settings_.readInterrupted && settings_.readInterrupted())) return false;
        const Clock::time_point now = Clock::now();
        if (now >= deadline) return false;
        // Waits in slices of at most 100 ms, because an interruption does not notify changed_.
        changed_.wait_until(lock, std::min(deadline, now + kInterruptCheck));
    }
    return true;
}

int DragFolder::requestData(std::unique_lock<std::mutex>& lock, const OpenFile& where,
                            off_t end, bool retryFailed) {
    if (auto found = offers_.find(where.offer); found != offers_.end()) {
        OfferedFiles& offer = found->second;
        File& file = offer.files[where.number];
        if (file.state == State::Offered || (retryFailed && file.state == State::Failed)) {
            file.state = State::Wanted;
            file.error = 0;
            // One request covers the whole offer: a second file opened before the copy begins is
            // only marked Wanted and waits for the same copy.
            if (!offer.copying && !offer.copyAsked) {
                offer.copyAsked = true;
                if (settings_.wanted) {
                    // wanted may call beginCopy directly, which takes mutex_. Once the lock has
                    // been dropped, offer and file are not used again; the loop below looks
                    // everything up afresh.
                    lock.unlock();
                    settings_.wanted(where.offer);
                    lock.lock();
                }
            }
        }
    }
    while (true) {
        // Checked before ending_ and the interruption, so data that has already come is still
        // delivered while the folder is going away.
        if (int ready = availability(where, end); ready != 0) return ready < 0 ? ready : 0;
        if (ending_) return -EIO;
        if (settings_.readInterrupted && settings_.readInterrupted()) return -EINTR;
        changed_.wait_for(lock, kInterruptCheck);
    }
}

long DragFolder::read(Handle handle, char* buffer, std::size_t size, off_t offset) {
    std::unique_lock<std::mutex> lock(mutex_);
    auto open = handles_.find(handle);
    if (open == handles_.end()) return -EBADF;
    // A copy, because the waits below release the mutex and a release of this handle could erase
    // the entry.
    const OpenFile where = open->second;
    // Every byte asked for, or the rest of a complete file: a short read would be taken for the
    // end of the file (the kernel then counts the file as that long).
    const off_t end = offset + static_cast<off_t>(size);
    // Only a read whose data is missing waits for the drag to end; bytes already there are served
    // during a drag too.
    if (availability(where, end) == 0 && !awaitDragEnd(lock)) return -EIO;
    // A file opened while the drag ran is asked for now; one whose copy failed since it was
    // opened fails the read (a new open tries again).
    if (int result = requestData(lock, where, end, false); result < 0) return result;
    // Looked up only after the waiting is over. The pread runs under the lock, so the descriptor
    // cannot be closed by discard in the middle of it.
    const File& file = offers_.at(where.offer).files[where.number];
    ssize_t count;
    do {
        count = ::pread(file.fd, buffer, size, offset);
    } while (count < 0 && errno == EINTR);
    return count < 0 ? -errno : count;
}

void DragFolder::setDragUnderWay(bool underWay) {
    std::lock_guard<std::mutex> lock(mutex_);
    dragUnderWay_ = underWay;
    changed_.notify_all();
}

int DragFolder::release(Handle handle) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto open = handles_.find(handle);
    if (open == handles_.end()) return -EBADF;
    const OpenFile where = open->second;
    handles_.erase(open);
    if (auto offer = offers_.find(where.offer); offer != offers_.end()) {
        File& file = offer->second.files[where.number];
        // With the last handle of the whole offer gone and this file incomplete, the present count
        // of opens is noted for wantsFile to compare. A failed open that comes through here counts
        // in the same way.
        --file.handles;
        // Closed before it was complete: the program may have given its copy up.
        if (file.state != State::Complete && handlesOf(offer->second) == 0)
            offer->second.givenUpAt = offer->second.opens;
    }
    changed_.notify_all();
    return 0;
}

int DragFolder::statfs(struct statvfs& status) const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::uint64_t used = 0;
    for (const auto& [id, offer] : offers_)
        for (const File& file : offer.files)
            used += static_cast<std::uint64_t>(std::max<std::int32_t>(file.record.fileSize(), 0));
    // The free counts stay at zero, so the folder shows as full. The blocks in use are rounded up
    // over the sum of the listed sizes, not file by file.
    status = {};
    status.f_bsize = status.f_frsize = wire::kBlockSize;
    status.f_blocks = (used + wire::kBlockSize - 1) / wire::kBlockSize;
    status.f_namemax = kShownNameMax;
    status.f_flag |= ST_RDONLY;
    return 0;
}

}  // namespace airh::folder
