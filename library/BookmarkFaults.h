#pragma once
// What keeps a bookmark list from going into the handset as it stands, found before anything is
// sent, so that the user can be told which bookmarks to fix.
#include <cstddef>
#include <optional>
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
}  // namespace msg

enum class BookmarkFault {
    URLTooLong,        // over 256 bytes in Shift_JIS
    URLNotEncodable,   // would be sent empty
    NameNotEncodable,  // would be sent empty
    TooLong,           // name and URL together too long for one bookmark frame
    NumberOutOfRange,  // not 0 to 99
    FolderOutOfRange,  // not one of the handset's folders, so it would not be written at all
};

// The English text of a fault, which is also its key in the application's string table.
const char* bookmarkFaultText(BookmarkFault fault);

// The first fault of a bookmark; none when the handset takes it as it stands.
std::optional<BookmarkFault> bookmarkFault(const AirHBookmark& bookmark);

struct BookmarkListFaults {
    // Each bookmark that cannot be written, by its index in the list, in list order.
    std::vector<std::pair<std::size_t, BookmarkFault>> bookmarks;
    // More bookmarks than the handset keeps: those from index kMaxBookmarks on are over the limit.
    bool tooMany = false;
    bool empty() const { return bookmarks.empty() && !tooMany; }
};
BookmarkListFaults findBookmarkFaults(const std::vector<AirHBookmark>& bookmarks);

}  // namespace airh
