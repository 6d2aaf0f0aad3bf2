#pragma once
// The three file forms of a bookmark list: a property list (an array of keyed-archive
// dictionaries), JSON, and the Netscape bookmark file that browsers import and export.
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "AirHBookmark.h"

namespace airh::cli {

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
// Raises BookmarkFileError (or the library's exception for a property list that is not a
// bookmark list).
std::vector<AirHBookmark> parseBookmarks(std::string_view data, BookmarkFormat format);

// JSON: an array of {"name", "location", "number", "folder"}; absent texts are null. Reading
// takes a missing text as absent and a missing number or folder as 0, like the keyed archive.
std::string bookmarksToJson(const std::vector<AirHBookmark>& bookmarks);
std::vector<AirHBookmark> bookmarksFromJson(std::string_view data);

// The Netscape bookmark file: one <H3> folder "Folder N" per handset folder in use, ascending,
// the bookmarks of each in list order. The handset's number rides in a NUMBER attribute of the
// link so that reading the file back restores it. When reading, a link takes the folder of the
// nearest enclosing "Folder N" heading, or 0; a link without HREF has no location.
inline constexpr char kNetscapeDoctype[] = "<!DOCTYPE NETSCAPE-Bookmark-file-1>";
inline constexpr char kHtmlNumberAttribute[] = "NUMBER";
std::string bookmarksToHtml(const std::vector<AirHBookmark>& bookmarks);
std::vector<AirHBookmark> bookmarksFromHtml(std::string_view data);

// Text made safe for HTML element content and attribute values.
std::string htmlEscape(std::string_view text);
// Character references (&amp;, &#233;, &#x1F600; ...) replaced by their UTF-8 characters; an
// unknown named reference is left as it stands, as browsers do.
std::string htmlUnescape(std::string_view text);

}  // namespace airh::cli
