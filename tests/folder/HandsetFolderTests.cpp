// The mounted handset's folder without the kernel: HandsetFolder driven call by call, as FUSE
// would, against the emulated handset on a real pseudo-terminal; its names, its private cache,
// and what a machine needs for a mount.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include "CallingProcess.h"
#include "EmulatorFixture.h"
#include "FolderFailure.h"
#include "FuseMount.h"
#include "HandsetFolder.h"
#include "HandsetLine.h"
#include "MountCache.h"
#include "MountNames.h"
#include "TestSupport.h"
#include "WireFormat.h"

using namespace airh;
using namespace airh::folder;
using namespace airh::test;
namespace fs = std::filesystem;
using Handle = HandsetFolder::Handle;

namespace {

constexpr char kPassword[] = "1234";
constexpr char kPasswordRefused[] = "The AIR-EDGE PHONE refused the password.";
constexpr uid_t kOwner = 1234;
constexpr gid_t kGroup = 5678;

AirHFile listed(const std::string& nameBytes) {
    AirHFile file;
    file.setListedName(nameBytes);
    file.setListedType("other");
    return file;
}

std::string pattern(std::size_t size, int seed) {
    std::string data(size, '\0');
    for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<char>((i * 31 + seed) % 251);
    return data;
}

emu::Options pluggedAt(const fs::path& link) {
    emu::Options options;
    options.linkPath = link;
    return options;
}

// The program behind a call, as FUSE describes it to the folder.
struct ProgramCaller : Caller {
    std::optional<int> dying;
    std::vector<std::string> writing;
    // Called instead of waiting for a transfer: true when the program gives the call up (as a
    // signal would make it), false to wait for the transfer's end after all.
    std::function<bool()> givesUp;

    std::optional<int> dyingOf() const override { return dying; }
    std::vector<std::string> stillWriting() const override { return writing; }
    bool waitFor(int ready) const override {
        if (givesUp && givesUp()) return false;
        return Caller::waitFor(ready);
    }
};

// A shell's `> file` and touch: the program still has the file open through another descriptor.
ProgramCaller stillWriting(const std::string& name) {
    ProgramCaller caller;
    caller.writing = {name};
    return caller;
}

ProgramCaller killedBy(int signal) {
    ProgramCaller caller;
    caller.dying = signal;
    return caller;
}

// A HandsetFolder on the emulated handset, the way `airh mount` sets it up, with a clock the test
// moves and the log kept.
class MountFolder : public ::testing::Test {
protected:
    MountFolder() : handset(pluggedAt(links.path() / "handset")) {}

    // Reads the listing the folder starts with; files put into the handset before are in it.
    void start(bool readOnly = false, std::uint64_t keptBytes = kKeptCopiesBytes,
               bool confirmUploads = true) {
        cache.emplace(cacheParent.path(), keptBytes);
        // As the command line runs them: a fresh phone for each, the password refused at once.
        line = std::make_unique<HandsetLine>([this](const HandsetLine::Transaction& transaction) {
            AirHPhone phone;
            handset.configure(phone);
            if (!devicePath.empty()) phone.setDevicePath(devicePath);
            if (!transaction(phone, kPassword)) throw PasswordRefused(kPasswordRefused);
        });
        HandsetFolder::Settings settings;
        settings.readOnly = readOnly;
        settings.owner = kOwner;
        settings.group = kGroup;
        settings.now = [this] { return now; };
        settings.fileTypeTablePath = handset.options().fileTypeTablePath;
        settings.log = [this](const std::string& line) {
            std::lock_guard<std::mutex> lock(logMutex);
            logged.push_back(line);
            logChanged.notify_all();
        };
        settings.confirmUploads = confirmUploads;
        settings.unmounting = [this] { return unmounting.load(); };
        folder = std::make_unique<HandsetFolder>(*line, *cache, settings, line->readDirectory());
    }

    std::size_t requests(std::uint16_t subCommand) {
        std::size_t count = 0;
        for (const auto& frame : handset.emulator().receivedFrames())
            count += frame.subCommand() == subCommand;
        return count;
    }
    std::size_t listings() { return requests(wire::kSubDirectoryCount); }
    std::size_t downloads() { return requests(wire::kSubFileRead); }
    std::size_t uploads() { return requests(wire::kSubFileWrite); }

    // The folder's entries, sorted (the handset lists in the order of its storage).
    std::vector<std::string> names() {
        std::vector<std::string> result;
        EXPECT_EQ(folder->readdir(result), 0);
        std::sort(result.begin(), result.end());
        return result;
    }

    // The whole file read through the folder, in blocks as the kernel asks for it.
    std::string readThrough(const std::string& name, int* error = nullptr) {
        Handle handle = 0;
        int opened = folder->open(name, O_RDONLY, handle);
        if (error) *error = opened;
        if (opened < 0) return "";
        std::string data;
        char block[4096];
        for (off_t offset = 0;; offset += sizeof block) {
            long count = folder->read(handle, block, sizeof block, offset);
            EXPECT_GE(count, 0);
            if (count <= 0) break;
            data.append(block, static_cast<std::size_t>(count));
        }
        EXPECT_EQ(folder->release(handle), 0);
        return data;
    }

