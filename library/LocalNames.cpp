/*
 * Turns handset names into plain local file names and finds one that is not taken. Searching and
 * creating both clean the name first, then try the same candidates: the name itself, then numbers
 * from 1 up. A search alone reserves nothing, so another program may still take its result;
 * creating the empty file is what claims the name.
 */
#include "LocalNames.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "AirHPhoneException.h"

namespace airh {

namespace {

constexpr char kUnnamed[] = "unnamed";
constexpr char kReplacement = '_';

// lstat looks at the link itself. Any failure counts as free, so a folder that cannot be read
// shows up only when the file is created.
bool occupied(const std::filesystem::path& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0;
}

// Candidates in order: the name itself, then numbered from `from` on.
std::filesystem::path candidate(const std::filesystem::path& folder, const std::string& name,
                                int n) {
    return folder / (n == 0 ? name : numberedFileName(name, n));
}

// The bound on n keeps the increment from overflowing.
int firstFree(const std::filesystem::path& folder, const std::string& name, int from) {
    int n = from;
    while (occupied(candidate(folder, name, n)) && n < INT_MAX) ++n;
    return n;
}

}  // namespace

std::string numberedFileName(const std::string& name, int n) {
    // The extension is what follows the last point.
    auto dot = name.find_last_of('.');
    std::string stem = name;
    std::string extension;
    // For ".hidden" the only point is at 0, so the whole name stays the stem.
    if (dot != std::string::npos && dot != 0) {
        stem = name.substr(0, dot);
        extension = name.substr(dot + 1);
    }
    return stem + "-" + std::to_string(n) + "." + extension;
}

std::string safeFileName(const std::string& handsetName) {
    if (handsetName.empty()) return kUnnamed;
    if (handsetName == "." || handsetName == "..") return kReplacement + handsetName;
    std::string name = handsetName;
    for (char& c : name)
        if (c == '/' || c == '\0') c = kReplacement;
    return name;
}

std::filesystem::path freeFileName(const std::filesystem::path& folder, const std::string& name) {
    std::string safe = safeFileName(name);
    return candidate(folder, safe, firstFree(folder, safe, 0));
}

std::filesystem::path createPlaceholder(const std::filesystem::path& folder,
                                        const std::string& name) {
    std::string safe = safeFileName(name);
    for (int n = firstFree(folder, safe, 0);; n = firstFree(folder, safe, n + 1)) {
        auto path = candidate(folder, safe, n);
        // O_EXCL makes the test and the creation one step.
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd != -1) {
            ::close(fd);
            return path;
        }
        // Taken since the test: someone else's file now, so on to the next number.
        if (errno == EEXIST && n < INT_MAX) continue;
        throw AirHPhoneException(AirHPhoneException::Kind::CannotCreateFile, std::strerror(errno));
    }
}

}  // namespace airh
