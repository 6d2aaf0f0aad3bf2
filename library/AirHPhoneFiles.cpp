// The phone's file operations: the directory listing, the download of files to local paths and
// the upload of local files, with the data file name that names a file to the handset.
#include "AirHPhone.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <stdexcept>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include "DecimalText.h"
#include "FileDescriptor.h"
#include "FileTypeTable.h"
#include "HandsetNames.h"
#include "PhoneLink.h"
#include "ShiftJISCodec.h"
#include "UploadSource.h"
#include "WireFormat.h"

using namespace airh;
using namespace airh::wire;
using Kind = AirHPhoneException::Kind;

namespace {

constexpr char kDirectoryProgressMessage[] = "Updating the file list...";
constexpr char kShrunkDetail[] = "the file became shorter while it was sent";

std::string errorText(int error) { return std::strerror(error); }

// "2006/01/31/18/45" as local time, seconds 0. No value unless the whole text matches.
std::optional<AirHFile::Date> parseListingDate(std::string_view field) {
    auto text = ShiftJISCodec::decode(field);
    if (!text) return std::nullopt;
    std::tm parts{};
    const char* end = ::strptime(text->c_str(), kDirectoryDateFormat, &parts);
    if (!end || end != text->c_str() + text->size()) return std::nullopt;
    parts.tm_sec = 0;
    parts.tm_isdst = -1;  // let the time zone rules decide summer time
    std::time_t time = std::mktime(&parts);
    if (time == static_cast<std::time_t>(-1)) return std::nullopt;
    // The clock counts nanoseconds in 64 bits (years 1678 to 2261); a year beyond is no date.
    using Clock = std::chrono::system_clock;
    constexpr auto kLatest = std::chrono::floor<std::chrono::seconds>(Clock::duration::max());
    constexpr auto kEarliest = std::chrono::ceil<std::chrono::seconds>(Clock::duration::min());
    if (time > kLatest.count() || time < kEarliest.count()) return std::nullopt;
    return Clock::from_time_t(time);
}

// One entry of the listing: name, type, size and date separated by TAB. The handset's text ends
// at its first zero byte, like the C string it is on the handset's side.
AirHFile parseEntry(std::string_view text) {
    text = text.substr(0, text.find('\0'));
    std::string_view fields[kDirectoryFieldCount];
    for (int i = 0; i < kDirectoryFieldCount && !text.empty(); ++i) {
        auto tab = text.find(static_cast<char>(kFieldSeparator));
        fields[i] = text.substr(0, tab);
        text = tab == std::string_view::npos ? std::string_view() : text.substr(tab + 1);
    }
    AirHFile file;
    file.setListedName(std::string(fields[0]));
    file.setListedType(std::string(fields[1]));
    file.setFileSize(leadingDecimal(fields[2]));
    file.setFileDate(parseListingDate(fields[3]));
    return file;
}

// Reads and discards the unread rest of a reply, so the line stays at a frame boundary.
void discardReply(PhoneLink& link, std::uint8_t* buffer, std::int64_t unread) {
    while (unread > 0) {
        auto chunk = static_cast<std::int32_t>(std::min<std::int64_t>(unread, kBlockSize));
        unread -= link.receiveRawData(buffer, chunk);
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Directory listing

bool AirHPhone::readDirectory(std::vector<AirHFile>& directoryList, const std::string& password,
                              ProgressProtocol& progress) {
    return runOperation(password, progress, 1.0, std::string(kDirectoryProgressMessage),
                        [&] { exchangeDirectory(directoryList, progress); });
}

void AirHPhone::exchangeDirectory(std::vector<AirHFile>& directoryList,
                                  ProgressProtocol& progress) {
    requireExchange("exchangeDirectory");
    directoryList.clear();
    // An entry frame without payload is no entry.
    readEntries(kSubDirectoryCount, kSubDirectoryEntries, kEntryMaxLength, 1, progress,
                [&](std::span<const std::uint8_t> entry) {
                    directoryList.push_back(parseEntry(std::string_view(
                        reinterpret_cast<const char*>(entry.data()), entry.size())));
                });
}

// ---------------------------------------------------------------------------------------------
// The data file name

namespace {

// name TAB type TAB NUL from the fields' bytes; no value stands for a text without Shift_JIS form.
std::string joinDataFileName(std::optional<std::string> nameBytes,
                             const std::optional<std::string>& typeBytes) {
    if (!nameBytes || !typeBytes) throw AirHPhoneException(Kind::UnusableCharacter);
    if (nameBytes->size() + typeBytes->size() + kDataFileNameOverhead > kDataFileNameMax)
        throw AirHPhoneException(Kind::FileNameTooLong);
    std::string result = std::move(*nameBytes);
    result += static_cast<char>(kFieldSeparator);
    result += *typeBytes;
    result += static_cast<char>(kFieldSeparator);
    result += '\0';
    return result;
}

}  // namespace

std::string AirHPhone::dataFileName(const std::optional<std::string>& name,
                                    const std::optional<std::string>& type) {
    return joinDataFileName(name ? ShiftJISCodec::encode(*name) : std::nullopt,
                            type ? ShiftJISCodec::encode(*type) : std::nullopt);
}

std::string AirHPhone::dataFileName(const AirHFile& file) {
    return joinDataFileName(handsetNameBytes(file), handsetTypeBytes(file));
}


// ---------------------------------------------------------------------------------------------
// Download

namespace {

// Copies one file of the handset to destination. The request has been answered with a frame of
// total length `total` whose header alone has been read.
void copyReply(PhoneLink& link, const std::string& request, std::int32_t total,
               const AirHFile& source, const std::string& destination, std::uint8_t* buffer,
               std::size_t number, ProgressProtocol& progress) {
    const auto header = static_cast<std::int32_t>(kHeaderSize);
    // Bytes of the reply still on the line; a failure reads them away.
    std::int64_t unread = std::max<std::int64_t>(0, std::int64_t(total) - header);
    FileDescriptor output;
    try {
        // Name and type, one byte per read so that no data byte is taken with them.
        std::int32_t n = 0;
        auto fieldEnds = [&] {
            link.receiveRawData(buffer + n, 1);
            --unread;
            return buffer[n++] == kFieldSeparator;
        };
        auto payloadLeft = [&] { return n + header < total && n < std::int32_t(kBufferSize); };
        std::size_t receivedNameLength = 0;
        bool nameEnded = false;
        while (payloadLeft()) {
            if (fieldEnds()) {
                receivedNameLength = static_cast<std::size_t>(n - 1);
                nameEnded = true;
                break;
            }
        }
        if (nameEnded)
            while (payloadLeft())
                if (fieldEnds()) break;

        // The handset answers a request for a file it lacks with another file's name.
        std::size_t requestedNameLength = request.find(static_cast<char>(kFieldSeparator));
        if (!nameEnded || receivedNameLength != requestedNameLength ||
            std::memcmp(buffer, request.data(), requestedNameLength) != 0)
            throw AirHPhoneException(Kind::FileNotFound);
        // Only now: a name was found within the announced length, so this cannot overflow (an
        // absurd length field gives a negative total, which holds no name).
        std::int32_t restBytes = total - n - header;

        // Created when missing, else opened without cutting: the placeholder made for this copy
        // is written from its first byte, and cut to length at the end.
        int fd = ::open(destination.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd == -1) {
            if (errno != EEXIST) throw AirHPhoneException(Kind::CannotCreateFile, errorText(errno));
            fd = ::open(destination.c_str(), O_WRONLY | O_CLOEXEC);
            if (fd == -1) throw AirHPhoneException(Kind::CannotWriteFile, errorText(errno));
        }
        output.adopt(fd);

        const std::int32_t fileSize = restBytes;
        while (restBytes > 0) {
            auto chunk = std::min<std::int32_t>(restBytes, std::int32_t(kBlockSize));
            std::int32_t count = link.receiveRawData(buffer, chunk);
            unread -= count;
            restBytes -= count;
            if (int error = writeAll(output.get(), buffer, static_cast<std::size_t>(count)))
                throw AirHPhoneException(Kind::CannotWriteFile, errorText(error));
            progress.updateProgressDoubleValue(static_cast<double>(number) +
                                               static_cast<double>(fileSize - restBytes) / fileSize);
        }

        // A destination that held more than the handset sent must not keep a stale tail.
        struct stat status {};
        if (::fstat(output.get(), &status) == 0 && S_ISREG(status.st_mode) &&
            ::ftruncate(output.get(), std::max<std::int32_t>(fileSize, 0)) == -1)
            throw AirHPhoneException(Kind::CannotWriteFile, errorText(errno));
        if (source.fileDate()) {
            const timespec times[2] = {{0, UTIME_OMIT}, toTimespec(*source.fileDate())};
            ::futimens(output.get(), times);  // a date that cannot be set leaves the copy's own
        }
        if (output.reset() == -1) throw AirHPhoneException(Kind::CannotWriteFile, errorText(errno));
    } catch (const AirHPhoneException& failure) {
        // A line that could not be read has nothing to drain: reading on would only wait out the
        // time limit a second time.
        if (failure.kind() != Kind::CannotReadPort)
            discardReply(link, buffer, unread);
        output.reset();
        throw;
    } catch (...) {
        discardReply(link, buffer, unread);
        output.reset();
        throw;
    }
}

}  // namespace

bool AirHPhone::readFileFrom(const std::vector<AirHFile>& sourcesList,
                             std::vector<std::string>& destinationsList,
                             const std::string& password, ProgressProtocol& progress) {
    // A caller's mistake, caught before anything is opened or sent.
    if (destinationsList.size() < sourcesList.size())
        throw std::invalid_argument("readFileFrom: fewer destinations than files");

    auto maxValue = static_cast<double>(sourcesList.size());
    return runOperation(password, progress, maxValue, std::nullopt,
                        [&] { exchangeFilesFrom(sourcesList, destinationsList, progress); });
}

void AirHPhone::exchangeFilesFrom(const std::vector<AirHFile>& sourcesList,
                                  std::vector<std::string>& destinationsList,
                                  ProgressProtocol& progress) {
    if (destinationsList.size() < sourcesList.size())
        throw std::invalid_argument("exchangeFilesFrom: fewer destinations than files");
    requireExchange("exchangeFilesFrom");
    std::uint8_t buffer[kBufferSize];
    for (std::size_t number = 0; number < sourcesList.size(); ++number) {
        // Only a complete copy has left destinationsList, so what stays is what was not begun.
        if (!progress.shouldCopyFile(number)) return;
        const AirHFile& source = sourcesList[number];
        // The listing's bytes, not a re-encoding of the shown text, which may be other bytes.
        std::string request = dataFileName(source);
        link_->sendCommand(kCommandTransfer, kSubFileRead, request.data(),
                           static_cast<std::int32_t>(request.size()));
        std::int32_t total = link_->receiveData(buffer, kEntryMaxLength, false);
        copyReply(*link_, request, total, source, destinationsList.front(), buffer, number,
                  progress);
        // Only a complete copy leaves the list, so the caller knows what to clean up.
        destinationsList.erase(destinationsList.begin());
    }
}

// ---------------------------------------------------------------------------------------------
// Upload

bool AirHPhone::writeFileFrom(const std::vector<std::string>& sourcesList,
                              const std::string& password, ProgressProtocol& progress) {
    // Read before the progress opens; a missing table is an empty one.
    auto table = FileTypeTable::load(fileTypeTablePath_.empty() ? FileTypeTable::defaultPath()
                                                                : fileTypeTablePath_);
    return sendFiles(sourcesList.size(), [&](std::size_t number) {
        return UploadSource::open(sourcesList[number], table);
    }, password, progress);
}

bool AirHPhone::writeFileFrom(const std::vector<std::string>& sourcesList,
                              const std::vector<AirHFile>& targetsList,
                              const std::string& password, ProgressProtocol& progress) {
    // A caller's mistake, caught before anything is opened or sent.
    if (targetsList.size() != sourcesList.size())
        throw std::invalid_argument("writeFileFrom: not one target per source");
    return sendFiles(sourcesList.size(), [&](std::size_t number) {
        return UploadSource::open(sourcesList[number], targetsList[number]);
    }, password, progress);
}

bool AirHPhone::sendFiles(std::size_t fileCount,
                          const std::function<UploadSource(std::size_t)>& openSource,
                          const std::string& password, ProgressProtocol& progress) {
    sentFiles_.clear();
    incompleteFile_.reset();
    auto maxValue = static_cast<double>(fileCount);
    return runOperation(password, progress, maxValue, std::nullopt, [&] {
        std::uint8_t buffer[kBlockSize];
        for (std::size_t number = 0; number < fileCount; ++number) {
            if (!progress.shouldCopyFile(number)) return;
            UploadSource source = openSource(number);
            const std::string& fields = source.fields();
            const std::int32_t fileSize = source.size();
            link_->sendCommand(kCommandTransfer, kSubFileWrite, nullptr,
                               static_cast<std::int32_t>(fields.size()) + fileSize);
            link_->sendRawData(fields.data(), static_cast<std::int32_t>(fields.size()));

            std::int32_t restBytes = fileSize;
            try {
                while (restBytes > 0) {
                    // Never more than announced, even when the file has grown meanwhile.
                    auto chunk = std::min<std::int32_t>(restBytes, std::int32_t(kBlockSize));
                    ssize_t count;
                    do {
                        count = ::read(source.fd(), buffer, static_cast<std::size_t>(chunk));
                    } while (count == -1 && errno == EINTR);
                    if (count == -1) throw AirHPhoneException(Kind::CannotReadFile, errorText(errno));
                    if (count == 0) throw AirHPhoneException(Kind::CannotReadFile, kShrunkDetail);
                    link_->sendRawData(buffer, static_cast<std::int32_t>(count));
                    restBytes -= static_cast<std::int32_t>(count);
                    progress.updateProgressDoubleValue(
                        static_cast<double>(number) +
                        static_cast<double>(fileSize - restBytes) / fileSize);
                    if (restBytes > 0 && progress.shouldStopFile(number))
                        throw AirHPhoneException(Kind::UploadStopped);
                }
            } catch (...) {
                incompleteFile_ = source.target();
                // Complete the announced request with zero bytes so the handset is not left
                // waiting in the middle of a frame. A failure of these writes replaces the first.
                std::memset(buffer, 0, sizeof buffer);
                while (restBytes > 0) {
                    auto chunk = std::min<std::int32_t>(restBytes, std::int32_t(kBlockSize));
                    link_->sendRawData(buffer, chunk);
                    restBytes -= chunk;
                }
                throw;
            }
            // The handset acknowledges nothing: the file is sent once its bytes have left.
            link_->waitUntilSent();
            sentFiles_.push_back(source.target());
        }
    });
}
