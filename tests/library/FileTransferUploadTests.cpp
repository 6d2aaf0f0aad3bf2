// Copies into the handset against a scripted handset on a real pseudo-terminal: the request
// frames byte for byte, the handset types from the table, the data file name's limits, and the
// sources that cannot be sent whole.
#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "FileTransferScriptedHandset.h"

using namespace airh;
using namespace airh::test;
using namespace airh::test::files;
using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

namespace {

// The whole text is compared, both as what dataFileName throws and as what a stopped copy passes
// to the progress object, so a change of wording in the library has to be made here too.
const char kUnusable[] =
    "A character that cannot be used at the AIR-EDGE PHONE is included in the file name.";

// Data without zero bytes, so zeros sent in its place stand out.
std::string pattern(std::size_t size, int seed) {
    std::string data(size, '\0');
    // The values run from 1 to 251 and repeat every 251 bytes. With seed 7, byte 0 is 8 and byte 8
    // is (248 + 7) % 251 + 1 = 5. Since 4096 is no multiple of 251, a block sent twice or out of
    // place changes the data.
    for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<char>((i * 31 + seed) % 251 + 1);
    return data;
}
void writeFile(const fs::path& path, const std::string& contents) {
    // The temporary stream is closed at the end of the statement, so the contents are in the file
    // before the caller goes on.
    std::ofstream(path, std::ios::binary) << contents;
}

// Maps lower-case extensions, dot included, to the type names sent to the handset. An extension
// that is not listed here is expected to go out as "other".
void writeTable(const fs::path& path) {
    writeFile(path, R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>.jpg</key><string>jpeg</string>
<key>.txt</key><string>text</string>
<key>.mid</key><string>midi</string>
</dict></plist>)");
}

// Kept apart from the gtest fixture so that a test with a table of cases can make a new one for
// each case. The handset's requests and the progress calls accumulate over a session and would
// otherwise mix.
struct Upload : PhoneSession {
    Upload() {
        writeTable(folder.path() / "types.plist");
        phone.setFileTypeTablePath(folder.path() / "types.plist");
        // An output stream creates no directories, so this one has to exist before source() writes
        // into it.
        fs::create_directory(folder.path() / "in");
    }
    // A source file in the folder "in".
    std::string source(const std::string& name, const std::string& contents) {
        auto path = folder.path() / "in" / name;
        writeFile(path, contents);
        return path;
    }
    // The password is the scripted handset's default one. The sources are read when the copy runs,
    // so a test may fill them at any time before this call.
    Outcome send() {
        return run([&] { return phone.writeFileFrom(sources, "1234", progress); });
    }
    // The writing requests the handset received.
    std::vector<Request> uploads() const {
        // Filters a copy of the handset's record. Called after send(), which has joined the
        // handset's thread, it sees the complete transaction.
        std::vector<Request> result;
        for (const auto& r : handset.operationRequests())
            if (r.subCommand() == wire::kSubFileWrite) result.push_back(r);
        return result;
    }
    TempDir folder;
    std::vector<std::string> sources;
};

class FileUpload : public ::testing::Test, public Upload {};

TEST_F(FileUpload, FilesOfEverySizeGoOutByteForByte) {
    // The sizes lie on both sides of the 4096-byte step in which progress is expected, with an
    // empty file and one of many steps beside them.
    const std::size_t sizes[] = {0, 1, 4095, 4096, 4097, 100000};
    std::vector<std::string> contents;
    std::vector<double> expectedUpdates;
    for (std::size_t i = 0; i < std::size(sizes); ++i) {
        contents.push_back(pattern(sizes[i], int(i)));
        sources.push_back(source("f" + std::to_string(i) + ".jpg", contents.back()));
        // One update is expected for each block, at the file's index plus the share sent. File 4,
        // of 4097 bytes, gives 4 + 4096/4097 and then 5; the empty file gives none.
        for (std::size_t sent = 4096; sizes[i] > 0; sent += 4096) {
            expectedUpdates.push_back(double(i) + double(std::min(sent, sizes[i])) / double(sizes[i]));
            // Ends after the block that completes the file, so 4096 bytes give one update and not
            // a second one for an empty block.
            if (sent >= sizes[i]) break;
        }
    }
    auto outcome = send();
    ASSERT_FALSE(outcome.failure) << *outcome.failure << " " << outcome.detail;
    EXPECT_TRUE(outcome.result);

    auto requests = uploads();
    ASSERT_EQ(requests.size(), std::size(sizes));
    EXPECT_EQ(handset.operationRequests().size(), std::size(sizes));  // nothing else was sent
    for (std::size_t i = 0; i < std::size(sizes); ++i) {
        SCOPED_TRACE(sizes[i]);
        std::string fields = "f" + std::to_string(i) + ".jpg\tjpeg\t";
        Bytes header(12);
        // The length handed over covers the name fields and the data together. For the one-byte
        // file that is 12 bytes of "f1.jpg", tab, "jpeg", tab, plus 1, so 13.
        wire::writeHeader(header.data(), 0x01, 3, 0x0603, std::uint32_t(fields.size() + sizes[i]));
        EXPECT_EQ(requests[i].header, header);
        // The data follows the second tab directly; the zero byte that ends dataFileName's result
        // is not part of the request. Comparing inside EXPECT_TRUE keeps 100000 bytes of data out
        // of a failure message.
        EXPECT_TRUE(requests[i].payloadText() == fields + contents[i]);
    }
    EXPECT_EQ(progress.calls.front(), "open 6 -");
    // The doubles are compared exactly, so the library has to arrive at the same values, not
    // merely close ones.
    EXPECT_EQ(progress.updates, expectedUpdates);
}

TEST(FileUploadType, ComesFromTheTableByTheLowerCaseExtension) {
    struct Case {
        const char* name;
        // In Shift_JIS the second byte of both 表 and ソ is 0x5C, the ASCII backslash. Code that
        // took the name apart byte by byte could mistake it for one.
        const char* sentName;  // Shift_JIS
        const char* type;
    } cases[] = {
        {"PHOTO.JPG", "PHOTO.JPG", "jpeg"},  // looked up as .jpg, sent as it is
        {"song.Mid", "song.Mid", "midi"},
        {"notes", "notes", "other"},
        {"archive.xyz", "archive.xyz", "other"},
        {"表ソ①.txt", "\x95\x5C\x83\x5C\x87\x40.txt", "text"},
        {"a.b.txt", "a.b.txt", "text"},
    };
    Upload upload;
    // All the cases go out in one copy, so request i belongs to case i and the order of the
    // sources is checked along with the types.
    for (const auto& c : cases) upload.sources.push_back(upload.source(c.name, "data"));
    auto outcome = upload.send();
    ASSERT_FALSE(outcome.failure) << *outcome.failure;
    auto requests = upload.uploads();
    ASSERT_EQ(requests.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(requests[i].payloadText(),
                  std::string(cases[i].sentName) + "\t" + cases[i].type + "\tdata");
    }
}

TEST(FileUploadType, MissingTableMakesEveryFileOtherAndTheCopyGoesOn) {
    Upload upload;
    // Replaces the table the constructor set. Both extensions used below are in that table, so
    // "other" can come only from its absence.
    upload.phone.setFileTypeTablePath(upload.folder.path() / "no-such-table.plist");
    upload.sources = {upload.source("a.jpg", "1"), upload.source("b.txt", "2")};
    auto outcome = upload.send();
    ASSERT_FALSE(outcome.failure) << *outcome.failure;
    EXPECT_TRUE(outcome.result);
    auto requests = upload.uploads();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].payloadText(), "a.jpg\tother\t1");
    EXPECT_EQ(requests[1].payloadText(), "b.txt\tother\t2");
}

