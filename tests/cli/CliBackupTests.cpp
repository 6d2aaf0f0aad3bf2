// airh backup, backup --check and restore, run as a program against emulated handsets: what each
// reads and sends, what the folder holds, and on a terminal the bar, the questions and Ctrl-C.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>

#include <nlohmann/json.hpp>

#include "CliTestSupport.h"

using namespace airh::test;
using nlohmann::json;
namespace wire = airh::wire;
namespace fs = std::filesystem;

namespace {

// Both airhOn and start pass --password-stdin, so this is the first line the program reads: from a
// pipe in airhOn, typed on the pseudo-terminal in start.
constexpr char kSecret[] = "1234";
// UTF-8 here and in the emulator's storage folder. In Shift_JIS the two characters are 83 81 and
// 83 82, which is the form the manifest's nameBytes records.
const std::string kMemo = "メモ.txt";
// These are raw handset bytes, not UTF-8, and the storage folder holds the file under them.
// Encoding the shown name again would give 81 E0, so a restore that went by the shown name would
// create a file under another name.
const std::string kRow13 = "\x87\x90.txt";  // shown as ≒.txt, whose Shift_JIS is 81 E0

// The tests back up the inherited handset into one folder under work; some then restore it to a
// second emulated handset or damage the folder by hand. Traffic is judged by the frames an
// emulator has received since they were last cleared, so a test that counts the requests of a
// later run has to clear them before that run.
class Backup : public AirhAgainstHandset {
protected:
    // The tests never create this folder themselves: the first backup makes it.
    std::string backupDir() const { return (work.path() / "backup").string(); }
    // airh against another emulated handset.
    RunResult airhOn(EmulatorFixture& other, std::vector<std::string> args) {
        // The device and password options stand before the command, so args starts with the
        // command word, such as "restore".
        std::vector<std::string> full = {"--device", other.devicePath(), "--password-stdin"};
        full.insert(full.end(), args.begin(), args.end());
        RunOptions options;
        // The newline ends the password line. Nothing follows it, so a question could not be
        // answered from this input.
        options.input = std::string(kSecret) + "\n";
        options.workingDirectory = work.path();
        // The tests look for message text, so the language must not depend on the machine they run
        // on.
        options.environment = kEnglish;
        return runAirh(full, options);
    }
    // Parsed afresh on each call, so it shows what the latest run wrote. A malformed manifest
    // makes json::parse throw, which fails the test.
    json manifest() const {
        return json::parse(EmulatorFixture::readFile(fs::path(backupDir()) / "manifest.json"));
    }
    // Counts write frames since the last clear, not files. The tests only compare the result with
    // zero, so how many frames one file takes does not matter.
    static std::size_t uploads(EmulatorFixture& on) {
        std::size_t count = 0;
        for (const auto& frame : on.emulator().receivedFrames())
            count += frame.subCommand() == wire::kSubFileWrite;
        return count;
    }
    static bool contains(const std::string& text, const std::string& part) {
        return text.find(part) != std::string::npos;
    }
};

// One backup folder goes through four stages that build on each other: a first backup, one with
// nothing changed, one with every kind of change, and a restore to an empty handset. The order
// matters, as each stage's counts depend on what the one before left in the folder.
TEST_F(Backup, BacksUpChangesOnlyAndRestoresAResetHandsetByteForByte) {
    // The date is given because the replacement further down repeats it, leaving the size as the
    // only difference.
    handset.putFile("photo.jpg", seededData(150000, 1), localTime(2006, 1, 31, 18, 45));
    handset.putFile(kMemo, "memo", localTime(2006, 2, 1, 9, 0));
    handset.putFile(kRow13, "row 13");
    handset.putFile("ring.mid", seededData(3000, 2));
    const std::vector<airh::emu::StoredBookmark> bookmarks = {
        {"Example", "http://example.com/", 3, 0}, {"日本", "http://example.jp/", 0, 19}};
    handset.emulator().setBookmarks(bookmarks);

    RunResult first = airh({"backup", backupDir()});
    ASSERT_EQ(first.exitStatus, 0) << first.err;
    EXPECT_TRUE(contains(first.out, "4 new, 0 changed, 0 unchanged, 0 gone; 2 bookmarks."))
        << first.out;
    EXPECT_EQ(requestsFor(wire::kCommandTransfer, wire::kSubFileRead), 4u);
    ASSERT_TRUE(waitForTransactions(1));  // listing, bookmarks and files under one login
    EXPECT_EQ(requestsFor(wire::kCommandPassword, wire::kSubPassword), 1u);

    // Unchanged: one listing and one bookmark read, no file read, one transaction.
    handset.emulator().clearReceivedFrames();
    // Only the second run's requests are counted from here, so the four reads of the first backup
    // cannot hide a needless one.
    RunResult again = airh({"backup", backupDir()});
    ASSERT_EQ(again.exitStatus, 0) << again.err;
    EXPECT_TRUE(contains(again.out, "0 new, 0 changed, 4 unchanged, 0 gone")) << again.out;
    ASSERT_TRUE(waitForTransactions(1));
    EXPECT_EQ(requestsFor(wire::kCommandTransfer, wire::kSubFileRead), 0u);
    EXPECT_EQ(requestsFor(wire::kCommandPassword, wire::kSubPassword), 1u);

    // Added, replaced by size, replaced by date, and one gone.
    handset.putFile("new.jpg", seededData(60000, 3));
    // The size goes from 150000 to 150001 under the same date, so only the size can give this
    // change away.
    handset.putFile("photo.jpg", seededData(150001, 4), localTime(2006, 1, 31, 18, 45));
    // "memo" and "MEMO" are both 4 bytes long, so only the date, a year later, can give this
    // change away.
    handset.putFile(kMemo, "MEMO", localTime(2007, 2, 1, 9, 0));
    fs::remove(handset.storage() / kRow13);
    handset.emulator().clearReceivedFrames();
    RunResult changes = airh({"backup", backupDir()});
    ASSERT_EQ(changes.exitStatus, 0) << changes.err;
    // Three reads are new.jpg, photo.jpg and the memo; ring.mid was not touched and must not be
    // read again.
    EXPECT_EQ(requestsFor(wire::kCommandTransfer, wire::kSubFileRead), 3u);
    const std::vector<std::string> lines = {"new: new.jpg\n", "changed: photo.jpg\n",
                                            "changed: " + kMemo,
                                            "gone (kept in the backup): ≒.txt\n",
                                            "1 new, 2 changed, 1 unchanged, 1 gone; 2 bookmarks."};
    for (const std::string& line : lines)
        EXPECT_TRUE(contains(changes.out, line)) << line << "\n" << changes.out;
    // The gone file's copy stays, marked, under its recorded bytes.
    bool goneMarked = false;
    const json recorded = manifest();
    // The hex is 87 90 followed by 2E 74 78 74, which is ".txt". Looking the entry up by bytes
    // shows that the manifest kept the handset's own name and not 81 E0. If no entry matches,
    // goneMarked stays false and the test fails.
    for (const json& entry : recorded.at("files"))
        if (entry.at("nameBytes") == "87902e747874") goneMarked = entry.at("gone").is_string();
    EXPECT_TRUE(goneMarked) << recorded.dump(2);

    // A reset handset gets back every file under its very bytes, and the bookmarks.
    EmulatorFixture reset;
    // Without file names, restore leaves out files marked gone and only mentions them, so four
    // files are sent here.
    RunResult restore = airhOn(reset, {"restore", backupDir(), "--bookmarks"});
    ASSERT_EQ(restore.exitStatus, 0) << restore.err;
    EXPECT_TRUE(contains(restore.out, "1 file that was gone")) << restore.out;
    // Naming the gone file does bring it back. The "1 file sent" also proves that the run before
    // had not sent it, as it would otherwise count as already there. The argument is the shown
    // name, yet the file must arrive under the bytes 87 90.
    RunResult gone = airhOn(reset, {"restore", backupDir(), "≒.txt"});
    ASSERT_EQ(gone.exitStatus, 0) << gone.err;
    EXPECT_TRUE(contains(gone.out, ": 1 file sent, 0 already there, 0 left alone.")) << gone.out;
    for (const auto& [name, data] :
         std::vector<std::pair<std::string, std::string>>{{"photo.jpg", seededData(150001, 4)},
                                                          {kMemo, "MEMO"},
                                                          {kRow13, "row 13"},
                                                          {"ring.mid", seededData(3000, 2)},
                                                          {"new.jpg", seededData(60000, 3)}}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(fs::exists(reset.storage() / name));
        EXPECT_EQ(EmulatorFixture::readFile(reset.storage() / name), data);
    }
    // Exactly five entries rules out an extra copy, such as the gone file stored a second time
    // under 81 E0.
    EXPECT_EQ(folderEntries(reset.storage()).size(), 5u);
    EXPECT_EQ(reset.emulator().bookmarks(), bookmarks);
}

// The status is 0 when handset and backup agree and 4 when they differ in any of the ways set up
// below. A difference is a result here, not an error, so the findings are looked for on standard
// output.
TEST_F(Backup, CheckReadsNoFileDataAndItsStatusSaysWhetherTheBackupIsInStep) {
    handset.putFile("a.jpg", seededData(1000, 1));
    handset.putFile("b.jpg", seededData(2000, 2));
    handset.putFile("c.jpg", seededData(3000, 3));
    ASSERT_EQ(airh({"backup", backupDir()}).exitStatus, 0);

    // Not cleared again until all three checks have run, so the zero file reads asserted after
    // them cover every one.
    handset.emulator().clearReceivedFrames();
    RunResult inStep = airh({"backup", "--check", backupDir()});
    EXPECT_EQ(inStep.exitStatus, 0) << inStep.err;
    EXPECT_TRUE(contains(inStep.out, "is up to date")) << inStep.out;

    // From here each file stands for one kind of difference. a.jpg grows by one byte, d.jpg is
    // added and b.jpg removed on the handset, while c.jpg is spoilt in the backup itself. Its copy
    // keeps its 3000 bytes, so the size alone would not show the damage.
    handset.putFile("a.jpg", seededData(1001, 1));
    handset.putFile("d.jpg", "d");
    fs::remove(handset.storage() / "b.jpg");
    { std::ofstream(fs::path(backupDir()) / "files" / "c.jpg") << std::string(3000, 'x'); }
    handset.emulator().setBookmarks({{"New", "http://example.com/", 0, 0}});
    RunResult differs = airh({"backup", "--check", backupDir()});
    EXPECT_EQ(differs.exitStatus, 4) << differs.err;
    for (const char* line : {"new on the handset: d.jpg", "changed on the handset: a.jpg",
                             "gone from the handset: b.jpg", "damaged in the backup: c.jpg",
                             "bookmarks: the handset's differ from the backup's"})
        EXPECT_TRUE(contains(differs.out, line)) << line << "\n" << differs.out;

    // The same file moves from damaged to missing, which has its own message but the same status.
    fs::remove(fs::path(backupDir()) / "files" / "c.jpg");
    RunResult missing = airh({"backup", "--check", backupDir()});
    EXPECT_EQ(missing.exitStatus, 4);
    EXPECT_TRUE(contains(missing.out, "missing from the backup: c.jpg")) << missing.out;
    EXPECT_EQ(requestsFor(wire::kCommandTransfer, wire::kSubFileRead), 0u);

    // The missing copy is read again by the next backup.
    handset.emulator().clearReceivedFrames();
    ASSERT_EQ(airh({"backup", backupDir()}).exitStatus, 0);
    EXPECT_EQ(EmulatorFixture::readFile(fs::path(backupDir()) / "files" / "c.jpg"),
              seededData(3000, 3));
}

// The target holds one file for each case: lacking.jpg is absent, same.jpg has the backup's size,
// other.jpg has 7 bytes against 6000, and mine.jpg is not in the backup at all.
TEST_F(Backup, RestoreSendsWhatTheHandsetLacksAndReplacesOnlyWhenTold) {
    handset.putFile("lacking.jpg", seededData(4000, 1));
    handset.putFile("same.jpg", seededData(5000, 2));
    handset.putFile("other.jpg", seededData(6000, 3));
    ASSERT_EQ(airh({"backup", backupDir()}).exitStatus, 0);

    EmulatorFixture target;
    // Seed 9 gives other data of the same 5000 bytes. Restore still reports it as already there,
    // so the test also pins down that contents on the handset are not compared.
    target.putFile("same.jpg", seededData(5000, 9));
    target.putFile("other.jpg", "shorter");
    target.putFile("mine.jpg", "mine");

    // The status is 0 even though a file differs, as a dry run only tells what would happen. It
    // must come before the real restore, which sends lacking.jpg.
    RunResult dry = airhOn(target, {"restore", backupDir(), "--dry-run"});
    EXPECT_EQ(dry.exitStatus, 0) << dry.err;
    for (const char* line : {"would send: lacking.jpg", "already there: same.jpg",
                             "differs, would ask: other.jpg"})
        EXPECT_TRUE(contains(dry.out, line)) << line << "\n" << dry.out;
    EXPECT_EQ(uploads(target), 0u);

    // No terminal to ask: the differing file is left alone, and the status says so.
    RunResult unasked = airhOn(target, {"restore", backupDir()});
    // The status is 1 although lacking.jpg was sent: the run did what it could without asking, but
    // the handset does not match the backup.
    EXPECT_EQ(unasked.exitStatus, 1);
    EXPECT_TRUE(contains(unasked.err, "1 file differs from the backup's")) << unasked.err;
    EXPECT_TRUE(contains(unasked.err, "use --replace")) << unasked.err;
    EXPECT_EQ(EmulatorFixture::readFile(target.storage() / "lacking.jpg"), seededData(4000, 1));
    EXPECT_EQ(EmulatorFixture::readFile(target.storage() / "other.jpg"), "shorter");
    EXPECT_EQ(EmulatorFixture::readFile(target.storage() / "same.jpg"), seededData(5000, 9));

    RunResult replaced = airhOn(target, {"restore", backupDir(), "--replace"});
    EXPECT_EQ(replaced.exitStatus, 0) << replaced.err;
    EXPECT_EQ(EmulatorFixture::readFile(target.storage() / "other.jpg"), seededData(6000, 3));
    // Even --replace touches only names the backup holds.
    EXPECT_EQ(EmulatorFixture::readFile(target.storage() / "mine.jpg"), "mine");
}

// All the runs after the first backup go to a target whose frames are never cleared, so the final
// count of zero uploads covers every case and the damaged copy together.
TEST_F(Backup, RefusesBeforeAnythingIsSentOrWritten) {
    handset.putFile("a.jpg", seededData(1000, 1));
    // A real backup is needed so that the first case fails for the unknown name and not for want
    // of a backup.
    ASSERT_EQ(airh({"backup", backupDir()}).exitStatus, 0);
    EmulatorFixture target;

    struct Case {
        const char* what;
        std::vector<std::string> args;
        const char* message;
    };
    const fs::path pictures = work.path() / "Pictures";
    fs::create_directory(pictures);
    { std::ofstream(pictures / "holiday.jpg") << "mine"; }
    const Case cases[] = {
        {"a name the backup lacks", {"restore", backupDir(), "nosuch.jpg"},
         "The backup has no file named nosuch.jpg; nothing was sent."},
        {"a folder of other files", {"backup", pictures.string()},
         "holds other files and no backup"},
        {"no backup to restore", {"restore", pictures.string()}, "holds no backup."},
        {"--check with --full", {"backup", "--check", "--full", backupDir()},
         "--check and --full cannot go together"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunResult run = airhOn(target, c.args);
        // The cases fail for different kinds of reason, so only a status other than 0 is asked for
        // and the message tells them apart.
        EXPECT_NE(run.exitStatus, 0);
        EXPECT_TRUE(contains(run.err, c.message)) << run.err;
    }
    // Neither the refused backup nor the refused restore may leave anything in a folder that is
    // not a backup.
    EXPECT_EQ(folderEntries(pictures), std::vector<std::string>{"holiday.jpg"});

    // A copy that is not the data recorded is never put on the handset.
    { std::ofstream(fs::path(backupDir()) / "files" / "a.jpg") << "tampered"; }
    // The copy now holds 8 bytes in place of the 1000 recorded. Restore has to notice this before
    // the upload starts, as the target must stay empty.
    RunResult damaged = airhOn(target, {"restore", backupDir()});
    EXPECT_EQ(damaged.exitStatus, 1);
    EXPECT_TRUE(contains(damaged.err, "not the data it recorded; nothing was sent")) << damaged.err;
    EXPECT_EQ(uploads(target), 0u);
    EXPECT_TRUE(folderEntries(target.storage()).empty());
}

// Messages follow the locale, but the manifest keeps the same keys in any language, so a backup
// made in one session can be read in another.
TEST_F(Backup, SpeaksTheSessionsLanguageButWritesTheManifestForPrograms) {
    handset.putFile(kMemo, "memo");
    RunResult run = airh({"backup", backupDir()}, kSecret, kJapanese);
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_TRUE(contains(run.out, "新規: " + kMemo)) << run.out;
    EXPECT_TRUE(contains(run.out, "にバックアップしました: 新規 1、変更 0")) << run.out;
    const json recorded = manifest();
    EXPECT_EQ(recorded.at("files").at(0).at("name"), kMemo);
    // 8381 and 8382 are the two katakana in Shift_JIS and 2e747874 is ".txt"; the name beside it
    // is the same text in UTF-8.
    EXPECT_EQ(recorded.at("files").at(0).at("nameBytes"), "838183822e747874");
}

// ---------------------------------------------------------------------------------------------

class BackupOnTerminal : public Backup {
protected:
    // Returned through a pointer because a TerminalRun cannot be copied or moved. Its destructor
    // kills the program, so a failed assertion leaves none running.
    std::unique_ptr<TerminalRun> start(EmulatorFixture& on, std::vector<std::string> args) {
        std::vector<std::string> full = {"--device", on.devicePath(), "--password-stdin"};
        full.insert(full.end(), args.begin(), args.end());
        RunOptions options;
        options.workingDirectory = work.path();
        options.environment = {{"LC_ALL", "C"}};
        auto run = std::make_unique<TerminalRun>(full, options);
        // The password is typed at once, without waiting for a prompt; the terminal holds the line
        // until the program reads it.
        run->type(std::string(kSecret) + "\n");
        return run;
    }
};

TEST_F(BackupOnTerminal, ShowsTheBytesAndTheTimeLeftAndAsksBeforeReplacing) {
    handset.putFile("big.bin", seededData(300000, 1));
    handset.putFile("other.jpg", seededData(6000, 3));
    handset.emulator().setBookmarks({{"Example", "http://example.com/", 3, 0}});
    // The current settings are read, changed in one field and set again, so the others stay as
    // they were.
    auto faults = handset.emulator().faults();
    // 3 seconds: long enough for the rate to be measured and the time left drawn on the way.
    faults.bytesPerSecond = 100000;
    handset.emulator().setFaults(faults);
    {
        auto run = start(handset, {"backup", backupDir()});
        RunResult result = run->finish();
        // Standard output and error share the terminal, so errors are in result.out too and err is
        // not consulted.
        ASSERT_EQ(result.exitStatus, 0) << result.out;
        EXPECT_TRUE(contains(result.out, "Updating the file list...")) << result.out;
        EXPECT_TRUE(contains(result.out, "/2 files")) << result.out;
        EXPECT_TRUE(contains(result.out, " left")) << result.out;
        EXPECT_TRUE(contains(result.out, "2 new, 0 changed")) << result.out;
    }

    EmulatorFixture target;
    target.putFile("other.jpg", "shorter");
    target.emulator().setBookmarks({{"Kept", "http://example.org/", 1, 1}});
    auto run = start(target, {"restore", backupDir(), "--bookmarks"});
    // An answer is typed only once its question is in the transcript. The capital N marks no as
    // the default, so the y is needed for other.jpg to be replaced.
    ASSERT_TRUE(run->waitFor("Replace them with the backup's? [y/N] ")) << run->transcript();
    EXPECT_TRUE(contains(run->transcript(), "other.jpg"));
    run->type("y\n");
    // The 1 is the number of bookmarks in the backup. This question is separate from the one on
    // files, so the two can be answered differently.
    ASSERT_TRUE(run->waitFor("with the backup's 1? [y/N] ")) << run->transcript();
    run->type("n\n");
    RunResult result = run->finish();
    // Declining is a choice and not a failure, so the status is 0, unlike a restore that had no
    // terminal to ask on.
    EXPECT_EQ(result.exitStatus, 0) << result.out;
    EXPECT_EQ(EmulatorFixture::readFile(target.storage() / "other.jpg"), seededData(6000, 3));
    EXPECT_EQ(EmulatorFixture::readFile(target.storage() / "big.bin"), seededData(300000, 1));
    EXPECT_TRUE(contains(result.out, "bookmarks were left as they were")) << result.out;
    EXPECT_EQ(target.emulator().bookmarks(),
              (std::vector<airh::emu::StoredBookmark>{{"Kept", "http://example.org/", 1, 1}}));
}

TEST_F(BackupOnTerminal, CtrlCStopsAfterTheFileUnderWayAndTheNextBackupGoesOnFromThere) {
    // The seed is the digit's character code, so the three files differ in content.
    for (const char* name : {"1.bin", "2.bin", "3.bin"})
        handset.putFile(name, seededData(40000, name[0]));
    auto faults = handset.emulator().faults();
    faults.holdFileRequests = true;
    handset.emulator().setFaults(faults);

    auto run = start(handset, {"backup", backupDir()});
    // Once a request is held, the first file is known to be under way and cannot finish, so Ctrl-C
    // lands in the middle of it on a machine of any speed.
    ASSERT_TRUE(handset.emulator().waitForHeldFileRequests(1, std::chrono::seconds(30)))
        << run->transcript();
    // Byte 3 is what Ctrl-C sends. The terminal turns it into SIGINT for the program, which works
    // because this is its controlling terminal.
    run->type("\x03");
    ASSERT_TRUE(run->waitFor("stopping after the current file")) << run->transcript();
    // Released only after the message is seen. Released earlier, the first file could end before
    // the program noticed the signal, and a second might begin.
    handset.emulator().releaseFileRequest();
    RunResult result = run->finish();
    // 130 is 128 + 2, SIGINT being signal 2. The program exits with it by itself; had the signal
    // killed it, exitStatus would be -1.
    EXPECT_EQ(result.exitStatus, 130) << result.out;
    EXPECT_TRUE(contains(result.out, "Stopped after 1 of 3 files; the next backup goes on"))
        << result.out;
    json recorded = manifest();
    // The manifest is written even for a stopped run: it lists the one finished file and says that
    // it is not complete.
    EXPECT_FALSE(recorded.at("complete").get<bool>());
    ASSERT_EQ(recorded.at("files").size(), 1u);

    // Lifts the hold, without which the next backup's file requests would wait for a release.
    handset.emulator().setFaults({});
    handset.emulator().clearReceivedFrames();
    RunResult rest = airh({"backup", backupDir()});
    ASSERT_EQ(rest.exitStatus, 0) << rest.err;
    // Two reads for three files: the one saved before the stop is taken as unchanged.
    EXPECT_EQ(requestsFor(wire::kCommandTransfer, wire::kSubFileRead), 2u);
    EXPECT_EQ(manifest().at("files").size(), 3u);
    EXPECT_TRUE(manifest().at("complete").get<bool>());
}

}  // namespace
