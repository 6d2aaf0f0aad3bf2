// The handset's files: the directory count and entries, downloads and uploads, all served from the
// storage folder.
#include <algorithm>
#include <numeric>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "AirHFile.h"
#include "EmulatorState.h"
#include "ShiftJISCodec.h"

namespace airh::emu {

using namespace airh::wire;
namespace fs = std::filesystem;

namespace {

// Uploads are written under this prefix and renamed when complete; the listing skips such files.
constexpr char kUploadTemporaryPrefix[] = ".airh-upload-";
// The download reply's name when Faults::downloadReplyWithOtherName is on.
constexpr char kOtherName[] = "another-file";
// A name or type field of an upload longer than this is not a name.
constexpr std::size_t kMaxFieldBytes = kBufferSize;
constexpr char kSeparator = static_cast<char>(kFieldSeparator);
// Filler of oversized entries: it holds no magic byte, so a reader that skips it finds nothing.
constexpr char kEntryFiller = 'x';
// How much of a file goes out in one write. The line carries the same bytes however they are cut;
// pieces larger than the phone's 4096-byte reads keep the emulated handset from being the slower
// side of a copy.
constexpr std::size_t kDownloadPiece = 16 * kBlockSize;
// The largest file whose whole reply length still fits the header's 32-bit length field.
constexpr std::uint64_t kMaxReplyPayload = 0xFFFFFFFFull - kLengthFieldOverhead;

struct ListedFile {
    std::string name;      // as on disk
    std::string wireName;  // Shift_JIS
    std::string wireType;  // Shift_JIS
    std::uint64_t size = 0;
    std::string date;  // yyyy/mm/dd/HH/MM, local time
    fs::path path;
};

std::string dateText(time_t modified) {
    tm local{};
    localtime_r(&modified, &local);
    char text[32];
    std::strftime(text, sizeof text, kDirectoryDateFormat, &local);
    return text;
}

// Whether text is built like UTF-8: each lead byte followed by its continuation bytes.
bool looksLikeUTF8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        if (lead < 0x80)
            length = 1;
        else if (lead >= 0xC2 && lead < 0xE0)
            length = 2;
        else if (lead >= 0xE0 && lead < 0xF0)
            length = 3;
        else if (lead >= 0xF0 && lead < 0xF5)
            length = 4;
        if (length == 0 || text.size() - i < length) return false;
        for (std::size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
        i += length;
    }
    return true;
}

}  // namespace

std::optional<std::string> wireNameOf(const std::string& diskName) {
    // A UTF-8 name without a Shift_JIS form (such as €) is not the handset's, even where its bytes
    // happen to decode as Shift_JIS.
    if (looksLikeUTF8(diskName)) return ShiftJISCodec::encode(diskName);
    if (ShiftJISCodec::decode(diskName)) return diskName;
    return std::nullopt;
}

std::string diskNameOf(const std::string& wireName, const std::string& decoded) {
    return ShiftJISCodec::encode(decoded) == wireName ? decoded : wireName;
}

std::string plainFileName(std::string name) {
    for (char& c : name)
        if (c == '/' || c == '\0') c = '_';
    if (name.empty() || name == "." || name == "..") {
        std::string plain(std::max<std::size_t>(name.size(), 1), '_');
        return plain;
    }
    return name;
}

