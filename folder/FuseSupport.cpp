// What the folder's two FUSE servers share.
#include "FuseSupport.h"

#include <filesystem>
#include <system_error>

namespace airh::folder {

namespace {

void ignoreInterrupt(int) {}

}  // namespace

InterruptSignal::InterruptSignal() {
    struct sigaction interrupt {};
    interrupt.sa_handler = ignoreInterrupt;
    sigemptyset(&interrupt.sa_mask);
    ::sigaction(kInterruptSignal, &interrupt, &previous_);
}

InterruptSignal::~InterruptSignal() { ::sigaction(kInterruptSignal, &previous_, nullptr); }

std::string realPath(const std::string& path) {
    std::error_code error;
    std::filesystem::path real = std::filesystem::canonical(path, error);
    return error ? path : real.string();
}

}  // namespace airh::folder
