// Copies out of the handset against a scripted handset on a real pseudo-terminal: the data byte
// for byte, the destination files, the progress, and how every failure leaves the line at a frame
// boundary and the caller's list telling what was not completed.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>

#include "FileTransferScriptedHandset.h"
#include "PhoneLink.h"

using namespace airh;
using namespace airh::test;
using namespace airh::test::files;
using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

namespace {

// Byte i is (i * 31 + seed) % 251, for example 60 for i = 10 and seed 1. The sequence repeats
// every 251 bytes, which does not divide 4096, so a block that is lost, doubled or swapped shows
// up in a comparison. The seed makes the files of one test differ from each other.
std::string pattern(std::size_t size, int seed) {
    std::string data(size, '\0');
    for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<char>((i * 31 + seed) % 251);
    return data;
}
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}
void writeFile(const fs::path& path, const std::string& contents) {
    std::ofstream(path, std::ios::binary) << contents;
}
// Gives whole seconds, the precision of the dates these tests set. A failed stat is recorded as a
// test failure and the zeroed struct then yields 0; ASSERT_EQ cannot be used in a function that
// returns a value.
std::time_t modificationTime(const fs::path& path) {
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0);
    return status.st_mtim.tv_sec;
}

AirHFile record(const std::string& name, const std::string& type, std::time_t date) {
    AirHFile file;
    file.setFileName(name);
    file.setFileType(type);
    file.setFileDate(std::chrono::system_clock::from_time_t(date));
    return file;
}

// The handset's reply to a download request: name, type, data.
Bytes reply(const std::string& name, const std::string& type, const std::string& data) {
    // The data starts right after the second tab and runs to the end of the payload, so it may be
    // empty and may itself hold tabs or zero bytes.
    return handsetFrame(3, 0x0602, name + "\t" + type + "\t" + data);
}

// Answers the download requests, in order, with the given replies.
void serveDownloads(ScriptedHandset& handset, std::vector<Bytes> replies) {
    // The counter lives on the heap because the handler captures by value: copies of the handler
    // share one position in the list, and the const call operator can still advance it.
    auto next = std::make_shared<std::size_t>(0);
    handset.onRequest = [=](const Request&, ScriptedHandset& h) {
        // Once the replies are used up, further requests get no answer, so a request too many
        // shows up as silence on the line.
        if (*next < replies.size()) h.send(replies[(*next)++]);
    };
}

// One session with its own handset, progress log and folder. sources[i] is copied to
// destinations[i], and the call removes each finished entry from destinations, so what is left
// there tells what was not completed. It is kept apart from the test fixture so that table tests
// can build a new one for each row.
struct Download : PhoneSession {
    TempDir folder;
    std::vector<AirHFile> sources;
    std::vector<std::string> destinations;
    Outcome copy() {
        return run([&] { return phone.readFileFrom(sources, destinations, "1234", progress); });
    }
};

class FileDownload : public ::testing::Test, public Download {};

