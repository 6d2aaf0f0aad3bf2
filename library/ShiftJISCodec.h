#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace airh {

// The one conversion between the handset's Shift_JIS text and UTF-8. It uses the Windows-31J
// (CP932) table, which also knows the NEC special characters (such as ①) that handsets use, and
// keeps 0x5C and 0x7E as ASCII. Every text exchanged with the handset (password, file names and
// types, dates, bookmarks) goes through here, so a name read from the handset encodes back to the
// same bytes.
class ShiftJISCodec {
public:
    // Shift_JIS bytes to UTF-8; no value when the bytes are not valid Shift_JIS.
    static std::optional<std::string> decode(std::string_view shiftJIS);
    // UTF-8 to Shift_JIS; no value when a character has no Shift_JIS form (or the input is not
    // valid UTF-8).
    static std::optional<std::string> encode(std::string_view utf8);
};

}  // namespace airh
