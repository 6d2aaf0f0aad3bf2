// A run's private folder: made private inside a parent of this user's, locked while the run
// lives, and removed by a later start only once no live run can hold it.
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <set>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "FileDescriptor.h"
#include "RunFolder.h"
#include "TestSupport.h"

namespace {

namespace fs = std::filesystem;
using airh::FileDescriptor;
using airh::RunFolder;
using airh::RunFolderError;
using airh::test::TempDir;
using namespace std::chrono_literals;

constexpr char kPrefix[] = "run-";

fs::perms permissionsOf(const fs::path& path) {
    return fs::symlink_status(path).permissions() & fs::perms::all;
}

void writeFile(const fs::path& path, const std::string& contents) {
    std::ofstream(path, std::ios::binary) << contents;
}

void makeADayOld(const fs::path& path) {
    fs::last_write_time(path, fs::file_time_type::clock::now() - 24h);
}

// A run in a process of its own, holding its folder (with a file in it) until killed.
class RunInChild {
public:
    explicit RunInChild(const fs::path& parent) {
        int channel[2];
        if (::pipe(channel) != 0) return;
        child_ = ::fork();
        if (child_ == 0) {
            ::close(channel[0]);
            std::string path;
            try {
                RunFolder run(parent, kPrefix, RunFolder::AtEnd::Remove);
                writeFile(run.path() / "copy", "in use");
                path = run.path().string() + '\n';
                (void)!::write(channel[1], path.data(), path.size());
                ::pause();  // alive, holding the lock, until killed
            } catch (...) {
            }
            ::_exit(1);
        }
        ::close(channel[1]);
        char c;
        while (::read(channel[0], &c, 1) == 1 && c != '\n') folder_ += c;
        ::close(channel[0]);
    }
    ~RunInChild() { kill(); }
    void kill() {
        if (child_ <= 0) return;
        ::kill(child_, SIGKILL);
        ::waitpid(child_, nullptr, 0);
        child_ = -1;
    }
    const fs::path& folder() const { return folder_; }

private:
    pid_t child_ = -1;
    fs::path folder_;
};

TEST(RunFolder, IsPrivateInsideAParentMadePrivateAndEachRunHasItsOwn) {
    TempDir dir;
    struct Case {
        const char* what;
        fs::path parent;
        std::function<void(const fs::path&)> prepare;
    } cases[] = {
        {"a parent missing, and the folder above it too", dir.path() / "cache" / "airh", {}},
        {"a parent others may enter", dir.path() / "open",
         [](const fs::path& parent) {
             fs::create_directory(parent);
             fs::permissions(parent, fs::perms::owner_all | fs::perms::group_all |
                                         fs::perms::others_read | fs::perms::others_exec);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.prepare) c.prepare(c.parent);
        fs::path removed, kept;
        {
            RunFolder first(c.parent, kPrefix, RunFolder::AtEnd::Remove);
            RunFolder second(c.parent, kPrefix, RunFolder::AtEnd::Keep);
            removed = first.path();
            kept = second.path();
            EXPECT_NE(removed, kept);
            for (const fs::path& folder : {c.parent, removed, kept}) {
                EXPECT_TRUE(fs::is_directory(fs::symlink_status(folder))) << folder;
                EXPECT_EQ(permissionsOf(folder), fs::perms::owner_all) << folder;
            }
            for (const fs::path& folder : {removed, kept}) {
                EXPECT_EQ(folder.parent_path(), c.parent);
                EXPECT_EQ(folder.filename().string().rfind(kPrefix, 0), 0u) << folder;
            }
            writeFile(removed / "copy", "x");
            writeFile(kept / "copy", "x");
        }
        EXPECT_FALSE(fs::exists(removed));
        EXPECT_TRUE(fs::exists(kept / "copy"));
    }
}

TEST(RunFolder, AParentThatIsNotAFolderOfThisUserIsRefusedUntouched) {
    TempDir dir;
    const fs::path elsewhere = dir.path() / "elsewhere";
    fs::create_directory(elsewhere);
    const fs::path link = dir.path() / "link";
    fs::create_directory_symlink(elsewhere, link);
    const fs::path file = dir.path() / "file";
    writeFile(file, "");
    // Someone else's: as root, a folder given to another user; otherwise the root folder.
    fs::path foreign = "/";
    if (::geteuid() == 0) {
        foreign = dir.path() / "theirs";
        fs::create_directory(foreign);
        fs::permissions(foreign, fs::perms::all);
        ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0);
    }
    const struct {
        const char* what;
        fs::path parent;
    } cases[] = {{"a link to a folder", link}, {"a file", file}, {"someone else's folder", foreign}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto before = fs::symlink_status(c.parent).permissions();
        try {
            RunFolder run(c.parent, kPrefix, RunFolder::AtEnd::Remove);
            ADD_FAILURE() << "made " << run.path();
        } catch (const RunFolderError& failure) {
            EXPECT_EQ(failure.kind(), RunFolderError::Kind::ForeignParent);
            EXPECT_EQ(failure.path(), c.parent);
        }
        EXPECT_EQ(fs::symlink_status(c.parent).permissions(), before);
        // Tidying up there removes nothing either.
        RunFolder::removeEndedRuns(c.parent, kPrefix);
    }
    EXPECT_TRUE(fs::is_empty(elsewhere));
    if (foreign != "/") {
        EXPECT_TRUE(fs::is_empty(foreign));
    }
}

TEST(RunFolder, AStartRemovesTheFoldersOfRunsThatAreOverAndNoLiveRunsFolder) {
    TempDir dir;
    const fs::path parent = dir.path() / "runs";

    // Live runs: another run of this process (another open of its lock) and one of another.
    RunFolder live(parent, kPrefix, RunFolder::AtEnd::Keep);
    RunInChild liveChild(parent);
    ASSERT_TRUE(fs::exists(liveChild.folder() / "copy")) << liveChild.folder();

    // Over: ended leaving its folder, killed, and what a removal cut short left (no lock file).
    fs::path ended;
    {
        RunFolder run(parent, kPrefix, RunFolder::AtEnd::Keep);
        ended = run.path();
        writeFile(ended / "copy", "left");
    }
    RunInChild killed(parent);
    ASSERT_TRUE(fs::exists(killed.folder() / "copy")) << killed.folder();
    killed.kill();
    const fs::path unlocked = parent / "run-cutoff";
    fs::create_directory(unlocked);
    writeFile(unlocked / "copy", "left");

    // Folders being made: one just made, one whose run holds its lock however long it takes; and
    // one a run that died while making it left a day ago.
    const fs::path starting = parent / ".starting-run-aaaaaa";
    const fs::path slowStarting = parent / ".starting-run-bbbbbb";
    const fs::path deadStarting = parent / ".starting-run-cccccc";
    for (const fs::path& folder : {starting, slowStarting, deadStarting}) fs::create_directory(folder);
    writeFile(slowStarting / ".lock", "");
    FileDescriptor slowLock(::open((slowStarting / ".lock").c_str(), O_RDWR | O_CLOEXEC));
    ASSERT_EQ(::flock(slowLock.get(), LOCK_EX | LOCK_NB), 0);
    makeADayOld(slowStarting);
    makeADayOld(deadStarting);

    // Not this kind of run's: other names, and a link named like a run.
    const fs::path elsewhere = dir.path() / "elsewhere";
    fs::create_directory(elsewhere);
    writeFile(elsewhere / ".lock", "");
    fs::create_directory_symlink(elsewhere, parent / "run-link");
    fs::create_directory(parent / "mount-other");
    writeFile(parent / "notes.txt", "not ours");

    std::set<fs::path> reported;
    RunFolder::removeEndedRuns(parent, kPrefix,
                               [&](const fs::path& folder) { reported.insert(folder); });

    EXPECT_TRUE(fs::exists(live.path()));
    EXPECT_TRUE(fs::exists(liveChild.folder() / "copy"));
    EXPECT_EQ(reported, (std::set<fs::path>{live.path(), liveChild.folder()}));
    for (const fs::path& over : {ended, killed.folder(), unlocked, deadStarting})
        EXPECT_FALSE(fs::exists(over)) << over;
    for (const fs::path& kept : {starting, slowStarting, parent / "mount-other", parent / "notes.txt"})
        EXPECT_TRUE(fs::exists(kept)) << kept;
    EXPECT_TRUE(fs::is_symlink(parent / "run-link"));
    EXPECT_TRUE(fs::exists(elsewhere / ".lock"));

    // A start made while the folder of another is half made still gets one of its own.
    RunFolder next(parent, kPrefix, RunFolder::AtEnd::Remove);
    EXPECT_TRUE(fs::exists(next.path()));
}

// Starts that each tidy up while the others make their folders: a folder is only ever removed
// once its run is over, so every run finds its folder and its file there until it ends.
TEST(RunFolder, ConcurrentStartsNeverRemoveEachOthersFolder) {
    TempDir dir;
    const fs::path parent = dir.path() / "runs";
    constexpr int kProcesses = 4;
    constexpr int kRunsEach = 150;

    int gate[2];
    ASSERT_EQ(::pipe(gate), 0);
    std::vector<pid_t> children;
    for (int i = 0; i < kProcesses; ++i) {
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(gate[1]);
            char c;
            (void)!::read(gate[0], &c, 1);  // all start together once the gate closes
            int status = 0;
            try {
                for (int run = 0; run < kRunsEach && status == 0; ++run) {
                    RunFolder::removeEndedRuns(parent, kPrefix);
                    // Half the runs leave their folder, so that there is always some to remove.
                    RunFolder mine(parent, kPrefix,
                                   run % 2 ? RunFolder::AtEnd::Keep : RunFolder::AtEnd::Remove);
                    writeFile(mine.path() / "copy", "mine");
                    RunFolder::removeEndedRuns(parent, kPrefix);
                    if (!fs::exists(mine.path() / "copy") || !fs::exists(mine.path() / ".lock"))
                        status = 2;
                }
            } catch (...) {
                status = 3;
            }
            ::_exit(status);
        }
        ASSERT_GT(child, 0);
        children.push_back(child);
    }
    ::close(gate[0]);
    ::close(gate[1]);
    for (pid_t child : children) {
        int status = -1;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    }

    // Every run is over now: nothing of theirs is left once tidied.
    RunFolder::removeEndedRuns(parent, kPrefix);
    EXPECT_TRUE(fs::is_empty(parent));
}

}  // namespace