TEST_F(FileDownload, FilesOfEverySizeArriveByteForByteWithTheirDates) {
    // No data, a single byte, the three sizes around 4096, and one that spans many blocks.
    const std::size_t sizes[] = {0, 1, 4095, 4096, 4097, 100000};
    std::vector<Bytes> replies;
    std::vector<std::string> contents;
    for (std::size_t i = 0; i < std::size(sizes); ++i) {
        std::string name = "file" + std::to_string(i) + ".bin";
        contents.push_back(pattern(sizes[i], int(i)));
        // The dates lie a minute apart, so a date given to the wrong file is noticed.
        sources.push_back(record(name, "other", 1138700700 + std::time_t(i) * 60));
        replies.push_back(reply(name, "other", contents.back()));
        auto path = folder.path() / name;
        if (i % 2) writeFile(path, "");  // an empty placeholder, or nothing at all
        destinations.push_back(path);
    }
    // copy() empties destinations, so the paths are kept here for the checks afterwards.
    auto requested = destinations;
    serveDownloads(handset, replies);

    auto outcome = copy();
    ASSERT_FALSE(outcome.failure) << *outcome.failure << " " << outcome.detail;
    EXPECT_TRUE(outcome.result);
    EXPECT_TRUE(destinations.empty());
    for (std::size_t i = 0; i < std::size(sizes); ++i) {
        SCOPED_TRACE(sizes[i]);
        // Compared inside EXPECT_TRUE so that a mismatch does not print up to 100000 bytes.
        EXPECT_TRUE(readFile(requested[i]) == contents[i]);
        EXPECT_EQ(fs::file_size(requested[i]), sizes[i]);
        EXPECT_EQ(modificationTime(requested[i]), 1138700700 + std::time_t(i) * 60);
    }

    // One request per file, each naming it with its closing zero byte.
    auto requests = handset.operationRequests();
    ASSERT_EQ(requests.size(), std::size(sizes));
    // The length field holds 0x15, or 21: the 17 bytes of payload and the 4 header bytes that
    // follow the field.
    EXPECT_EQ(requests[1].header, hex("E1 01 00 03 15 00 00 00 00 06 00 02"));
    // The length is given because the text ends in a zero byte, at which the plain constructor
    // would stop. It is 9 for the name, 5 for the type, two tabs and the zero.
    EXPECT_EQ(requests[1].payloadText(), std::string("file1.bin\tother\t\0", 17));

    // Progress grows within each file by its share of bytes, and reaches each whole number once;
    // the empty first file reports nothing.
    EXPECT_EQ(progress.calls.front(), "open 6 -");
    EXPECT_EQ(progress.calls.back(), "close");
    // Equal neighbours are allowed here; the count below is what rules out a repeated whole
    // number.
    for (std::size_t i = 1; i < progress.updates.size(); ++i)
        EXPECT_LE(progress.updates[i - 1], progress.updates[i]);
    // The file at index i moves the progress from i to i + 1. With nothing reported for index 0,
    // the first update comes from the one-byte file at index 1 and so lies above 1.
    EXPECT_GT(progress.updates.front(), 1.0);
    for (double whole = 2; whole <= 6; ++whole)
        EXPECT_EQ(std::count(progress.updates.begin(), progress.updates.end(), whole), 1) << whole;
    EXPECT_EQ(unreadBytesOnLine(pty), 0);
}

TEST_F(FileDownload, RequestNamesTheFileInShiftJISAndProgressCountsFiles) {
    // In Shift_JIS the second byte of both 表 and ソ is 0x5C, the code of the ASCII backslash. Such
    // a byte must travel as it is, neither escaped nor taken for a path separator.
    sources = {record("表ソ①.jpg", "jpeg", 1138700700), record("b.txt", "text", 1138700700)};
    destinations = {folder.path() / "1", folder.path() / "2"};
    serveDownloads(handset, {reply("\x95\x5C\x83\x5C\x87\x40.jpg", "jpeg", "abc"),
                             reply("b.txt", "text", "xyz")});
    auto outcome = copy();
    ASSERT_FALSE(outcome.failure) << *outcome.failure;

    auto requests = handset.operationRequests();
    ASSERT_EQ(requests.size(), 2u);
    // The whole frame is compared, so the converted name, both tabs and the closing zero are all
    // fixed here: 10 bytes of name, 4 of type, two tabs and the zero make 17.
    EXPECT_EQ(requests[0].bytes(), hex("E1 01 00 03 15 00 00 00 00 06 00 02"
                                       " 95 5C 83 5C 87 40 2E 6A 70 67 09 6A 70 65 67 09 00"));
    EXPECT_EQ(readFile(folder.path() / "1"), "abc");
    // Three bytes of data make a single step, so each file gives exactly one update, at its whole
    // number.
    EXPECT_EQ(progress.calls,
              (std::vector<std::string>{"open 2 -", "update 1", "update 2", "close"}));
}

