// The download of one file after a successful login, with the handset's reply taken from the
// fuzzer: the header-only read, the name and type fields read byte by byte, the name test, the
// data blocks, and the draining of the rest after a failure.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "AirHPhone.h"
#include "FuzzSupport.h"

using namespace airh;

namespace {

std::string makeFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "airh-fuzz-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    return pattern;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz::ScriptedLine line;
    static const std::string folder = makeFolder();
    if (!line.loadAfterLogin(data, size)) return 0;

    AirHFile source;
    source.setFileName(std::string("memo.txt"));
    source.setFileType(std::string("other"));
    const std::string destination = folder + "/memo.txt";
    std::vector<std::string> destinations{destination};

    const bool completed =
        fuzz::runAfterLogin(line, [&](AirHPhone& phone, ProgressProtocol& progress) {
            return phone.readFileFrom({source}, destinations, "1234", progress);
        });
    // A completed copy leaves the list; a failed one stays in it for the caller's clean-up.
    if (completed != destinations.empty()) std::abort();
    if (completed) {
        struct stat status {};
        if (::stat(destination.c_str(), &status) != 0) std::abort();
        // The copy holds exactly the data bytes of the reply, never more than was sent.
        if (static_cast<std::size_t>(status.st_size) > size) std::abort();
    }
    ::unlink(destination.c_str());
    return 0;
}
