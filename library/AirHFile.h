#pragma once
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

// One file stored in the handset, as the directory listing reports it. A text whose bytes were not
// valid Shift_JIS, and a date that did not match the listing's format, have no value.
class AirHFile {
public:
    using Date = std::chrono::system_clock::time_point;

    // An empty name, the type "other", size 0 and the current time.
    AirHFile();

    const std::optional<std::string>& fileName() const { return fileName_; }
    const std::optional<std::string>& fileType() const { return fileType_; }
    std::int32_t fileSize() const { return fileSize_; }
    const std::optional<Date>& fileDate() const { return fileDate_; }

    void setFileName(std::optional<std::string> fileName) { fileName_ = std::move(fileName); }
    void setFileType(std::optional<std::string> fileType) { fileType_ = std::move(fileType); }
    // Keeps the low 32 bits, as the handset's sizes are 32-bit.
    void setFileSize(std::int64_t fileSize);
    void setFileDate(std::optional<Date> fileDate) { fileDate_ = fileDate; }

    bool operator==(const AirHFile&) const = default;

private:
    std::optional<std::string> fileName_;
    std::optional<std::string> fileType_;
    std::int32_t fileSize_ = 0;
    std::optional<Date> fileDate_;
};

inline constexpr char kAirHFileDefaultType[] = "other";
