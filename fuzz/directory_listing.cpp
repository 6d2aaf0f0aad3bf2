// The directory listing after a successful login, with the handset's count reply and entry frames
// taken from the fuzzer: count parsing, the entry checks, the cut of long entries and the parse of
// the four fields (Shift_JIS names, sizes, dates).
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "AirHPhone.h"
#include "FuzzSupport.h"

using namespace airh;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz::ScriptedLine line;
    if (!line.loadAfterLogin(data, size)) return 0;
    std::vector<AirHFile> files;
    fuzz::runAfterLogin(line, [&](AirHPhone& phone, ProgressProtocol& progress) {
        return phone.readDirectory(files, "1234", progress);
    });
    // The entry text ends at its first zero byte, so no name can hold one.
    for (const AirHFile& file : files)
        if (file.fileName() && file.fileName()->find('\0') != std::string::npos) std::abort();
    return 0;
}