TEST(DataFileName, IsNameTabTypeTabZeroWithinTheHandsetsLimit) {
    // A case with neither a result nor a failure has to succeed with 4095 bytes. The expected
    // strings are built with explicit lengths because their last byte is a zero, at which a plain
    // literal would end.
    struct Case {
        const char* name;
        std::optional<std::string> fileName;
        std::optional<std::string> fileType;
        std::optional<std::string> result;  // no value: fails with `failure`
        const char* failure;
    } cases[] = {
        {"plain", "a", "b", std::string("a\tb\t\0", 5), ""},
        {"empty", "", "", std::string("\t\t\0", 3), ""},
        {"double-byte", "表", "ソ", std::string("\x95\x5C\t\x83\x5C\t\0", 7), ""},
        {"4092 bytes", std::string(4088, 'n'), "text",
         std::string(4088, 'n') + std::string("\ttext\t\0", 7), ""},
        {"4093 bytes", std::string(4089, 'n'), "text", std::nullopt, "The file name is too long."},
        {"4092 bytes of double-byte characters", [] {
             // The limit counts Shift_JIS bytes, not UTF-8 ones: 2044 characters are 6132 bytes
             // here but 4088 when converted. With two tabs, "text" and the final zero that makes
             // 4095, which is accepted.
             std::string s;
             for (int i = 0; i < 2044; ++i) s += "表";
             return s;
         }(), "text", std::nullopt, ""},
        {"4094 bytes of double-byte characters", [] {
             // One character more makes 4090 bytes, and 4096 with the tabs and the type, before
             // the final zero is added. That is refused.
             std::string s;
             for (int i = 0; i < 2045; ++i) s += "表";
             return s;
         }(), "text", std::nullopt, "The file name is too long."},
        {"name outside Shift_JIS", "한.txt", "text", std::nullopt, kUnusable},
        {"type outside Shift_JIS", "a.txt", "😀", std::nullopt, kUnusable},
        {"no name", std::nullopt, "text", std::nullopt, kUnusable},
        {"no type", "a.txt", std::nullopt, std::nullopt, kUnusable},
        {"name not UTF-8", "\xFF.txt", "text", std::nullopt, kUnusable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty failure text marks a case that must succeed.
        if (*c.failure) {
            try {
                AirHPhone::dataFileName(c.fileName, c.fileType);
                // Reached only if the call above did not throw.
                ADD_FAILURE() << "accepted";
            } catch (const AirHPhoneException& e) {
                EXPECT_STREQ(e.what(), c.failure);
            }
        } else {
            std::string name = AirHPhone::dataFileName(c.fileName, c.fileType);
            if (c.result) {
                EXPECT_EQ(name, *c.result);
            }
            // Where the table gives no result, the size alone is checked: 4088 + 1 + 4 + 1 + 1 =
            // 4095.
            EXPECT_EQ(name.size(), (c.result ? c.result->size() : 4095u));
        }
    }
}

TEST_F(FileUpload, NameThatCannotBeSentStopsTheCopyAfterTheFilesBeforeIt) {
    // The bad name stands in the middle, to show both that the file before it is kept and that the
    // one after it is not begun.
    sources = {source("a.txt", "abc"), source("한.txt", "def"), source("c.txt", "ghi")};
    auto outcome = send();
    ASSERT_TRUE(outcome.failure);
    EXPECT_EQ(*outcome.failure, kUnusable);
    auto requests = uploads();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].payloadText(), "a.txt\ttext\tabc");
    // The second file adds no update, since its name fails before any of its data is sent. run()
    // has also checked that the failed copy still ended with a logout.
    EXPECT_EQ(progress.calls, (std::vector<std::string>{"open 3 -", "update 1",
                                                        std::string("notify ") + kUnusable,
                                                        "close"}));
}

