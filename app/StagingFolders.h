#pragma once
// The private folders where a drag's files are copied for file managers that take a file list.
#include <chrono>
#include <filesystem>
#include <optional>

#include "RunFolder.h"

// A file manager that takes a file list copies the staged files itself, possibly in the
// background and for a while, even after this program has ended. So a run never removes staged
// copies it has handed out; instead each start removes what can no longer be in use: the folders
// of runs that are no longer alive (ended, or killed) and staged folders older than a day.
//
// Layout, every folder readable by its owner only:
//   root/run-XXXXXX/         one per run (a RunFolder), locked by the run while it is alive
//   root/run-XXXXXX/drag-XXXXXX/   one per drag
class StagingFolders {
public:
    // Staged copies this old are no longer being taken by anyone.
    static constexpr std::chrono::hours kMaxAge{24};

    explicit StagingFolders(std::filesystem::path root);
    ~StagingFolders() = default;  // releases the run's lock; its files stay for the next start to judge
    StagingFolders(const StagingFolders&) = delete;
    StagingFolders& operator=(const StagingFolders&) = delete;

    // Removes the folders of runs no longer alive and, of live runs, the drag folders older than
    // kMaxAge. Leaves anything else in the root alone; never fails.
    void clean();
    // A new empty folder for one drag's copies, in this run's folder (made on first use). Throws
    // std::system_error when it cannot be made, or when the root is not a folder of this user's.
    std::filesystem::path makeDragFolder();

private:
    std::filesystem::path root_;
    std::optional<airh::RunFolder> run_;  // made at the first drag
};
