#pragma once
// UTF-8 helpers, and texts made safe to show on a terminal or in a message.
#include <cstdint>
#include <string>
#include <string_view>

namespace airh {

// Length of the UTF-8 sequence that starts at text[i], or 0 when it is not a well-formed one
// (overlong forms, surrogates and values above U+10FFFF included).
std::size_t utf8SequenceLength(std::string_view text, std::size_t i);

// Columns a UTF-8 text takes on a terminal (East Asian wide characters take two; a byte that is
// not UTF-8 takes one).
std::size_t displayWidth(std::string_view text);

// A text from the handset made harmless for a terminal: control characters (which could move the
// cursor or change the terminal's settings) and bytes that are not UTF-8 become '?'.
std::string printableText(std::string_view text);

// Lower-case ASCII letters, for case-insensitive comparisons of tags and extensions.
std::string asciiLower(std::string_view text);

}  // namespace airh
