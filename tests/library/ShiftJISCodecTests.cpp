// The one Shift_JIS table: what decodes, what encodes, and that the handset's names come back to
// the same bytes.
#include <gtest/gtest.h>

#include <string>

#include "ShiftJISCodec.h"

using namespace airh;

namespace {

// The two Shift_JIS bytes of JIS row and cell (both 1 to 94).
std::string shiftJIS(int row, int cell) {
    int lead = ((row + 1) >> 1) + (row <= 62 ? 0x80 : 0xC0);
    int trail = row % 2 ? cell + 0x3F + (cell + 0x3F >= 0x7F ? 1 : 0) : cell + 0x9E;
    return {static_cast<char>(lead), static_cast<char>(trail)};
}

TEST(ShiftJISCodec, EveryJISX0208CharacterRoundTripsByteForByte) {
    int characters = 0;
    for (int row = 1; row <= 84; ++row) {
        if (row >= 9 && row <= 15) continue;  // rows outside JIS X 0208
        for (int cell = 1; cell <= 94; ++cell) {
            std::string code = shiftJIS(row, cell);
            auto text = ShiftJISCodec::decode(code);
            if (!text) continue;  // unassigned cell
            ++characters;
            auto back = ShiftJISCodec::encode(*text);
            ASSERT_TRUE(back) << "row " << row << " cell " << cell;
            EXPECT_EQ(*back, code) << "row " << row << " cell " << cell;
        }
    }
    // The full JIS X 0208 repertoire, nothing missing.
    EXPECT_EQ(characters, 6879);
}

TEST(ShiftJISCodec, NECSpecialsRoundTripExceptTheirDuplicatesOfRowTwo) {
    int characters = 0;
    int duplicates = 0;
    for (int cell = 1; cell <= 94; ++cell) {
        std::string code = shiftJIS(13, cell);
        auto text = ShiftJISCodec::decode(code);
        if (!text) continue;
        ++characters;
        auto back = ShiftJISCodec::encode(*text);
        ASSERT_TRUE(back) << "cell " << cell;
        if (*back == code) continue;
        // ≒ ≡ ∫ √ ⊥ ∠ ∵ ∩ ∪ exist in row 2 as well and encode to that canonical code, which
        // decodes to the same character.
        ++duplicates;
        EXPECT_EQ(static_cast<unsigned char>((*back)[0]), 0x81) << "cell " << cell;
        EXPECT_EQ(ShiftJISCodec::decode(*back), text) << "cell " << cell;
    }
    EXPECT_EQ(characters, 83);
    EXPECT_EQ(duplicates, 9);
}

TEST(ShiftJISCodec, HandsetNamesDecodeAndEncodeBack) {
    struct Case {
        const char* shiftJIS;
        const char* utf8;
    } cases[] = {
        {"\x95\x5C", "表"},  // second byte 0x5C, the ASCII backslash
        {"\x83\x5C", "ソ"},
        {"\x87\x40", "①"},  // NEC special
        {"\x87\x54", "Ⅰ"},
        {"a\\b~c", "a\\b~c"},  // 0x5C and 0x7E stay ASCII
        {"\xB1\xB2", "ｱｲ"},   // half-width katakana
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(ShiftJISCodec::decode(c.shiftJIS), std::string(c.utf8));
        EXPECT_EQ(ShiftJISCodec::encode(c.utf8), std::string(c.shiftJIS));
    }
}

TEST(ShiftJISCodec, WhatHasNoShiftJISFormHasNoValue) {
    const char* undecodable[] = {"\x81", "abc\x9F", "\x85\x40", "\x81\x20", "\xA0"};
    for (const char* bytes : undecodable) {
        SCOPED_TRACE(testing::PrintToString(std::string(bytes)));
        EXPECT_FALSE(ShiftJISCodec::decode(bytes));
    }
    const char* unencodable[] = {"한", "😀", "a€", "\xC3", "\xFF\xFE"};
    for (const char* text : unencodable) {
        SCOPED_TRACE(testing::PrintToString(std::string(text)));
        EXPECT_FALSE(ShiftJISCodec::encode(text));
    }
}

TEST(ShiftJISCodec, AnASCIITextIsWhatTheTableMakesOfIt) {
    // A text of ASCII bytes alone is taken as it is; beside a character that needs the table,
    // every ASCII byte must come out the same, so both ways agree.
    const std::string kanjiSJIS = "\x95\x5C", kanji = "表";
    for (int byte = 0; byte < 0x80; ++byte) {
        const std::string ascii(1, static_cast<char>(byte));
        SCOPED_TRACE(byte);
        EXPECT_EQ(ShiftJISCodec::decode(ascii), ascii);
        EXPECT_EQ(ShiftJISCodec::encode(ascii), ascii);
        EXPECT_EQ(ShiftJISCodec::decode(ascii + kanjiSJIS), ascii + kanji);
        EXPECT_EQ(ShiftJISCodec::encode(ascii + kanji), ascii + kanjiSJIS);
    }
}

TEST(ShiftJISCodec, ZeroBytesPassThrough) {
    std::string withZero("a\0b", 3);
    EXPECT_EQ(ShiftJISCodec::decode(withZero), withZero);
    EXPECT_EQ(ShiftJISCodec::encode(withZero), withZero);
}

}  // namespace
