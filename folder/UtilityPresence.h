#pragma once
// Whether the desktop utility's window is open, for the programs that would otherwise tell the
// user about the handset: while a window is open it holds a shared lock on one file in the user's
// runtime folder, which the kernel releases however the utility ends.
#include <filesystem>
#include <memory>

namespace airh::folder {

class UtilityPresence {
public:
    // The lock file: $XDG_RUNTIME_DIR/ah-k3001v-window.lock, else in ~/.cache/airh. No value when
    // neither XDG_RUNTIME_DIR nor HOME is set.
    static std::filesystem::path lockPath();

    // Held while the returned object lives; null when the lock file cannot be made (then the
    // window simply goes unseen, and the user may get a notice the window would have made
    // needless).
    static std::unique_ptr<UtilityPresence> announce();
    // True while some utility holds the lock.
    static bool windowOpen();

    ~UtilityPresence();
    UtilityPresence(const UtilityPresence&) = delete;
    UtilityPresence& operator=(const UtilityPresence&) = delete;

private:
    explicit UtilityPresence(int fd) : fd_(fd) {}
    int fd_;
};

}  // namespace airh::folder
