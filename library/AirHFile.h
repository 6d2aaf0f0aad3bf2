#pragma once
#include <chrono>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

// One file stored in the handset, as the directory listing reports it. A text whose bytes were not
// valid Shift_JIS, and a date that did not match the listing's format, have no value.
//
// The handset tells its files apart by the bytes of their names, and the decoded text does not
// always lead back to them (two byte sequences may decode to one character). A listed record
// therefore also keeps the name's and the type's bytes as the listing gave them: they name the
// file to the handset, while the texts are for showing and for local file names.
class AirHFile {
public:
    using Date = std::chrono::system_clock::time_point;

    // An empty name, the type "other", size 0 and the current time.
    AirHFile();

    const std::optional<std::string>& fileName() const { return fileName_; }
    const std::optional<std::string>& fileType() const { return fileType_; }
    std::int32_t fileSize() const { return fileSize_; }
    const std::optional<Date>& fileDate() const { return fileDate_; }
    // The listing's own bytes; no value for a record that no listing made.
    const std::optional<std::string>& fileNameBytes() const { return fileNameBytes_; }
    const std::optional<std::string>& fileTypeBytes() const { return fileTypeBytes_; }

    // A text set by hand names the file by that text from now on: the listing's bytes, if any,
    // no longer belong to it and are dropped.
    void setFileName(std::optional<std::string> fileName);
    void setFileType(std::optional<std::string> fileType);
    // The field as the listing gave it: the bytes, and their Shift_JIS decoding as the text.
    void setListedName(std::string bytes);
    void setListedType(std::string bytes);
    // Keeps the low 32 bits, as the handset's sizes are 32-bit.
    void setFileSize(std::int64_t fileSize);
    void setFileDate(std::optional<Date> fileDate) { fileDate_ = fileDate; }

    bool operator==(const AirHFile&) const = default;

private:
    std::optional<std::string> fileName_;
    std::optional<std::string> fileType_;
    std::int32_t fileSize_ = 0;
    std::optional<Date> fileDate_;
    std::optional<std::string> fileNameBytes_;
    std::optional<std::string> fileTypeBytes_;
};

inline constexpr char kAirHFileDefaultType[] = "other";

// A file's date as the file system's calls take it (futimens, stat).
timespec toTimespec(AirHFile::Date date);
