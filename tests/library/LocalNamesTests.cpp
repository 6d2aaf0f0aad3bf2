// Local names for files from the handset: never outside the chosen folder, never over a file
// that exists.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <thread>

#include "AirHPhoneException.h"
#include "LocalNames.h"
#include "TestSupport.h"

using namespace airh;
using namespace airh::test;
namespace fs = std::filesystem;

namespace {

// The stream is a temporary, so it is closed and its bytes are on file before the next statement
// looks at them. A file already there is overwritten.
void writeFile(const fs::path& path, const std::string& contents) {
    std::ofstream(path, std::ios::binary) << contents;
}
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // The empty braces are the end-of-stream iterator. A file that cannot be opened reads as an
    // empty string, not as an error.
    return {std::istreambuf_iterator<char>(in), {}};
}

// Slashes and NUL bytes turn into one underscore each, so "../../etc/passwd" becomes
// ".._.._etc_passwd", a single path component. The exact names "." and ".." get an underscore in
// front because they would mean a folder; "..." and ".hidden" are ordinary names and stay. The NUL
// case passes its length, 3, since a plain literal would end at the NUL.
TEST(LocalNames, HandsetNamesBecomePlainFileNames) {
    struct Case {
        std::string handset;
        std::string local;
    } cases[] = {
        {"photo.jpg", "photo.jpg"},
        {"表ソ①.txt", "表ソ①.txt"},
        {"", "unnamed"},
        {".", "_."},
        {"..", "_.."},
        {"../../etc/passwd", ".._.._etc_passwd"},
        {"/", "_"},
        {"a/b", "a_b"},
        {std::string("a\0b", 3), "a_b"},
        {"...", "..."},
        {".hidden", ".hidden"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.handset));
        EXPECT_EQ(safeFileName(c.handset), c.local);
        // Already safe: unchanged a second time.
        EXPECT_EQ(safeFileName(c.local), c.local);
    }
}

// The name is made safe first, then numbered before its last dot, with the lowest free number:
// with photo.jpg and photo-2.jpg there, the result is photo-1.jpg. A name without an extension
// still gets the dot, as in "memo-1.", and a leading dot does not begin an extension, so ".hidden"
// gives ".hidden-1.".
TEST(LocalNames, FreeNameIsNumberedPastEverythingThatExists) {
    struct Case {
        const char* name;
        std::vector<std::string> existing;
        const char* free;
    } cases[] = {
        {"photo.jpg", {}, "photo.jpg"},
        {"photo.jpg", {"photo.jpg"}, "photo-1.jpg"},
        {"photo.jpg", {"photo.jpg", "photo-1.jpg"}, "photo-2.jpg"},
        {"photo.jpg", {"photo.jpg", "photo-2.jpg"}, "photo-1.jpg"},
        {"archive.tar.gz", {"archive.tar.gz"}, "archive.tar-1.gz"},
        {"memo", {"memo"}, "memo-1."},
        {"memo", {"memo", "memo-1."}, "memo-2."},
        {".hidden", {".hidden"}, ".hidden-1."},
        {"", {"unnamed"}, "unnamed-1."},
        {"..", {}, "_.."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir folder;
        for (const auto& name : c.existing) writeFile(folder.path() / name, "x");
        EXPECT_EQ(freeFileName(folder.path(), c.name), folder.path() / c.free);
    }
}

TEST(LocalNames, WhatExistsIsTestedWithoutFollowingLinks) {
    TempDir folder;
    // A test that follows links would call this name free, since the link's target does not exist.
    // The name is taken all the same, and so is the next one, by a folder.
    fs::create_symlink(folder.path() / "nowhere", folder.path() / "photo.jpg");  // dangling
    fs::create_directory(folder.path() / "photo-1.jpg");
    EXPECT_EQ(freeFileName(folder.path(), "photo.jpg"), folder.path() / "photo-2.jpg");

    // The placeholder is not created through the dangling link either.
    auto placeholder = createPlaceholder(folder.path(), "photo.jpg");
    EXPECT_EQ(placeholder, folder.path() / "photo-2.jpg");
    EXPECT_FALSE(fs::exists(folder.path() / "nowhere"));
}

TEST(LocalNames, PlaceholdersAreEmptyNewFilesThatLeaveExistingOnesAlone) {
    TempDir folder;
    writeFile(folder.path() / "photo.jpg", "the user's own photo");
    auto first = createPlaceholder(folder.path(), "photo.jpg");
    // The first placeholder already occupies photo-1.jpg, which is what reserves the name and
    // pushes this call on to 2.
    auto second = createPlaceholder(folder.path(), "photo.jpg");
    EXPECT_EQ(first, folder.path() / "photo-1.jpg");
    EXPECT_EQ(second, folder.path() / "photo-2.jpg");
    EXPECT_EQ(fs::file_size(first), 0u);
    EXPECT_EQ(fs::file_size(second), 0u);
    EXPECT_EQ(readFile(folder.path() / "photo.jpg"), "the user's own photo");

    // Hostile names stay inside the folder.
    TempDir outer;
    // The target is one level down so that an uncleaned "../escape" would land in the outer
    // temporary folder, where the check below can see it.
    fs::create_directory(outer.path() / "inside");
    auto escaped = createPlaceholder(outer.path() / "inside", "../escape");
    EXPECT_EQ(escaped.parent_path(), outer.path() / "inside");
    EXPECT_FALSE(fs::exists(outer.path() / "escape"));
    EXPECT_EQ(createPlaceholder(outer.path() / "inside", "..").filename(), "_..");
}

TEST(LocalNames, RacingCreatorsNeverShareAName) {
    TempDir folder;
    constexpr int kThreads = 6;
    constexpr int kEach = 25;
    // Sized before any thread starts: each thread appends to its own element and the outer vector
    // never reallocates, so no lock is needed.
    std::vector<std::vector<fs::path>> made(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) made[t].push_back(createPlaceholder(folder.path(), "a.jpg"));
        });
    for (auto& thread : threads) thread.join();

    std::set<fs::path> distinct;
    for (const auto& paths : made) distinct.insert(paths.begin(), paths.end());
    // A name handed out twice would collapse in the set and leave fewer than 6 * 25 = 150 paths.
    EXPECT_EQ(distinct.size(), std::size_t(kThreads * kEach));
    // The folder itself must hold the same 150 entries, so no attempt that lost a race leaves an
    // extra file behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()),
              kThreads * kEach);
}

TEST(LocalNames, PlaceholderThatCannotBeCreatedIsReported) {
    TempDir folder;
    try {
        // Here creation fails because the folder is missing, not because the name is taken, so
        // trying further numbers could not help and the call has to throw.
        createPlaceholder(folder.path() / "missing", "a.jpg");
        FAIL() << "no failure";
    } catch (const AirHPhoneException& e) {
        EXPECT_STREQ(e.what(), "Couldn't create a file.");
        EXPECT_FALSE(e.detail().empty());
    }
}

}  // namespace
