#pragma once
// The SHA-256 digest that a backup keeps of each file's data, as 64 lower-case hex digits.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace airh {

class BackupDigest {
public:
    BackupDigest();
    ~BackupDigest();
    BackupDigest(const BackupDigest&) = delete;
    BackupDigest& operator=(const BackupDigest&) = delete;

    void add(std::string_view data);
    // The digest of everything added; the object is spent after it.
    std::string hex();

    static std::string of(std::string_view data);
    // Of a local file, read in blocks. Raises AirHPhoneException (CannotReadFile, with the
    // system's reason) when it cannot be read.
    static std::string ofFile(const std::filesystem::path& path);

private:
    struct Context;
    std::unique_ptr<Context> context_;
};

}  // namespace airh
