// The emulated handset's files, at the frame level: listing, acknowledgement pacing, downloads and
// uploads, with Shift_JIS names whose second byte is 0x5C and NEC special characters.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "EmulatorFixture.h"
#include "EmulatorTestSupport.h"
#include "PhoneLink.h"
#include "ShiftJISCodec.h"
#include "WireFormat.h"

using namespace airh;
using namespace airh::wire;
using namespace airh::test;
namespace fs = std::filesystem;

namespace {

// 表 (95 5C) and ソ (83 5C) end in the byte of "\"; ① (87 40) is an NEC special character.
const std::string kOmote = "\xE8\xA1\xA8";
const std::string kSo = "\xE3\x82\xBD";
const std::string kCircledOne = "\xE2\x91\xA0";
const std::string kOmoteSJIS = "\x95\x5C";
const std::string kSoSJIS = "\x83\x5C";
const std::string kCircledOneSJIS = "\x87\x40";
const std::string kTab = "\t";

class EmulatorFiles : public ::testing::Test {
protected:
    NoSleep noSleep;
    EmulatorFixture handset;
    AirHPhone phone;
    PhoneLink& link = linkOf(phone);
    void SetUp() override { handset.configure(phone); }

    std::vector<emu::Frame> framesAfterLogin() {
        auto frames = handset.emulator().receivedFrames();
        return {frames.begin() + 2, frames.end()};  // after the top-screen check and the password
    }

    // A download request and the whole reply, read as the phone object reads it: the header, then
    // raw reads for the announced rest.
    std::string download(const std::string& wireName, const std::string& wireType) {
        std::string request = wireName + kTab + wireType + kTab + std::string(1, '\0');
        link.sendCommand(kCommandTransfer, kSubFileRead, request.data(),
                         static_cast<std::int32_t>(request.size()));
        std::array<std::uint8_t, kBufferSize> header{};
        auto total = link.receiveData(header.data(), kEntryMaxLength, false);
        return std::string(header.begin(), header.begin() + kHeaderSize) +
               readRaw(link, static_cast<std::size_t>(total) - kHeaderSize);
    }

    // An upload as the phone object sends it: the header announcing everything, then name TAB type
    // TAB and the data by raw writes.
    void upload(const std::string& wireName, const std::string& wireType, const std::string& data) {
        std::string fields = wireName + kTab + wireType + kTab;
        link.sendCommand(kCommandTransfer, kSubFileWrite, nullptr,
                         static_cast<std::int32_t>(fields.size() + data.size()));
        link.sendRawData(fields.data(), static_cast<std::int32_t>(fields.size()));
        for (std::size_t done = 0; done < data.size(); done += kBlockSize) {
            auto n = std::min(kBlockSize, data.size() - done);
            link.sendRawData(data.data() + done, static_cast<std::int32_t>(n));
        }
    }

    // Waits until the emulator has taken the request just sent, by a top-screen check behind it.
    void sync() {
        EXPECT_EQ(exchange(link, kCommandTopScreen, kSubTopScreen, kTopScreenParameter).payload(),
                  "OK");
    }

