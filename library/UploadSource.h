#pragma once
// A local file about to be copied into the handset, checked before any byte of it is sent.
#include <cstdint>
#include <string>

#include "AirHFile.h"
#include "FileDescriptor.h"
#include "FileTypeTable.h"

namespace airh {

class UploadSource {
public:
    // Opens path and checks that the handset can take the file whole, so that a file it cannot
    // take fails cleanly with nothing on the line:
    //   - the name it is stored under (the last component of path) and its type from types have
    //     a Shift_JIS form that fits the request (raises UnusableCharacter or FileNameTooLong);
    //   - the file opens and is a regular one, a link being followed (raises CannotReadFile with
    //     the system's reason, "it is a folder" or "it is not a regular file");
    //   - the whole request, header and fields included, keeps within the signed 32-bit length
    //     the handset counts in (raises CannotReadFile, "too large for the handset").
    static UploadSource open(const std::string& path, const FileTypeTable& types);
    // The same checks for a file stored under target's name and type instead of its own: the
    // listing's bytes where the record has them, else its texts.
    static UploadSource open(const std::string& path, const AirHFile& target);

    // name TAB type TAB in Shift_JIS: what the request carries ahead of the file's bytes.
    const std::string& fields() const { return fields_; }
    std::int32_t size() const { return size_; }
    // Open for reading, in blocking mode.
    int fd() const { return fd_.get(); }
    // The file as the handset will list it: the name and type bytes it is stored under, and the
    // size it is sent with.
    const AirHFile& target() const { return target_; }

private:
    UploadSource() = default;
    // fields: name TAB type TAB NUL, as dataFileName makes them from nameBytes and typeBytes.
    static UploadSource openAs(const std::string& path, std::string fields, std::string nameBytes,
                               std::string typeBytes);

    std::string fields_;
    AirHFile target_;
    FileDescriptor fd_;
    std::int32_t size_ = 0;
};

}  // namespace airh