TEST(FileDownloadDestination, IsCreatedOrWrittenFromItsStartAndCutToTheData) {
    // The longer file is the row that needs the cut: 16 old bytes are there and 3 new ones arrive,
    // so without it "3456789ABCDEF" would remain after "abc".
    struct Case {
        const char* name;
        std::optional<std::string> existing;  // what the destination holds before
    } cases[] = {
        {"missing", std::nullopt},
        {"empty placeholder", ""},
        {"longer file", "0123456789ABCDEF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each row, so no frames, progress calls or files carry over from the row
        // before.
        Download download;
        auto path = download.folder.path() / "a.txt";
        if (c.existing) writeFile(path, *c.existing);
        download.sources = {record("a.txt", "text", 1138700700)};
        download.destinations = {path};
        serveDownloads(download.handset, {reply("a.txt", "text", "abc")});
        auto outcome = download.copy();
        ASSERT_FALSE(outcome.failure) << *outcome.failure;
        EXPECT_EQ(readFile(path), "abc");
        EXPECT_EQ(modificationTime(path), 1138700700);
    }
}

TEST(FileDownloadDestination, FailuresAreReportedAndTheReplyIsReadAway) {
    struct Case {
        const char* name;
        // Sets up the obstacle inside the row's own folder and returns the path to copy to. It
        // runs before the copy starts.
        std::function<std::string(const fs::path& folder)> destination;
        const char* failure;
        std::string detail;  // empty: any
    } cases[] = {
        {"folder missing", [](const fs::path& f) { return (f / "missing" / "a.txt").string(); },
         "Couldn't create a file.", std::strerror(ENOENT)},
        {"destination is a folder",
         [](const fs::path& f) {
             fs::create_directory(f / "a.txt");
             return (f / "a.txt").string();
         },
         "Couldn't write a file.", std::strerror(EISDIR)},
        {"dangling link, never followed to create its target",
         [](const fs::path& f) {
             // The link itself exists, so this counts as a write failure and not as a creation
             // failure. An open that may create files would follow the link and make target.txt.
             fs::create_symlink(f / "target.txt", f / "a.txt");
             return (f / "a.txt").string();
         },
         "Couldn't write a file.", std::strerror(ENOENT)},
        {"disk full", [](const fs::path&) { return std::string("/dev/full"); },
         "Couldn't write a file.", std::strerror(ENOSPC)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Download download;
        download.sources = {record("a.txt", "text", 1138700700)};
        download.destinations = {c.destination(download.folder.path())};
        // The failed entry must stay in the list, so the list is compared as a whole with its
        // state before the call.
        auto before = download.destinations;
        // With 10000 bytes of data, much of the reply is still to come when the destination fails.
        // That remainder has to be read away, or the next reply would be looked for in the middle
        // of old data.
        serveDownloads(download.handset, {reply("a.txt", "text", pattern(10000, 1))});
        auto outcome = download.copy();
        ASSERT_TRUE(outcome.failure);
        EXPECT_EQ(*outcome.failure, c.failure);
        EXPECT_EQ(outcome.detail, c.detail);
        EXPECT_EQ(download.destinations, before);
        // Matters for the row with the dangling link; in the other rows nothing could have made
        // this file.
        EXPECT_FALSE(fs::exists(download.folder.path() / "target.txt"));
        EXPECT_EQ(unreadBytesOnLine(download.pty), 0);
        EXPECT_EQ(download.progress.calls.back(), "close");
        // The failure is reported to the progress display while it is still open, so the
        // notification is the last call before "close".
        EXPECT_EQ(download.progress.calls[download.progress.calls.size() - 2],
                  std::string("notify ") + c.failure);
    }
}

// Lets files grow to a limit only, so a write fails in the middle of a copy.
class FileSizeLimit {
public:
    // A write beyond the limit raises SIGXFSZ, which by default ends the process. With the signal
    // ignored, the write fails with EFBIG instead, like any other write error.
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &previous_);
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = previous_;
        // Only the soft limit is lowered. The hard limit stays as it was, so the destructor can
        // raise the soft one again without special rights.
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Puts back both the limit and the handler, since they hold for the whole process and would
    // otherwise reach into later tests.
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previousHandler_);
    }

private:
    rlimit previous_{};
    void (*previousHandler_)(int) = nullptr;
};

