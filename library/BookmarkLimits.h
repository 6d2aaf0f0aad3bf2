#pragma once
// What the handset's bookmark list can hold. A list that goes beyond these is refused before
// anything of it is sent.
#include <cstddef>
#include <cstdint>

namespace airh {

inline constexpr std::size_t kMaxBookmarks = 100;
// Folders 0 to kBookmarkFolderCount - 1.
inline constexpr std::int32_t kBookmarkFolderCount = 20;
inline constexpr bool isHandsetFolder(std::int32_t folder) {
    return folder >= 0 && folder < kBookmarkFolderCount;
}
// Numbers 0 to kMaxBookmarkNumber: the wire carries two decimal digits.
inline constexpr std::int32_t kMaxBookmarkNumber = 99;
// A URL's length in bytes of Shift_JIS.
inline constexpr std::size_t kMaxLocationBytes = 256;
// The largest bookmark file read. No file of a whole list (100 bookmarks of a few kilobytes each)
// comes near it; a larger file is not one of ours and is not read into memory.
inline constexpr std::size_t kMaxBookmarkFileBytes = 16 * 1024 * 1024;

}  // namespace airh
