// The emulated handset's bookmarks, at the frame level: count and entries for a reader, the append
// session of a writer, and the property-list file that keeps them.
#include <gtest/gtest.h>

#include <fstream>

#include "EmulatorFixture.h"
#include "EmulatorTestSupport.h"
#include "PhoneLink.h"
#include "WireFormat.h"

using namespace airh;
using namespace airh::wire;
using namespace airh::test;

namespace {

// Checks an emulated handset over its link: two tests exchange raw frames, a third uses the phone
// object's own calls, and the last starts the handset on a broken file. Each test begins with a
// running handset whose bookmarks file lies in a temporary directory, and a restart on the same
// file shows what was saved. In the frames, field 1 is the name, 2 the location, 3 the number and
// 4 the folder. Names are UTF-8 in the lists and Shift_JIS on the line, so this constant is three
// bytes there and two here.
const std::string kOmote = "\xE8\xA1\xA8";  // 表, 95 5C in Shift_JIS

// A field entry: 1E, field number, attribute, length (little-endian), data.
std::string entry(char field, const std::string& data, char attribute = 0x02) {
    std::string e{'\x1E', field, attribute};
    auto n = static_cast<std::uint32_t>(data.size());
    // Each cast keeps the low byte of the shifted value: 12 bytes of data give 0C 00 00 00.
    e += {static_cast<char>(n), static_cast<char>(n >> 8), static_cast<char>(n >> 16),
          static_cast<char>(n >> 24)};
    return e + data;
}
// An entry whose length is the attribute byte (length bytes 00 00 00 01).
std::string shortEntry(char field, const std::string& data) {
    // The size gets a single byte, so data must stay under 256 bytes; field 4 with "03" gives 1E
    // 04 02 00 00 00 01 30 33.
    return std::string{'\x1E', field, static_cast<char>(data.size()), 0, 0, 0, 1} + data;
}

// The order of the members matters: the path needs the directory and the link reference needs the
// phone. Destruction runs backwards, so the phone goes before the handset, and the handset before
// the directory.
class EmulatorBookmarks : public ::testing::Test {
protected:
    NoSleep noSleep;
    TempDir dir;
    std::filesystem::path file = dir.path() / "bookmarks.plist";
    std::unique_ptr<EmulatorFixture> handset;
    AirHPhone phone;
    PhoneLink& link = linkOf(phone);