TEST_F(FileDownload, FailureInTheSecondOfThreeFilesKeepsTheFirstAndListsTheRest) {
    // With the limit of 6000 bytes set below, the first file fits with its 5000 bytes and the
    // second, with 10000, fails partway.
    auto first = pattern(5000, 1);
    auto second = pattern(10000, 2);
    sources = {record("1.bin", "other", 1138700700), record("2.bin", "other", 1138700760),
               record("3.bin", "other", 1138700820)};
    destinations = {folder.path() / "1.bin", folder.path() / "2.bin", folder.path() / "3.bin"};
    serveDownloads(handset, {reply("1.bin", "other", first), reply("2.bin", "other", second),
                             reply("3.bin", "other", "never asked for")});
    Outcome outcome;
    {
        // The inner scope lifts the limit as soon as the copy is over, before the checks run.
        FileSizeLimit limit(6000);
        outcome = copy();
    }
    ASSERT_TRUE(outcome.failure);
    EXPECT_EQ(*outcome.failure, "Couldn't write a file.");
    EXPECT_EQ(outcome.detail, std::strerror(EFBIG));

    EXPECT_TRUE(readFile(folder.path() / "1.bin") == first);
    EXPECT_EQ(modificationTime(folder.path() / "1.bin"), 1138700700);
    // The file that failed heads the list, followed by the one that was never started; only the
    // finished first file is gone.
    EXPECT_EQ(destinations, (std::vector<std::string>{folder.path() / "2.bin",
                                                       folder.path() / "3.bin"}));
    // The second file keeps what was received before the failure.
    auto partial = readFile(folder.path() / "2.bin");
    // Bytes up to the limit are still written before the first failing write, so the partial file
    // ends exactly there.
    EXPECT_EQ(partial.size(), 6000u);
    EXPECT_TRUE(partial == second.substr(0, 6000));
    EXPECT_FALSE(fs::exists(folder.path() / "3.bin"));

    // The rest of the second reply was read away, so the logout that followed was the next
    // request the handset saw and nothing is left on the line.
    EXPECT_EQ(handset.operationRequests().size(), 2u);
    EXPECT_EQ(unreadBytesOnLine(pty), 0);
    EXPECT_EQ(progress.calls.back(), "close");
    EXPECT_EQ(progress.calls[progress.calls.size() - 2], "notify Couldn't write a file.");
}

TEST_F(FileDownload, HandsetFallingSilentMidDataIsAReadFailureAndKeepsThePartialCopy) {
    constexpr std::chrono::milliseconds kLimit(300);
    phone.setSilenceLimit(kLimit);
    sources = {record("a.bin", "other", 1138700700)};
    destinations = {folder.path() / "a.bin"};
    // The header announces 10000 data bytes; 100 come.
    auto frame = reply("a.bin", "other", pattern(10000, 4));
    // Keeps 12 bytes of header, the 12 bytes of "a.bin", "other" and their two tabs, and 100 bytes
    // of data.
    frame.resize(12 + 12 + 100);
    serveDownloads(handset, {frame});
    auto started = std::chrono::steady_clock::now();
    auto outcome = copy();
    ASSERT_TRUE(outcome.failure);
    EXPECT_EQ(*outcome.failure, "Couldn't read the serial port.");
    // The silent line is not read on for the rest of the reply: that would wait out a second limit.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2 * kLimit);
    EXPECT_EQ(destinations.size(), 1u);
    // The bytes that came before the silence are in the file, so data is not held back until the
    // reply is complete.
    EXPECT_TRUE(readFile(folder.path() / "a.bin") == pattern(10000, 4).substr(0, 100));
}

