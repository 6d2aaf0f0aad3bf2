// The bookmark record: defaults, the URL check, and the property-list archive of one bookmark and
// of a list.
#include <gtest/gtest.h>

#include "AirHBookmark.h"
#include "AirHPhoneException.h"
#include "BookmarkArchive.h"
#include "TestSupport.h"

using namespace airh;
using namespace airh::test;

namespace {

// Checks the bookmark record apart from any phone traffic: its initial state, the length check on
// its URL and its way through a property list. The archive tests encode a record, turn the archive
// into XML and decode it again, or start from handwritten XML to reach input that encoding would
// not produce. The list functions are tested the same way, on whole documents. The translator for
// error texts is static and so shared by the tests, which is why the test that sets it also clears
// it.
std::string repeat(const std::string& piece, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) out += piece;
    return out;
}

// An untouched record holds present but empty texts, and the optional comparisons below would fail
// if they were absent.
TEST(BookmarkRecord, StartsWithEmptyTextsAndZeros) {
    AirHBookmark b;
    EXPECT_EQ(b.bookmarkName(), std::optional<std::string>(""));
    EXPECT_EQ(b.location(), std::optional<std::string>(""));
    EXPECT_EQ(b.number(), 0);
    EXPECT_EQ(b.folder(), 0);

    // An absent text stays absent rather than becoming "".
    b.setBookmarkName(std::nullopt);
    b.setLocation(std::nullopt);
    EXPECT_FALSE(b.bookmarkName().has_value());
    EXPECT_FALSE(b.location().has_value());
}