namespace {

// The regular files of the storage folder that the handset can name (their names encode to
// Shift_JIS and hold no field separator), sorted by name. Others are told about once per listing.
std::vector<ListedFile> listStorage(const Options& options, const FileTypeTable& types,
                                    std::vector<std::string>& skipped) {
    std::vector<ListedFile> files;
    if (options.storage.empty()) return files;
    std::error_code error;
    for (fs::directory_iterator it(options.storage, error), end; !error && it != end;
         it.increment(error)) {
        std::string name = it->path().filename().string();
        if (name.rfind(kUploadTemporaryPrefix, 0) == 0) continue;
        struct stat info {};
        // Symbolic links are not the handset's files: they could lead out of the folder.
        if (::lstat(it->path().c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
        auto wireName = wireNameOf(name);
        auto wireType = ShiftJISCodec::encode(types.typeForPath(name));
        if (!wireName || !wireType || name.find(kSeparator) != std::string::npos ||
            static_cast<std::uint64_t>(info.st_size) > kMaxReplyPayload) {
            skipped.push_back("not listed (the handset cannot name it): " + name);
            continue;
        }
        files.push_back({name, *wireName, *wireType, static_cast<std::uint64_t>(info.st_size),
                         dateText(info.st_mtime), it->path()});
    }
    if (error) skipped.push_back("cannot read the storage folder: " + error.message());
    // Sorted by moving each record once: a record is heavy to move about, its name is not.
    std::vector<std::size_t> order(files.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return files[a].name < files[b].name; });
    std::vector<ListedFile> sorted;
    sorted.reserve(files.size());
    for (std::size_t i : order) sorted.push_back(std::move(files[i]));
    return sorted;
}

}  // namespace

std::vector<std::string> HandsetEmulator::State::directoryEntries() {
    std::vector<std::string> skipped;
    auto files = listStorage(options, fileTypes, skipped);
    for (auto& problem : skipped) note(problem);
    std::vector<std::string> entries;
    entries.reserve(files.size());
    for (const auto& file : files) {
        entries.push_back(file.wireName + kSeparator + file.wireType + kSeparator +
                          std::to_string(file.size) + kSeparator + file.date);
    }
    return entries;
}

void HandsetEmulator::State::answerDirectoryCount(const Faults& faults) {
    std::vector<std::string> entries = directoryEntries();
    sendFrame(kCommandCount, kSubDirectoryCount, std::to_string(entries.size()), faults);
    countedEntries = std::move(entries);
}

void HandsetEmulator::State::startDirectoryEntries(std::optional<std::vector<std::string>> counted,
                                                   const Faults& faults) {
    std::vector<std::string> entries = counted ? std::move(*counted) : directoryEntries();
    resetSession();
    pendingEntries = std::move(entries);
    if (faults.oversizedEntryLength && !pendingEntries.empty()) {
        std::string& first = pendingEntries.front();
        std::size_t wanted = *faults.oversizedEntryLength;
        if (kHeaderSize + first.size() + 1 < wanted) {
            first += kSeparator;
            first.append(wanted - kHeaderSize - first.size(), kEntryFiller);
        }
    }
    pendingEntrySubCommand = kSubDirectoryEntries;
    sendNextEntry(faults);
}

void HandsetEmulator::State::answerDownload(std::string_view payload, const Faults& faults) {
    // The request: name TAB type TAB NUL.
    std::string_view wanted = payload.substr(0, payload.find(kSeparator));
    std::vector<std::string> skipped;
    auto files = listStorage(options, fileTypes, skipped);
    auto found = std::find_if(files.begin(), files.end(),
                              [&](const ListedFile& f) { return f.wireName == wanted; });

    int fd = -1;
    if (found != files.end()) {
        fd = ::open(found->path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd == -1) note("cannot read " + found->name + ": " + std::strerror(errno));
    }
    std::string name;
    std::string type;
    std::uint64_t size = 0;
    if (fd != -1) {
        name = found->wireName;
        type = found->wireType;
        size = found->size;
    }
    // A handset without the file answers with a name that is not the one asked for.
    if (faults.downloadReplyWithOtherName) name = kOtherName;
    std::string fields = name + kSeparator + type + kSeparator;

    std::uint8_t header[kHeaderSize];
    writeHeader(header, kDirectionFromHandset, kCommandTransfer, kSubFileRead,
                static_cast<std::uint32_t>(fields.size() + size));
    struct Closer {
        int fd;
        ~Closer() {
            if (fd != -1) ::close(fd);
        }
    } closer{fd};
    beginReply(faults);
    send(header, sizeof header);
    send(fields);
    // The data goes out in blocks; a file that shrinks meanwhile is completed with zero bytes, so
    // the reply always carries what its header announced.
    std::uint8_t block[kDownloadPiece];
    std::uint64_t left = size;
    while (left > 0) {
        std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(left, sizeof block));
        ssize_t n = fd == -1 ? 0 : ::read(fd, block, want);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            std::memset(block, 0, want);
            n = static_cast<ssize_t>(want);
        }
        send(block, static_cast<std::size_t>(n));
        left -= static_cast<std::uint64_t>(n);
    }
}

namespace {

// Records up to recordLimit bytes of a request's payload in its frame.
void keepRecorded(Frame& frame, const std::uint8_t* data, std::size_t n, std::size_t recordLimit) {
    std::size_t room = recordLimit > frame.payload.size() ? recordLimit - frame.payload.size() : 0;
    frame.payload.insert(frame.payload.end(), data, data + std::min(n, room));
}

}  // namespace

