// The private staging folders of drags to file managers that take a file list.
#include "StagingFolders.h"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr char kRunPrefix[] = "run-";
constexpr char kDragPrefix[] = "drag-";
constexpr char kUniqueSuffix[] = "XXXXXX";

bool startsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

// A new folder, readable by its owner only, named prefix and six random characters.
fs::path makeUniqueFolder(const fs::path& folder, const char* prefix) {
    std::string pattern = (folder / (std::string(prefix) + kUniqueSuffix)).string();
    if (!::mkdtemp(pattern.data()))
        throw std::system_error(errno, std::generic_category(),
                                "cannot make a folder in " + folder.string());
    return pattern;
}

void removeOldDragFolders(const fs::path& runFolder) {
    const fs::file_time_type tooOld = fs::file_time_type::clock::now() - StagingFolders::kMaxAge;
    std::error_code error;
    // Removing entries while reading the folder is safe: it only leaves open whether the reading
    // still sees them.
    for (fs::directory_iterator it(runFolder, error), end; !error && it != end; it.increment(error)) {
        if (!startsWith(it->path().filename().string(), kDragPrefix)) continue;
        std::error_code ignored;
        const fs::file_time_type modified = fs::last_write_time(it->path(), ignored);
        if (ignored || modified >= tooOld) continue;
        fs::remove_all(it->path(), ignored);  // symbolic links inside go themselves, never followed
    }
}

}  // namespace

StagingFolders::StagingFolders(fs::path root) : root_(std::move(root)) {}

void StagingFolders::clean() {
    airh::RunFolder::removeEndedRuns(root_, kRunPrefix, removeOldDragFolders);
}

fs::path StagingFolders::makeDragFolder() {
    std::error_code error;
    // Removed behind this run's back: a new one.
    if (run_ && !fs::is_directory(fs::symlink_status(run_->path(), error))) run_.reset();
    // Its lock goes with this run, its drags' copies stay.
    if (!run_) run_.emplace(root_, kRunPrefix, airh::RunFolder::AtEnd::Keep);
    return makeUniqueFolder(run_->path(), kDragPrefix);
}
