// The desktop's mount of the handset seen from outside the program that serves it.
#include "DesktopMount.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

#include "UserText.h"

// Finds the handset's mount in the kernel's mount table and takes it down by running fusermount3.
// The unmount starts with the same table check, so no helper is spawned for a mount point that
// isn't there, and then collects through a pipe what the helper prints. An exit code of 0 gives an
// empty text; a failure gives a text to show, in the helper's own words where it said something.
extern char** environ;

namespace airh::folder {

namespace {

// The kernel writes a space, tab, newline and backslash of a path in the mount table as \ooo.
std::string unescaped(const std::string& field) {
    std::string path;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() + 1) {
            const std::string digits = field.substr(i + 1, 3);
            if (digits.find_first_not_of("01234567") == std::string::npos) {
                // The digits are one byte in octal: \040 gives 32, a space, so a\040b becomes "a
                // b". The loop's own step then passes the backslash.
                path += static_cast<char>(std::stoi(digits, nullptr, 8));
                i += 3;
                continue;
            }
        }
        path += field[i];
    }
    return path;
}

}  // namespace

bool handsetMountedOn(const std::filesystem::path& mountPoint) {
    std::ifstream table("/proc/self/mountinfo");
    std::string line;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string id, parent, device, root, point;
        fields >> id >> parent >> device >> root >> point;
        // The optional fields before the separator vary in number, so the type is found after " -
        // " and not by counting fields.
        std::size_t separator = line.find(" - ");
        if (separator == std::string::npos) continue;
        std::istringstream tail(line.substr(separator + 3));
        std::string type;
        tail >> type;
        // Compared as text: mountPoint must be the absolute path as the kernel writes it, without
        // a trailing slash.
        if (type == "fuse.airh" && unescaped(point) == mountPoint.string()) return true;
    }
    return false;
}

std::string unmountHandset(const std::filesystem::path& mountPoint) {
    if (!handsetMountedOn(mountPoint))
        return translate("airh", "The AIR-EDGE PHONE is not mounted on %1.").arg(mountPoint.string());
    int output[2];
    // Both ends close on exec; the helper keeps only the copies that dup2 makes as its stdout and
    // stderr.
    if (::pipe2(output, O_CLOEXEC) != 0) return std::strerror(errno);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDERR_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    const std::string path = mountPoint.string();
    char helper[] = "fusermount3";
    char option[] = "-u";
    char* argv[] = {helper, option, const_cast<char*>(path.c_str()), nullptr};
    pid_t child = -1;
    int spawned = ::posix_spawnp(&child, helper, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(output[1]);
    if (spawned != 0) {
        ::close(output[0]);
        return translate("airh", "Couldn't run %1: %2").arg(helper, std::strerror(spawned));
    }
    std::string said;
    char buffer[512];
    // Read to the end before waitpid: a helper blocked on a full pipe would never exit. The end
    // comes only because the parent has closed its own writing end.
    for (ssize_t count; (count = ::read(output[0], buffer, sizeof buffer)) != 0;) {
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) break;
        said.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(output[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {};
    while (!said.empty() && (said.back() == '\n' || said.back() == ' ')) said.pop_back();
    return said.empty() ? translate("airh", "%1 failed.").arg(helper) : said;
}

}  // namespace airh::folder
