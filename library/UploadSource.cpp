// The checks a local file passes before it is copied into the handset.
#include "UploadSource.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

#include "AirHPhone.h"
#include "HandsetNames.h"
#include "WireFormat.h"

namespace airh {

namespace {
constexpr char kTooLargeDetail[] = "too large for the handset";
constexpr char kFolderDetail[] = "it is a folder";
constexpr char kNotRegularDetail[] = "it is not a regular file";
}  // namespace

UploadSource UploadSource::open(const std::string& path, const FileTypeTable& types) {
    return openAs(path, AirHPhone::dataFileName(uploadName(path), types.typeForPath(path)));
}

UploadSource UploadSource::open(const std::string& path, const AirHFile& target) {
    return openAs(path, AirHPhone::dataFileName(target));
}

UploadSource UploadSource::openAs(const std::string& path, std::string fields) {
    using Kind = AirHPhoneException::Kind;
    UploadSource source;
    source.fields_ = std::move(fields);
    source.fields_.pop_back();  // the writing request carries no closing zero byte

    // O_NONBLOCK keeps a FIFO from blocking the open; it is refused just below.
    source.fd_.adopt(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (source.fd_.get() == -1) throw AirHPhoneException(Kind::CannotReadFile, std::strerror(errno));
    struct stat status {};
    if (::fstat(source.fd_.get(), &status) == -1)
        throw AirHPhoneException(Kind::CannotReadFile, std::strerror(errno));
    if (S_ISDIR(status.st_mode)) throw AirHPhoneException(Kind::CannotReadFile, kFolderDetail);
    if (!S_ISREG(status.st_mode))
        throw AirHPhoneException(Kind::CannotReadFile, kNotRegularDetail);
    const std::int64_t limit = std::int64_t(INT32_MAX) - std::int64_t(wire::kHeaderSize) -
                               std::int64_t(source.fields_.size());
    if (status.st_size > limit) throw AirHPhoneException(Kind::CannotReadFile, kTooLargeDetail);
    ::fcntl(source.fd_.get(), F_SETFL, 0);
    source.size_ = static_cast<std::int32_t>(status.st_size);
    return source;
}

}  // namespace airh
