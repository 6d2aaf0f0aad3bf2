#pragma once
// Decimal numbers written as text: the handset's counts, sizes, bookmark numbers and folders, and
// the parts of a driver version.
#include <cstdint>
#include <span>
#include <string_view>

namespace airh {

// The value of the decimal number at the start of text, as atoi reads it (leading white space, an
// optional sign, the digits up to the first other byte), never looking beyond text. No digits give
// 0; values beyond the 32-bit range are held at its ends.
std::int32_t leadingDecimal(std::string_view text);

inline std::int32_t leadingDecimal(std::span<const std::uint8_t> bytes) {
    return leadingDecimal(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace airh
