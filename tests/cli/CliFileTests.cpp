// airh list, get and put, run as a program against the emulated handset.
#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include "AirHPhoneException.h"
#include "CliTestSupport.h"

using namespace airh::test;
using nlohmann::json;
namespace wire = airh::wire;
namespace fs = std::filesystem;

namespace {

// Runs airh list, get and put as separate processes and compares what they print and return with
// what the emulated handset stored and received. Files are placed on the handset or in a scratch
// folder first, the program runs to its end, and then the output, the folders and the request
// counts are checked. The emulator works alongside the test, so after a put the tests wait for a
// number of transactions before they look at its storage. Faults set on the emulator, such as
// hanging up or no longer reading, have to be in place before the program starts.
constexpr char kOddName[] = "say \"hi\" \\ \x01 \xE3\x83\xA1\xE3\x83\xA2.txt";  // ... メモ.txt

// Looks an entry up by name so the tests need not rely on the listing's order. An entry without a
// name compares as JSON null and is passed over. The pointer leads into the list, so the list has
// to outlive it; null means no such entry.
const json* entryNamed(const json& list, const std::string& name) {
    for (const auto& item : list) {
        if (item.value("name", json()) == name) return &item;
    }
    return nullptr;
}

using ListCommand = AirhAgainstHandset;

TEST_F(ListCommand, PrintsEveryFileAsJsonWithEscapedNamesAndLocalDates) {
    handset.putFile("photo.jpg", "12345", localTime(2006, 1, 31, 18, 45));
    handset.putFile(kOddName, "abc", localTime(2007, 12, 1, 0, 5));

    RunResult run = airh({"list", "--json"});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.err, "");  // no progress bar without a terminal
    // The raw text carries the escapes, not the control character.
    EXPECT_EQ(run.out.find('\x01'), std::string::npos);
    // Searched in the raw output, because parsing would undo the very escapes being checked.
    EXPECT_NE(run.out.find(R"(say \"hi\" \\ \u0001 )"), std::string::npos) << run.out;

    json list = json::parse(run.out);
    ASSERT_EQ(list.size(), 2u);
    const json* photo = entryNamed(list, "photo.jpg");
    ASSERT_NE(photo, nullptr) << run.out;
    EXPECT_EQ(photo->at("size"), 5);
    EXPECT_TRUE(photo->at("type").is_string());
    // The date is local time with no zone: 18:45 set on the handset is printed as 18:45:00.
    EXPECT_EQ(photo->at("date"), "2006-01-31T18:45:00");
    const json* odd = entryNamed(list, kOddName);
    ASSERT_NE(odd, nullptr) << run.out;
    EXPECT_EQ(odd->at("date"), "2007-12-01T00:05:00");
}

TEST_F(ListCommand, PrintsATableThatControlCharactersCannotDisturb) {
    handset.putFile("photo.jpg", "12345", localTime(2006, 1, 31, 18, 45));
    handset.putFile(kOddName, "abc");

    RunResult run = airh({"list"});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.out.find('\x01'), std::string::npos);
    // In the table the control character becomes a question mark, while quotes and the backslash
    // stay as they are, unlike in JSON.
    EXPECT_NE(run.out.find("say \"hi\" \\ ? \xE3\x83\xA1\xE3\x83\xA2.txt"), std::string::npos)
        << run.out;
    // Heading, then one aligned row per file; the C locale's short date.
    EXPECT_EQ(run.out.rfind("Name", 0), 0u) << run.out;
    EXPECT_NE(run.out.find("photo.jpg"), std::string::npos);
    // The size is padded on the left and the date ends the line. 31 January 2006 reads 01/31/06,
    // month first.
    EXPECT_NE(run.out.find("     5  01/31/06 18:45\n"), std::string::npos) << run.out;
}

TEST_F(ListCommand, AnEmptyHandsetIsAnEmptyArray) {
    RunResult run = airh({"list", "--json"});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    // No files is still a success, and the output stays valid JSON for a program that reads it.
    EXPECT_EQ(run.out, "[]\n");
}

// ---------------------------------------------------------------------------------------------

using GetCommand = AirhAgainstHandset;

