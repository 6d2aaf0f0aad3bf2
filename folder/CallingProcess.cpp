// What /proc tells of a process that calls into the mount.
#include "CallingProcess.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace airh::folder {

namespace {

// The process flag of a thread that is exiting (include/linux/sched.h).
constexpr unsigned long kExitingFlag = 0x00000004;
// Fields of /proc/PID/stat, counted from 1 as proc(5) counts them.
constexpr int kFlagsField = 9;
constexpr int kExitCodeField = 52;
// An exit code as wait() reports it: the low seven bits are the signal that ended the process.
constexpr int kSignalBits = 0x7f;
// What the kernel appends to the path of a descriptor whose name was removed.
const std::string kDeletedMark = " (deleted)";

std::string procPath(pid_t thread, const std::string& rest) {
    return "/proc/" + std::to_string(thread) + "/" + rest;
}

}  // namespace

std::optional<int> dyingOfSignal(pid_t thread) {
    if (thread <= 0) return std::nullopt;
    std::ifstream file(procPath(thread, "stat"));
    std::string text;
    if (!std::getline(file, text)) return std::nullopt;
    // The command name (field 2) is in parentheses and may hold anything, spaces and parentheses
    // included: the fields after it start after the last ')'.
    std::size_t end = text.rfind(')');
    if (end == std::string::npos) return std::nullopt;
    std::istringstream fields(text.substr(end + 1));
    std::string field;
    unsigned long flags = 0;
    long exitCode = -1;
    for (int number = 3; fields >> field; ++number) {
        if (number == kFlagsField) flags = std::strtoul(field.c_str(), nullptr, 10);
        if (number == kExitCodeField) exitCode = std::strtol(field.c_str(), nullptr, 10);
    }
    if (!(flags & kExitingFlag) || exitCode < 0) return std::nullopt;
    int signal = static_cast<int>(exitCode) & kSignalBits;
    if (signal == 0) return std::nullopt;
    return signal;
}

std::vector<std::string> namesOpenForWriting(pid_t thread, const std::string& folder) {
    std::vector<std::string> names;
    if (thread <= 0) return names;
    std::string descriptors = procPath(thread, "fd");
    DIR* listing = ::opendir(descriptors.c_str());
    if (!listing) return names;
    const std::string prefix = folder + "/";
    while (dirent* entry = ::readdir(listing)) {
        std::string number = entry->d_name;
        if (number == "." || number == "..") continue;
        char target[PATH_MAX];
        ssize_t length = ::readlink((descriptors + "/" + number).c_str(), target, sizeof target);
        if (length <= 0 || static_cast<std::size_t>(length) >= sizeof target) continue;
        std::string path(target, static_cast<std::size_t>(length));
        if (path.compare(0, prefix.size(), prefix) != 0) continue;
        // The kernel marks the path of a file whose name it no longer trusts as deleted; FUSE
        // does so when it looks a name up again while the file is being made. The name is still
        // the one the program opened.
        if (path.size() > prefix.size() + kDeletedMark.size() &&
            path.compare(path.size() - kDeletedMark.size(), kDeletedMark.size(), kDeletedMark) == 0)
            path.resize(path.size() - kDeletedMark.size());
        // The open flags, in octal, from the descriptor's fdinfo.
        std::ifstream info(procPath(thread, "fdinfo/" + number));
        const std::string field = "flags:";
        std::string line;
        long flags = -1;
        while (std::getline(info, line)) {
            if (line.rfind(field, 0) == 0) flags = std::strtol(line.c_str() + field.size(), nullptr, 8);
        }
        if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY) continue;
        names.push_back(path.substr(prefix.size()));
    }
    ::closedir(listing);
    return names;
}

}  // namespace airh::folder
