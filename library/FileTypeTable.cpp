/*
 * Turns a file's extension into a type name by means of a dictionary read from a property list.
 * The path from defaultPath can be given to load, which fills the table once; lookups after that
 * only read it. A lookup reduces the path to a key, searches the dictionary and falls back to the
 * default type when either step finds nothing.
 */
#include "FileTypeTable.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "AirHFile.h"
#include "PropertyList.h"

namespace airh {

namespace {
constexpr char kTableFileName[] = "AirHFileType.plist";
}

FileTypeTable FileTypeTable::load(const std::string& path) {
    FileTypeTable table;
    if (path.empty()) return table;
    auto node = plist::readFile(path);
    if (node) table.entries_ = plist::stringDictionary(node.get());
    return table;
}

std::string FileTypeTable::defaultPath() {
    std::error_code error;
    // The link names the running binary whatever the working directory is, so the data folder is
    // found relative to the program.
    auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        auto installed = program.parent_path() / AIRH_RELATIVE_DATA_DIR / kTableFileName;
        if (std::filesystem::exists(installed, error)) return installed.lexically_normal().string();
    }
    return (std::filesystem::path(AIRH_SOURCE_DATA_DIR) / kTableFileName).string();
}

std::string FileTypeTable::keyForPath(const std::string& path) {
    // The extension is what follows the last "." of the last path component, as long as that
    // component does not begin with it.
    std::string name = path.substr(path.find_last_of('/') == std::string::npos
                                       ? 0
                                       : path.find_last_of('/') + 1);
    auto dot = name.find_last_of('.');
    // "README", ".profile" and "name." have no key, while "a.tar.GZ" gives ".gz".
    if (dot == std::string::npos || dot == 0 || dot + 1 == name.size()) return {};
    std::string key = "." + name.substr(dot + 1);
    std::transform(key.begin(), key.end(), key.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return key;
}

std::string FileTypeTable::typeForPath(const std::string& path) const {
    std::string key = keyForPath(path);
    if (!key.empty()) {
        auto found = entries_.find(key);
        if (found != entries_.end()) return found->second;
    }
    return kAirHFileDefaultType;
}

}  // namespace airh
