#pragma once
// The file forms of a bookmark list, for every program: a property list (an array of
// keyed-archive dictionaries), JSON, and the HTML bookmark file that browsers import and
// export; and writing and reading such files. Reading a file into the handset's folders and
// numbers is BookmarkImport's.
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "AirHBookmark.h"

namespace airh {

enum class BookmarkFormat { Plist, Json, Html };

// A bookmark file that cannot be read; what() says what is wrong and where.
class BookmarkFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// "plist", "json" or "html".
std::optional<BookmarkFormat> bookmarkFormatNamed(std::string_view name);
// By extension, in any letter case: .plist, .json, .html or .htm.
std::optional<BookmarkFormat> bookmarkFormatForPath(std::string_view path);

std::string formatBookmarks(const std::vector<AirHBookmark>& bookmarks, BookmarkFormat format);

// JSON: an array of {"name", "location", "number", "folder"}; absent texts are null. Reading
// takes a missing text as absent and a missing number or folder as 0, like the keyed archive.
std::string bookmarksToJson(const std::vector<AirHBookmark>& bookmarks);
std::vector<AirHBookmark> bookmarksFromJson(std::string_view data);

// The HTML bookmark file, laid out as browsers write it (one element a line), so that they
// import it: one <H3> folder "Folder N" per handset folder in use, ascending, the bookmarks of
// each in list order. The handset's number rides in a NUMBER attribute of the link, which
// browsers pass over and which brings the number back when the file is imported here.
inline constexpr char kBookmarkFileDoctype[] = "<!DOCTYPE NETSCAPE-Bookmark-file-1>";
inline constexpr char kHtmlNumberAttribute[] = "NUMBER";
inline constexpr char kHtmlFolderTitle[] = "Folder ";  // followed by the folder's number
std::string bookmarksToHtml(const std::vector<AirHBookmark>& bookmarks);

// Text made safe for HTML element content and attribute values. Line breaks become character
// references too, so that an element never spans lines: some importers read the file line by line.
std::string htmlEscape(std::string_view text);

// The bytes of a bookmark file. Raises AirHPhoneException: CannotReadFile with the system's reason,
// or NotABookmarkList for a file far larger than any bookmark list (which is not read into memory).
std::string readBookmarkFileData(const std::filesystem::path& path);
// Writes the list in the format. Without overwrite an existing file is left alone and refused
// (CannotCreateFile); with it the file is replaced only once the new one is complete, so that it
// is either its old self or the whole new list, never cut short. Other failures raise
// CannotWriteFile with the system's reason.
void writeBookmarksFile(const std::filesystem::path& path,
                        const std::vector<AirHBookmark>& bookmarks, BookmarkFormat format,
                        bool overwrite);

}  // namespace airh