    // Writes a new file (or replaces one) as cp does: create or open with O_TRUNC, write, close.
    // Returns what the close (flush) gave.
    int writeThrough(const std::string& name, const std::string& data) {
        Handle handle = 0;
        int opened = folder->create(name, O_WRONLY | O_CREAT | O_TRUNC, handle);
        if (opened < 0) return opened;
        EXPECT_EQ(folder->write(handle, data.data(), data.size(), 0), long(data.size()));
        int flushed = folder->flush(handle);
        EXPECT_EQ(folder->release(handle), 0);
        return flushed;
    }

    // What the handset stores under these bytes, once it has dealt with everything sent before:
    // the handset answers no upload, and a listing is answered only after it.
    std::optional<std::string> stored(const std::string& nameBytes) {
        line->readDirectory();
        fs::path path = handset.storage() / nameBytes;
        if (!fs::exists(path)) return std::nullopt;
        return EmulatorFixture::readFile(path);
    }

    // The handset is unplugged once it has sent this many more bytes.
    void hangUpAfter(std::uint64_t bytes) {
        emu::Faults faults;
        faults.hangUpAfterBytesSent = handset.emulator().bytesSent() + bytes;
        handset.emulator().setFaults(faults);
    }

    bool loggedLine(const std::string& text) {
        std::lock_guard<std::mutex> lock(logMutex);
        return std::any_of(logged.begin(), logged.end(), [&](const std::string& line) {
            return line.find(text) != std::string::npos;
        });
    }

    // Waits (bounded) for a log line holding text, for what a transfer that outlives its call
    // logs at its end.
    bool waitForLog(const std::string& text) {
        std::unique_lock<std::mutex> lock(logMutex);
        return logChanged.wait_for(lock, std::chrono::seconds(20), [&] {
            return std::any_of(logged.begin(), logged.end(), [&](const std::string& line) {
                return line.find(text) != std::string::npos;
            });
        });
    }
    void clearLog() {
        std::lock_guard<std::mutex> lock(logMutex);
        logged.clear();
    }

