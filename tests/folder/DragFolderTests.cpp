// The folder a drag offers: driven call by call as FUSE would, with the front end's copy played
// by the test, and once through a real FUSE mount read by a program of its own.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <fstream>
#include <future>
#include <mutex>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "DragFolder.h"
#include "DragFolderMount.h"
#include "FuseMount.h"
#include "MountCache.h"
#include "TestSupport.h"

using namespace airh;
using namespace airh::folder;
using namespace airh::test;
namespace fs = std::filesystem;
using Handle = DragFolder::Handle;

namespace {

constexpr auto kDeadline = std::chrono::seconds(10);
const AirHFile::Date kDate =
    std::chrono::sys_days{std::chrono::year{2006} / 5 / 4} + std::chrono::hours{13};

std::string contentOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void append(const std::string& path, const std::string& data) {
    std::ofstream(path, std::ios::binary | std::ios::app) << data;
}

class DragFolderTest : public ::testing::Test {
protected:
    DragFolderTest()
        : cache(cacheParent.path()),
          folder(cache, DragFolder::Settings{
                            .owner = 1234,
                            .group = 5678,
                            .wanted =
                                [this](DragFolder::OfferId offer) {
                                    std::lock_guard<std::mutex> lock(mutex);
                                    wanted.push_back(offer);
                                    changed.notify_all();
                                },
                            .readInterrupted =
                                [this] {
                                    std::lock_guard<std::mutex> lock(mutex);
                                    ++waits;
                                    changed.notify_all();
                                    return interrupt;
                                },
                        }) {}

    // Two files as the handset lists them: a photo of 9000 bytes and a note with a Japanese name.
    DragFolder::Offer offerTwo() {
        return folder.offer({fileRecord("photo.jpg", "JPEG", 9000, kDate),
                             fileRecord("メモ.txt", "TEXT", 5, kDate)});
    }

    // An open of a file whose first bytes are there already.
    Handle opened(const std::string& path) {
        Handle handle = 0;
        EXPECT_EQ(folder.open(path, O_RDONLY, handle), 0) << path;
        return handle;
    }
    // An open on a thread of its own: it waits until the file begins to come.
    std::future<std::pair<int, Handle>> openLater(const std::string& path) {
        return std::async(std::launch::async, [this, path] {
            Handle handle = 0;
            int result = folder.open(path, O_RDONLY, handle);
            return std::make_pair(result, handle);
        });
    }

    // A read on a thread of its own, as a program's read waits in FUSE's.
    std::future<std::pair<long, std::string>> readLater(Handle handle, std::size_t size,
                                                        off_t offset) {
        return std::async(std::launch::async, [this, handle, size, offset] {
            std::string buffer(size, '\0');
            long count = folder.read(handle, buffer.data(), size, offset);
            buffer.resize(count > 0 ? std::size_t(count) : 0);
            return std::make_pair(count, buffer);
        });
    }

    // Waits until a read has gone to sleep waiting for the handset more times than before.
    void awaitWaitingRead(int before) {
        std::unique_lock<std::mutex> lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, kDeadline, [&] { return waits > before; }))
            << "no read is waiting";
    }
    int waitCount() {
        std::lock_guard<std::mutex> lock(mutex);
        return waits;
    }
    template <typename T>
    static T result(std::future<T>& pending) {
        EXPECT_EQ(pending.wait_for(kDeadline), std::future_status::ready) << "the read never ended";
        return pending.get();
    }

    TempDir cacheParent;
    MountCache cache;
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<DragFolder::OfferId> wanted;
    int waits = 0;
    bool interrupt = false;
    DragFolder folder;
};