// The limit is 256 bytes after conversion, whatever the UTF-8 length: 128 kanji make 256 bytes and
// pass, 129 make 258 and fail, while 256 half-width katakana pass although they take 768 bytes in
// UTF-8. Text that cannot be converted has no such length and is accepted.
TEST(BookmarkRecord, LocationCheckCountsShiftJISBytes) {
    struct Case {
        const char* name;
        std::optional<std::string> location;
        bool accepted;
    } cases[] = {
        {"256 ASCII bytes", "http://" + std::string(249, 'a'), true},
        {"257 ASCII bytes", "http://" + std::string(250, 'a'), false},
        {"128 double-byte characters", repeat("日", 128), true},
        {"129 double-byte characters", repeat("日", 129), false},
        {"half-width katakana are one byte each", repeat("ｱ", 256), true},
        {"Shift_JIS cannot carry it, whatever its length", repeat("☃", 300), true},
        {"absent", std::nullopt, true},
        {"empty", "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Filled with marker values so that the accepted cases can show that the check leaves the
        // caller's error alone.
        AirHBookmarkError error{"untouched", 7, "untouched"};
        EXPECT_EQ(AirHBookmark::validateLocation(c.location, &error), c.accepted);
        if (c.accepted) {
            EXPECT_EQ(error.domain, "untouched");
            continue;
        }
        // A refusal has to overwrite all three markers, so an error struct can be reused from one
        // call to the next.
        EXPECT_EQ(error.domain, AirHBookmarkErrorDomain);
        EXPECT_EQ(error.code, -1);
        EXPECT_EQ(error.localizedDescription, "An URL cannot have more than 256 characters.");
        // Without an error slot the answer is the same.
        EXPECT_FALSE(AirHBookmark::validateLocation(c.location, nullptr));
    }
    EXPECT_TRUE(std::string(AirHBookmarkErrorDomain).ends_with(".ErrorDomain"));
}

TEST(BookmarkRecord, RefusalIsDescribedThroughTheApplicationsStringTable) {
    std::string tooLong(300, 'a');
    AirHBookmarkError error;
    // Receives the English text and returns what goes into the error. The prefix makes it visible
    // that the description really passed through here.
    AirHBookmark::setTranslator([](const std::string& english) { return "[ja] " + english; });
    EXPECT_FALSE(AirHBookmark::validateLocation(tooLong, &error));
    EXPECT_EQ(error.localizedDescription, "[ja] An URL cannot have more than 256 characters.");

    // An empty function brings back the plain English text. Without this step the translator would
    // stay set for tests that run later in the same process. The checks above use EXPECT, so a
    // failure there does not skip the reset.
    AirHBookmark::setTranslator({});
    EXPECT_FALSE(AirHBookmark::validateLocation(tooLong, &error));
    EXPECT_EQ(error.localizedDescription, "An URL cannot have more than 256 characters.");
}

TEST(BookmarkArchive, RoundTripKeepsEveryField) {
    // The second case puts &, < and > into the URL, which have a meaning of their own in XML and
    // must be escaped and restored. The third and fourth have one absent text each, which must not
    // come back as "".
    AirHBookmark cases[] = {
        bookmark("Home", "http://example.jp/", 5, 3),
        bookmark("日本語 ①", "http://例え.jp/?a=1&b=<2>", 99, 19),
        bookmark(std::nullopt, "http://x/", 0, 0),
        bookmark("", std::nullopt, -1, -20),  // the record itself does not range-check
    };
    for (const auto& original : cases) {
        SCOPED_TRACE(original.location().value_or("(absent)"));
        PlistKeyedArchive archive;
        original.encodeWithCoder(archive);
        // Goes through the XML text instead of decoding the archive directly, so that writing and
        // reading the document are covered as well.
        auto decoded = PlistKeyedArchive::fromXML(archive.toXML());
        ASSERT_TRUE(decoded);
        EXPECT_EQ(AirHBookmark::initWithCoder(*decoded), original);
    }
}

TEST(BookmarkArchive, MissingOrMistypedKeysGiveAbsentTextsAndZeros) {
    // Wraps the given keys in a minimal property list, so a case can leave out a key or give it
    // the wrong type.
    auto decode = [](const std::string& body) {
        auto archive = PlistKeyedArchive::fromXML(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>" + body +
            "</dict></plist>");
        EXPECT_TRUE(archive);
        return AirHBookmark::initWithCoder(*archive);
    };

    // No defaults of the plain constructor: a missing name is absent, not "".
    AirHBookmark b = decode("<key>location</key><string>http://x/</string>"
                            "<key>number</key><integer>4</integer>");
    EXPECT_FALSE(b.bookmarkName().has_value());
    EXPECT_EQ(b.location(), std::optional<std::string>("http://x/"));
    EXPECT_EQ(b.number(), 4);
    EXPECT_EQ(b.folder(), 0);

    // A value of the wrong type counts as missing and is not converted: the integer 3 does not
    // become the name "3", and the string "7" leaves the folder at 0.
    b = decode("<key>name</key><integer>3</integer><key>folder</key><string>7</string>");
    EXPECT_FALSE(b.bookmarkName().has_value());
    EXPECT_EQ(b.folder(), 0);

    EXPECT_EQ(decode(""), bookmark(std::nullopt, std::nullopt, 0, 0));
    // The document must have a dictionary at its root; an array is refused even though it is a
    // property list.
    EXPECT_FALSE(PlistKeyedArchive::fromXML("<plist><array/></plist>"));
    EXPECT_FALSE(PlistKeyedArchive::fromXML("not a property list"));
}

TEST(BookmarkArchive, EncodingWritesTheFourKeys) {
    PlistKeyedArchive archive;
    bookmark("n", "u", 12, 3).encodeWithCoder(archive);
    // Reads the keys by their literal names, because a round trip alone would still pass if
    // encoder and decoder were renamed together, and archives saved earlier would then lose their
    // fields.
    EXPECT_EQ(archive.decodeObjectForKey("name"), std::optional<std::string>("n"));
    EXPECT_EQ(archive.decodeObjectForKey("location"), std::optional<std::string>("u"));
    EXPECT_EQ(archive.decodeIntForKey("number"), 12);
    EXPECT_EQ(archive.decodeIntForKey("folder"), 3);

    // Re-encoding an absent name into the same archive removes the key.
    bookmark(std::nullopt, "u", 0, 0).encodeWithCoder(archive);
    EXPECT_FALSE(archive.decodeObjectForKey("name").has_value());
}

TEST(BookmarkArchive, ListRoundTripAndRefusals) {
    std::vector<AirHBookmark> list{bookmark("A", "http://a/", 1, 0),
                                   bookmark(std::nullopt, "http://b/", 2, 19),
                                   bookmark("日本", "", 0, 5)};
    // Comparing whole vectors also checks the order and the number of bookmarks, and the absent
    // name in the middle must stay absent.
    EXPECT_EQ(bookmarksFromPlist(bookmarksToPlist(list)), list);
    EXPECT_TRUE(bookmarksFromPlist(bookmarksToPlist({})).empty());

    // The third document is a single dictionary without the array around it. In the fourth, one
    // stray string makes the whole list fail, rather than being skipped while the dictionary
    // beside it is kept.
    const char* notLists[] = {
        "",
        "garbage",
        "<plist version=\"1.0\"><dict><key>name</key><string>A</string></dict></plist>",
        "<plist version=\"1.0\"><array><dict/><string>stray</string></array></plist>",
    };
    for (const char* data : notLists) {
        SCOPED_TRACE(data);
        // Unreadable text and a readable document of the wrong shape end in the same message, so
        // callers have a single failure to handle.
        expectFailure([&] { bookmarksFromPlist(data); }, msg::kNotABookmarkList);
    }
}

}  // namespace