    void SetUp() override { startHandset(); }
    void startHandset() {
        link.close();
        // Without this, the new handset would be built while the old one still existed on the same
        // file.
        handset.reset();
        emu::Options options;
        options.bookmarksFile = file;
        handset = std::make_unique<EmulatorFixture>(options);
        handset->configure(phone);
    }
    std::string write(const std::string& payload) {
        return exchange(link, kCommandTransfer, kSubBookmarkWrite, payload).payload();
    }
};

TEST_F(EmulatorBookmarks, EntriesAreSentByteForByteOnePerAcknowledgement) {
    handset->emulator().setBookmarks({{kOmote, "http://a.jp/", 7, 12}, {"b", "", 0, 19}});
    openAndLogIn(link);
    EXPECT_EQ(text(exchange(link, kCommandCount, kSubBookmarkCount).bytes),
              frameText(kCommandCount, kSubBookmarkCount, "2"));

    const std::string expected[] = {
        "\x1C" + entry(1, "\x95\x5C") + entry(2, "http://a.jp/") + entry(3, "07") + entry(4, "12"),
        "\x1C" + entry(1, "b") + entry(2, "") + entry(3, "00") + entry(4, "19"),
    };
    link.sendCommand(kCommandTransfer, kSubBookmarkEntries, "");
    for (const auto& payload : expected) {
        EXPECT_EQ(text(receive(link).bytes),
                  frameText(kCommandTransfer, kSubBookmarkEntries, payload));
        // Under the short limit, the expected throw shows that no further entry comes before the
        // acknowledgement; the longer deadline is then restored for the next reply.
        phone.setSilenceLimit(kSilenceLimit);
        EXPECT_THROW(receive(link), AirHPhoneException);
        phone.setSilenceLimit(kEventDeadline);
        acknowledge(link);
    }
    // An extra frame after the last acknowledgement would be read here in place of the OK.
    EXPECT_EQ(exchange(link, kCommandTopScreen, kSubTopScreen, "1").payload(), "OK");
}

TEST_F(EmulatorBookmarks, AppendSessionReplacesTheListAndSavesIt) {
    handset->emulator().setBookmarks({{"old", "http://old/", 1, 1}});
    openAndLogIn(link);
    EXPECT_EQ(exchange(link, kCommandTransfer, kSubBookmarkPrepare, "13").payload(), "0");
    EXPECT_EQ(exchange(link, kCommandTransfer, kSubBookmarkAppendStart).payload(), "0");

    struct Case {
        std::string payload;
        std::string reply;
    };
    // The second payload is stored with number 5, as the later field 3 replaces 99. In the last
    // one, field 4 is nine bytes cut to eight: its length says 2 but one byte is left, so only
    // three fields count.
    const Case cases[] = {
        {"\x1C" + entry(1, "\x95\x5C") + entry(2, "http://x/") + entry(3, "07") + entry(4, "12"),
         "0"},
        // The attribute byte as length, a name cut at its zero byte, a repeated field.
        {"\x1C" + shortEntry(1, std::string("ab\0cd", 5)) + entry(2, "u") + entry(3, "99") +
             entry(3, "5") + shortEntry(4, "03"),
         "0"},
        // Entries that end before the four fields: not stored.
        {"\x1C" + entry(1, "n") + entry(2, "u") + entry(3, "01"), "1"},
        // A length beyond the payload ends the entries.
        {"\x1C" + entry(1, "n") + entry(2, "u") + entry(3, "01") + entry(4, "02").substr(0, 8),
         "1"},
    };
    for (const auto& c : cases) EXPECT_EQ(write(c.payload), c.reply);
    EXPECT_EQ(exchange(link, kCommandTransfer, kSubBookmarkAppendEnd).payload(), "0");

    const std::vector<emu::StoredBookmark> expected{{kOmote, "http://x/", 7, 12},
                                                    {"ab", "u", 5, 3}};
    EXPECT_EQ(handset->emulator().bookmarks(), expected);
    // One problem for each of the two refused writes, which did not end the session.
    EXPECT_EQ(handset->emulator().problems().size(), 2u);

    // A new run of the handset finds them in its file.
    startHandset();
    EXPECT_EQ(handset->emulator().bookmarks(), expected);
}

TEST_F(EmulatorBookmarks, TheLibraryWritesAndReadsBackTheList) {
    std::vector<AirHBookmark> list(3);
    list[0].setBookmarkName(kOmote);
    list[0].setLocation("http://one/");
    list[0].setFolder(3);
    list[1].setBookmarkName("two");
    list[1].setLocation("http://two/");
    list[1].setNumber(42);
    list[2].setBookmarkName("three");
    list[2].setLocation("http://three/");
    list[2].setFolder(1);
    RecordingProgress progress;
    ASSERT_TRUE(phone.writeBookmarks(list, "1234", progress));
    // The writer sends folder by folder.
    const std::vector<emu::StoredBookmark> stored{
        {"two", "http://two/", 42, 0}, {"three", "http://three/", 0, 1},
        {kOmote, "http://one/", 0, 3}};
    EXPECT_EQ(handset->emulator().bookmarks(), stored);

    std::vector<AirHBookmark> read;
    ASSERT_TRUE(phone.readBookmarks(read, "1234", progress));
    ASSERT_EQ(read.size(), 3u);
    // Compared with the stored order, not the order given: folders 0, 1, 3 put the first bookmark
    // last.
    for (std::size_t i = 0; i < read.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(read[i].bookmarkName(), stored[i].name);
        EXPECT_EQ(read[i].location(), stored[i].location);
        EXPECT_EQ(read[i].number(), stored[i].number);
        EXPECT_EQ(read[i].folder(), stored[i].folder);
    }
}

TEST_F(EmulatorBookmarks, AnUnreadableBookmarksFileIsReportedAndLeavesTheListEmpty) {
    link.close();
    handset.reset();
    {
        // The inner block closes the stream, so the text is written out before the new handset
        // loads the file.
        std::ofstream out(file);
        out << "not a property list";
    }
    startHandset();
    EXPECT_TRUE(handset->emulator().bookmarks().empty());
    ASSERT_EQ(handset->emulator().problems().size(), 1u);
    EXPECT_NE(handset->emulator().problems()[0].find(file.string()), std::string::npos);
}

}  // namespace