TEST(FileDownloadReply, ThatNamesAnotherFileMeansNotFoundAndIsReadAway) {
    // The name in the reply must equal the requested one in full, up to a tab and with the same
    // letter case, so neither a longer nor a shorter name will do. In the last row the name is
    // right but the tab after it is absent. The rows with 5000 or 6000 bytes also show that the
    // unread rest is cleared from the line.
    struct Case {
        const char* name;
        Bytes reply;
    } cases[] = {
        {"another name", reply("other.txt", "text", pattern(5000, 3))},
        {"a longer name", reply("a.txtx", "text", pattern(5000, 3))},
        {"a shorter name", reply("a.tx", "text", pattern(5000, 3))},
        {"letter case differs", reply("A.TXT", "text", pattern(5000, 3))},
        {"no separator within 4096 bytes", handsetFrame(3, 0x0602, "a.txt" + std::string(6000, 'y'))},
        {"no payload", handsetFrame(3, 0x0602, "")},
        {"payload without separator", handsetFrame(3, 0x0602, "a.txt")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Download download;
        download.sources = {record("a.txt", "text", 1138700700)};
        download.destinations = {download.folder.path() / "a.txt"};
        auto before = download.destinations;
        serveDownloads(download.handset, {c.reply});
        auto outcome = download.copy();
        ASSERT_TRUE(outcome.failure);
        EXPECT_EQ(*outcome.failure, "The specified file was not found.");
        EXPECT_EQ(download.destinations, before);
        EXPECT_FALSE(fs::exists(before[0]));  // the destination is not touched
        EXPECT_EQ(unreadBytesOnLine(download.pty), 0);
    }
}

TEST_F(FileDownload, NameThatCannotBeSentFailsBeforeAnyRequest) {
    AirHFile nameless = record("x", "other", 0);
    nameless.setFileName(std::nullopt);
    // The first name has a character with no Shift_JIS code, and a record without a name gives the
    // same failure. In the last row 4093 bytes of name, an empty type, two tabs and the closing
    // zero make a payload of 4096 bytes, which is refused.
    struct Case {
        const char* name;
        AirHFile file;
        const char* failure;
    } cases[] = {
        {"not Shift_JIS", record("한.txt", "text", 0),
         "A character that cannot be used at the AIR-EDGE PHONE is included in the file name."},
        {"no name", nameless,
         "A character that cannot be used at the AIR-EDGE PHONE is included in the file name."},
        {"too long", record(std::string(4093, 'n'), "", 0), "The file name is too long."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Download download;
        download.sources = {c.file};
        download.destinations = {download.folder.path() / "a"};
        auto outcome = download.copy();
        ASSERT_TRUE(outcome.failure);
        EXPECT_EQ(*outcome.failure, c.failure);
        // The name is checked before its request goes out, so the handset sees no file operation
        // at all.
        EXPECT_TRUE(download.handset.operationRequests().empty());
        EXPECT_EQ(download.destinations.size(), 1u);
        EXPECT_FALSE(fs::exists(download.folder.path() / "a"));
    }
}

TEST_F(FileDownload, RecordWithoutDateLeavesTheCopysOwnDate) {
    auto start = std::time(nullptr);
    AirHFile file = record("a.txt", "text", 0);
    // The record first had date 0. If an absent date were treated as 0, the copy would be dated
    // 1970 and the check below would fail.
    file.setFileDate(std::nullopt);
    sources = {file};
    destinations = {folder.path() / "a.txt"};
    serveDownloads(handset, {reply("a.txt", "text", "abc")});
    ASSERT_FALSE(copy().failure);
    // One second is allowed because file times can come from a coarser clock than std::time and so
    // lie slightly behind it.
    EXPECT_GE(modificationTime(folder.path() / "a.txt"), start - 1);
}

TEST_F(FileDownload, RefusedPasswordTouchesNothing) {
    sources = {record("a.txt", "text", 0)};
    destinations = {folder.path() / "a.txt"};
    // A reply stands ready although none should be asked for: a request sent in spite of the
    // refusal would be answered, and the file would appear.
    serveDownloads(handset, {reply("a.txt", "text", "abc")});
    auto outcome = run([&] { return phone.readFileFrom(sources, destinations, "0000", progress); });
    EXPECT_FALSE(outcome.failure);
    // A refused password is an ordinary result, false without an exception, and the progress log
    // accordingly has no "notify" entry.
    EXPECT_FALSE(outcome.result);
    EXPECT_EQ(destinations.size(), 1u);
    EXPECT_FALSE(fs::exists(folder.path() / "a.txt"));
    EXPECT_TRUE(handset.operationRequests().empty());
    EXPECT_EQ(progress.calls, (std::vector<std::string>{"open 1 -", "close"}));
}

// An empty list is a success and not an error. It also shows what surrounds each copy: the login
// comes before the first file and the logout after the last.
TEST_F(FileDownload, NothingToCopyStillLogsInAndOut) {
    auto outcome = copy();
    EXPECT_FALSE(outcome.failure);
    EXPECT_TRUE(outcome.result);
    EXPECT_TRUE(handset.operationRequests().empty());
    EXPECT_EQ(handset.requests().size(), 3u);  // top screen, password, logout
    EXPECT_EQ(progress.calls, (std::vector<std::string>{"open 0 -", "close"}));
}

TEST_F(FileDownload, FewerDestinationsThanFilesIsRefusedBeforeAnythingStarts) {
    sources = {record("a.txt", "text", 0), record("b.txt", "text", 0)};
    destinations = {folder.path() / "a.txt"};
    // Called directly and not through run, because this is a mistake of the caller and not one of
    // the library's failures. It must be found before the progress display or the port is opened.
    EXPECT_THROW(phone.readFileFrom(sources, destinations, "1234", progress), std::invalid_argument);
    EXPECT_TRUE(progress.calls.empty());
    // A descriptor of -1 means that no port is open.
    EXPECT_EQ(linkOf(phone).fileDescriptor(), -1);
}

}  // namespace
