// The backup against the emulated handset on a real pseudo-terminal: what one transaction reads,
// what the folder holds after it, and what an interruption at each step leaves for the next run.
#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <map>
#include <set>
#include <sys/stat.h>

#include "Backup.h"
#include "BackupDigest.h"
#include "EmulatorFixture.h"
#include "TestSupport.h"
#include "WireFormat.h"

using namespace airh;
using namespace airh::test;
namespace fs = std::filesystem;
namespace wire = airh::wire;

namespace {

// Only the link path is set and the other options keep their defaults. The constructor below needs
// the finished options as one expression in its initialiser list.
emu::Options linked(const fs::path& link) {
    emu::Options options;
    options.linkPath = link;
    return options;
}

// The fixture pairs one emulated handset with one scratch directory, which holds both the device
// link and the backup folder. Both last for the whole test, so a test can call backUp() more than
// once and see what one run leaves for the next.
class HandsetBackup : public ::testing::Test {
protected:
    HandsetBackup() : handset(linked(scratch.path() / "device")) {}

    // Each call makes its own phone and its own BackupFolder, as a separate run of a program
    // would. Both are destroyed on return, which frees the folder for manifest(): while a writer
    // is open, a reader is refused as InUse. A refused password gives false, while a silent or
    // unplugged handset throws AirHPhoneException out of here. The silence goes to configure(), so
    // a test that stalls the handset can pass less than ten seconds.
    bool backUp(bool full = false, std::chrono::milliseconds silence = std::chrono::seconds(10)) {
        AirHPhone phone;
        handset.configure(phone, silence);
        BackupFolder folder(backupPath(), BackupFolder::Use::Write);
        QuietBackupProgress progress;
        return backUpHandset(phone, "1234", folder, full, progress, summary);
    }
    fs::path backupPath() const { return scratch.path() / "backup"; }
    // Opens the folder anew at each call, so it shows what a later run would find on disk. Call it
    // only when no backup is running, or the open writer makes it throw.
    BackupManifest manifest() const {
        return BackupFolder(backupPath(), BackupFolder::Use::Read).manifest();
    }
    // Counts over the frames the emulator has on record, so a test that wants the figures of one
    // run calls clearReceivedFrames() first.
    std::size_t requests(std::uint16_t command, std::uint16_t subCommand) {
        std::size_t count = 0;
        for (const auto& frame : handset.emulator().receivedFrames())
            count += frame.command() == command && frame.subCommand() == subCommand;
        return count;
    }
    // Waits until the handset has dealt with that many logouts: the transactions before them are
    // complete on its side too.
    bool waitForLogouts(std::size_t count) {
        // One deadline covers the whole wait, however many frames come in, and steady_clock keeps
        // a change of the system time from moving it.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (requests(wire::kCommandLogout, wire::kSubLogout) < count) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                end - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            // The next frame of whatever kind ends this wait, so the loop counts the logouts
            // again. That count is tested ahead of the time left, so a logout that arrives during
            // the last wait is still accepted.
            handset.emulator().waitForFrames(handset.emulator().receivedFrames().size() + 1, left);
        }
        return true;
    }
    // Every recorded copy is in the folder, whole, and nothing but the recorded copies is.
    void expectEveryCopyWhole() {
        BackupManifest recorded = manifest();
        std::set<std::string> names;
        for (const BackupEntry& entry : recorded.files) {
            SCOPED_TRACE(entry.localName);
            // Entries marked gone are included, because their copies stay in the folder.
            names.insert(entry.localName);
            const fs::path copy = backupPath() / "files" / entry.localName;
            // An ASSERT leaves only this method, not the calling test. It stands ahead of
            // fs::file_size, which throws for a file that does not exist.
            ASSERT_TRUE(fs::exists(copy));
            EXPECT_EQ(BackupDigest::ofFile(copy), entry.sha256);
            EXPECT_EQ(fs::file_size(copy), static_cast<std::uintmax_t>(entry.size));
        }
        std::set<std::string> inFolder;
        for (const auto& item : fs::directory_iterator(backupPath() / "files"))
            inFolder.insert(item.path().filename().string());
        EXPECT_EQ(inFolder, names);
    }