    NoSleep noSleep;  // the phone's retries when the device is missing
    TempDir links;
    EmulatorFixture handset;
    TempDir cacheParent;
    std::optional<MountCache> cache;
    std::unique_ptr<HandsetLine> line;
    std::unique_ptr<HandsetFolder> folder;
    HandsetFolder::Clock::time_point now{};
    std::mutex logMutex;
    std::condition_variable logChanged;
    std::vector<std::string> logged;
    std::atomic<bool> unmounting{false};
    std::string devicePath;  // when set, where the phone looks for the handset
};

// ---------------------------------------------------------------------------------------------
// Names

TEST(MountNames, EveryFileIsShownUnderASafeNameOfItsOwn) {
    struct Case {
        const char* what;
        std::vector<std::string> bytes;
        std::vector<std::string> shown;
    } cases[] = {
        {"plain and Japanese names as they decode", {"memo.txt", "\x8E\xCA\x90\x5E.jpg"},
         {"memo.txt", "写真.jpg"}},
        {"two byte sequences shown alike: the later one numbered",
         {"\x87\x90.txt", "\x81\xE0.txt"}, {"≒.txt", "≒-1.txt"}},
        {"a number never lands on a listed name, wherever it stands",
         {"a.txt", "a.txt", "a-1.txt"}, {"a.txt", "a-2.txt", "a-1.txt"}},
        {"names that cannot be file names", {"", ".", "..", "a/b", "a_b"},
         {"unnamed", "_.", "_..", "a_b", "a_b-1."}},
        {"bytes that are not Shift_JIS", {"\x81", "\xFF"}, {"unnamed", "unnamed-1."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<AirHFile> listing;
        for (const std::string& bytes : c.bytes) listing.push_back(listed(bytes));
        EXPECT_EQ(shownNames(listing), c.shown);
    }
}

TEST_F(MountFolder, ANameWrittenWithAListedFilesBytesIsThatFile) {
    handset.putFile("メモ～.txt", "wave");
    handset.putFile("\x87\x90.txt", "row 13");  // shown as ≒.txt, which encodes to 81 E0
    start();
    EXPECT_EQ(names(), (std::vector<std::string>{"≒.txt", "メモ～.txt"}));
    // 〜 (wave dash, as typed) and ～ (as shown) are the same two bytes.
    EXPECT_EQ(readThrough("メモ〜.txt"), "wave");
    EXPECT_EQ(readThrough("≒.txt"), "row 13");

    // Replacing it sends the listed bytes: still one file, not a second under 81 E0.
    ASSERT_EQ(writeThrough("≒.txt", "new"), 0);
    EXPECT_EQ(stored("\x87\x90.txt"), "new");
    EXPECT_EQ(stored("\x81\xE0.txt"), std::nullopt);
    EXPECT_EQ(names().size(), 2u);
}

// ---------------------------------------------------------------------------------------------
// The listing and the attributes

TEST_F(MountFolder, ShowsListedSizesAndDatesAsTheMountingUsersFiles) {
    handset.putFile("memo.txt", "hello world\n", localTime(2006, 1, 31, 18, 45));
    handset.putFile("写真.jpg", pattern(5000, 1), localTime(2010, 12, 1, 9, 5));
    start();

    struct stat attributes {};
    ASSERT_EQ(folder->getattr("", attributes), 0);
    EXPECT_TRUE(S_ISDIR(attributes.st_mode));
    EXPECT_EQ(attributes.st_uid, kOwner);

    struct Expected {
        const char* name;
        off_t size;
        std::chrono::system_clock::time_point date;
    } expected[] = {{"memo.txt", 12, localTime(2006, 1, 31, 18, 45)},
                    {"写真.jpg", 5000, localTime(2010, 12, 1, 9, 5)}};
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.name);
        ASSERT_EQ(folder->getattr(e.name, attributes), 0);
        EXPECT_EQ(attributes.st_mode, S_IFREG | 0644);
        EXPECT_EQ(attributes.st_uid, kOwner);
        EXPECT_EQ(attributes.st_gid, kGroup);
        EXPECT_EQ(attributes.st_size, e.size);
        EXPECT_EQ(attributes.st_mtim.tv_sec, std::chrono::system_clock::to_time_t(e.date));
    }
    EXPECT_EQ(folder->getattr("missing.txt", attributes), -ENOENT);
}

TEST_F(MountFolder, TheListingIsReadOnceAndAgainOnlyWhenOldAfterASendOrOnRequest) {
    handset.putFile("memo.txt", "hello");
    start();
    ASSERT_EQ(listings(), 1u);

    // A file manager's many looks cost nothing.
    struct stat attributes {};
    for (int i = 0; i < 100; ++i) {
        folder->getattr("memo.txt", attributes);
        folder->getattr("desktop.ini", attributes);
    }
    names();
    now += kListingMaxAge - std::chrono::seconds(1);
    names();
    EXPECT_EQ(listings(), 1u);

    // Old: a directory read reads it again, and sees what changed in the handset.
    handset.putFile("later.txt", "x");
    now += std::chrono::seconds(1);
    EXPECT_EQ(names(), (std::vector<std::string>{"later.txt", "memo.txt"}));
    EXPECT_EQ(listings(), 2u);

    // After a send, at once.
    ASSERT_EQ(writeThrough("new.txt", "data"), 0);
    EXPECT_EQ(names().size(), 3u);
    EXPECT_EQ(listings(), 3u);
    names();
    EXPECT_EQ(listings(), 3u);

    // Touching .refresh: read again, and nothing is left behind.
    handset.putFile("third.txt", "y");
    Handle refresh = 0;
    ASSERT_EQ(folder->create(kRefreshName, O_WRONLY | O_CREAT, refresh), 0);
    EXPECT_EQ(folder->getattr(kRefreshName, attributes), 0);  // while it is open, as created
    EXPECT_EQ(folder->utimens(kRefreshName), 0);
    EXPECT_EQ(folder->flush(refresh), 0);
    EXPECT_EQ(folder->release(refresh), 0);
    EXPECT_EQ(listings(), 4u);
    EXPECT_EQ(folder->getattr("third.txt", attributes), 0);
    EXPECT_EQ(folder->getattr(kRefreshName, attributes), -ENOENT);
    EXPECT_EQ(uploads(), 1u);
}

// ---------------------------------------------------------------------------------------------
// Reading

TEST_F(MountFolder, AFileIsCopiedOutAtItsOpenAndKeptWhileTheListingSaysItIsUnchanged) {
    std::string contents = pattern(3 * 4096 + 17, 2);
    handset.putFile("photo.jpg", contents, localTime(2020, 5, 1, 10, 0));
    start();

    Handle first = 0, second = 0;
    ASSERT_EQ(folder->open("photo.jpg", O_RDONLY, first), 0);
    ASSERT_EQ(folder->open("photo.jpg", O_RDONLY, second), 0);
    EXPECT_EQ(downloads(), 1u);  // two handles, one copy
    char block[100];
    ASSERT_EQ(folder->read(second, block, sizeof block, 4090), long(sizeof block));
    EXPECT_EQ(std::string(block, sizeof block), contents.substr(4090, sizeof block));
    EXPECT_EQ(folder->read(first, block, sizeof block, off_t(contents.size())), 0);
    folder->release(first);
    folder->release(second);
    EXPECT_TRUE(loggedLine("photo.jpg: copied out, 12305 bytes"));

    EXPECT_EQ(readThrough("photo.jpg"), contents);
    EXPECT_EQ(downloads(), 1u);

    // Changed in the handset: the next listing drops the kept copy.
    std::string changed = pattern(100, 3);
    handset.putFile("photo.jpg", changed, localTime(2020, 5, 1, 10, 1));
    now += kListingMaxAge;
    names();
    EXPECT_EQ(readThrough("photo.jpg"), changed);
    EXPECT_EQ(downloads(), 2u);
}

TEST_F(MountFolder, KeptCopiesStayWithinTheirBound) {
    handset.putFile("a.bin", pattern(600, 1));
    handset.putFile("b.bin", pattern(600, 2));
    handset.putFile("large.bin", pattern(1500, 3));
    start(false, 1000);

    readThrough("a.bin");
    readThrough("b.bin");  // a.bin goes to make room
    readThrough("large.bin");  // never kept
    EXPECT_EQ(cache->keptCount(), 1u);
    EXPECT_LE(cache->keptBytes(), 1000u);
    EXPECT_EQ(downloads(), 3u);
    readThrough("b.bin");
    EXPECT_EQ(downloads(), 3u);
    readThrough("a.bin");
    readThrough("large.bin");
    EXPECT_EQ(downloads(), 5u);
}

// ---------------------------------------------------------------------------------------------
// Writing

TEST_F(MountFolder, NewFilesAndReplacementsAreSentAtTheCloseOfTheHandleThatWrote) {
    handset.putFile("memo.txt", "a longer old text");
    start();
    Handle handle = 0;
    ASSERT_EQ(folder->create("新しい.txt", O_WRONLY | O_CREAT | O_EXCL, handle), 0);
    EXPECT_EQ(folder->write(handle, "new ", 4, 0), 4);
    EXPECT_EQ(folder->write(handle, "text", 4, 4), 4);
    struct stat attributes {};
    ASSERT_EQ(folder->getattr("新しい.txt", attributes), 0);  // the local copy, before it is sent
    EXPECT_EQ(attributes.st_size, 8);
    EXPECT_EQ(uploads(), 0u);
    EXPECT_EQ(folder->flush(handle), 0);
    EXPECT_EQ(folder->release(handle), 0);
    EXPECT_EQ(stored("新しい.txt"), "new text");
    EXPECT_TRUE(loggedLine("新しい.txt: copied in, 8 bytes"));

    // A shell's `> memo.txt`: opened cut, a duplicate closed before the write. Only the file
    // as written reaches the handset, and no stale tail.
    ASSERT_EQ(folder->open("memo.txt", O_WRONLY | O_TRUNC, handle), 0);
    EXPECT_EQ(folder->flush(handle, stillWriting("memo.txt")), 0);
    EXPECT_EQ(uploads(), 1u);
    EXPECT_EQ(folder->write(handle, "short", 5, 0), 5);
    EXPECT_EQ(folder->flush(handle), 0);
    EXPECT_EQ(folder->release(handle), 0);
    EXPECT_EQ(stored("memo.txt"), "short");
    EXPECT_EQ(uploads(), 2u);
    EXPECT_EQ(downloads(), 0u);  // replaced whole: nothing was copied out

    // An empty file made and closed is a file too.
    ASSERT_EQ(folder->create("empty.txt", O_WRONLY | O_CREAT, handle), 0);
    EXPECT_EQ(folder->flush(handle), 0);
    EXPECT_EQ(folder->release(handle), 0);
    EXPECT_EQ(stored("empty.txt"), "");
}

TEST_F(MountFolder, WritingIntoAFileWithoutCuttingItKeepsTheRest) {
    handset.putFile("data.bin", "0123456789");
    start();
    Handle handle = 0;
    ASSERT_EQ(folder->open("data.bin", O_WRONLY, handle), 0);
    EXPECT_EQ(downloads(), 0u);  // not before it is needed
    EXPECT_EQ(folder->write(handle, "ab", 2, 4), 2);
    EXPECT_EQ(downloads(), 1u);
    EXPECT_EQ(folder->flush(handle), 0);
    folder->release(handle);
    EXPECT_EQ(stored("data.bin"), "0123ab6789");

    // Cut by name, with no handle: sent at once.
    EXPECT_EQ(folder->truncate("data.bin", 3, nullptr), 0);
    EXPECT_EQ(stored("data.bin"), "012");
}

TEST_F(MountFolder, NamesTheHandsetCannotHoldAreRefusedWhenTheFileIsMade) {
    start();
    struct Case {
        const char* what;
        std::string name;
        int error;
    } cases[] = {
        {"a character without a Shift_JIS form", "smile 😀.txt", -EINVAL},
        {"the listing's field separator", "a\tb.txt", -EINVAL},
        {"longer than the handset takes", std::string(4092, 'n') + ".txt", -ENAMETOOLONG},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Handle handle = 0;
        EXPECT_EQ(folder->create(c.name, O_WRONLY | O_CREAT, handle), c.error);
    }
    EXPECT_TRUE(loggedLine(msg::kUnusableCharacter));
    EXPECT_TRUE(names().empty());
    EXPECT_EQ(uploads(), 0u);
}

TEST_F(MountFolder, AFileNotYetSentCanBeRenamedOverAnotherOrRemoved) {
    handset.putFile("memo.txt", "old");
    start();
    // A program that writes a temporary, syncs it and renames it over the file while it is still
    // open, as GIO replaces files.
    Handle handle = 0;
    ASSERT_EQ(folder->create(".tmp-XXXX", O_RDWR | O_CREAT | O_EXCL, handle), 0);
    EXPECT_EQ(folder->write(handle, "replaced", 8, 0), 8);
    EXPECT_EQ(folder->fsync(handle), 0);
    EXPECT_EQ(folder->rename(".tmp-XXXX", "memo.txt"), 0);
    EXPECT_EQ(uploads(), 0u);
    EXPECT_EQ(folder->flush(handle), 0);
    folder->release(handle);
    EXPECT_EQ(stored("memo.txt"), "replaced");
    EXPECT_EQ(stored(".tmp-XXXX"), std::nullopt);

    // Removed before it was ever sent: the handset never hears of it.
    ASSERT_EQ(folder->create("draft.txt", O_WRONLY | O_CREAT, handle), 0);
    EXPECT_EQ(folder->write(handle, "draft", 5, 0), 5);
    EXPECT_EQ(folder->unlink("draft.txt"), 0);
    struct stat attributes {};
    EXPECT_EQ(folder->getattr("draft.txt", attributes), -ENOENT);
    EXPECT_EQ(folder->flush(handle), 0);
    folder->release(handle);
    EXPECT_EQ(stored("draft.txt"), std::nullopt);
    EXPECT_EQ(uploads(), 1u);
}

// ---------------------------------------------------------------------------------------------
// Sending where the program sees the result

TEST_F(MountFolder, ACloseThatChangedAFileSendsItAndAFailedSendIsTriedAgainAtTheNextClose) {
    handset.putFile("cut.txt", "old contents");
    handset.putFile("replaced.txt", "old contents");
    start();
    struct Case {
        const char* what;
        std::string name;
        bool listed;
        std::string data;
    } cases[] = {
        {"a new empty file (touch, cp of an empty file)", "empty.txt", false, ""},
        {"a listed file cut to nothing (: > file)", "cut.txt", true, ""},
        {"a new file written", "new.txt", false, "hello\n"},
        {"a listed file replaced", "replaced.txt", true, "new contents"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Handle handle = 0;
        ASSERT_EQ(c.listed ? folder->open(c.name, O_WRONLY | O_TRUNC, handle)
                           : folder->create(c.name, O_WRONLY | O_CREAT | O_EXCL, handle),
                  0);
        EXPECT_EQ(folder->write(handle, c.data.data(), c.data.size(), 0), long(c.data.size()));

        // Gone between the open and the close: the close fails and the handset keeps its file.
        hangUpAfter(1);
        EXPECT_EQ(folder->flush(handle), -EIO);
        handset.replug();
        EXPECT_EQ(stored(c.name), c.listed ? std::optional<std::string>("old contents")
                                           : std::nullopt);

        // Still changed: the next close sends it, and the release after it sends nothing more.
        EXPECT_EQ(folder->flush(handle), 0);
        EXPECT_EQ(folder->release(handle), 0);
        EXPECT_EQ(stored(c.name), c.data);
        EXPECT_EQ(uploads(), 1u);
        handset.emulator().clearReceivedFrames();
    }
}

TEST_F(MountFolder, FsyncSendsAChangedListedFileAndRetriesAfterAFailure) {
    handset.putFile("memo.txt", "old");
    start();
    Handle handle = 0;
    ASSERT_EQ(folder->open("memo.txt", O_WRONLY | O_TRUNC, handle), 0);
    EXPECT_EQ(folder->write(handle, "synced", 6, 0), 6);
    EXPECT_EQ(folder->fsync(handle), 0);
    EXPECT_EQ(stored("memo.txt"), "synced");
    EXPECT_EQ(folder->fsync(handle), 0);  // unchanged since: nothing more
    EXPECT_EQ(uploads(), 1u);

    EXPECT_EQ(folder->write(handle, " again", 6, 6), 6);
    hangUpAfter(1);
    EXPECT_EQ(folder->fsync(handle), -EIO);
    handset.replug();
    EXPECT_EQ(folder->fsync(handle), 0);
    EXPECT_EQ(folder->flush(handle), 0);
    EXPECT_EQ(folder->release(handle), 0);
    EXPECT_EQ(stored("memo.txt"), "synced again");
    EXPECT_EQ(uploads(), 1u);  // counted since the replug
}

TEST_F(MountFolder, TheLastCloseOfAProgramSendsAndAKilledWritersFileIsNeverSent) {
    handset.putFile("メモ～.txt", "old memo");
    handset.putFile("kept.txt", "kept");
    start();

    // The shell's duplicate, closed while the shell still has the file open, under the other
    // form of its name: only the close after the write sends.
    Handle handle = 0;
    ASSERT_EQ(folder->open("メモ～.txt", O_WRONLY | O_TRUNC, handle), 0);
    EXPECT_EQ(folder->flush(handle, stillWriting("メモ〜.txt")), 0);
    EXPECT_EQ(folder->flush(handle, stillWriting("other.txt")), 0);  // another file: it sends
    EXPECT_EQ(uploads(), 1u);
    EXPECT_EQ(stored("メモ～.txt"), "");
    EXPECT_EQ(folder->write(handle, "written", 7, 0), 7);
    EXPECT_EQ(folder->flush(handle, stillWriting("メモ〜.txt")), 0);
    EXPECT_EQ(uploads(), 1u);
    EXPECT_EQ(folder->flush(handle), 0);
    EXPECT_EQ(folder->release(handle), 0);
    EXPECT_EQ(stored("メモ～.txt"), "written");
    handset.emulator().clearReceivedFrames();

    // Killed part way through writing: its part replaces nothing and is not made.
    std::string part = pattern(100 * 1024, 5);
    struct Case {
        const char* what;
        std::string name;
        bool listed;
        int signal;
    } cases[] = {
        {"a new file, SIGKILL", "dd.bin", false, SIGKILL},
        {"a listed file being replaced, SIGTERM", "kept.txt", true, SIGTERM},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(c.listed ? folder->open(c.name, O_WRONLY | O_TRUNC, handle)
                           : folder->create(c.name, O_WRONLY | O_CREAT, handle),
                  0);
        EXPECT_EQ(folder->write(handle, part.data(), part.size(), 0), long(part.size()));
        EXPECT_EQ(folder->flush(handle, killedBy(c.signal)), -EINTR);
        EXPECT_EQ(folder->release(handle), 0);
        EXPECT_TRUE(loggedLine(c.name + ": not copied in: the program writing it was ended by signal " +
                               std::to_string(c.signal)));
        EXPECT_EQ(stored(c.name), c.listed ? std::optional<std::string>("kept") : std::nullopt);
    }
    EXPECT_EQ(names(), (std::vector<std::string>{"kept.txt", "メモ～.txt"}));
    EXPECT_EQ(uploads(), 0u);
}

TEST_F(MountFolder, AnInterruptedOrUnmountedSendStopsTheUploadAndTheFileStaysChanged) {
    std::string data = pattern(1 << 20, 6);
    start();
    const std::string stopped = std::string("big.bin: ") + msg::kUploadStopped;
    struct Case {
        const char* what;
        bool interrupted;  // else the mount goes away
    } cases[] = {{"a signal interrupts the close", true}, {"the mount is unmounted", false}};
    int stops = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clearLog();
        Handle handle = 0;
        ASSERT_EQ(folder->create("big.bin", O_WRONLY | O_CREAT | O_TRUNC, handle), 0);
        EXPECT_EQ(folder->write(handle, data.data(), data.size(), 0), long(data.size()));

        // The upload stands at its first block until the program gives up or the mount goes.
        emu::Faults held;
        held.holdFileRequests = true;
        handset.emulator().setFaults(held);
        ProgramCaller caller;
        caller.givesUp = [&] {
            EXPECT_TRUE(handset.emulator().waitForHeldFileRequests(stops + 1, std::chrono::seconds(20)));
            if (!c.interrupted) {
                unmounting = true;
                handset.emulator().setFaults({});
                return false;  // the close waits for the stopped upload's end
            }
            // Slow enough that the upload is still under way when the stop is seen: the program
            // gives up before its close's upload is told to stop.
            emu::Faults slow;
            slow.bytesPerSecond = 50000;
            handset.emulator().setFaults(slow);
            return true;
        };
        EXPECT_EQ(folder->flush(handle, caller), -EINTR);
        handset.emulator().setFaults({});
        ++stops;
        ASSERT_TRUE(waitForLog(stopped));
        EXPECT_FALSE(loggedLine("big.bin: copied in"));

        // The rest went out as zero bytes: the handset is usable and holds the file incomplete.
        std::optional<std::string> incomplete = stored("big.bin");
        ASSERT_TRUE(incomplete);
        EXPECT_EQ(incomplete->size(), data.size());
        EXPECT_NE(*incomplete, data);
        EXPECT_EQ(incomplete->back(), '\0');

        // Still changed: the next close sends it whole.
        unmounting = false;
        EXPECT_EQ(folder->flush(handle), 0);
        EXPECT_EQ(folder->release(handle), 0);
        EXPECT_EQ(stored("big.bin"), data);
    }
}

TEST_F(MountFolder, AnUploadIsDoneOnlyWhenTheListingShowsItWholeUnlessConfirmingIsOff) {
    // Something the handset cannot replace stands under the name: the upload is not stored.
    fs::create_directory(handset.storage() / "blocked.txt");
    start();
    Handle handle = 0;
    ASSERT_EQ(folder->create("blocked.txt", O_WRONLY | O_CREAT, handle), 0);
    EXPECT_EQ(folder->write(handle, "data", 4, 0), 4);
    EXPECT_EQ(folder->flush(handle), -EIO);
    EXPECT_TRUE(loggedLine(std::string("blocked.txt: ") + msg::kNotStoredWhole +
                           " (sent 4 bytes, the list does not show it)"));
    EXPECT_FALSE(loggedLine("blocked.txt: copied in"));
    // Still changed, so the next close tries again.
    fs::remove(handset.storage() / "blocked.txt");
    EXPECT_EQ(folder->flush(handle), 0);
    EXPECT_EQ(folder->release(handle), 0);
    EXPECT_TRUE(loggedLine("blocked.txt: copied in, 4 bytes"));
    EXPECT_EQ(stored("blocked.txt"), "data");
}

TEST_F(MountFolder, WithoutConfirmingAnUploadIsLoggedAsSentOnly) {
    start(false, kKeptCopiesBytes, false);
    std::size_t before = listings();
    EXPECT_EQ(writeThrough("new.txt", "data"), 0);
    EXPECT_EQ(listings(), before);
    EXPECT_TRUE(loggedLine("new.txt: sent, 4 bytes (not confirmed in the file list)"));
    EXPECT_FALSE(loggedLine("new.txt: copied in"));
    EXPECT_EQ(stored("new.txt"), "data");
}

TEST_F(MountFolder, OpeningForWritingFailsAtOnceWhenTheHandsetIsGone) {
    handset.putFile("memo.txt", "kept");
    start();
    devicePath = (links.path() / "unplugged").string();  // no device there
    Handle handle = 0;
    struct Case {
        const char* what;
        std::function<int()> call;
    } cases[] = {
        {"a new file (touch, echo > new)", [&] { return folder->create("new.txt", O_WRONLY | O_CREAT, handle); }},
        {"a listed file cut (: > file)", [&] { return folder->open("memo.txt", O_WRONLY | O_TRUNC, handle); }},
        {"a listed file written into", [&] { return folder->open("memo.txt", O_RDWR, handle); }},
        {"a listed file cut by name", [&] { return folder->truncate("memo.txt", 0, nullptr); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.call(), -EIO);
    }
    EXPECT_TRUE(loggedLine("memo.txt: not opened for writing: "));
    struct stat attributes {};
    EXPECT_EQ(folder->getattr("new.txt", attributes), -ENOENT);
    ASSERT_EQ(folder->getattr("memo.txt", attributes), 0);
    EXPECT_EQ(attributes.st_size, 4);
    EXPECT_EQ(EmulatorFixture::readFile(handset.storage() / "memo.txt"), "kept");
}

// ---------------------------------------------------------------------------------------------
// What the handset cannot do

TEST_F(MountFolder, WhatTheHandsetCannotDoFailsAndChangesNothing) {
    handset.putFile("memo.txt", "kept");
    start();
    struct Case {
        const char* what;
        std::function<int()> call;
        int error;
    } cases[] = {
        {"remove", [&] { return folder->unlink("memo.txt"); }, -EPERM},
        {"rename", [&] { return folder->rename("memo.txt", "other.txt"); }, -EPERM},
        {"folders, links", [&] { return folder->refuse(); }, -EPERM},
        {"another mode", [&] { return folder->chmod("memo.txt", 0600); }, -EPERM},
        {"another owner", [&] { return folder->chown("memo.txt", kOwner + 1, gid_t(-1)); }, -EPERM},
        {"the mode it has", [&] { return folder->chmod("memo.txt", 0644); }, 0},
        {"the owner it has", [&] { return folder->chown("memo.txt", kOwner, kGroup); }, 0},
        {"remove what is not there", [&] { return folder->unlink("missing.txt"); }, -ENOENT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.call(), c.error);
    }
    EXPECT_EQ(names(), std::vector<std::string>{"memo.txt"});
    EXPECT_EQ(EmulatorFixture::readFile(handset.storage() / "memo.txt"), "kept");
    EXPECT_EQ(uploads(), 0u);
}

TEST_F(MountFolder, ReadOnlyRefusesEveryWriteWithEROFS) {
    handset.putFile("memo.txt", "kept");
    start(true);
    Handle handle = 0;
    struct Case {
        const char* what;
        std::function<int()> call;
    } cases[] = {
        {"create", [&] { return folder->create("new.txt", O_WRONLY | O_CREAT, handle); }},
        {"open for writing", [&] { return folder->open("memo.txt", O_RDWR, handle); }},
        {"open cut", [&] { return folder->open("memo.txt", O_RDONLY | O_TRUNC, handle); }},
        {"cut", [&] { return folder->truncate("memo.txt", 0, nullptr); }},
        {"remove", [&] { return folder->unlink("memo.txt"); }},
        {"rename", [&] { return folder->rename("memo.txt", "x.txt"); }},
        {"mode", [&] { return folder->chmod("memo.txt", 0644); }},
        {"dates", [&] { return folder->utimens("memo.txt"); }},
        {"folders", [&] { return folder->refuse(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.call(), -EROFS);
    }
    EXPECT_EQ(readThrough("memo.txt"), "kept");
    struct statvfs status {};
    ASSERT_EQ(folder->statfs(status), 0);
    EXPECT_TRUE(status.f_flag & ST_RDONLY);
    EXPECT_GT(status.f_bavail, 0u);  // programs that check the room first still copy out
    EXPECT_EQ(uploads(), 0u);
}

// ---------------------------------------------------------------------------------------------
// A line that fails

TEST_F(MountFolder, AHandsetUnpluggedMidCopyGivesEIOAndTheNextCallTriesAgain) {
    std::string contents = pattern(64 * 1024, 4);
    handset.putFile("long.bin", contents);
    start();

    hangUpAfter(20000);
    int error = 0;
    readThrough("long.bin", &error);
    EXPECT_EQ(error, -EIO);
    EXPECT_TRUE(loggedLine(std::string("long.bin: couldn't copy out: ") + msg::kCannotReadPort));
    // Nothing half-copied is kept.
    EXPECT_EQ(cache->keptCount(), 0u);

    handset.replug();
    EXPECT_EQ(readThrough("long.bin", &error), contents);
    EXPECT_EQ(error, 0);

    // Gone before a file is made: the making fails, and the file is not shown as there.
    hangUpAfter(1);
    EXPECT_EQ(writeThrough("new.txt", "data"), -EIO);
    EXPECT_TRUE(loggedLine("new.txt: not opened for writing: "));
    struct stat attributes {};
    EXPECT_EQ(folder->getattr("new.txt", attributes), -ENOENT);
    std::vector<std::string> listing;
    EXPECT_EQ(folder->readdir(listing), 0);  // the listing kept is still shown
    EXPECT_EQ(listing, std::vector<std::string>{"long.bin"});

    handset.replug();
    EXPECT_EQ(writeThrough("new.txt", "data"), 0);
    EXPECT_EQ(stored("new.txt"), "data");
    EXPECT_EQ(names(), (std::vector<std::string>{"long.bin", "new.txt"}));
}

TEST_F(MountFolder, AFileGoneFromTheHandsetGivesENOENTAndLeavesTheFolderAtTheNextLook) {
    handset.putFile("gone.txt", "x");
    handset.putFile("kept.txt", "y");
    start();
    // Removed on the handset itself after the listing was read.
    fs::remove(handset.storage() / "gone.txt");
    int error = 0;
    readThrough("gone.txt", &error);
    EXPECT_EQ(error, -ENOENT);
    EXPECT_TRUE(loggedLine(std::string("gone.txt: couldn't copy out: ") + msg::kFileNotFound));
    // Read again at once, however young the listing is.
    EXPECT_EQ(names(), std::vector<std::string>{"kept.txt"});
    EXPECT_EQ(readThrough("kept.txt"), "y");
}

TEST_F(MountFolder, APasswordRefusedLaterGivesEACCES) {
    handset.putFile("memo.txt", "x");
    start();
    emu::Faults faults;
    faults.refusePasswords = true;
    handset.emulator().setFaults(faults);
    int error = 0;
    readThrough("memo.txt", &error);
    EXPECT_EQ(error, -EACCES);
    EXPECT_TRUE(loggedLine(kPasswordRefused));
}

// ---------------------------------------------------------------------------------------------
// The private cache and what a mount needs

TEST(MountCacheFolder, IsPrivateAndTidiesRunsThatEnded) {
    TempDir home;
    fs::path parent = home.path() / ".cache" / "airh";
    fs::path ended;
    {
        MountCache run(parent);
        ended = run.folder();
    }
    EXPECT_FALSE(fs::exists(ended));

    // A run that was killed leaves its folder, unlocked; one that is running keeps its own.
    fs::create_directories(parent / "mount-killed");
    std::ofstream(parent / "mount-killed" / ".lock");
    std::ofstream(parent / "mount-killed" / "f0") << "old copy";
    MountCache running(parent);
    MountCache next(parent);
    EXPECT_FALSE(fs::exists(parent / "mount-killed"));
    EXPECT_TRUE(fs::exists(running.folder()));

    for (const fs::path& folder : {parent, running.folder()}) {
        struct stat status {};
        ASSERT_EQ(::stat(folder.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777, 0700u) << folder;
    }
    fs::path file = running.newFile();
    EXPECT_EQ(file.parent_path(), running.folder());
    EXPECT_NE(running.newFile(), file);
}

TEST(MountCacheFolder, AParentItCannotUseIsToldInTheToolsWords) {
    TempDir home;
    fs::path elsewhere = home.path() / "elsewhere";
    fs::create_directories(elsewhere);
    fs::path link = home.path() / "link";
    fs::create_directory_symlink(elsewhere, link);
    fs::path file = home.path() / "file";
    std::ofstream(file) << "";
    struct Case {
        const char* what;
        fs::path parent;
        std::string message;
    } cases[] = {
        {"a link", link, link.string() + ": not a folder of this user"},
        {"a file", file, file.string() + ": not a folder of this user"},
        {"under a file", file / "airh", (file / "airh").string() + ": " + std::strerror(ENOTDIR)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            MountCache cache(c.parent);
            ADD_FAILURE() << "made " << cache.folder();
        } catch (const FolderFailure& failure) {
            EXPECT_EQ(std::string(failure.what()), c.message);
        }
    }
    EXPECT_TRUE(fs::is_empty(elsewhere));
}

TEST(MountCallingProcess, TellsWhichFilesOfTheFolderAProgramHasOpenForWriting) {
    TempDir folder;
    fs::create_directories(folder.path() / "sub");
    std::string inside = folder.path().string();
    int ready[2];
    ASSERT_EQ(::pipe2(ready, O_CLOEXEC), 0);
    struct Opened {
        std::string path;
        int flags;
    } files[] = {
        {inside + "/written.txt", O_WRONLY | O_CREAT},
        {inside + "/read.txt", O_RDONLY | O_CREAT},
        {inside + "/both.txt", O_RDWR | O_CREAT},
        {inside + "/sub/deeper.txt", O_WRONLY | O_CREAT},
        {inside + "-beside.txt", O_WRONLY | O_CREAT},  // shares the folder's name as a prefix
        {inside + "/removed.txt", O_WRONLY | O_CREAT},  // shown as "... (deleted)"
    };
    pid_t child = ::fork();
    if (child == 0) {
        for (const Opened& file : files)
            if (::open(file.path.c_str(), file.flags, 0600) < 0) _exit(1);
        if (::unlink(files[5].path.c_str()) != 0) _exit(1);
        char byte = 'r';
        if (::write(ready[1], &byte, 1) != 1) _exit(1);
        while (true) ::pause();
    }
    ::close(ready[1]);
    pollfd opened{ready[0], POLLIN, 0};
    ASSERT_EQ(::poll(&opened, 1, 20000), 1);
    std::vector<std::string> names = namesOpenForWriting(child, inside);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"both.txt", "removed.txt", "sub/deeper.txt",
                                               "written.txt"}));
    EXPECT_EQ(dyingOfSignal(child), std::nullopt);  // alive
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ::close(ready[0]);
    fs::remove(inside + "-beside.txt");
    EXPECT_TRUE(namesOpenForWriting(child, inside).empty());  // gone
}

TEST(MountEnvironment, SaysWhatIsMissingForAMount) {
    TempDir folder;
    fs::path helper = folder.path() / "bin" / "fusermount3";
    fs::create_directories(helper.parent_path());
    std::ofstream(helper) << "#!/bin/sh\n";
    fs::permissions(helper, fs::perms::owner_all);
    fs::path empty = folder.path() / "empty";
    fs::create_directories(empty);

    struct Case {
        const char* what;
        FuseEnvironment environment;
        std::optional<std::string> reason;
    } cases[] = {
        {"no FUSE device", {(folder.path() / "fuse").string(), empty, "", true},
         (folder.path() / "fuse").string() +
             " does not exist: the kernel's FUSE module is not loaded (modprobe fuse)"},
        {"no helper", {"/dev/null", empty, empty.string(), true},
         "fusermount3 was not found: install the fuse3 package"},
        {"a helper that is not set-user-ID, for a user", {"/dev/null", empty, helper.parent_path(), false},
         helper.string() + " is not set-user-ID root, so only root can mount with it"},
        {"the same helper for root", {"/dev/null", empty, "/x:" + helper.parent_path().string(), true},
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(fuseUnavailableReason(c.environment), c.reason);
    }
}

}  // namespace