TEST(FileUploadSource, ThatCannotBeSentWholeIsRefusedBeforeAnythingGoesOut) {
    struct Case {
        const char* name;
        // Creates the unsendable source in the case's own folder and returns its path. It runs
        // after the Upload is made, because the folder belongs to that Upload.
        std::function<std::string(const fs::path& folder)> make;
        std::string detail;
    } cases[] = {
        {"missing", [](const fs::path& f) { return (f / "gone.txt").string(); },
         std::strerror(ENOENT)},
        {"folder",
         [](const fs::path& f) {
             fs::create_directory(f / "album");
             return (f / "album").string();
         },
         "it is a folder"},
        {"dangling link",
         [](const fs::path& f) {
             // The link itself exists but its target does not, so the error is the same as for a
             // missing file.
             fs::create_symlink(f / "nowhere", f / "link.txt");
             return (f / "link.txt").string();
         },
         std::strerror(ENOENT)},
        {"FIFO",
         [](const fs::path& f) {
             ::mkfifo((f / "pipe.txt").c_str(), 0600);
             // An ordinary open of a FIFO for reading waits for a writer, and none comes here. The
             // source has to be refused without such a wait.
             return (f / "pipe.txt").string();
         },
         "it is not a regular file"},
        {"beyond 2 GiB",
         [](const fs::path& f) {
             writeFile(f / "huge.bin", "");
             // 2147483648 bytes, one more than a signed 32-bit number can hold. The cast makes the
             // shift happen in a type wide enough for it.
             fs::resize_file(f / "huge.bin", std::uintmax_t(1) << 31);  // sparse
             return (f / "huge.bin").string();
         },
         "too large for the handset"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Upload upload;
        upload.sources = {upload.source("first.txt", "abc"), c.make(upload.folder.path())};
        auto outcome = upload.send();
        ASSERT_TRUE(outcome.failure);
        EXPECT_EQ(*outcome.failure, "Couldn't read a file.");
        // The message is the same for every case, so the detail is what tells the reasons apart.
        EXPECT_EQ(outcome.detail, c.detail);
        // The first file went out whole; of the second, nothing.
        auto requests = upload.uploads();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].payloadText(), "first.txt\ttext\tabc");
        EXPECT_EQ(upload.handset.operationRequests().size(), 1u);
    }
}