TEST_F(GetCommand, CopiesFilesUnderFreeNamesWithTheHandsetsDates) {
    handset.putFile("photo.jpg", "from the handset", localTime(2006, 1, 31, 18, 45));
    handset.putFile("memo.txt", std::string(10000, 'm'));
    TempDir destination;
    // This local file takes the name photo.jpg before the copy, so the handset's file has to
    // become photo-1.jpg, with the number placed before the extension.
    auto mine = destination.path() / "photo.jpg";
    { std::ofstream(mine) << "mine"; }

    RunResult run = airh({"get", "photo.jpg", "memo.txt", "--to", destination.path().string()});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(EmulatorFixture::readFile(mine), "mine");  // the user's file is left alone
    EXPECT_EQ(EmulatorFixture::readFile(destination.path() / "photo-1.jpg"), "from the handset");
    EXPECT_EQ(EmulatorFixture::readFile(destination.path() / "memo.txt"), std::string(10000, 'm'));
    // The whole folder is compared, so a leftover temporary file would fail the test too.
    EXPECT_EQ(entriesOf(destination.path()),
              (std::vector<std::string>{"memo.txt", "photo-1.jpg", "photo.jpg"}));
    // The printed path is the name actually written, not the one asked for.
    EXPECT_NE(run.out.find("photo-1.jpg\n"), std::string::npos) << run.out;

    struct stat info{};
    ASSERT_EQ(::stat((destination.path() / "photo-1.jpg").c_str(), &info), 0);
    // The modification time comes in whole seconds and the handset's date in minutes, so the two
    // can be compared for equality.
    EXPECT_EQ(std::chrono::system_clock::from_time_t(info.st_mtime),
              localTime(2006, 1, 31, 18, 45));
}

TEST_F(GetCommand, DefaultsToTheCurrentFolder) {
    handset.putFile("a.txt", "A");
    RunResult run = airh({"get", "a.txt"});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    // The program runs in the fixture's work folder, so without --to the file lands there.
    EXPECT_EQ(EmulatorFixture::readFile(work.path() / "a.txt"), "A");
}

TEST_F(GetCommand, AMissingNameFailsBeforeAnythingIsWritten) {
    handset.putFile("a.txt", "A");
    TempDir destination;
    // The first name exists and only the second is missing, so a program that copied name by name
    // would already have written a.txt.
    RunResult run = airh({"get", "a.txt", "nosuch.txt", "--to", destination.path().string()});
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_NE(run.err.find(airh::msg::kFileNotFound), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("nosuch.txt"), std::string::npos) << run.err;
    EXPECT_TRUE(entriesOf(destination.path()).empty());
    // No read request went out at all: the names are checked before the first download.
    EXPECT_EQ(requestsFor(wire::kCommandTransfer, wire::kSubFileRead), 0u);
}

TEST_F(GetCommand, NamesMatchExactlyIncludingLetterCase) {
    handset.putFile("Photo.JPG", "x");
    TempDir destination;
    // Differs from the handset's Photo.JPG in letter case alone, and is therefore not found.
    RunResult run = airh({"get", "photo.jpg", "--to", destination.path().string()});
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_TRUE(entriesOf(destination.path()).empty());
}

TEST_F(GetCommand, AHandsetThatHangsUpLeavesOnlyTheCompletedFiles) {
    // The listing alone, to learn how many bytes one listing transaction takes.
    ASSERT_EQ(airh({"list"}).exitStatus, 0);
    // Measured on an empty handset, so this is the cost of a listing without entries.
    std::uint64_t listing = handset.emulator().bytesSent();

    handset.putFile("first.txt", "complete");
    handset.putFile("second.bin", std::string(200000, 'b'));
    handset.putFile("third.txt", "never begun");
    // Both transactions of the run list the directory again (now with three entries, a little
    // more than before); the line dies in the middle of the second file's data.
    auto faults = handset.emulator().faults();
    // The 100000 aims about halfway into the 200000 bytes of second.bin, after the listings and
    // first.txt, for which 4 KiB is allowed. The aim may be well off either way and the line still
    // dies inside the second file. A change to either size has to keep that margin.
    faults.hangUpAfterBytesSent = 2 * listing + 4 * 1024 + 100000;
    handset.emulator().setFaults(faults);

    TempDir destination;
    RunResult run = airh(
        {"get", "first.txt", "second.bin", "third.txt", "--to", destination.path().string()});
    // Losing the terminal must end in a reported failure. A program killed by a signal would not
    // give status 1, so the signal is printed to tell the two apart.
    EXPECT_EQ(run.exitStatus, 1) << "signal " << run.signal << ": " << run.err;
    EXPECT_TRUE(handset.emulator().hungUp());
    EXPECT_NE(run.err.find("airh: "), std::string::npos);
    // The half-received second.bin is not left behind, and third.txt was never started.
    EXPECT_EQ(entriesOf(destination.path()), std::vector<std::string>{"first.txt"});
    EXPECT_EQ(EmulatorFixture::readFile(destination.path() / "first.txt"), "complete");
}

