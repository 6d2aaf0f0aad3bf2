// The property-list readers on arbitrary bytes: the file-type table, the driver bundle's
// Info.plist and a bookmark list file all take the same input, as files where they read files.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <unistd.h>

#include "AirHPhone.h"
#include "AirHPhoneException.h"
#include "BookmarkArchive.h"
#include "FileTypeTable.h"
#include "PropertyList.h"

using namespace airh;

namespace {

struct Scratch {
    std::string folder;
    std::string bundle;    // a driver bundle: <bundle>/Contents/Info.plist
    std::string infoPlist;
    std::string table;
    Scratch() {
        std::string pattern = (std::filesystem::temp_directory_path() / "airh-fuzz-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        folder = pattern;
        bundle = folder + "/Driver.kext";
        std::filesystem::create_directories(bundle + "/Contents");
        infoPlist = bundle + "/Contents/Info.plist";
        table = folder + "/AirHFileType.plist";
    }
};

void writeFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) std::abort();
    if (size && std::fwrite(data, 1, size, file) != size) std::abort();
    std::fclose(file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Scratch scratch;
    std::string_view text(reinterpret_cast<const char*>(data), size);

    // The bookmark list: read, and what was read written and read again unchanged.
    try {
        auto bookmarks = bookmarksFromPlist(text);
        auto again = bookmarksFromPlist(bookmarksToPlist(bookmarks));
        if (again != bookmarks) std::abort();
    } catch (const AirHPhoneException&) {
    }

    // The file-type table: any dictionary of strings, else empty.
    writeFile(scratch.table, data, size);
    auto table = FileTypeTable::load(scratch.table);
    for (const auto& [key, type] : table.entries()) {
        // A key that is an extension's key finds its own type. (An empty key is no extension's;
        // a key that begins with a zero byte reads as one.)
        std::string name = "file" + key;
        if (!key.empty() && FileTypeTable::keyForPath(name) == key && table.typeForPath(name) != type)
            std::abort();
    }

    // The driver check reads the version string from the bundle's Info.plist.
    writeFile(scratch.infoPlist, data, size);
    (void)AirHPhone::existsDriver(scratch.bundle);
    return 0;
}