TEST_F(DragFolderTest, ShowsEachDragsFilesInAFolderOfItsOwnAsTheHandsetListsThem) {
    DragFolder::Offer first = offerTwo();
    DragFolder::Offer second = folder.offer({fileRecord("../../escape", "TEXT", 1, std::nullopt),
                                             fileRecord("a/b", "TEXT", 1, std::nullopt)});
    EXPECT_EQ(first.names, (std::vector<std::string>{"photo.jpg", "メモ.txt"}));
    std::vector<std::string> names;
    ASSERT_EQ(folder.readdir("", names), 0);
    // The first drag's folder went with the second drag: nobody had opened its files.
    EXPECT_EQ(names, (std::vector<std::string>{second.folder}));
    ASSERT_EQ(folder.readdir(second.folder, names), 0);
    EXPECT_EQ(names, second.names);
    for (const std::string& name : second.names) EXPECT_EQ(name.find('/'), std::string::npos) << name;

    DragFolder::Offer third = offerTwo();
    struct stat attributes {};
    ASSERT_EQ(folder.getattr(third.folder + "/photo.jpg", attributes), 0);
    EXPECT_TRUE(S_ISREG(attributes.st_mode));
    EXPECT_EQ(attributes.st_mode & 0777, 0444u);
    EXPECT_EQ(attributes.st_size, 9000);
    EXPECT_EQ(attributes.st_uid, 1234u);
    EXPECT_EQ(attributes.st_mtim.tv_sec, toTimespec(kDate).tv_sec);
    ASSERT_EQ(folder.getattr(third.folder, attributes), 0);
    EXPECT_TRUE(S_ISDIR(attributes.st_mode));

    struct Case {
        const char* path;
        int flags;
        int result;
    } cases[] = {
        {"9/photo.jpg", O_RDONLY, -ENOENT},
        {"photo.jpg", O_RDONLY, -ENOENT},
        {"/photo.jpg", O_RDONLY, -ENOENT},
        {"01/photo.jpg", O_RDONLY, -ENOENT},
        {"3/none.jpg", O_RDONLY, -ENOENT},
        {"3/photo.jpg", O_WRONLY, -EROFS},
        {"3/photo.jpg", O_RDWR, -EROFS},
        {"3/photo.jpg", O_RDONLY | O_TRUNC, -EROFS},
    };
    for (const Case& c : cases) {
        Handle handle = 0;
        EXPECT_EQ(folder.open(c.path, c.flags, handle), c.result) << c.path;
    }
    EXPECT_TRUE(wanted.empty()) << "nothing was opened for reading";
}

TEST_F(DragFolderTest, AReadWaitsForTheHandsetAndSeesTheEndOnlyOnceTheFileIsComplete) {
    DragFolder::Offer offer = offerTwo();
    // Opening asks for the copy, once for the whole drag however many of its files are opened,
    // and waits until the file begins to come.
    int before = waitCount();
    auto photoOpen = openLater(offer.folder + "/photo.jpg");
    awaitWaitingRead(before);
    before = waitCount();
    auto noteOpen = openLater(offer.folder + "/メモ.txt");
    awaitWaitingRead(before);
    EXPECT_EQ(wanted, std::vector<DragFolder::OfferId>{offer.id});

    std::vector<DragFolder::Copy> copies = folder.beginCopy(offer.id);
    ASSERT_EQ(copies.size(), 2u);
    EXPECT_EQ(copies[0].number, 0u);
    EXPECT_EQ(copies[1].record.fileName(), "メモ.txt");
    const std::string data(9000, 'p');
    append(copies[0].localPath, data.substr(0, 1000));
    folder.dataArrived();
    const auto [photoOpened, photo] = result(photoOpen);
    ASSERT_EQ(photoOpened, 0);
    auto first = readLater(photo, 1000, 0);
    EXPECT_EQ(result(first), std::make_pair(1000L, data.substr(0, 1000)));

    // A read waits for every byte it asks for: fewer would be taken for the end of the file.
    before = waitCount();
    auto rest = readLater(photo, 16384, 1000);
    awaitWaitingRead(before);
    append(copies[0].localPath, data.substr(1000));
    folder.dataArrived();
    // Every byte the listing announced is there, but the end comes only with the file complete.
    before = waitCount();
    awaitWaitingRead(before);
    folder.fileCompleted(offer.id, 0);
    EXPECT_EQ(result(rest).second, data.substr(1000));
    char none;
    EXPECT_EQ(folder.read(photo, &none, 1, 9000), 0);

    append(copies[1].localPath, "hello");
    folder.fileCompleted(offer.id, 1);
    folder.copyEnded(offer.id, 0, false);
    const auto [noteOpened, note] = result(noteOpen);
    ASSERT_EQ(noteOpened, 0);
    char buffer[10];
    EXPECT_EQ(folder.read(note, buffer, sizeof buffer, 0), 5);
    EXPECT_EQ(folder.release(photo), 0);
    EXPECT_EQ(folder.release(note), 0);

    // Complete files are read again from their copies, without the handset.
    Handle again = opened(offer.folder + "/photo.jpg");
    EXPECT_EQ(wanted.size(), 1u);
    EXPECT_TRUE(folder.beginCopy(offer.id).empty());
    auto whole = readLater(again, 20000, 0);
    EXPECT_EQ(result(whole).second, data);
}

