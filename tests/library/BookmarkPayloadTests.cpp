// The bookmark payload on its own: the parser (bytes in, bookmark out) and the builder, without a
// line in between.
#include <gtest/gtest.h>

#include <random>

#include "AirHPhoneException.h"
#include "BookmarkPayload.h"
#include "BookmarkTestSupport.h"

using namespace airh;
using namespace airh::test;

namespace {

// Checks the conversion between raw payload bytes and bookmarks in both directions. The parser
// tests send hand-assembled payloads through parse() and compare the outcome with an Expected,
// while the builder tests compare output with literal bytes and computed offsets, so neither side
// is judged by the other. Only the last test joins the two, feeding built payloads back to the
// parser. No bookmark is carried from one parse to the next: the folder of the preceding one is
// passed in as an argument.
struct Expected {
    std::optional<std::string> name;
    std::optional<std::string> location;
    std::int32_t number;
    std::int32_t folder;
};

// The default of 0 stands for the first bookmark of a reading, which has no earlier folder to take
// over. It matters only for payloads without a name entry.
std::optional<AirHBookmark> parse(const Bytes& payload, std::int32_t previousFolder = 0) {
    return parseBookmarkPayload(payload, previousFolder);
}

// A payload that starts with a name needs all four fields, whereas one that starts with the URL is
// complete after URL, number and folder. In that second form the folder entry is overridden: with
// "15" in the payload and 4 as the previous folder, the result is folder 4.
TEST(BookmarkPayloadParser, MakesBookmarksFromTheEntriesItFinds) {
    // Written as byte escapes because the source text is UTF-8: these four bytes must come out as
    // the six UTF-8 bytes of the expected name, which shows that the parser converts the text.
    const std::string nihon = "\x93\xFA\x96\x7B";  // 日本 in Shift_JIS
    struct Case {
        const char* name;
        Bytes payload;
        // Differs from the payload's own folder wherever the choice matters: the first case passes
        // 9 but expects the 3 from its folder entry, because it has a name.
        std::int32_t previousFolder;
        // An empty optional means that no bookmark may be made at all, which is different from a
        // bookmark whose name is absent. For the huge length, the data would start at offset 32,
        // and 32 + 0xFFFFFFFF in 32 bits wraps to 31, which would look as if it fitted into the 34
        // bytes.
        std::optional<Expected> expected;
    } cases[] = {
        {"all four in order", fullPayload("Home", "http://a.jp/", "05", "03"), 9,
         Expected{"Home", "http://a.jp/", 5, 3}},
        {"Shift_JIS name", fullPayload(nihon, "http://b.jp/", "00", "01"), 0,
         Expected{"日本", "http://b.jp/", 0, 1}},
        {"no name: URL as name, folder of the one before",
         payloadOf({entry(2, "http://c.jp/"), entry(3, "07"), entry(4, "15")}), 4,
         Expected{"http://c.jp/", "http://c.jp/", 7, 4}},
        {"no name, first of the reading", payloadOf({entry(2, "u"), entry(3, "1"), entry(4, "15")}),
         0, Expected{"u", "u", 1, 0}},
        {"name after the other three is never read",
         payloadOf({entry(2, "u"), entry(3, "02"), entry(4, "08"), entry(1, "Late")}), 6,
         Expected{"u", "u", 2, 6}},
        {"length 00 00 00 01: the attribute byte is the length",
         payloadOf({rawEntry(1, 0x03, {0x00, 0x00, 0x00, 0x01}, "abc"), entry(2, "u"),
                    entry(3, "1"), entry(4, "2")}),
         0, Expected{"abc", "u", 1, 2}},
        {"name cut at its zero byte", fullPayload(std::string("ab\0cd", 5), "u", "1", "2"), 0,
         Expected{"ab", "u", 1, 2}},
        {"location cut at its zero byte",
         fullPayload("n", std::string("http://x\0junk", 13), "1", "2"), 0,
         Expected{"n", "http://x", 1, 2}},
        {"later entry of the same field replaces the earlier",
         payloadOf({entry(1, "first"), entry(1, "second"), entry(2, "u"), entry(3, "1"),
                    entry(4, "2")}),
         0, Expected{"second", "u", 1, 2}},
        {"bytes after the fourth field are ignored",
         fullPayload("n", "u", "1", "2") + Bytes{0x1E, 0x05, 0xFF, 0xFF}, 0,
         Expected{"n", "u", 1, 2}},
        {"empty location is a present, empty field", fullPayload("abc", "", "00", "00"), 0,
         Expected{"abc", "", 0, 0}},
        {"start bytes are not examined",
         Bytes{0x00} + Bytes{0x00, 1, 2, 1, 0, 0, 0, 'n'} + Bytes{0x55, 2, 2, 1, 0, 0, 0, 'u'} +
             entry(3, "4") + entry(4, "5"),
         0, Expected{"n", "u", 4, 5}},
        {"number and folder read like atoi", fullPayload("n", "u", " -3x", "12ab"), 0,
         Expected{"n", "u", -3, 12}},
        {"number without digits is 0", fullPayload("n", "u", "x9", ""), 0,
         Expected{"n", "u", 0, 0}},
        {"name not Shift_JIS: absent, bookmark still made", fullPayload("\x81", "u", "1", "2"), 0,
         Expected{std::nullopt, "u", 1, 2}},

        {"empty payload", {}, 0, std::nullopt},
        {"record start byte alone", {0x1C}, 0, std::nullopt},
        {"three fields only", payloadOf({entry(1, "n"), entry(2, "u"), entry(3, "1")}), 0,
         std::nullopt},
        {"second entry has field number 5",
         payloadOf({entry(1, "n"), entry(5, "u"), entry(2, "u"), entry(3, "1"), entry(4, "2")}),
         0, std::nullopt},
        {"field number 0 ends the entries", payloadOf({entry(0, "n")}) + entry(2, "u"), 0,
         std::nullopt},
        {"data runs past the end",
         payloadOf({entry(1, "n"), entry(2, "u"), entry(3, "1"),
                    rawEntry(4, 2, {0x03, 0x00, 0x00, 0x00}, "12")}),
         0, std::nullopt},
        {"entry header cut short",
         payloadOf({entry(1, "n"), entry(2, "u"), entry(3, "1")}) + Bytes{0x1E, 0x04, 0x02, 0x02},
         0, std::nullopt},
        {"huge length does not wrap around",
         payloadOf({entry(1, "n"), entry(2, "u"), entry(3, "1"),
                    rawEntry(4, 2, {0xFF, 0xFF, 0xFF, 0xFF}, "12")}),
         0, std::nullopt},
        {"attribute length running past the end",
         payloadOf({entry(1, "n"), entry(2, "u"), entry(3, "1"),
                    rawEntry(4, 0x09, {0x00, 0x00, 0x00, 0x01}, "12")}),
         0, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto result = parse(c.payload, c.previousFolder);
        // ASSERT rather than EXPECT, since a mismatch would otherwise lead to reading a bookmark
        // or an expectation that is not there. When both are empty the case is finished.
        ASSERT_EQ(result.has_value(), c.expected.has_value());
        if (!result) continue;
        // Compares optionals, so an absent text and an empty one count as different results.
        EXPECT_EQ(result->bookmarkName(), c.expected->name);
        EXPECT_EQ(result->location(), c.expected->location);
        EXPECT_EQ(result->number(), c.expected->number);
        EXPECT_EQ(result->folder(), c.expected->folder);
    }
}

// Whatever prefix of a payload arrives, the parser reads only those bytes (under the sanitizers
// this catches any read past them) and makes a bookmark only once all four fields are complete.
TEST(BookmarkPayloadParser, StaysWithinWhateverPartArrived) {
    Bytes whole = fullPayload("Name", "http://example.jp/", "42", "07");
    // Runs up to and including the full size: the payload has 33 fixed bytes plus 4 for the name
    // and 18 for the URL, so sizes 0 to 54 must give nothing and only 55 gives a bookmark.
    for (std::size_t size = 0; size <= whole.size(); ++size) {
        SCOPED_TRACE(size);
        // A copy of exactly this size, so that a read beyond it leaves the allocation.
        Bytes part(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
        auto result = parse(part);
        EXPECT_EQ(result.has_value(), size == whole.size());
    }

    // The fixed seed repeats the same noise on each run with the same standard library, so a
    // failing round can be reproduced.
    std::mt19937 random(20061);
    std::uniform_int_distribution<int> byte(0, 255), small(0, 6);
    for (int round = 0; round < 3000; ++round) {
        Bytes noise(static_cast<std::size_t>(byte(random) % 64));
        for (auto& b : noise) {
            // Mostly plausible field numbers and small lengths, so the parser gets deep.
            int kind = small(random);
            // Of the seven equally likely kinds, three give the bytes 1 to 3, one gives 0 and
            // three give an arbitrary byte.
            b = static_cast<std::uint8_t>(kind < 3 ? kind + 1 : kind == 3 ? 0 : byte(random));
        }
        // The result is dropped on purpose, because random bytes have no expected bookmark. The
        // round passes if the parser returns without throwing or crashing.
        parse(noise);
    }
}

TEST(BookmarkPayloadBuilder, LaysOutTheFourEntriesByteForByte) {
    // The literal bytes pin down the whole layout, including that an empty location still gets its
    // seven-byte header and that 0 is written as the two digits "00".
    EXPECT_EQ(buildBookmarkPayload(bookmark("abc", "", 0, 0)),
              hex("1C 1E 01 02 03 00 00 00 61 62 63 1E 02 02 00 00 00 00"
                  " 1E 03 02 02 00 00 00 30 30 1E 04 02 02 00 00 00 30 30"));

    struct Case {
        const char* name;
        AirHBookmark bookmark;
        // Sizes in Shift_JIS, not in the UTF-8 of the source: the two characters of 日本 count as 4
        // bytes here, though they take 6 in the literal.
        std::size_t nameBytes, locationBytes;
        const char* number;
        const char* folder;
    } cases[] = {
        {"two-digit fields", bookmark("n", "u", 7, 12), 1, 1, "07", "12"},
        {"largest number", bookmark("n", "u", 99, 19), 1, 1, "99", "19"},
        {"double-byte name counts bytes", bookmark("日本", "http://a.jp/", 3, 0), 4, 12, "03",
         "00"},
        {"absent texts are empty fields", bookmark(std::nullopt, std::nullopt, 1, 1), 0, 0, "01",
         "01"},
        {"text Shift_JIS cannot carry is an empty field", bookmark("snow ☃ man", "u", 1, 1), 0, 1,
         "01", "01"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes p = buildBookmarkPayload(c.bookmark);
        std::size_t n = c.nameBytes, u = c.locationBytes;
        // The fixed part is 1 start byte, four headers of 7 bytes and two digits each for number
        // and folder: 1 + 28 + 4 = 33. This has to hold before the offsets below are used, as they
        // index into the payload without a check.
        ASSERT_EQ(p.size(), 33 + n + u);
        EXPECT_EQ(wire::readLittleEndian32(&p[4]), n);
        // The name's data starts at 8, so the second entry starts at 8 + n and its length field
        // three bytes later, at 11 + n.
        EXPECT_EQ(wire::readLittleEndian32(&p[11 + n]), u);
        EXPECT_EQ(std::string(p.begin() + 22 + n + u, p.begin() + 24 + n + u), c.number);
        EXPECT_EQ(std::string(p.begin() + 31 + n + u, p.end()), c.folder);
        // The third entry starts at 15 + n + u, after the location's data. Its length is 2 even
        // for a one-digit number, because of the leading zero.
        EXPECT_EQ(Bytes(p.begin() + 15 + n + u, p.begin() + 22 + n + u),
                  hex("1E 03 02 02 00 00 00"));
        EXPECT_EQ(Bytes(p.begin() + 24 + n + u, p.begin() + 31 + n + u),
                  hex("1E 04 02 02 00 00 00"));
    }
}

TEST(BookmarkPayloadBuilder, RefusesWhatTheWireCannotCarry) {
    // The same 33 fixed bytes as in the layout test. Name and location share what remains, so
    // neither has a limit of its own here.
    const std::size_t room = wire::kBufferSize - 33;  // name and location bytes that fit
    struct Case {
        const char* name;
        AirHBookmark bookmark;
        const char* failure;  // null: accepted
    } cases[] = {
        {"number 0", bookmark("n", "u", 0, 0), nullptr},
        {"number 99", bookmark("n", "u", 99, 0), nullptr},
        {"number 100", bookmark("n", "u", 100, 0), msg::kBookmarkNumberOutOfRange},
        {"number -1", bookmark("n", "u", -1, 0), msg::kBookmarkNumberOutOfRange},
        {"texts fill the buffer exactly", bookmark(std::string(room - 300, 'n'),
                                                   std::string(300, 'u'), 1, 0),
         nullptr},
        {"one byte more", bookmark(std::string(room - 299, 'n'), std::string(300, 'u'), 1, 0),
         msg::kBookmarkTooLong},
        {"double-byte characters count twice", bookmark("", [&] {
             std::string s;
             // Each character takes two Shift_JIS bytes, so room / 2 + 1 of them exceed the room
             // by one or two bytes, depending on whether it is odd or even.
             for (std::size_t i = 0; i < room / 2 + 1; ++i) s += "日";
             return s;
         }(), 1, 0),
         msg::kBookmarkTooLong},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.failure) {
            // The check that can be made beforehand and the builder itself must refuse with the
            // same message, so a caller gets the same answer from either.
            expectFailure([&] { checkWritableBookmark(c.bookmark); }, c.failure);
            expectFailure([&] { buildBookmarkPayload(c.bookmark); }, c.failure);
        } else {
            EXPECT_NO_THROW(checkWritableBookmark(c.bookmark));
            EXPECT_LE(buildBookmarkPayload(c.bookmark).size(), wire::kBufferSize);
        }
    }
}

TEST(BookmarkPayloadBuilder, WhatItBuildsParsesBackToTheSameBookmark) {
    // Absent texts are left out because they cannot survive the trip: the builder writes them as
    // empty fields, which parse back as "". The second case holds characters on which Shift_JIS
    // variants differ, such as ①, the tilde and the backslash.
    AirHBookmark cases[] = {
        bookmark("Home", "http://example.jp/index.html", 0, 0),
        bookmark("①番 ﾆｭｰｽ", "http://news.example.jp/?q=~a\\b", 42, 19),
        bookmark("", "", 99, 7),
    };
    for (const auto& original : cases) {
        // Dereferencing is fine only because all the cases have a name; a case with an absent one
        // would need a fallback text here.
        SCOPED_TRACE(*original.bookmarkName());
        auto parsed = parse(buildBookmarkPayload(original));
        ASSERT_TRUE(parsed);
        EXPECT_EQ(*parsed, original);
    }
}

}  // namespace
