// The checks that a bookmark list passes before it is sent to the handset.
#include "BookmarkFaults.h"

#include "AirHPhoneException.h"
#include "BookmarkLimits.h"
#include "BookmarkPayload.h"
#include "ShiftJISCodec.h"

namespace airh {

namespace {

bool encodable(const std::optional<std::string>& text) {
    return !text || ShiftJISCodec::encode(*text).has_value();
}

}  // namespace

const char* bookmarkFaultText(BookmarkFault fault) {
    // No default: the compiler names a fault added without its text.
    switch (fault) {
    case BookmarkFault::URLTooLong: return msg::kURLTooLong;
    case BookmarkFault::URLNotEncodable: return msg::kURLNotEncodable;
    case BookmarkFault::NameNotEncodable: return msg::kNameNotEncodable;
    case BookmarkFault::TooLong: return msg::kBookmarkTooLong;
    case BookmarkFault::NumberOutOfRange: return msg::kBookmarkNumberOutOfRange;
    case BookmarkFault::FolderOutOfRange: return msg::kBookmarkFolderOutOfRange;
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
    BookmarkListFaults faults;
    faults.tooMany = bookmarks.size() > kMaxBookmarks;
    for (std::size_t i = 0; i < bookmarks.size(); ++i)
        if (const auto fault = bookmarkFault(bookmarks[i])) faults.bookmarks.emplace_back(i, *fault);
    return faults;
}

}  // namespace airh
