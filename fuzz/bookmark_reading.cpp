// The bookmark reading after a successful login, with the count reply and the bookmark frames
// taken from the fuzzer: the frame checks, the acknowledgements and the payload parser in the
// order the handset's frames bring them.
#include <cstdint>
#include <vector>

#include "AirHPhone.h"
#include "FuzzSupport.h"

using namespace airh;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz::ScriptedLine line;
    if (!line.loadAfterLogin(data, size)) return 0;
    std::vector<AirHBookmark> bookmarks;
    fuzz::runAfterLogin(line, [&](AirHPhone& phone, ProgressProtocol& progress) {
        return phone.readBookmarks(bookmarks, "1234", progress);
    });
    return 0;
}
