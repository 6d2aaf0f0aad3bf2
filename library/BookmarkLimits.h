#pragma once
// What the handset's bookmark list can hold. A list that goes beyond these is refused before
// anything of it is sent.
#include <cstddef>
#include <cstdint>

namespace airh {

inline constexpr std::size_t kMaxBookmarks = 100;
// Folders 0 to kBookmarkFolderCount - 1.
inline constexpr std::int32_t kBookmarkFolderCount = 20;
// Numbers 0 to kMaxBookmarkNumber: the wire carries two decimal digits.
inline constexpr std::int32_t kMaxBookmarkNumber = 99;
// A URL's length in bytes of Shift_JIS.
inline constexpr std::size_t kMaxLocationBytes = 256;

}  // namespace airh
