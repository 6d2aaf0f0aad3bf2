// The checks that a bookmark list passes before it is sent to the handset.
#include "BookmarkFaults.h"

#include <map>

#include "AirHPhoneException.h"
#include "BookmarkLimits.h"
#include "BookmarkPayload.h"
#include "ShiftJISCodec.h"
#include "TextUtil.h"

namespace airh {

namespace {

bool encodable(const std::optional<std::string>& text) {
    return !text || ShiftJISCodec::encode(*text).has_value();
}

}  // namespace

bool isWebLocation(std::string_view location) {
    const std::string lower = asciiLower(location.substr(0, 8));
    return lower.rfind("http:", 0) == 0 || lower.rfind("https:", 0) == 0;
}

const char* bookmarkFaultText(BookmarkFault fault) {
    // No default: the compiler names a fault added without its text.
    switch (fault) {
    case BookmarkFault::URLTooLong: return msg::kURLTooLong;
    case BookmarkFault::URLNotEncodable: return msg::kURLNotEncodable;
    case BookmarkFault::NameNotEncodable: return msg::kNameNotEncodable;
    case BookmarkFault::URLNotWebPage: return msg::kURLNotWebPage;
    case BookmarkFault::TooLong: return msg::kBookmarkTooLong;
    case BookmarkFault::NumberOutOfRange: return msg::kBookmarkNumberOutOfRange;
    case BookmarkFault::FolderOutOfRange: return msg::kBookmarkFolderOutOfRange;
    case BookmarkFault::NumberTaken: return msg::kBookmarkNumberTaken;
    }
    return "";
}

std::optional<BookmarkFault> bookmarkFault(const AirHBookmark& bookmark) {
    if (!AirHBookmark::validateLocation(bookmark.location(), nullptr))
        return BookmarkFault::URLTooLong;
    // The record's check lets through what Shift_JIS cannot carry, which the wire would then
    // carry as an empty text: a bookmark that silently loses its URL or name.
    if (!encodable(bookmark.location())) return BookmarkFault::URLNotEncodable;
    if (!encodable(bookmark.bookmarkName())) return BookmarkFault::NameNotEncodable;
    // An absent URL (bytes of the handset's that were not Shift_JIS) is the handset's own.
    if (bookmark.location() && !isWebLocation(*bookmark.location()))
        return BookmarkFault::URLNotWebPage;
    if (const auto reason = unwritableReason(bookmark)) {
        return *reason == AirHPhoneException::Kind::BookmarkTooLong
                   ? BookmarkFault::TooLong
                   : BookmarkFault::NumberOutOfRange;
    }
    if (!isHandsetFolder(bookmark.folder()))
        return BookmarkFault::FolderOutOfRange;
    return std::nullopt;
}

BookmarkListFaults findBookmarkFaults(const std::vector<AirHBookmark>& bookmarks) {
    // How many bookmarks hold each place that could be written.
    std::map<std::pair<std::int32_t, std::int32_t>, std::size_t> holders;
    for (const AirHBookmark& bookmark : bookmarks) ++holders[{bookmark.folder(), bookmark.number()}];

    BookmarkListFaults faults;
    faults.tooMany = bookmarks.size() > kMaxBookmarks;
    for (std::size_t i = 0; i < bookmarks.size(); ++i) {
        const AirHBookmark& bookmark = bookmarks[i];
        if (const auto fault = bookmarkFault(bookmark))
            faults.bookmarks.emplace_back(i, *fault);
        else if (holders[{bookmark.folder(), bookmark.number()}] > 1)
            faults.bookmarks.emplace_back(i, BookmarkFault::NumberTaken);
    }
    return faults;
}

}  // namespace airh