    NoSleep noSleep;
    // Members are built in the order of their declaration and the constructor takes the device
    // path from scratch, so scratch has to stand above handset. On the way out the handset is then
    // torn down before its directory.
    TempDir scratch;
    EmulatorFixture handset;
    BackupSummary summary;
};

TEST_F(HandsetBackup, OneTransactionReadsEverythingOnceAndAnUnchangedHandsetNothing) {
    const auto date = localTime(2006, 1, 31, 18, 45);
    handset.putFile("photo.jpg", seededData(50000, 1), date);
    handset.putFile("\x87\x90.txt", "row 13");  // shown as ≒.txt, which encodes to 81 E0
    handset.putFile("\x81\xE0.txt", "row 2");
    handset.emulator().setBookmarks({{"Example", "http://example.com/", 3, 1}});

    ASSERT_TRUE(backUp());
    // backUp() may return before the emulator has dealt with the last frame, and the counts below
    // would then miss the logout.
    ASSERT_TRUE(waitForLogouts(1));
    EXPECT_EQ(requests(wire::kCommandPassword, wire::kSubPassword), 1u);
    EXPECT_EQ(requests(wire::kCommandLogout, wire::kSubLogout), 1u);
    EXPECT_EQ(requests(wire::kCommandTransfer, wire::kSubFileRead), 3u);
    EXPECT_EQ(requests(wire::kCommandCount, wire::kSubBookmarkCount), 1u);
    EXPECT_EQ(summary.plan.count(BackupChange::New), 3u);
    EXPECT_EQ(summary.bookmarkCount, 1u);
    expectEveryCopyWhole();

    BackupManifest recorded = manifest();
    EXPECT_TRUE(recorded.complete);
    ASSERT_EQ(recorded.files.size(), 3u);
    // Keyed by name bytes because the two ≒ files share one decoded name. Which of them got the
    // plain local name does not matter here.
    std::map<std::string, std::string> copies;  // name bytes -> data
    for (const BackupEntry& entry : recorded.files)
        copies[entry.nameBytes] =
            EmulatorFixture::readFile(backupPath() / "files" / entry.localName);
    EXPECT_EQ(copies["photo.jpg"], seededData(50000, 1));
    EXPECT_EQ(copies["\x87\x90.txt"], "row 13");
    EXPECT_EQ(copies["\x81\xE0.txt"], "row 2");
    struct stat status {};
    ASSERT_EQ(::stat((backupPath() / "files" / "photo.jpg").c_str(), &status), 0);
    EXPECT_EQ(std::chrono::system_clock::from_time_t(status.st_mtime), date);
    ASSERT_TRUE(recorded.bookmarks);
    EXPECT_EQ(recorded.bookmarks->count, 1u);

    // Clearing is right only after the first logout has been seen: a late frame of the first run
    // would otherwise count towards the second.
    handset.emulator().clearReceivedFrames();
    ASSERT_TRUE(backUp());
    ASSERT_TRUE(waitForLogouts(1));
    EXPECT_EQ(requests(wire::kCommandPassword, wire::kSubPassword), 1u);
    EXPECT_EQ(requests(wire::kCommandTransfer, wire::kSubFileRead), 0u);
    EXPECT_EQ(summary.plan.count(BackupChange::Unchanged), 3u);
    // Only the file records are compared, since the manifest's time belongs to the run and not to
    // the files.
    EXPECT_EQ(manifest().files, recorded.files);
}