    std::vector<fs::path> storageContents() const {
        std::vector<fs::path> names;
        for (const auto& entry : fs::directory_iterator(handset.storage()))
            names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(EmulatorFiles, ListingIsSentByteForByteSortedAndOneEntryPerAcknowledgement) {
    handset.putFile("a.txt", "abc", localTime(2006, 1, 31, 18, 45));
    handset.putFile(kOmote + kSo + ".JPG", "", localTime(2007, 12, 1, 0, 5));
    handset.putFile(kCircledOne + "memo", "12345", localTime(1999, 7, 4, 23, 59));

    openAndLogIn(link);
    Reply count = exchange(link, kCommandCount, kSubDirectoryCount);
    EXPECT_EQ(text(count.bytes), frameText(kCommandCount, kSubDirectoryCount, "3"));

    const std::string expected[] = {
        "a.txt" + kTab + "text" + kTab + "3" + kTab + "2006/01/31/18/45",
        kCircledOneSJIS + "memo" + kTab + "other" + kTab + "5" + kTab + "1999/07/04/23/59",
        kOmoteSJIS + kSoSJIS + ".JPG" + kTab + "jpeg" + kTab + "0" + kTab + "2007/12/01/00/05",
    };
    link.sendCommand(kCommandTransfer, kSubDirectoryEntries, "");
    for (const auto& entry : expected) {
        Reply reply = receive(link, kEntryMaxLength);
        EXPECT_EQ(text(reply.bytes), frameText(kCommandTransfer, kSubDirectoryEntries, entry));
        // Nothing more comes until this entry is acknowledged.
        phone.setSilenceLimit(kSilenceLimit);
        EXPECT_THROW(receive(link), AirHPhoneException);
        phone.setSilenceLimit(kEventDeadline);
        acknowledge(link);
    }
    // After the last acknowledgement the handset has nothing more to say, but still answers.
    sync();
}

TEST_F(EmulatorFiles, ListsOnlyRegularFilesItCanName) {
    handset.putFile("plain.txt", "x");
    handset.putFile("smile\xF0\x9F\x98\x80.txt", "x");  // no Shift_JIS form
    handset.putFile("euro\xE2\x82\xAC.txt", "x");  // neither, though its bytes read as Shift_JIS
    handset.putFile("tab\there.txt", "x");              // would break the entry's fields
    fs::create_directory(handset.storage() / "folder");
    fs::create_symlink(handset.storage() / "plain.txt", handset.storage() / "link.txt");

    openAndLogIn(link);
    EXPECT_EQ(exchange(link, kCommandCount, kSubDirectoryCount).payload(), "1");
    link.sendCommand(kCommandTransfer, kSubDirectoryEntries, "");
    EXPECT_EQ(receive(link, kEntryMaxLength).payload().substr(0, 10), "plain.txt\t");
    acknowledge(link);
    sync();
}

TEST_F(EmulatorFiles, TheEntriesAreThoseTheCountFoundUnlessAnotherRequestCameBetween) {
    handset.putFile("a.txt", "a");
    openAndLogIn(link);
    auto entryNames = [&](std::size_t count) {
        std::vector<std::string> names;
        link.sendCommand(kCommandTransfer, kSubDirectoryEntries, "");
        for (std::size_t i = 0; i < count; ++i) {
            std::string entry = receive(link, kEntryMaxLength).payload();
            names.push_back(entry.substr(0, entry.find('\t')));
            acknowledge(link);
        }
        return names;
    };

    // A file that arrives between the count and the entries waits for the next listing, so the
    // entries are as many as counted.
    EXPECT_EQ(exchange(link, kCommandCount, kSubDirectoryCount).payload(), "1");
    handset.putFile("b.txt", "b");
    EXPECT_EQ(entryNames(1), std::vector<std::string>{"a.txt"});
    sync();

    // The next count finds it; a request between the count and the entries makes the entries
    // read the folder afresh.
    EXPECT_EQ(exchange(link, kCommandCount, kSubDirectoryCount).payload(), "2");
    handset.putFile("c.txt", "c");
    sync();
    EXPECT_EQ(entryNames(3), (std::vector<std::string>{"a.txt", "b.txt", "c.txt"}));
    sync();
}

TEST_F(EmulatorFiles, EmptyStorageCountsZeroAndSendsNoEntry) {
    openAndLogIn(link);
    EXPECT_EQ(exchange(link, kCommandCount, kSubDirectoryCount).payload(), "0");
    link.sendCommand(kCommandTransfer, kSubDirectoryEntries, "");
    phone.setSilenceLimit(kSilenceLimit);
    EXPECT_THROW(receive(link), AirHPhoneException);
}

TEST_F(EmulatorFiles, DownloadReplyIsNameTypeAndTheWholeFileInOneFrame) {
    std::string contents;
    for (int i = 0; i < 10000; ++i) contents.push_back(static_cast<char>(i * 7));
    handset.putFile(kOmote + ".mid", contents);

    openAndLogIn(link);
    std::string reply = download(kOmoteSJIS + ".mid", "midi");
    EXPECT_EQ(reply,
              frameText(kCommandTransfer, kSubFileRead, kOmoteSJIS + ".mid\tmidi\t" + contents));
    sync();  // the line is at a frame boundary
}

TEST_F(EmulatorFiles, DownloadOfAMissingFileNamesNoFile) {
    handset.putFile("present.txt", "data");
    openAndLogIn(link);
    // Names are compared byte for byte: another case is another file.
    for (const std::string name : {"absent.txt", "PRESENT.TXT", "../present.txt"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(download(name, "text"), frameText(kCommandTransfer, kSubFileRead, "\t\t"));
    }
    sync();
}

TEST_F(EmulatorFiles, UploadIsStoredUnderItsUTF8NameAndReplacesAnOlderFile) {
    handset.putFile(kSo + ".txt", "old contents that are longer");
    std::string big(3 * kBlockSize + 17, 'z');
    big[0] = '\xE1';  // data bytes are data, even a magic pair
    big[1] = '\x01';

    openAndLogIn(link);
    upload(kSoSJIS + ".txt", "text", "new");
    upload(kCircledOneSJIS, "other", big);
    upload("empty", "other", "");
    sync();

    EXPECT_EQ(EmulatorFixture::readFile(handset.storage() / (kSo + ".txt")), "new");
    EXPECT_EQ(EmulatorFixture::readFile(handset.storage() / kCircledOne), big);
    EXPECT_TRUE(fs::exists(handset.storage() / "empty"));
    EXPECT_EQ(fs::file_size(handset.storage() / "empty"), 0u);
    // No temporary is left behind.
    EXPECT_EQ(storageContents().size(), 3u);

    auto uploads = framesAfterLogin();
    ASSERT_GE(uploads.size(), 2u);
    EXPECT_EQ(uploads[1].payloadLength, kCircledOneSJIS.size() + 7 + big.size());
}

TEST_F(EmulatorFiles, HostileUploadNamesStayInsideTheStorage) {
    const std::string unique = handset.storage().filename().string();
    struct Case {
        std::string wireName;
        std::string stored;
    };
    const Case cases[] = {
        {"../" + unique + "-escape", ".._" + unique + "-escape"},
        {"sub/dir", "sub_dir"},
        {"/etc/" + unique, "_etc_" + unique},
        {"..", "__"},
        {std::string("nul\0byte", 8), "nul_byte"},
    };
    openAndLogIn(link);
    for (const auto& c : cases) upload(c.wireName, "other", "payload");
    upload(".", "other", "dot");
    sync();
    EXPECT_EQ(EmulatorFixture::readFile(handset.storage() / "_"), "dot");
    upload("", "other", "nameless");
    sync();

    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(EmulatorFixture::readFile(handset.storage() / c.stored), "payload");
    }
    EXPECT_FALSE(fs::exists(handset.storage().parent_path() / (unique + "-escape")));
    EXPECT_FALSE(fs::exists("/etc/" + unique));
    EXPECT_EQ(EmulatorFixture::readFile(handset.storage() / "_"), "nameless");
    EXPECT_EQ(storageContents().size(), std::size(cases) + 1);
}

TEST_F(EmulatorFiles, UploadReplacesASymbolicLinkInsteadOfWritingThroughIt) {
    auto outside = handset.makeLocalFile("outside.txt", "must not change");
    fs::create_symlink(outside, handset.storage() / "link.txt");
    openAndLogIn(link);
    upload("link.txt", "text", "uploaded");
    sync();
    EXPECT_EQ(EmulatorFixture::readFile(outside), "must not change");
    EXPECT_FALSE(fs::is_symlink(handset.storage() / "link.txt"));
    EXPECT_EQ(EmulatorFixture::readFile(handset.storage() / "link.txt"), "uploaded");
}

TEST_F(EmulatorFiles, UploadWithANameThatIsNotShiftJISIsDroppedAndTheLineStaysInStep) {
    openAndLogIn(link);
    upload("\x81", "other", std::string(5000, 'd'));  // a lead byte without its trail byte
    sync();
    EXPECT_TRUE(storageContents().empty());
    auto problems = handset.emulator().problems();
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("not Shift_JIS"), std::string::npos);
}

TEST_F(EmulatorFiles, NamesWhoseBytesDoNotComeBackFromUTF8AreKeptAsThoseBytes) {
    // 87 90 decodes to ≒, which encodes to 81 E0: the handset holds both as two files.
    const std::string rowThirteen = "\x87\x90.txt";
    const std::string rowTwo = "\x81\xE0.txt";
    // Does not round-trip either, but its raw bytes read as the UTF-8 "ぁ⇒", which the listing
    // would send as other bytes: it cannot be kept.
    const std::string alsoUTF8 = "\xE3\x81\x81\xE2\x87\x92";
    openAndLogIn(link);
    upload(rowThirteen, "text", "row 13");
    upload(rowTwo, "text", "row 2");
    upload(alsoUTF8, "other", "lost");
    sync();

    EXPECT_EQ(storageContents(), (std::vector<fs::path>{rowThirteen, "≒.txt"}));
    EXPECT_EQ(EmulatorFixture::readFile(handset.storage() / rowThirteen), "row 13");
    auto problems = handset.emulator().problems();
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("cannot be kept as its bytes"), std::string::npos) << problems[0];

