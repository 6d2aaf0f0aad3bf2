// The staging folders of drags to file-list targets: private, one per drag, and removed only when
// no run can still be handing them out: its run has ended or was killed, or they are a day old.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>

#include "StagingFolders.h"
#include "TestSupport.h"

namespace {

namespace fs = std::filesystem;
using airh::test::TempDir;
using namespace std::chrono_literals;

fs::perms permissionsOf(const fs::path& path) {
    return fs::symlink_status(path).permissions() & fs::perms::all;
}

void writeFile(const fs::path& path, const std::string& contents) {
    std::ofstream(path, std::ios::binary) << contents;
}

void makeOlderThanADay(const fs::path& path) {
    fs::last_write_time(path, fs::file_time_type::clock::now() - StagingFolders::kMaxAge - 1h);
}

// A run that makes a drag folder with a staged file and is then killed; the folder's path.
fs::path stagedByAKilledRun(const fs::path& root) {
    int channel[2];
    if (::pipe(channel) != 0) return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        std::string path;
        try {
            StagingFolders run(root);
            path = run.makeDragFolder().string();
            writeFile(fs::path(path) / "staged.jpg", "staged");
        } catch (...) {
        }
        path += '\n';
        (void)!::write(channel[1], path.data(), path.size());
        ::pause();  // alive, holding its run's lock, until killed
        ::_exit(0);
    }
    ::close(channel[1]);
    std::string path;
    char c;
    while (::read(channel[0], &c, 1) == 1 && c != '\n') path += c;
    ::close(channel[0]);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    return path;
}

TEST(StagingFolders, EachDragGetsAPrivateFolderOfItsOwnAndEarlierDragsKeepTheirCopies) {
    TempDir dir;
    // The user's runtime folder may not hold the root yet.
    const fs::path root = dir.path() / "runtime" / "ah-k3001v-drag";
    StagingFolders staging(root);

    const fs::path first = staging.makeDragFolder();
    writeFile(first / "photo.jpg", "first drop");
    const fs::path second = staging.makeDragFolder();

    EXPECT_NE(first, second);
    EXPECT_EQ(first.parent_path(), second.parent_path());  // the run's folder
    EXPECT_EQ(first.parent_path().parent_path(), root);
    EXPECT_TRUE(fs::is_empty(second));
    std::ifstream staged(first / "photo.jpg");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(staged), {}), "first drop");
    for (const fs::path& folder : {root, first.parent_path(), first, second})
        EXPECT_EQ(permissionsOf(folder), fs::perms::owner_all) << folder;

    // Cleaning while the run is alive leaves its recent drags alone.
    staging.clean();
    StagingFolders(root).clean();
    EXPECT_TRUE(fs::exists(first / "photo.jpg"));
    EXPECT_TRUE(fs::exists(second));

    // The run's folder removed behind its back: the next drag gets a new one.
    fs::remove_all(first.parent_path());
    const fs::path third = staging.makeDragFolder();
    EXPECT_TRUE(fs::is_directory(third));
    EXPECT_EQ(third.parent_path().parent_path(), root);
}

TEST(StagingFolders, AStartRemovesOnlyWhatNoLiveRunCanStillBeHandingOut) {
    TempDir dir;
    const fs::path root = dir.path() / "staging";

    StagingFolders live(root);
    const fs::path recent = live.makeDragFolder();
    writeFile(recent / "recent.jpg", "recent");
    const fs::path old = live.makeDragFolder();
    writeFile(old / "old.jpg", "old");
    makeOlderThanADay(old);

    fs::path ended;
    {
        StagingFolders run(root);
        ended = run.makeDragFolder();
        writeFile(ended / "ended.jpg", "ended");
    }
    const fs::path killed = stagedByAKilledRun(root);
    ASSERT_TRUE(fs::exists(killed / "staged.jpg")) << killed;

    writeFile(root / "notes.txt", "not ours");

    StagingFolders next(root);
    next.clean();

    EXPECT_TRUE(fs::exists(recent / "recent.jpg"));
    EXPECT_FALSE(fs::exists(old));
    EXPECT_TRUE(fs::exists(old.parent_path()));  // the live run's folder itself
    EXPECT_FALSE(fs::exists(ended.parent_path()));
    EXPECT_FALSE(fs::exists(killed.parent_path()));
    EXPECT_TRUE(fs::exists(root / "notes.txt"));
}

TEST(StagingFolders, ARootThatIsNotAPrivateFolderOfTheUsersIsRefusedOrMadePrivate) {
    TempDir dir;
    const fs::path elsewhere = dir.path() / "elsewhere";
    fs::create_directory(elsewhere);

    const fs::path link = dir.path() / "link";
    fs::create_directory_symlink(elsewhere, link);
    EXPECT_THROW(StagingFolders(link).makeDragFolder(), std::system_error);
    EXPECT_TRUE(fs::is_empty(elsewhere));

    const fs::path file = dir.path() / "file";
    writeFile(file, "");
    EXPECT_THROW(StagingFolders(file).makeDragFolder(), std::system_error);

    const fs::path open = dir.path() / "open";
    fs::create_directory(open);
    fs::permissions(open, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    EXPECT_TRUE(fs::exists(StagingFolders(open).makeDragFolder()));
    EXPECT_EQ(permissionsOf(open), fs::perms::owner_all);
}

}  // namespace
