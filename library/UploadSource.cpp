// The checks a local file passes before it is copied into the handset.
#include "UploadSource.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

#include "AirHPhone.h"
#include "HandsetNames.h"
#include "ShiftJISCodec.h"
#include "WireFormat.h"

namespace airh {

namespace {
constexpr char kTooLargeDetail[] = "too large for the handset";
constexpr char kFolderDetail[] = "it is a folder";
constexpr char kNotRegularDetail[] = "it is not a regular file";
}  // namespace

// The name and type are encoded before the path is opened, so a name the handset cannot store is
// reported even when the file itself is missing.
UploadSource UploadSource::open(const std::string& path, const FileTypeTable& types) {
    const std::string name = uploadName(path);
    const std::string type = types.typeForPath(path);
    std::string fields = AirHPhone::dataFileName(name, type);
    // dataFileName has just encoded both, so they have their Shift_JIS form.
    return openAs(path, std::move(fields), ShiftJISCodec::encode(name).value_or(""),
                  ShiftJISCodec::encode(type).value_or(""));
}

UploadSource UploadSource::open(const std::string& path, const AirHFile& target) {
    std::string fields = AirHPhone::dataFileName(target);
    return openAs(path, std::move(fields), handsetNameBytes(target).value_or(""),
                  handsetTypeBytes(target).value_or(""));
}

// Both open() overloads end here. The order matters: fields_ must have its final length before the
// size limit is worked out, and size_ is set only once the file has passed every check.
UploadSource UploadSource::openAs(const std::string& path, std::string fields,
                                  std::string nameBytes, std::string typeBytes) {
    using Kind = AirHPhoneException::Kind;
    UploadSource source;
    source.fields_ = std::move(fields);
    source.target_.setListedName(std::move(nameBytes));
    source.target_.setListedType(std::move(typeBytes));
    source.fields_.pop_back();  // the writing request carries no closing zero byte

    // O_NONBLOCK keeps a FIFO from blocking the open; it is refused just below.
    source.fd_.adopt(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (source.fd_.get() == -1) throw AirHPhoneException(Kind::CannotReadFile, std::strerror(errno));
    // The status is taken from the open descriptor, not from the path, so it describes the very
    // file that will be read even if the path is replaced meanwhile.
    struct stat status {};
    if (::fstat(source.fd_.get(), &status) == -1)
        throw AirHPhoneException(Kind::CannotReadFile, std::strerror(errno));
    // A folder opens for reading without error, so it is caught here, ahead of the general test,
    // to get its own message.
    if (S_ISDIR(status.st_mode)) throw AirHPhoneException(Kind::CannotReadFile, kFolderDetail);
    if (!S_ISREG(status.st_mode))
        throw AirHPhoneException(Kind::CannotReadFile, kNotRegularDetail);
    // With 17 bytes of fields (a 5-byte name, a 10-byte type, two TABs) the limit is 2147483647 -
    // 12 - 17 = 2147483618 bytes; a file of exactly that size passes.
    const std::int64_t limit = std::int64_t(INT32_MAX) - std::int64_t(wire::kHeaderSize) -
                               std::int64_t(source.fields_.size());
    if (status.st_size > limit) throw AirHPhoneException(Kind::CannotReadFile, kTooLargeDetail);
    ::fcntl(source.fd_.get(), F_SETFL, 0);
    // The limit lies below INT32_MAX, so this narrowing loses nothing.
    source.size_ = static_cast<std::int32_t>(status.st_size);
    source.target_.setFileSize(source.size_);
    return source;
}

}  // namespace airh