    EXPECT_EQ(exchange(link, kCommandCount, kSubDirectoryCount).payload(), "2");
    link.sendCommand(kCommandTransfer, kSubDirectoryEntries, "");
    for (const std::string& name : {rowThirteen, rowTwo}) {
        EXPECT_EQ(receive(link, kEntryMaxLength).payload().substr(0, name.size() + 6),
                  name + "\ttext\t");
        acknowledge(link);
    }
    EXPECT_EQ(download(rowThirteen, "text"),
              frameText(kCommandTransfer, kSubFileRead, rowThirteen + "\ttext\trow 13"));
    EXPECT_EQ(download(rowTwo, "text"),
              frameText(kCommandTransfer, kSubFileRead, rowTwo + "\ttext\trow 2"));
    sync();
}

TEST_F(EmulatorFiles, TheLibraryRoundTripsAFileThroughTheHandset) {
    // The phone library's own operations against the emulator: upload, listing, download.
    std::string contents(9000, 'q');
    auto source = handset.makeLocalFile(kOmote + kSo + ".txt", contents);
    RecordingProgress progress;
    ASSERT_TRUE(phone.writeFileFrom({source.string()}, "1234", progress));

    std::vector<AirHFile> files;
    ASSERT_TRUE(phone.readDirectory(files, "1234", progress));
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].fileName(), kOmote + kSo + ".txt");
    EXPECT_EQ(files[0].fileType(), "text");
    EXPECT_EQ(files[0].fileSize(), 9000);

    auto destination = handset.scratch() / "copy.txt";
    std::vector<std::string> destinations{destination.string()};
    ASSERT_TRUE(phone.readFileFrom(files, destinations, "1234", progress));
    EXPECT_EQ(EmulatorFixture::readFile(destination), contents);
    EXPECT_TRUE(destinations.empty());
}

}  // namespace