void HandsetEmulator::State::receiveUpload(Frame& frame, std::uint64_t payloadLength) {
    std::size_t recordLimit;
    fs::path storage;
    {
        std::lock_guard lock(mutex);
        recordLimit = options.recordPayloadLimit;
        storage = options.storage;
    }
    std::uint64_t left = payloadLength;
    // name TAB type TAB, read byte by byte so no data byte is taken early.
    auto readField = [&](std::string& field) {
        while (left > 0 && field.size() <= kMaxFieldBytes) {
            std::uint8_t byte = readByte();
            --left;
            keepRecorded(frame, &byte, 1, recordLimit);
            if (byte == kFieldSeparator) return true;
            field.push_back(static_cast<char>(byte));
        }
        return false;
    };

    std::string wireName;
    std::string wireType;
    std::optional<std::string> name;
    if (!readField(wireName) || !readField(wireType))
        note("an upload without its name and type fields was dropped");
    else
        name = storedUploadName(wireName, storage);
    if (!name) {
        receiveUploadData(frame, left, recordLimit, -1, "");
        return;
    }

    // Written beside its final place and renamed when complete: a broken-off upload never leaves
    // a half file under the real name, and the rename replaces a symbolic link rather than
    // writing through it.
    std::string temporary = (storage / (std::string(kUploadTemporaryPrefix) + "XXXXXX")).string();
    int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd == -1) note("cannot store " + *name + ": " + std::strerror(errno));
    bool writeFailed = false;
    try {
        writeFailed = !receiveUploadData(frame, left, recordLimit, fd, *name);
    } catch (...) {
        if (fd != -1) {
            ::close(fd);
            ::unlink(temporary.c_str());
        }
        throw;
    }
    if (fd == -1) return;
    ::fchmod(fd, 0644);
    if (::close(fd) != 0 && !writeFailed) {
        writeFailed = true;
        note("cannot store " + *name + ": " + std::strerror(errno));
    }
    if (writeFailed || ::rename(temporary.c_str(), (storage / *name).c_str()) != 0) {
        if (!writeFailed) note("cannot store " + *name + ": " + std::strerror(errno));
        ::unlink(temporary.c_str());
        return;
    }
    std::function<void(const std::string&)> log;
    {
        std::lock_guard lock(mutex);
        log = options.log;
    }
    if (log) log("stored " + *name + " (" + std::to_string(payloadLength - wireName.size() -
                                                           wireType.size() - 2) +
                 " bytes)");
}

std::optional<std::string> HandsetEmulator::State::storedUploadName(const std::string& wireName,
                                                                    const fs::path& storage) {
    auto decoded = ShiftJISCodec::decode(wireName);
    if (!decoded) {
        note("an upload whose name is not Shift_JIS was dropped");
        return std::nullopt;
    }
    std::string onDisk = diskNameOf(wireName, *decoded);
    std::string name = plainFileName(onDisk);
    if (name != onDisk) note("an upload name was made plain: " + name);
    // Raw bytes that would read as UTF-8 would be listed under other bytes.
    if (onDisk != *decoded && wireNameOf(name) != name) {
        note("an upload whose name cannot be kept as its bytes was dropped");
        return std::nullopt;
    }
    if (storage.empty()) {
        note("an upload was dropped: there is no storage folder");
        return std::nullopt;
    }
    return name;
}

bool HandsetEmulator::State::receiveUploadData(Frame& frame, std::uint64_t left,
                                               std::size_t recordLimit, int fd,
                                               const std::string& name) {
    std::uint8_t block[kBlockSize];
    bool written = true;
    while (left > 0) {
        std::size_t n = readSome(block, static_cast<std::size_t>(
                                            std::min<std::uint64_t>(left, sizeof block)));
        keepRecorded(frame, block, n, recordLimit);
        left -= n;
        for (std::size_t done = 0; fd != -1 && written && done < n;) {
            ssize_t w = ::write(fd, block + done, n - done);
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) {
                written = false;
                note("cannot store " + name + ": " + std::strerror(errno));
                break;
            }
            done += static_cast<std::size_t>(w);
        }
    }
    return written;
}

}  // namespace airh::emu
