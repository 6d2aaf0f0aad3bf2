#pragma once
// A private folder of one run of a program, kept apart from the folders of its other runs, and
// locked while the run lives so that a later start can tell the folders of runs that are over
// (ended without removing theirs, or killed) from those still in use.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>

#include "FileDescriptor.h"

namespace airh {

// A run folder or its parent could not be made or used. what() is an English message for logs;
// a front end words its own from kind() and path().
class RunFolderError : public std::system_error {
public:
    enum class Kind {
        // The parent is a link, not a folder, or someone else's: using it could lead the run's
        // files where others read them.
        ForeignParent,
        // A call of the system failed: code() says why.
        System,
    };
    RunFolderError(Kind kind, std::filesystem::path path, int error, const std::string& what)
        : std::system_error(error, std::generic_category(), what),
          kind_(kind),
          path_(std::move(path)) {}
    Kind kind() const { return kind_; }
    const std::filesystem::path& path() const { return path_; }

private:
    Kind kind_;
    std::filesystem::path path_;
};

// Layout inside the parent (every folder mode 0700):
//   parent/PREFIXxxxxxx/             one per run, locked (flock) by the run while it lives
//   parent/.starting-PREFIXxxxxxx/   a run folder being made; renamed once its run holds the lock
//
// A folder is only ever seen under its run name with its lock held, so a start that tidies up
// at the same moment as another run starts never takes the new folder for one of a dead run.
class RunFolder {
public:
    enum class AtEnd { Remove, Keep };

    // Makes this run's folder inside parent, which is made 0700 when missing and must be a folder
    // of this user (the effective user, who owns what the process makes). Raises RunFolderError.
    RunFolder(const std::filesystem::path& parent, std::string_view prefix, AtEnd atEnd);
    // Removes the folder with everything in it (AtEnd::Remove), or leaves it for a later start
    // to remove (AtEnd::Keep); either way the lock goes.
    ~RunFolder();
    RunFolder(const RunFolder&) = delete;
    RunFolder& operator=(const RunFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // Removes the folders (named prefix...) of runs that are over, and those left by runs that
    // died while making theirs; liveRun, when given, is called with each folder of a live run.
    // Does nothing in a parent that is not a folder of this user. Never fails.
    static void removeEndedRuns(const std::filesystem::path& parent, std::string_view prefix,
                                const std::function<void(const std::filesystem::path&)>& liveRun = {});

private:
    std::filesystem::path path_;
    FileDescriptor lock_;  // the folder itself, opened and locked
    AtEnd atEnd_;
};

}  // namespace airh
