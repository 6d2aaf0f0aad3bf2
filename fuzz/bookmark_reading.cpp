// The bookmark reading after a successful login, with the count reply and the bookmark frames
// taken from the fuzzer: the frame checks, the acknowledgements and the payload parser in the
// order the handset's frames bring them.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "AirHPhone.h"
#include "FuzzSupport.h"

using namespace airh;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz::ScriptedLine line;
    if (!line.loadAfterLogin(data, size)) return 0;

    AirHPhone phone;
    line.configure(phone);
    NullProgress progress;
    std::vector<AirHBookmark> bookmarks;
    try {
        if (!phone.readBookmarks(bookmarks, "1234", progress)) std::abort();
    } catch (const AirHPhoneException&) {
    }
    if (phone.fileDescriptor() != -1) std::abort();
    return 0;
}
