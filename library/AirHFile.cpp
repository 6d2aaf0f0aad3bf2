// The file record: its fields, and the listed names that keep their bytes beside their text.
#include "AirHFile.h"

#include "ShiftJISCodec.h"

// The byte fields start without a value, and because equality also compares the date, two default
// records made at different moments differ.
AirHFile::AirHFile()
    : fileName_(std::string()), fileType_(std::string(kAirHFileDefaultType)),
      fileDate_(std::chrono::system_clock::now()) {}

void AirHFile::setFileSize(std::int64_t fileSize) {
    // Sizes from 2^31 up come out negative: 3000000000 is stored as -1294967296.
    fileSize_ = static_cast<std::int32_t>(static_cast<std::uint32_t>(fileSize & 0xFFFFFFFF));
}

void AirHFile::setFileName(std::optional<std::string> fileName) {
    fileName_ = std::move(fileName);
    fileNameBytes_.reset();
}

void AirHFile::setFileType(std::optional<std::string> fileType) {
    fileType_ = std::move(fileType);
    fileTypeBytes_.reset();
}

void AirHFile::setListedName(std::string bytes) {
    // Decoding must come before the move below, which gives the bytes away; undecodable bytes
    // leave the text absent but are still kept.
    fileName_ = airh::ShiftJISCodec::decode(bytes);
    fileNameBytes_ = std::move(bytes);
}

void AirHFile::setListedType(std::string bytes) {
    fileType_ = airh::ShiftJISCodec::decode(bytes);
    fileTypeBytes_ = std::move(bytes);
}

timespec toTimespec(AirHFile::Date date) {
    auto sinceEpoch = date.time_since_epoch();
    // Rounding down, not toward zero, keeps the nanoseconds within 0 to 999999999 before 1970:
    // -0.25 s becomes -1 s plus 750000000 ns.
    auto seconds = std::chrono::floor<std::chrono::seconds>(sinceEpoch);
    auto nanoseconds =
        std::chrono::duration_cast<std::chrono::nanoseconds>(sinceEpoch - seconds).count();
    return timespec{static_cast<time_t>(seconds.count()), static_cast<long>(nanoseconds)};
}
