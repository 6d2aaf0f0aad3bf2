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
    // The braces above leave sa_flags at zero, so a ppoll that this signal reaches returns with
    // EINTR and its loop can ask fuse_interrupted().
    interrupt.sa_handler = ignoreInterrupt;
    sigemptyset(&interrupt.sa_mask);
    ::sigaction(kInterruptSignal, &interrupt, &previous_);
}

// The disposition is process-wide, so overlapping instances must end in reverse order. Both mounts
// hold this as a member, restored only after their destructor body has run fuse_destroy.
InterruptSignal::~InterruptSignal() { ::sigaction(kInterruptSignal, &previous_, nullptr); }

void configureRequests(fuse_config& config, double attributeSeconds) {
    config.intr = 1;
    config.intr_signal = kInterruptSignal;
    config.attr_timeout = attributeSeconds;
    config.entry_timeout = attributeSeconds;
    config.negative_timeout = 0;
}

void fillFolder(void* buffer, fuse_fill_dir_t fill, const std::vector<std::string>& names) {
    // Offset 0 hands libfuse the whole listing in one pass, which is why the readdir handlers
    // ignore their offset argument.
    fill(buffer, ".", nullptr, 0, fuse_fill_dir_flags(0));
    fill(buffer, "..", nullptr, 0, fuse_fill_dir_flags(0));
    for (const std::string& entry : names)
        if (fill(buffer, entry.c_str(), nullptr, 0, fuse_fill_dir_flags(0)) != 0) break;
}

std::string realPath(const std::string& path) {
    std::error_code error;
    std::filesystem::path real = std::filesystem::canonical(path, error);
    // canonical fails when the path doesn't exist, for example; the path then comes back as given,
    // without an exception.
    return error ? path : real.string();
}

}  // namespace airh::folder