TEST_F(HandsetBackup, ExchangesOutsideATransactionSendNothing) {
    handset.putFile("a.txt", "A");
    AirHPhone phone;
    handset.configure(phone);
    QuietBackupProgress progress;
    std::vector<AirHFile> files;
    std::vector<std::string> destinations{(scratch.path() / "a.txt").string()};
    std::vector<AirHBookmark> bookmarks;
    EXPECT_THROW(phone.exchangeDirectory(files, progress), std::logic_error);
    EXPECT_THROW(phone.exchangeFilesFrom({AirHFile()}, destinations, progress), std::logic_error);
    EXPECT_THROW(phone.exchangeBookmarks(bookmarks, progress), std::logic_error);
    // Nor after a transaction whose password was refused, nor once it has ended.
    auto faults = handset.emulator().faults();
    faults.refusePasswords = true;
    handset.emulator().setFaults(faults);
    bool ran = false;
    // The callback is where exchanges are allowed. With the password refused, runExchanges()
    // returns false without calling it.
    EXPECT_FALSE(phone.runExchanges("1234", progress, 1.0, std::nullopt, [&] { ran = true; }));
    EXPECT_FALSE(ran);
    EXPECT_THROW(phone.exchangeDirectory(files, progress), std::logic_error);
    // The logout follows a refused password too. Once it has arrived, the frames sent before it
    // have as well, so the zero below is not just a count taken too early.
    ASSERT_TRUE(waitForLogouts(1));
    EXPECT_EQ(requests(wire::kCommandCount, wire::kSubDirectoryCount), 0u);
    EXPECT_FALSE(fs::exists(scratch.path() / "a.txt"));
}

TEST_F(HandsetBackup, ARefusedPasswordLeavesTheFolderAsItWas) {
    handset.putFile("a.txt", "A");
    ASSERT_TRUE(backUp());
    const std::string before = EmulatorFixture::readFile(backupPath() / "manifest.json");
    auto faults = handset.emulator().faults();
    faults.refusePasswords = true;
    handset.emulator().setFaults(faults);
    // The new file gives the refused run something to record, so an unchanged manifest means that
    // the run stopped before writing. The comparison is of the whole text, its time included.
    handset.putFile("b.txt", "B");
    EXPECT_FALSE(backUp());
    EXPECT_EQ(EmulatorFixture::readFile(backupPath() / "manifest.json"), before);
}

// Where a backup is cut short. Before it, the folder holds a backup of old.bin and keep.bin; then
// the handset changes old.bin and gains two new files, each read in this backup.
enum class Cut { Listing, Bookmarks, FirstFile, SecondFileData };

struct CutCase {
    const char* what;
    Cut cut;
    std::size_t completed;  // copies the cut backup completes
};

// GoogleTest finds this overload by argument-dependent lookup and shows the text for a failed
// case. Without it the struct would be printed as raw bytes.
void PrintTo(const CutCase& c, std::ostream* out) { *out << c.what; }

// WithParamInterface adds the parameter to the existing fixture, so HandsetBackup itself stays
// usable with TEST_F.
class InterruptedBackup : public HandsetBackup, public ::testing::WithParamInterface<CutCase> {};