TEST_F(FileUpload, LinkIsFollowedAndSentUnderItsOwnName) {
    auto target = source("target.jpg", "the data");
    // The extensions differ on purpose: type "text" shows that the link's name was looked up,
    // while the data shows that the target was read.
    fs::create_symlink(target, folder.path() / "in" / "shown.txt");
    sources = {(folder.path() / "in" / "shown.txt").string()};
    auto outcome = send();
    ASSERT_FALSE(outcome.failure) << *outcome.failure;
    ASSERT_EQ(uploads().size(), 1u);
    EXPECT_EQ(uploads()[0].payloadText(), "shown.txt\ttext\tthe data");
}

TEST_F(FileUpload, SourceThatShrinksWhileSentIsCompletedWithZeroBytes) {
    const std::size_t size = 1 << 20;
    auto original = pattern(size, 7);
    auto path = source("shrinks.jpg", original);
    sources = {path};
    // The handset has the header before the data: the file loses its tail at that moment, far
    // ahead of what the line can have buffered.
    handset.onHeader = [&](const Bytes& header) {
        // Runs on the handset's thread, for login headers as well, hence the check. The captured
        // path outlives the thread's work because run() joins it before returning.
        if (wire::subCommandOf(header.data()) == wire::kSubFileWrite) ::truncate(path.c_str(), 10000);
    };
    auto outcome = send();
    ASSERT_TRUE(outcome.failure);
    EXPECT_EQ(*outcome.failure, "Couldn't read a file.");
    EXPECT_EQ(outcome.detail, "the file became shorter while it was sent");

    // The request is complete as announced: the bytes that were read, then zeros.
    auto requests = uploads();
    ASSERT_EQ(requests.size(), 1u);
    std::string fields = "shrinks.jpg\tjpeg\t";
    auto payload = requests[0].payloadText();
    // Must hold before the payload is cut below: the full announced length arrived although the
    // file had shrunk.
    ASSERT_EQ(payload.size(), fields.size() + size);
    std::string data = payload.substr(fields.size());
    // The pattern holds no zero byte, so the first zero is where the file's own data ended and the
    // filling began.
    auto firstZero = data.find('\0');
    ASSERT_NE(firstZero, std::string::npos);
    // At least the 10000 bytes that stayed in the file were sent. There may be more, because
    // blocks can have been read before the truncation.
    EXPECT_GE(firstZero, 10000u);
    EXPECT_TRUE(data.substr(0, firstZero) == original.substr(0, firstZero));
    EXPECT_EQ(data.find_first_not_of('\0', firstZero), std::string::npos);
    EXPECT_EQ(progress.calls[progress.calls.size() - 2],
              "notify Couldn't read a file.");
}

