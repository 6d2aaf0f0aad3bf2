#pragma once
// What the folder's two FUSE servers share: the signal that tells a request it was interrupted,
// the requests' common settings, the listing of a folder, and the mount point as /proc shows it.
// libfuse 3.12: the loop configuration object.
#ifndef FUSE_USE_VERSION
#define FUSE_USE_VERSION 312
#endif
#include <csignal>
#include <fuse3/fuse.h>
#include <string>
#include <vector>

namespace airh::folder {

// libfuse tells the thread of a request that the kernel interrupted (the calling program got a
// signal) by sending it this signal, again each second until the request ends.
inline constexpr int kInterruptSignal = SIGUSR1;

// While it lives, the interrupt signal is caught by a handler that does nothing: libfuse installs
// none when interrupts are turned on, and the signal's default would end the program. Without
// SA_RESTART, so that the signal ends a wait.
class InterruptSignal {
public:
    InterruptSignal();
    ~InterruptSignal();
    InterruptSignal(const InterruptSignal&) = delete;
    InterruptSignal& operator=(const InterruptSignal&) = delete;

private:
    struct sigaction previous_ {};
};

// Turns on interrupts (a program that gets a signal while a call of it waits gets the call
// interrupted: fuse_interrupted() says so in the request's thread) and keeps names and attributes
// for attributeSeconds, missing names not at all (a file that appears is seen at once).
void configureRequests(fuse_config& config, double attributeSeconds);

// A folder's entries as readdir gives them: "." and "..", then the names.
void fillFolder(void* buffer, fuse_fill_dir_t fill, const std::vector<std::string>& names);

// The path with every link resolved, as /proc shows the files below it; taken before the mount,
// which would answer for the folder itself afterwards.
std::string realPath(const std::string& path);

}  // namespace airh::folder