TEST_F(GetCommand, RefusesADestinationThatIsNotAFolder) {
    handset.putFile("a.txt", "A");
    RunResult run = airh({"get", "a.txt", "--to", (work.path() / "missing").string()});
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_NE(run.err.find("not a folder"), std::string::npos) << run.err;
    // The destination is checked before the handset is spoken to.
    EXPECT_TRUE(handset.emulator().receivedFrames().empty());
}

// ---------------------------------------------------------------------------------------------

using PutCommand = AirhAgainstHandset;

TEST_F(PutCommand, SendsFilesAndConfirmsThemByTheListing) {
    auto a = handset.makeLocalFile("a.txt", "alpha");
    auto b = handset.makeLocalFile("B.JPG", std::string(9000, 'b'));
    RunResult run = airh({"put", a.string(), b.string()});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    // The number is a total since the fixture was set up, not per run. Waiting for it makes sure
    // the emulator has finished with the files before they are read.
    ASSERT_TRUE(waitForTransactions(3));  // the listing, the copy, the listing that confirms it
    // One directory count request goes with each listing, so two of them show the listing before
    // the copy and the one after it.
    EXPECT_EQ(requestsFor(wire::kCommandCount, wire::kSubDirectoryCount), 2u);
    EXPECT_EQ(EmulatorFixture::readFile(handset.storage() / "a.txt"), "alpha");
    EXPECT_EQ(EmulatorFixture::readFile(handset.storage() / "B.JPG"), std::string(9000, 'b'));

    auto c = handset.makeLocalFile("c.txt", "see");
    RunResult unconfirmed = airh({"put", "--no-confirm", c.string()});
    ASSERT_EQ(unconfirmed.exitStatus, 0) << unconfirmed.err;
    // Five is the three from before plus one listing and one copy.
    ASSERT_TRUE(waitForTransactions(5));
    // Only one more listing than before: --no-confirm drops the one after the copy, not the one
    // that looks for clashes.
    EXPECT_EQ(requestsFor(wire::kCommandCount, wire::kSubDirectoryCount), 3u);
}

// The handset took the start of the file, then nothing: the writes all went into the terminal's
// buffer, so the copy is only known to have failed when its confirmation cannot be had.
TEST_F(PutCommand, AnUploadTheHandsetStoppedTakingIsNotReportedDone) {
    airh::emu::Faults faults;
    // Less than the 14000 bytes of the file, so the handset stops partway, while the remainder is
    // small enough for the terminal's buffer to take.
    faults.stopReadingAfterBytesReceived = 10000;
    handset.emulator().setFaults(faults);
    auto file = handset.makeLocalFile("f.bin", std::string(14000, 'f'));
    // With --replace there is no listing before the copy, so the confirming listing is the first
    // one and the one that gets no answer.
    RunResult run = airh({"--silence-limit", "0.3", "put", "--replace", file.string()});
    EXPECT_EQ(run.exitStatus, 1) << run.err;
    EXPECT_NE(run.err.find("could not be read to confirm them"), std::string::npos) << run.err;
}

TEST_F(PutCommand, ANameTheHandsetHasIsRefusedUnlessReplacing) {
    handset.putFile("a.txt", "old");
    auto a = handset.makeLocalFile("a.txt", "new");
    auto b = handset.makeLocalFile("b.txt", "bee");

    // The file without a clash comes first, so its absence from the handset afterwards shows that
    // one clash stops the whole run.
    RunResult refused = airh({"put", b.string(), a.string()});
    EXPECT_EQ(refused.exitStatus, 1);
    ASSERT_TRUE(waitForTransactions(1));
    EXPECT_NE(refused.err.find("a.txt"), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find("--replace"), std::string::npos) << refused.err;
    // Only the clashing name is reported; naming b.txt as well would mislead the user.
    EXPECT_EQ(refused.err.find("b.txt"), std::string::npos) << refused.err;
    EXPECT_EQ(requestsFor(wire::kCommandTransfer, wire::kSubFileWrite), 0u);
    EXPECT_EQ(EmulatorFixture::readFile(handset.storage() / "a.txt"), "old");
    EXPECT_FALSE(fs::exists(handset.storage() / "b.txt"));

    // The option also works after the file names.
    RunResult replaced = airh({"put", b.string(), a.string(), "--replace"});
    ASSERT_EQ(replaced.exitStatus, 0) << replaced.err;
    ASSERT_TRUE(waitForTransactions(2));  // no listing this time: --replace needs none
    EXPECT_EQ(EmulatorFixture::readFile(handset.storage() / "a.txt"), "new");
    EXPECT_EQ(EmulatorFixture::readFile(handset.storage() / "b.txt"), "bee");
}

