#pragma once
// What keeps a bookmark list from going into the handset as it stands, found before anything is
// sent, so that the user can be told which bookmarks to fix.
#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "AirHBookmark.h"

namespace airh {

namespace msg {
inline constexpr char kNameNotEncodable[] =
    "A character that cannot be used at the AIR-EDGE PHONE is included in the name.";
inline constexpr char kURLNotEncodable[] =
    "A character that cannot be used at the AIR-EDGE PHONE is included in the URL.";
inline constexpr char kBookmarkFolderOutOfRange[] = "A bookmark folder must be between 0 and 19.";
inline constexpr char kURLNotWebPage[] =
    "The AIR-EDGE PHONE opens web pages only: the URL must begin with http:// or https://.";
inline constexpr char kBookmarkNumberTaken[] =
    "Another bookmark in the same folder has this number.";
}  // namespace msg

enum class BookmarkFault {
    URLTooLong,        // over 256 bytes in Shift_JIS
    URLNotEncodable,   // would be sent empty
    NameNotEncodable,  // would be sent empty
    URLNotWebPage,     // not http: or https:, which the handset's browser cannot open
    TooLong,           // name and URL together too long for one bookmark frame
    NumberOutOfRange,  // not 0 to 99
    FolderOutOfRange,  // not one of the handset's folders, so it would not be written at all
    NumberTaken,       // another bookmark of its folder has its number
};

// Whether a URL is a web page (http: or https:, in any letter case), the only kind the handset's
// browser opens. Every way into the handset's list keeps to it: a browser's export leaves the
// others out, and a typed URL or one of our own files that breaks it is a fault.
bool isWebLocation(std::string_view location);

// The English text of a fault, which is also its key in the application's string table.
const char* bookmarkFaultText(BookmarkFault fault);

// The first fault of a bookmark on its own; none when the handset takes it as it stands. Whether
// its number is free in its folder depends on the list: see findBookmarkFaults.
std::optional<BookmarkFault> bookmarkFault(const AirHBookmark& bookmark);

struct BookmarkListFaults {
    // Each bookmark that cannot be written, by its index in the list, in list order. Bookmarks of a
    // folder that share a number are all named (NumberTaken), unless a fault of their own comes
    // first: none of them is the one to keep its number more than another.
    std::vector<std::pair<std::size_t, BookmarkFault>> bookmarks;
    // More bookmarks than the handset keeps: those from index kMaxBookmarks on are over the limit.
    bool tooMany = false;
    bool empty() const { return bookmarks.empty() && !tooMany; }
};
BookmarkListFaults findBookmarkFaults(const std::vector<AirHBookmark>& bookmarks);

}  // namespace airh
