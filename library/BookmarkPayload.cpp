/*
 * Turns one bookmark into the bytes of a bookmark frame's payload and back. Reading walks the
 * entries one after another, keeping views into the received bytes, and decodes text and numbers
 * once all four fields are at hand. Writing first checks the number, the encoded length and the
 * folder, then appends the four entries behind the start byte. Nothing is kept between calls, so
 * the folder that a nameless bookmark inherits must come from the caller.
 */
#include "BookmarkPayload.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>
#include <string_view>

#include "AirHPhoneException.h"
#include "DecimalText.h"
#include "ShiftJISCodec.h"
#include "WireFormat.h"

namespace airh {

using namespace wire;
using Kind = AirHPhoneException::Kind;

namespace {

using Bytes = std::span<const std::uint8_t>;

// Text fields end at their first zero byte; bytes that are not Shift_JIS give no text.
std::optional<std::string> decodeText(Bytes data) {
    // With no zero byte in the field, the search stops at its end and the whole field is the text.
    auto end = std::find(data.begin(), data.end(), std::uint8_t{0});
    std::string_view text(reinterpret_cast<const char*>(data.data()),
                          static_cast<std::size_t>(end - data.begin()));
    return ShiftJISCodec::decode(text);
}

// Shift_JIS bytes of a text to send; an absent text or one Shift_JIS cannot carry is sent empty.
std::string encodeText(const std::optional<std::string>& text) {
    if (!text) return {};
    return ShiftJISCodec::encode(*text).value_or(std::string());
}

void appendEntry(std::vector<std::uint8_t>& out, std::uint8_t field, std::string_view data) {
    out.push_back(kBookmarkFieldStart);
    out.push_back(field);
    out.push_back(kBookmarkAttribute);
    std::uint8_t length[4];
    writeLittleEndian32(length, static_cast<std::uint32_t>(data.size()));
    out.insert(out.end(), length, length + 4);
    out.insert(out.end(), data.begin(), data.end());
}

// Holds for 0 to 99 only, which the checks in buildBookmarkPayload ensure: 7 gives "07", 42 gives
// "42".
std::string twoDigits(std::int32_t value) {
    return {char('0' + value / 10), char('0' + value % 10)};
}

}  // namespace

std::optional<AirHBookmark> parseBookmarkPayload(Bytes payload, std::int32_t previousFolder) {
    std::array<std::optional<Bytes>, kBookmarkFieldCount> fields;
    std::optional<std::int32_t> inheritedFolder;
    auto& name = fields[kBookmarkFieldName - 1];
    auto& location = fields[kBookmarkFieldLocation - 1];
    auto& number = fields[kBookmarkFieldNumber - 1];
    auto& folder = fields[kBookmarkFieldFolder - 1];

    // The record start byte is not examined.
    std::size_t cursor = 1;
    while (true) {
        // An entry whose header or data would run past the payload ends the entries, as the
        // end of the payload does.
        if (cursor > payload.size() || payload.size() - cursor < kBookmarkEntryHeaderSize)
            return std::nullopt;
        const std::uint8_t* entry = payload.data() + cursor;
        std::uint8_t field = entry[1];
        if (field < kBookmarkFieldName || field > kBookmarkFieldFolder) return std::nullopt;
        std::uint32_t length = readLittleEndian32(entry + 3);
        if (length == kBookmarkLengthInAttribute) length = entry[2];
        std::size_t dataStart = cursor + kBookmarkEntryHeaderSize;
        // The header check above keeps dataStart within the payload, so this subtraction cannot
        // wrap, however large the received length is.
        if (payload.size() - dataStart < length) return std::nullopt;

        // Field numbers start at 1, array places at 0. A field that comes twice keeps its later
        // data, and an entry without data still counts as present.
        fields[field - 1] = payload.subspan(dataStart, length);
        cursor = dataStart + length;

        // A bookmark without a name is named by its URL and stays in the folder of the one before.
        if (!name && location && number && folder) {
            // This happens as soon as the other three are there, so a name entry after them is
            // never read. The folder entry must be present although its value is then passed over.
            name = location;
            inheritedFolder = previousFolder;
        }
        if (name && location && number && folder) break;
    }

    AirHBookmark bookmark;
    bookmark.setBookmarkName(decodeText(*name));
    bookmark.setLocation(decodeText(*location));
    bookmark.setNumber(leadingDecimal(*number));
    bookmark.setFolder(inheritedFolder ? *inheritedFolder : leadingDecimal(*folder));
    return bookmark;
}

std::optional<Kind> unwritableReason(const AirHBookmark& bookmark) {
    if (bookmark.number() < 0 || bookmark.number() > kMaxBookmarkNumber)
        return Kind::BookmarkNumberOutOfRange;
    // Counted in Shift_JIS bytes as sent, not in the bytes of the stored text. Name and location
    // share one allowance, so a longer name leaves less room for the location.
    std::size_t textBytes = encodeText(bookmark.bookmarkName()).size() +
                            encodeText(bookmark.location()).size();
    if (textBytes > kBookmarkMaxPayload - kBookmarkPayloadOverhead) return Kind::BookmarkTooLong;
    return std::nullopt;
}

void checkWritableBookmark(const AirHBookmark& bookmark) {
    if (const std::optional<Kind> reason = unwritableReason(bookmark))
        throw AirHPhoneException(*reason);
}

std::vector<std::uint8_t> buildBookmarkPayload(const AirHBookmark& bookmark) {
    checkWritableBookmark(bookmark);
    // unwritableReason does not look at the folder, so a bookmark can pass that check and still be
    // refused here.
    if (!isHandsetFolder(bookmark.folder()))
        throw std::out_of_range("a bookmark is written only into the handset's folders");
    std::string name = encodeText(bookmark.bookmarkName());
    std::string location = encodeText(bookmark.location());

    std::vector<std::uint8_t> payload;
    payload.reserve(kBookmarkPayloadOverhead + name.size() + location.size());
    payload.push_back(kBookmarkRecordStart);
    // The name goes first: if it came last, parseBookmarkPayload would already have put the
    // location in its place.
    appendEntry(payload, kBookmarkFieldName, name);
    appendEntry(payload, kBookmarkFieldLocation, location);
    appendEntry(payload, kBookmarkFieldNumber, twoDigits(bookmark.number()));
    appendEntry(payload, kBookmarkFieldFolder, twoDigits(bookmark.folder()));
    return payload;
}

}  // namespace airh