TEST_F(DragFolderTest, AFailedCopyFailsItsReadsAndAnotherOpenTriesAgainButAStopIsFinal) {
    DragFolder::Offer offer = offerTwo();
    std::vector<DragFolder::Copy> copies = folder.beginCopy(offer.id);
    append(copies[0].localPath, std::string(100, 'x'));
    Handle photo = opened(offer.folder + "/photo.jpg");
    int before = waitCount();
    auto waiting = readLater(photo, 4096, 100);
    awaitWaitingRead(before);
    // The line went: what was read of the photo is never taken for the photo.
    folder.copyEnded(offer.id, -EIO, false);
    EXPECT_EQ(result(waiting).first, -EIO);
    char byte;
    EXPECT_EQ(folder.read(photo, &byte, 1, 0), -EIO);
    EXPECT_FALSE(fs::exists(copies[0].localPath)) << "the part copied stays nowhere";
    folder.release(photo);

    // A program's retry asks for the copy again, of both files; an open of a copy that fails
    // before the file begins to come fails, so that the program makes no file of its own.
    before = waitCount();
    auto failing = openLater(offer.folder + "/photo.jpg");
    awaitWaitingRead(before);
    EXPECT_EQ(wanted.size(), 1u);
    folder.beginCopy(offer.id);
    folder.copyEnded(offer.id, -EACCES, false);
    EXPECT_EQ(result(failing).first, -EACCES);

    before = waitCount();
    auto retry = openLater(offer.folder + "/photo.jpg");
    awaitWaitingRead(before);
    EXPECT_EQ(wanted.size(), 2u);
    copies = folder.beginCopy(offer.id);
    ASSERT_EQ(copies.size(), 2u);
    append(copies[0].localPath, std::string(9000, 'y'));
    folder.fileCompleted(offer.id, 0);
    // The user stops the copy after the photo: the note is never copied for this drag.
    folder.copyEnded(offer.id, -ECANCELED, true);
    Handle note = 0;
    EXPECT_EQ(folder.open(offer.folder + "/メモ.txt", O_RDONLY, note), -ECANCELED);
    EXPECT_EQ(wanted.size(), 2u);
    EXPECT_TRUE(folder.beginCopy(offer.id).empty());
    const auto [retried, handle] = result(retry);
    ASSERT_EQ(retried, 0);
    std::string buffer(9000, '\0');
    EXPECT_EQ(folder.read(handle, buffer.data(), buffer.size(), 0), 9000);
}

