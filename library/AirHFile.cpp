#include "AirHFile.h"

AirHFile::AirHFile()
    : fileName_(std::string()), fileType_(std::string(kAirHFileDefaultType)),
      fileDate_(std::chrono::system_clock::now()) {}

void AirHFile::setFileSize(std::int64_t fileSize) {
    fileSize_ = static_cast<std::int32_t>(static_cast<std::uint32_t>(fileSize & 0xFFFFFFFF));
}
