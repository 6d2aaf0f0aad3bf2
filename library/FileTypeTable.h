#pragma once
#include <map>
#include <string>

namespace airh {

// The handset's type name for a local file, from the AirHFileType table: a property list holding
// one dictionary from "." + lower-case extension to the handset's type name. A missing or
// unreadable table is an empty one, and every file is then of type "other".
class FileTypeTable {
public:
    FileTypeTable() = default;
    static FileTypeTable load(const std::string& path);
    // The installed table beside the running program (…/share/airh/AirHFileType.plist), else the
    // one in the source tree (for programs run from the build tree).
    static std::string defaultPath();

    // The type for a file name or path: its extension's entry, or "other". A name without an
    // extension has no entry (there are no HFS type codes here).
    std::string typeForPath(const std::string& path) const;
    // The lookup key of a path: "." and the lower-case extension; empty when there is none.
    static std::string keyForPath(const std::string& path);

    const std::map<std::string, std::string>& entries() const { return entries_; }

private:
    std::map<std::string, std::string> entries_;
};

}  // namespace airh