TEST_F(FileUpload, SourceThatGrowsWhileSentSendsOnlyWhatWasAnnounced) {
    auto original = pattern(100000, 3);
    auto path = source("grows.jpg", original);
    sources = {path, source("next.txt", "after")};
    handset.onHeader = [&](const Bytes& header) {
        // Appends to the first file at both writing requests. By the second, that file has already
        // been sent, so only the first append matters.
        if (wire::subCommandOf(header.data()) == wire::kSubFileWrite)
            std::ofstream(path, std::ios::binary | std::ios::app) << std::string(50000, 'G');
    };
    auto outcome = send();
    ASSERT_FALSE(outcome.failure) << *outcome.failure;
    EXPECT_TRUE(outcome.result);
    // The next request begins right behind the announced bytes.
    auto requests = uploads();
    ASSERT_EQ(requests.size(), 2u);
    // The handset takes exactly the announced number of bytes, so any of the added G bytes sent on
    // would have been read as the start of the next header.
    EXPECT_TRUE(requests[0].payloadText() == "grows.jpg\tjpeg\t" + original);
    EXPECT_EQ(requests[1].payloadText(), "next.txt\ttext\tafter");
}

TEST_F(FileUpload, ProgressAddsOnePerFileInShareOfItsBytes) {
    sources = {source("a.jpg", pattern(10000, 1)), source("empty.jpg", ""),
               source("c.jpg", "xyz")};
    ASSERT_FALSE(send().failure);
    // 4096 and 8192 of 10000 bytes give 0.4096 and 0.8192. The empty file reports nothing but
    // still counts as one, so the value goes from 1 straight to 2 + 3/3 = 3.
    EXPECT_EQ(progress.calls, (std::vector<std::string>{"open 3 -", "update 0.4096",
                                                        "update 0.8192", "update 1", "update 3",
                                                        "close"}));
}

TEST_F(FileUpload, RefusedPasswordSendsNoFile) {
    sources = {source("a.txt", "abc")};
    // The handset expects "1234" and answers "NG". The refusal comes back as a false result, not
    // as an exception, and the progress object is not notified.
    auto outcome = run([&] { return phone.writeFileFrom(sources, "4321", progress); });
    EXPECT_FALSE(outcome.failure);
    EXPECT_FALSE(outcome.result);
    EXPECT_TRUE(handset.operationRequests().empty());
    EXPECT_EQ(progress.calls, (std::vector<std::string>{"open 1 -", "close"}));
}

TEST_F(FileUpload, NothingToSendStillLogsInAndOut) {
    auto outcome = send();
    EXPECT_FALSE(outcome.failure);
    EXPECT_TRUE(outcome.result);
    // The top-screen check, the password and the logout.
    EXPECT_EQ(handset.requests().size(), 3u);
    EXPECT_EQ(progress.calls, (std::vector<std::string>{"open 0 -", "close"}));
}

}  // namespace
