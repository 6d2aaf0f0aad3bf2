#pragma once
// What the folder's two FUSE servers share: the signal that tells a request it was interrupted,
// and the mount point as /proc shows it.
#include <csignal>
#include <string>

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

// The path with every link resolved, as /proc shows the files below it; taken before the mount,
// which would answer for the folder itself afterwards.
std::string realPath(const std::string& path);

}  // namespace airh::folder
