// The bookmark payload parser on arbitrary bytes: it must stay within the payload whatever its
// lengths say, and a bookmark it makes, written back with the builder, must read back the same.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>
#include <cstdlib>
#include <span>

#include "AirHPhoneException.h"
#include "BookmarkPayload.h"
#include "BookmarkLimits.h"

using namespace airh;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The first byte is the folder of the bookmark read before (the nameless rule inherits it).
    if (size < 1) return 0;
    std::int32_t previousFolder = data[0] % kBookmarkFolderCount;
    // A copy of exactly the payload's size, so that any read past its end is seen.
    std::unique_ptr<std::uint8_t[]> payload(new std::uint8_t[size - 1]);
    std::copy(data + 1, data + size, payload.get());
    auto bookmark = parseBookmarkPayload({payload.get(), size - 1}, previousFolder);
    if (!bookmark) return 0;

    // Only what the handset can hold is written back: both texts present, a two-digit number, a
    // folder of the handset.
    if (!bookmark->bookmarkName() || !bookmark->location() || bookmark->number() < 0 ||
        bookmark->number() > kMaxBookmarkNumber || bookmark->folder() < 0 ||
        bookmark->folder() >= kBookmarkFolderCount)
        return 0;
    std::vector<std::uint8_t> written;
    try {
        written = buildBookmarkPayload(*bookmark);
    } catch (const AirHPhoneException&) {
        return 0;  // too long for one payload: refused before sending, as it should be
    }
    auto again = parseBookmarkPayload(written, previousFolder);
    if (!again || !(*again == *bookmark)) std::abort();
    return 0;
}
