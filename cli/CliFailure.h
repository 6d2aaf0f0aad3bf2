#pragma once
// Failures the tool reports itself, and its exit statuses.
#include <stdexcept>
#include <string>

namespace airh::cli {

// Exit statuses of the tool.
inline constexpr int kExitDone = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitPassword = 3;
// backup --check: the backup and the handset differ.
inline constexpr int kExitDiffers = 4;
// A copy stopped between files by Ctrl-C: as a shell reports a program that SIGINT ended.
inline constexpr int kExitStopped = 130;

// A failure the tool reports itself (not one of the library's): what() is the message for
// standard error, status the exit status.
class CliFailure : public std::runtime_error {
public:
    CliFailure(int status, const std::string& message)
        : std::runtime_error(message), status_(status) {}
    int status() const { return status_; }

private:
    int status_;
};

}  // namespace airh::cli