TEST_F(DragFolderTest, AProgramThatClosesAFileBeforeItIsCompleteAndOpensNoneSinceHasGivenUp) {
    // Each step: open or close one of the two files (c closes the last handle opened of it), or
    // complete it; then what the copy is told before the next file.
    struct Case {
        const char* what;
        const char* steps;  // o0 o1: open; c0 c1: close; d0 d1: complete
        bool wantsNext;
    } cases[] = {
        {"a copy under way", "o0", true},
        {"a copy cancelled part way", "o0c0", false},
        {"a look at the start, then the copy", "o0c0o0", true},
        {"the first file read whole, the second not opened yet", "o0d0c0", true},
        {"the second file cancelled", "o0d0c0o1c1", false},
        {"one file closed while the other is open", "o0o1c0", true},
        {"both closed, one complete", "o0o1d0c0c1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DragFolder::Offer offer = offerTwo();
        // Both files under way, so that every open returns at once.
        for (const DragFolder::Copy& copy : folder.beginCopy(offer.id)) append(copy.localPath, "x");
        std::vector<Handle> handles[2];
        for (const char* step = c.steps; *step; step += 2) {
            const std::size_t number = std::size_t(step[1] - '0');
            const std::string path = offer.folder + "/" + offer.names[number];
            if (step[0] == 'o') {
                handles[number].push_back(opened(path));
            } else if (step[0] == 'c') {
                folder.release(handles[number].back());
                handles[number].pop_back();
            } else {
                folder.fileCompleted(offer.id, number);
            }
        }
        EXPECT_EQ(folder.wantsFile(offer.id, 1), c.wantsNext);
        folder.copyEnded(offer.id, -ECANCELED, false);
        for (auto& open : handles)
            for (Handle handle : open) folder.release(handle);
    }
}

TEST_F(DragFolderTest, WhileTheDragRunsNoCopyIsAskedForAndAReaderIsNotHeldForOne) {
    // A program that looks into a file while the pointer passes over it: the drag runs on, and
    // the program gets an error instead of waiting for a copy that cannot begin.
    TempDir parent;
    MountCache quickCache(parent.path());
    std::vector<DragFolder::OfferId> asked;
    DragFolder quick(quickCache, DragFolder::Settings{
                                     .wanted = [&](DragFolder::OfferId id) { asked.push_back(id); },
                                     .dragEndWait = std::chrono::milliseconds(0),
                                 });
    DragFolder::Offer looked = quick.offer({fileRecord("photo.jpg", "JPEG", 9000, kDate)});
    quick.setDragUnderWay(true);
    Handle handle = 0;
    ASSERT_EQ(quick.open(looked.folder + "/photo.jpg", O_RDONLY, handle), 0);
    char buffer[4096];
    EXPECT_EQ(quick.read(handle, buffer, sizeof buffer, 0), -EIO);
    EXPECT_TRUE(asked.empty());
    quick.release(handle);

    // The drop ends the drag at once: an open made just before it goes on when it has ended.
    DragFolder::Offer offer = offerTwo();
    folder.setDragUnderWay(true);
    int before = waitCount();
    auto photoOpen = openLater(offer.folder + "/photo.jpg");
    awaitWaitingRead(before);
    EXPECT_TRUE(wanted.empty());
    folder.setDragUnderWay(false);
    {
        std::unique_lock<std::mutex> lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, kDeadline, [&] { return !wanted.empty(); }));
    }
    std::vector<DragFolder::Copy> copies = folder.beginCopy(offer.id);
    append(copies[0].localPath, "x");
    folder.dataArrived();
    EXPECT_EQ(result(photoOpen).first, 0);
}

