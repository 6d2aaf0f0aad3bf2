// Malformed input that once brought the program down, found by fuzzing: each case must now be a
// value the program can hold (no date, no text) or a clear failure, instead of undefined behaviour
// or an abort. (The overflows show as failures in the sanitizer build.)
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "AirHPhone.h"
#include "BookmarkArchive.h"
#include "FileTransferScriptedHandset.h"
#include "FileTypeTable.h"
#include "PropertyList.h"

using namespace airh;
using namespace airh::test;
using namespace airh::test::files;

namespace {

// Dates the clock cannot count (it holds nanoseconds in 64 bits, years 1678 to 2261) are no
// dates; the rest of the entry is read as usual.
class ListingDateBeyondTheClock : public PhoneOnPty,
                                  public ::testing::WithParamInterface<const char*> {};

TEST_P(ListingDateBeyondTheClock, GivesARecordWithoutDate) {
    std::string entry = std::string("memo.txt\tother\t20480\t") + GetParam();
    handset.onRequest = [&](const Request& request, ScriptedHandset& h) {
        if (request.subCommand() == wire::kSubDirectoryCount) h.send(2, 0x0601, "2");
        if (request.subCommand() == wire::kSubDirectoryEntries) h.send(3, 0x0607, entry);
        // The second entry is a sound one: the listing goes on after the first.
        if (request.command() == wire::kCommandAcknowledge && request.payloadText() == "0" &&
            handset.operationRequests().size() == 3)
            h.send(3, 0x0607, "b.txt\tother\t1\t2006/01/31/18/45");
    };
    std::vector<AirHFile> files;
    auto outcome = run([&] { return phone.readDirectory(files, "1234", progress); });
    ASSERT_FALSE(outcome.failure) << *outcome.failure;
    ASSERT_TRUE(outcome.result);
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].fileName(), "memo.txt");
    EXPECT_EQ(files[0].fileSize(), 20480);
    EXPECT_FALSE(files[0].fileDate());
    EXPECT_TRUE(files[1].fileDate());
}

INSTANTIATE_TEST_SUITE_P(Years, ListingDateBeyondTheClock,
                         ::testing::Values("2346/01/31/18/45", "9999/12/31/23/59",
                                           "1600/01/01/00/00"));

// A download reply whose length field is 0x80000000 announces a total beyond the signed 32-bit
// range; the reader took the data's length from it before finding that no name came, an overflow.
// The reply holds no name: the file is not found, and nothing is drained.
TEST_F(PhoneOnPty, DownloadReplyWithAnAbsurdLengthIsNotTheFile) {
    handset.onRequest = [&](const Request& request, ScriptedHandset& h) {
        if (request.subCommand() == wire::kSubFileRead)
            h.send(hex("E1 02 00 03 00 00 00 80 00 06 00 02"));
    };
    AirHFile file;
    file.setFileName(std::string("memo.txt"));
    file.setFileType(std::string("other"));
    TempDir folder;
    std::vector<std::string> destinations{(folder.path() / "memo.txt").string()};
    auto outcome = run([&] { return phone.readFileFrom({file}, destinations, "1234", progress); });
    ASSERT_TRUE(outcome.failure);
    EXPECT_EQ(*outcome.failure, msg::kFileNotFound);
    EXPECT_EQ(destinations.size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(destinations.front()));
}

std::string plistWithStrings(const std::string& firstValue) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
           "<key>.bmp</key><string>" +
           firstValue + "</string>\n<key>.png</key><string>png</string>\n</dict>\n</plist>\n";
}

// A string with a zero byte inside made libplist's getter abort the whole program. Such a value
// is no text: the key is left out, the others stay.
TEST(PropertyListStringWithZeroByte, IsNoTextInEveryReader) {
    const std::string zeroInside = std::string("bm") + '\0' + "p";
    TempDir folder;

    auto table = (folder.path() / "AirHFileType.plist").string();
    std::ofstream(table, std::ios::binary) << plistWithStrings(zeroInside);
    auto types = FileTypeTable::load(table);
    EXPECT_EQ(types.typeForPath("a.bmp"), "other");
    EXPECT_EQ(types.typeForPath("a.png"), "png");

    auto node = plist::parse(plistWithStrings(zeroInside));
    ASSERT_TRUE(node);
    EXPECT_FALSE(plist::stringForKey(node.get(), ".bmp"));
    EXPECT_EQ(plist::stringForKey(node.get(), ".png"), "png");

    std::string bookmarks =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<array><dict>"
        "<key>name</key><string>" + zeroInside +
        "</string><key>location</key><string>http://a.jp/</string>"
        "<key>number</key><integer>3</integer><key>folder</key><integer>1</integer>"
        "</dict></array></plist>\n";
    auto list = bookmarksFromPlist(bookmarks);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_FALSE(list[0].bookmarkName());
    EXPECT_EQ(list[0].location(), "http://a.jp/");
    EXPECT_EQ(list[0].number(), 3);

    // The driver check reads its version through the same getter.
    std::filesystem::create_directories(folder.path() / "Driver.kext/Contents");
    std::ofstream(folder.path() / "Driver.kext/Contents/Info.plist", std::ios::binary)
        << "<plist version=\"1.0\"><dict><key>CFBundleShortVersionString</key><string>1.2"
        << '\0' << "</string></dict></plist>";
    EXPECT_FALSE(AirHPhone::existsDriver((folder.path() / "Driver.kext").string()));
}

// A binary list can also hold a key with a zero byte inside, on which libplist's key getter
// aborts when the table's entries are walked. The fuzzer's input is kept as a seed.
TEST(PropertyListKeyWithZeroByte, LoadsAsATableWithoutAborting) {
    auto path = std::string(AIRH_TEST_SOURCE_DIR) +
                "/fuzz/corpus/property_lists/regression-key-with-zero-byte-binary";
    ASSERT_TRUE(std::filesystem::exists(path));
    auto table = FileTypeTable::load(path);
    for (const auto& [key, type] : table.entries()) {
        EXPECT_EQ(key.find('\0'), std::string::npos);
        EXPECT_EQ(type.find('\0'), std::string::npos);
    }
    EXPECT_EQ(table.typeForPath("a.txt"), "other");
}

}  // namespace
