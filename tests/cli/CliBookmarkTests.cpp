// airh bookmarks export and import, run as a program against the emulated handset.
#include <gtest/gtest.h>

#include <fstream>

#include "AirHPhoneException.h"
#include "BookmarkFaults.h"
#include "CliTestSupport.h"

using namespace airh::test;
using airh::emu::StoredBookmark;
namespace wire = airh::wire;
namespace fs = std::filesystem;

namespace {

// As the handset keeps them after a write: folder by folder, ascending.
const std::vector<StoredBookmark> kHandsetBookmarks = {
    {"Search", "http://search.example.jp/", 1, 0},
    {"Tom & Jerry <\"quoted\"> 'it'", "http://example.com/?a=1&b=2", 2, 0},
    {"\xE5\xA4\xA9\xE6\xB0\x97 \xE2\x91\xA0", "http://weather.example.jp/", 3, 4},  // 天気 ①
    {"back\\slash", "http://x.example/", 99, 19},
};

// Gives the whole file as one string, so exports can be compared byte for byte.
std::string readText(const fs::path& path) { return EmulatorFixture::readFile(path); }

// Binary mode writes the text exactly as given. The stream closes on return, so the contents are
// on disk before airh is started on them.
void writeText(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

using BookmarksCommand = AirhAgainstHandset;

// Each format makes the trip export, import to an empty handset, export again. Comparing the
// handset's bookmarks shows that nothing was lost, and comparing the two files shows that the same
// bookmarks always give the same text. The sample holds quotes, &, <, a backslash and Japanese,
// which the formats must escape or encode.
TEST_F(BookmarksCommand, EachFormatRoundTripsThroughAFreshHandset) {
    handset.emulator().setBookmarks(kHandsetBookmarks);
    for (const char* format : {"plist", "json", "html"}) {
        SCOPED_TRACE(format);
        fs::path first = work.path() / (std::string("first.") + format);
        RunResult exported = airh({"bookmarks", "export", "--format", format, "-o", first.string()});
        ASSERT_EQ(exported.exitStatus, 0) << exported.err;

        // Made anew in each pass, so bookmarks from the format before cannot make an import look
        // complete.
        EmulatorFixture fresh;
        RunOptions options;
        options.input = std::string(kHandsetPassword) + "\n";
        // Called directly because the inherited airh() talks to the fixture's handset and not to
        // this one.
        RunResult imported = runAirh({"--device", fresh.devicePath(), "--password-stdin",
                                      "bookmarks", "import", first.string()},
                                     options);
        ASSERT_EQ(imported.exitStatus, 0) << imported.err;
        EXPECT_EQ(fresh.emulator().bookmarks(), kHandsetBookmarks);

        fs::path second = work.path() / (std::string("second.") + format);
        options.input = std::string(kHandsetPassword) + "\n";
        RunResult again = runAirh({"--device", fresh.devicePath(), "--password-stdin", "bookmarks",
                                   "export", "--format", format, "-o", second.string()},
                                  options);
        ASSERT_EQ(again.exitStatus, 0) << again.err;
        EXPECT_EQ(readText(second), readText(first));
    }
}

TEST_F(BookmarksCommand, ExportsToStandardOutputAndTakesTheFormatFromTheFileName) {
    handset.emulator().setBookmarks(kHandsetBookmarks);
    RunResult json = airh({"bookmarks", "export", "--format", "json"});
    ASSERT_EQ(json.exitStatus, 0) << json.err;
    // rfind with position 0 can match only at the very start, so this asks whether the output
    // begins with the text. Nothing, not even a message, may come before the list on standard
    // output.
    EXPECT_EQ(json.out.rfind("[\n  {\"name\": \"Search\", \"location\": \"http://search.example.jp/\", "
                             "\"number\": 1, \"folder\": 0},",
                             0),
              0u)
        << json.out;

    // With neither --format nor a file name to go by, the export is a property list.
    RunResult plist = airh({"bookmarks", "export"});
    ASSERT_EQ(plist.exitStatus, 0) << plist.err;
    EXPECT_NE(plist.out.find("<plist"), std::string::npos);

    // The relative name lands in work, where airh() runs the program. No --format is given, so
    // .html alone must choose the format.
    ASSERT_EQ(airh({"bookmarks", "export", "-o", "list.html"}).exitStatus, 0);
    EXPECT_EQ(readText(work.path() / "list.html").rfind("<!DOCTYPE NETSCAPE-Bookmark-file-1>", 0), 0u);
}

// The export fails at the login, before there is anything to write.
TEST_F(BookmarksCommand, AFailedExportLeavesAnExistingFileAsItWas) {
    writeText(work.path() / "keep.json", "precious");
    auto faults = handset.emulator().faults();
    faults.refusePasswords = true;
    handset.emulator().setFaults(faults);
    RunResult run = airh({"bookmarks", "export", "-o", "keep.json"});
    // A refused password has its own status, 3, where the refused imports below give 1.
    EXPECT_EQ(run.exitStatus, 3);
    EXPECT_EQ(readText(work.path() / "keep.json"), "precious");
    // Also shows that no temporary or half-written file stays beside the old one.
    EXPECT_EQ(entriesOf(work.path()), std::vector<std::string>{"keep.json"});
}

TEST_F(BookmarksCommand, RefusesABookmarkFileBeforeAnythingIsSent) {
    // The prefix is 19 bytes, and 19 + 238 = 257.
    std::string tooLong = "http://example.com/" + std::string(238, 'a');  // 257 bytes
    std::string many = "[";
    // i runs from 0 to 100 inclusive, which makes 101 entries, with a comma before each but the
    // first.
    for (int i = 0; i <= 100; ++i) many += std::string(i ? "," : "") + R"({"name": "n"})";
    many += "]";
    struct Case {
        const char* file;
        std::string contents;
        int status;
        std::string messagePart;
    };
    // Positions in the messages count from 1, so the long address in the second entry is "bookmark
    // 2". Folder 20 and number 100 are each one past the highest in use, 19 and 99. Faulty
    // contents give status 1, while a file name whose ending names no format gives 2, even though
    // its contents are an empty list.
    const Case cases[] = {
        {"long.json", R"([{"name": "ok", "location": "http://a/"}, {"name": "Long one", "location": ")" + tooLong + "\"}]",
         1, std::string("bookmark 2 (Long one): ") + airh::msg::kURLTooLong},
        {"many.json", many, 1, airh::msg::kTooManyBookmarks},
        {"folder.json", R"([{"name": "f", "location": "http://a/", "folder": 20}])", 1,
         std::string("bookmark 1 (f): ") + airh::msg::kBookmarkFolderOutOfRange},
        {"number.json", R"([{"name": "n", "location": "http://a/", "number": 100}])", 1,
         airh::msg::kBookmarkNumberOutOfRange},
        // Two of a folder under one number: both named, as neither is the one to keep it.
        {"taken.json",
         R"([{"name": "a", "location": "http://a/", "number": 3},
             {"name": "b", "location": "http://b/", "number": 3}])",
         1,
         std::string("bookmark 1 (a): ") + airh::msg::kBookmarkNumberTaken + "\n  bookmark 2 (b): " +
             airh::msg::kBookmarkNumberTaken},
        {"ftp.json", R"([{"name": "f", "location": "ftp://files.example.com/"}])", 1,
         std::string("bookmark 1 (f): ") + airh::msg::kURLNotWebPage},
        {"broken.json", R"([{"name": "x",]")", 1, "broken.json: not valid JSON: line 1, column"},
        {"broken.html", "<html></html>", 1, "must begin with <!DOCTYPE NETSCAPE-Bookmark-file-1>"},
        {"broken.plist", "not a property list", 1, airh::msg::kNotABookmarkList},
        {"list.txt", "[]", 2, "must end in .plist, .json, .html or .htm"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        writeText(work.path() / c.file, c.contents);
        RunResult run = airh({"bookmarks", "import", c.file});
        EXPECT_EQ(run.exitStatus, c.status);
        EXPECT_NE(run.err.find(c.messagePart), std::string::npos) << run.err;
        // Not even a login may be sent. The frames are never cleared, so each pass also vouches
        // for those before it.
        EXPECT_TRUE(handset.emulator().receivedFrames().empty());
    }
    RunResult missing = airh({"bookmarks", "import", "absent.json"});
    EXPECT_EQ(missing.exitStatus, 1);
    EXPECT_NE(missing.err.find("absent.json: Couldn't read a file. (No such file or directory)"),
              std::string::npos)
        << missing.err;
}

// The file itself is valid here, so the failure can come only from the handset's reply, after the
// import has begun.
TEST_F(BookmarksCommand, AHandsetThatRefusesABookmarkIsAFailure) {
    auto faults = handset.emulator().faults();
    faults.bookmarkReplyCode = '9';
    handset.emulator().setFaults(faults);
    writeText(work.path() / "one.json", R"([{"name": "a", "location": "http://a/"}])");
    RunResult run = airh({"bookmarks", "import", "one.json"});
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_NE(run.err.find(airh::msg::kNoSuccessCode), std::string::npos) << run.err;
}

// The last two values of each entry are number and folder. Bookmarks outside any folder go to
// folder 0 and each browser folder gets the next one, with numbers starting again from 0: three
// entries in folder 0, two in 1, one each in 2 and 3. The bookmark that cannot be opened is left
// out with a warning, and the status is still 0.
TEST_F(BookmarksCommand, ImportsABrowsersExportByItsFoldersAndWarnsOfWhatStaysBehind) {
    RunResult run = airh({"bookmarks", "import", bookmarkFixture("chromium.html").string()});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    // As the handset keeps them after the write: folder by folder.
    EXPECT_EQ(handset.emulator().bookmarks(),
              (std::vector<StoredBookmark>{
                  {"Example Domain", "https://www.example.com/", 0, 0},
                  {"ニュース & 天気", "https://news.example.jp/", 1, 0},
                  {"Search", "https://search.example.com/", 2, 0},
                  {"Guide 'v2' <draft>", "https://docs.example.org/guide?lang=en&v=2", 0, 1},
                  {"Issues", "https://tracker.example.org/issues", 1, 1},
                  {"Old site", "http://old.example.org/", 0, 2},
                  {"料理レシピ", "https://recipes.example.com/", 0, 3},
              }));
    // The warning gives the title and the full address, so the user can tell which bookmark was
    // dropped.
    EXPECT_NE(run.err.find("airh: warning: skipped 1 bookmark that the handset cannot open (only "
                           "http: and https: go):\n  Show title (javascript:(function(){alert("
                           "document.title);})();)"),
              std::string::npos)
        << run.err;
}

// Two warnings and one refusal come from the same file, and all must be reported in one run
// although nothing is sent in the end.
TEST_F(BookmarksCommand, ABrowsersExportTheHandsetCannotTakeIsRefusedNamingEachBookmarkAtFault) {
    // One name with a character Shift_JIS lacks, and more folders than the handset has.
    std::string html = EmulatorFixture::readFile(bookmarkFixture("japanese.html"));
    std::string more;
    for (int i = 1; i <= 20; ++i)
        more += "<DT><H3>Extra " + std::to_string(i) + "</H3>\n<DL><p>\n<DT><A HREF=\"http://e" +
                std::to_string(i) + ".example/\">E" + std::to_string(i) + "</A>\n</DL><p>\n";
    // The last closing tag ends the outermost list, so inserting before it puts the new folders at
    // the top level, after those of the fixture.
    html.insert(html.rfind("</DL>"), more);
    writeText(work.path() / "export.html", html);

    RunResult run = airh({"bookmarks", "import", "export.html"});
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_NE(run.err.find("airh: warning: skipped 1 bookmark that the handset cannot open"),
              std::string::npos)
        << run.err;
    // Eighteen of the twenty extra folders fit, as the fixture's own bookmarks take up two of the
    // handset's twenty. Extra 18 gets folder 19, the last one, and Extra 19 and 20 have to share
    // it. This is a warning only, since no bookmark is lost by it.
    EXPECT_NE(run.err.find("airh: warning: the handset has 20 folders; the bookmarks of these "
                           "folders go into folder 19 as well:\n  Extra 19\n  Extra 20\n"),
              std::string::npos)
        << run.err;
    // This is what makes the import fail: one name that cannot be encoded stops the whole list,
    // and is named with its position so that it can be found.
    EXPECT_NE(run.err.find("airh: export.html: the handset cannot take these bookmarks; nothing "
                           "was sent.\n  bookmark 3 (カフェ ☕ 銀座): " +
                           std::string(airh::msg::kNameNotEncodable) + "\n"),
              std::string::npos)
        << run.err;
    EXPECT_TRUE(handset.emulator().receivedFrames().empty());
}

}  // namespace