TEST_F(DragFolderTest, AWaitingReadEndsWhenItsProgramGivesUpAndWhenTheFolderGoes) {
    DragFolder::Offer offer = offerTwo();
    Handle ignored = 0;
    interrupt = true;
    EXPECT_EQ(folder.open(offer.folder + "/photo.jpg", O_RDONLY, ignored), -EINTR);
    EXPECT_FALSE(folder.inUse());
    append(folder.beginCopy(offer.id)[0].localPath, "x");
    Handle photo = opened(offer.folder + "/photo.jpg");
    char byte;
    EXPECT_EQ(folder.read(photo, &byte, 1, 1), -EINTR);
    interrupt = false;
    EXPECT_TRUE(folder.inUse());

    int before = waitCount();
    auto waiting = readLater(photo, 1, 1);
    awaitWaitingRead(before);
    folder.end();
    EXPECT_EQ(result(waiting).first, -EIO);
    EXPECT_EQ(folder.release(photo), 0);
    EXPECT_FALSE(folder.inUse());
    EXPECT_TRUE(folder.waitUntilUnused(std::chrono::steady_clock::now()));
}

// The folder mounted for real, copied from by cp as a file manager copies: the copy waits for the
// handset part by part and ends with the file whole; a file the user stopped fails the copy, and
// cp makes nothing of it.
TEST(DragFolderMountTest, AProgramsCopyWaitsForTheHandsetAndEndsWithTheFileWhole) {
    if (auto missing = fuseUnavailableReason(FuseEnvironment::system()))
        GTEST_SKIP() << "no FUSE mount can be made here: " << *missing;
    TempDir work;
    fs::create_directories(work.path() / "mnt");
    fs::create_directories(work.path() / "target");
    MountCache cache(work.path() / "cache");
    std::promise<DragFolder::OfferId> asked;
    DragFolder folder(cache, DragFolder::Settings{
                                 .owner = ::getuid(),
                                 .group = ::getgid(),
                                 .wanted = [&](DragFolder::OfferId id) { asked.set_value(id); },
                             });
    DragFolderMount mount(folder, (work.path() / "mnt").string());
    DragFolder::Offer offer = folder.offer({fileRecord("photo.jpg", "JPEG", 300000, kDate),
                                            fileRecord("rest.jpg", "JPEG", 10, kDate)});
    const fs::path source = work.path() / "mnt" / offer.folder;

    auto copy = [&](const std::string& name) {
        return std::async(std::launch::async, [&, name] {
            const std::string from = (source / name).string();
            const std::string to = (work.path() / "target" / name).string();
            pid_t child = ::fork();
            if (child == 0) {
                ::execlp("cp", "cp", from.c_str(), to.c_str(), static_cast<char*>(nullptr));
                ::_exit(127);
            }
            int status = 0;
            ::waitpid(child, &status, 0);
            return status;
        });
    };
    auto photoCopy = copy("photo.jpg");
    std::future<DragFolder::OfferId> askedFor = asked.get_future();
    ASSERT_EQ(askedFor.wait_for(kDeadline), std::future_status::ready);
    EXPECT_EQ(askedFor.get(), offer.id);
    std::vector<DragFolder::Copy> copies = folder.beginCopy(offer.id);
    ASSERT_EQ(copies.size(), 2u);
    // The handset's blocks, as the library writes them into the local file.
    std::string data;
    for (int i = 0; i < 300000; ++i) data += char('a' + i % 23);
    for (std::size_t at = 0; at < data.size(); at += 4096) {
        append(copies[0].localPath, data.substr(at, 4096));
        folder.dataArrived();
    }
    folder.fileCompleted(offer.id, 0);
    folder.copyEnded(offer.id, -ECANCELED, true);
    ASSERT_EQ(photoCopy.wait_for(kDeadline), std::future_status::ready);
    EXPECT_EQ(photoCopy.get(), 0);
    EXPECT_EQ(contentOf(work.path() / "target" / "photo.jpg"), data);

    auto stoppedCopy = copy("rest.jpg");
    ASSERT_EQ(stoppedCopy.wait_for(kDeadline), std::future_status::ready);
    EXPECT_NE(stoppedCopy.get(), 0);
    EXPECT_FALSE(fs::exists(work.path() / "target" / "rest.jpg"));
}

}  // namespace