TEST_P(InterruptedBackup, LeavesTheEarlierBackupWholeAndTheNextRunGoesOnFromThere) {
    const CutCase& c = GetParam();
    handset.putFile("old.bin", seededData(20000, 1), localTime(2006, 1, 1, 0, 0));
    handset.putFile("keep.bin", seededData(20000, 2), localTime(2006, 1, 1, 0, 0));
    handset.emulator().setBookmarks({{"Example", "http://example.com/", 0, 0}});
    ASSERT_TRUE(backUp());
    const BackupManifest before = manifest();

    handset.putFile("old.bin", seededData(30000, 3), localTime(2007, 1, 1, 0, 0));
    handset.putFile("new1.bin", seededData(30000, 4));
    handset.putFile("new2.bin", seededData(30000, 5));
    handset.emulator().clearReceivedFrames();

    // The first three cuts let the handset fall silent after one kind of request, and the run ends
    // by its silence limit. The last holds file requests, so that the test can step the run to the
    // second file before it pulls the plug.
    emu::Faults faults;
    if (c.cut == Cut::Listing)
        faults.stallAfterRequest =
            std::make_pair(wire::kCommandTransfer, wire::kSubDirectoryEntries);
    if (c.cut == Cut::Bookmarks)
        faults.stallAfterRequest =
            std::make_pair(wire::kCommandTransfer, wire::kSubBookmarkEntries);
    if (c.cut == Cut::FirstFile)
        faults.stallAfterRequest = std::make_pair(wire::kCommandTransfer, wire::kSubFileRead);
    if (c.cut == Cut::SecondFileData) faults.holdFileRequests = true;
    handset.emulator().setFaults(faults);

    // The backup blocks while this thread releases held requests, so it needs a thread of its own.
    // A deferred task would not start before get(), and wait_for() would never report it ready. If
    // an ASSERT below leaves the test early, the future's destructor waits for the run, which uses
    // the fixture.
    auto run = std::async(std::launch::async, [&] {
        try {
            backUp(false, std::chrono::milliseconds(1000));
        } catch (const AirHPhoneException& failure) {
            return failure.kind();
        }
        return AirHPhoneException::Kind::NotConnected;  // no failure at all
    });
    if (c.cut == Cut::SecondFileData) {
        // A held second request shows that the run is past the first file's data, so the cut below
        // falls into the second file.
        ASSERT_TRUE(handset.emulator().waitForHeldFileRequests(1, std::chrono::seconds(30)));
        handset.emulator().releaseFileRequest();
        ASSERT_TRUE(handset.emulator().waitForHeldFileRequests(2, std::chrono::seconds(30)));
        // Unplugged in the middle of the second file's data.
        emu::Faults cut;
        // Each file to be read has 30000 bytes, so a hang-up 10000 bytes from now comes about a
        // third of the way through the second. These fresh faults no longer ask for requests to be
        // held, which is why no second releaseFileRequest() follows.
        cut.hangUpAfterBytesSent = handset.emulator().bytesSent() + 10000;
        handset.emulator().setFaults(cut);
    }
    ASSERT_EQ(run.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    // A stall and an unplugged cable are both reported as CannotReadPort. A run that ends normally
    // or with a refused password gives NotConnected and fails here, and get() rethrows an
    // exception the lambda did not catch.
    EXPECT_EQ(run.get(), AirHPhoneException::Kind::CannotReadPort);

    // The earlier copies are as they were, unless this backup completed a new copy of one; the
    // copies it completed are recorded; nothing half-made is among the files.
    const BackupManifest after = manifest();
    // Cut before any file was read, the backup has written nothing; else it says it is unfinished.
    if (c.cut == Cut::Listing || c.cut == Cut::Bookmarks) EXPECT_EQ(after, before);
    else EXPECT_FALSE(after.complete);
    expectEveryCopyWhole();
    // An entry counts as fresh if it equals no earlier one as a whole, so both an added file and a
    // replaced copy are counted.
    std::size_t fresh = 0;
    for (const BackupEntry& entry : after.files) {
        bool same = false;
        for (const BackupEntry& earlier : before.files) same = same || earlier == entry;
        fresh += !same;
    }
    EXPECT_EQ(fresh, c.completed);
    // The formula relies on old.bin being read after the two new files: the first two completed
    // copies each add an entry, and a third would only replace old.bin's. With one completed the
    // manifest has 2 + 1 = 3 entries.
    EXPECT_EQ(after.files.size(), 2 + std::min<std::size_t>(c.completed, 2));
    EXPECT_TRUE(fs::is_empty(backupPath() / ".incomplete"));

    // Plugged in again, the next backup reads only what this one did not complete.
    handset.replug();
    ASSERT_TRUE(backUp());
    // Three files differ from the first backup: old.bin, new1.bin and new2.bin. With one completed
    // before the cut, 3 - 1 = 2 are read now. keep.bin is unchanged and not among them.
    EXPECT_EQ(requests(wire::kCommandTransfer, wire::kSubFileRead), 3 - c.completed);
    EXPECT_TRUE(manifest().complete);
    expectEveryCopyWhole();
    // The local name also finds the file in the handset's storage, because these plain names are
    // neither altered nor numbered.
    for (const BackupEntry& entry : manifest().files)
        EXPECT_EQ(EmulatorFixture::readFile(backupPath() / "files" / entry.localName),
                  EmulatorFixture::readFile(handset.storage() / entry.localName));
}

INSTANTIATE_TEST_SUITE_P(Cases, InterruptedBackup,
                         ::testing::Values(CutCase{"a stalled listing", Cut::Listing, 0},
                                           CutCase{"stalled bookmarks", Cut::Bookmarks, 0},
                                           CutCase{"a stalled first file", Cut::FirstFile, 0},
                                           CutCase{"unplugged in the second file's data",
                                                   Cut::SecondFileData, 1}));

TEST(BackupFolderUse, AFolderOfOtherFilesIsLeftAsItWasAndTwoWritersCannotShareOne) {
    TempDir scratch;
    const fs::path mine = scratch.path() / "Pictures";
    fs::create_directory(mine);
    { std::ofstream(mine / "bookmarks.html") << "mine"; }
    // A try block is used instead of EXPECT_THROW so that the kind of the error can be checked.
    // ADD_FAILURE is reached only if the constructor accepts the folder.
    try {
        BackupFolder folder(mine, BackupFolder::Use::Write);
        ADD_FAILURE() << "a folder of other files was taken";
    } catch (const BackupFolderError& error) {
        EXPECT_EQ(error.kind(), BackupFolderError::Kind::NotABackup);
    }
    // The listing shows that the refused open left no manifest or other file of its own behind.
    std::vector<std::string> entries;
    for (const auto& item : fs::directory_iterator(mine)) entries.push_back(item.path().filename());
    EXPECT_EQ(entries, std::vector<std::string>{"bookmarks.html"});

    const fs::path backup = scratch.path() / "new" ;
    try {
        BackupFolder folder(backup, BackupFolder::Use::Read);
        ADD_FAILURE() << "no backup was read";
    } catch (const BackupFolderError& error) {
        EXPECT_EQ(error.kind(), BackupFolderError::Kind::NoBackup);
    }
    // Stays open to the end of the test, so both opens in the loop meet a folder in use. The
    // refusal has to work between two objects of one process, which a plain fcntl record lock
    // would not give.
    BackupFolder writer(backup, BackupFolder::Use::Write);
    EXPECT_TRUE(fs::exists(backup / "manifest.json"));  // a backup from the start
    for (auto use : {BackupFolder::Use::Write, BackupFolder::Use::Read}) {
        try {
            BackupFolder other(backup, use);
            ADD_FAILURE() << "a folder in use was used";
        } catch (const BackupFolderError& error) {
            EXPECT_EQ(error.kind(), BackupFolderError::Kind::InUse);
        }
    }
}

// Format 7 is valid JSON that this program does not write. Opening for writing has to fail before
// the manifest is replaced, since an overwritten one would lose the records of the copies. The two
// short blocks close the folder and flush the stream before the loop starts.
TEST(BackupFolderUse, AManifestNotUnderstoodIsNeverWrittenOver) {
    TempDir scratch;
    const fs::path backup = scratch.path() / "backup";
    { BackupFolder made(backup, BackupFolder::Use::Write); }
    { std::ofstream(backup / "manifest.json") << "{\"format\": 7}"; }
    for (auto use : {BackupFolder::Use::Write, BackupFolder::Use::Read}) {
        try {
            BackupFolder folder(backup, use);
            ADD_FAILURE() << "an unknown manifest was taken";
        } catch (const BackupFolderError& error) {
            EXPECT_EQ(error.kind(), BackupFolderError::Kind::ManifestUnreadable);
        }
    }
    EXPECT_EQ(EmulatorFixture::readFile(backup / "manifest.json"), "{\"format\": 7}");
}

}  // namespace
