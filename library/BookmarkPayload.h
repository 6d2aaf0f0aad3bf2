#pragma once
// One bookmark on the wire: the payload of a bookmark frame. A payload is the record start byte
// followed by field entries, each: start byte, field number (1 name, 2 location, 3 number,
// 4 folder), attribute byte, 4-byte little-endian data length, data.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "AirHBookmark.h"
#include "AirHPhoneException.h"

namespace airh {

// Makes a bookmark from one received payload (the stored bytes of the frame after its header).
// previousFolder is the folder of the bookmark read just before in the same reading (0 for the
// first): a bookmark without a name entry takes it, and its location as its name. Gives no
// bookmark when the entries end, or run past the end of the payload, before all four fields
// have been seen. Never reads outside payload.
std::optional<AirHBookmark> parseBookmarkPayload(std::span<const std::uint8_t> payload,
                                                 std::int32_t previousFolder);

// Why the bookmark cannot be written as it stands: a number outside 0 to 99
// (BookmarkNumberOutOfRange), or a name and location too long for one payload (BookmarkTooLong).
// Texts that Shift_JIS cannot carry are not refused: they go out as empty fields.
std::optional<AirHPhoneException::Kind> unwritableReason(const AirHBookmark& bookmark);
// Raises AirHPhoneException of that kind when there is one.
void checkWritableBookmark(const AirHBookmark& bookmark);

// The payload that writes the bookmark into its folder, which must be one of the handset's
// folders (0 to 19). Raises as checkWritableBookmark.
std::vector<std::uint8_t> buildBookmarkPayload(const AirHBookmark& bookmark);

}  // namespace airh