TEST_F(PutCommand, ANameDifferingOnlyInLetterCaseIsNoClash) {
    handset.putFile("A.TXT", "upper");
    auto a = handset.makeLocalFile("a.txt", "lower");
    RunResult run = airh({"put", a.string()});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    // The listing and the copy make two, which is enough for the write request to have arrived.
    ASSERT_TRUE(waitForTransactions(2));
    EXPECT_EQ(requestsFor(wire::kCommandTransfer, wire::kSubFileWrite), 1u);
    // Both names exist side by side on the handset, and the older file keeps its contents.
    EXPECT_EQ(EmulatorFixture::readFile(handset.storage() / "A.TXT"), "upper");
}

TEST_F(PutCommand, AHandsetThatStopsReadingEndsTheCopyWithTheWriteFailure) {
    // The handset takes the listing, the login and the start of the copy, then nothing more.
    airh::emu::Faults faults;
    // The limit lies far below the 4 MiB file, and what remains is far more than a terminal
    // buffers. The program's writes therefore stall and fail during the copy itself, unlike the
    // 14000-byte upload above, which fails only at its confirmation.
    faults.stopReadingAfterBytesReceived = 64 * 1024;
    handset.emulator().setFaults(faults);
    auto big = handset.makeLocalFile("big.bin", std::string(4 * 1024 * 1024, 'b'));

    RunResult run = airh({"--silence-limit", "0.3", "put", big.string()});
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_NE(run.err.find(airh::msg::kCannotWritePort), std::string::npos) << run.err;
    // The emulator stopped exactly at the limit, so the failure came from the stalled line and not
    // from an earlier error.
    EXPECT_EQ(handset.emulator().bytesReceived(), 64u * 1024);
}

TEST_F(PutCommand, RefusesBeforeSendingAnything) {
    auto good = handset.makeLocalFile("good.txt", "g");
    fs::create_directory(handset.scratch() / "folder");
    // The emoji is valid in a local file name but has no Shift_JIS form, so the name cannot be
    // sent to the handset.
    auto unusable = handset.makeLocalFile("emoji\xF0\x9F\x98\x80.txt", "e");
    struct Case {
        std::string path;
        const char* messagePart;
    };
    // Each path is unusable for a different reason, and the message has to say which.
    const Case cases[] = {
        {(handset.scratch() / "folder").string(), "is a folder"},
        {(handset.scratch() / "missing.txt").string(), "No such file or directory"},
        {"/dev/null", "not a regular file"},
        {unusable.string(), airh::msg::kUnusableCharacter},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // The good file is named first, so an empty frame list shows that all paths are checked
        // before any of them is sent.
        RunResult run = airh({"put", good.string(), c.path});
        EXPECT_EQ(run.exitStatus, 1);
        EXPECT_NE(run.err.find(c.messagePart), std::string::npos) << run.err;
        EXPECT_TRUE(handset.emulator().receivedFrames().empty());
    }
    EXPECT_FALSE(fs::exists(handset.storage() / "good.txt"));
}

TEST_F(PutCommand, AFileTooLargeForTheRequestIsRefusedBeforeTheHandsetIsAsked) {
    // Within 32 bits itself, but not once the request's header and fields are counted too.
    auto huge = handset.makeLocalFile("huge.bin", "");
    // The size is 2147483647 less the header. Adding the header alone gives exactly the 32-bit
    // maximum, so the name and the other fields push the request over it. The file takes no real
    // disk space.
    fs::resize_file(huge, std::uintmax_t(INT32_MAX) - wire::kHeaderSize);  // sparse
    RunResult run = airh({"put", huge.string()});
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_NE(run.err.find("too large for the handset"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("Nothing was sent."), std::string::npos) << run.err;
    EXPECT_TRUE(handset.emulator().receivedFrames().empty());
}

}  // namespace
