// The JSON reader and writer the tool uses for its own output and for bookmark files.
#include <gtest/gtest.h>

#include "Json.h"

using airh::cli::JsonError;
using airh::cli::JsonValue;
using airh::cli::jsonQuote;
using airh::cli::parseJson;

namespace {

// Shared by the reader's and the writer's string tests. The expected text is a std::string so that
// it can hold a NUL, which would end a C string.
struct StringCase {
    const char* json;
    std::string expected;
};

TEST(JsonReader, DecodesStringEscapesIncludingSurrogatePairs) {
    // Raw literals hand the backslashes to the parser untouched. A surrogate pair joins ten bits
    // from each half: for d83d and de00 that is 0x10000 + 0x3D * 0x400 + 0x200 = 0x1F600.
    const StringCase cases[] = {
        {R"("plain")", "plain"},
        {R"("a\"b\\c\/d")", "a\"b\\c/d"},
        {R"("\b\f\n\r\t")", "\b\f\n\r\t"},
        {R"("\u0041\u00e9\u65E5")", "A\xC3\xA9\xE6\x97\xA5"},
        {R"("\ud83d\ude00")", "\xF0\x9F\x98\x80"},  // U+1F600 from a surrogate pair
        {R"("\uDBFF\uDFFF")", "\xF4\x8F\xBF\xBF"},  // the last code point, U+10FFFF
        {R"("\u0000")", std::string(1, '\0')},
        {"\"\xE6\x97\xA5\xE6\x9C\xAC\"", "\xE6\x97\xA5\xE6\x9C\xAC"},  // UTF-8 passes through
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        JsonValue value = parseJson(c.json);
        // Ends the test on a wrong type, so asString is called only on a string.
        ASSERT_EQ(value.type(), JsonValue::Type::String);
        EXPECT_EQ(value.asString(), c.expected);
    }
}

TEST(JsonReader, ReadsNumbersLiteralsAndNesting) {
    EXPECT_DOUBLE_EQ(parseJson("-0.5e2").asNumber(), -50);
    EXPECT_DOUBLE_EQ(parseJson("0").asNumber(), 0);
    EXPECT_DOUBLE_EQ(parseJson("2147483647").asNumber(), 2147483647.0);
    EXPECT_DOUBLE_EQ(parseJson("1E+2").asNumber(), 100);
    // Whitespace is allowed before and after the outermost value.
    EXPECT_TRUE(parseJson(" true ").asBoolean());
    EXPECT_FALSE(parseJson("false").asBoolean());
    EXPECT_TRUE(parseJson("\n null\t").isNull());

    JsonValue nested = parseJson(R"( [ {"a": [1, {"b": null}], "c": "d"}, [], {} ] )");
    ASSERT_EQ(nested.type(), JsonValue::Type::Array);
    // The elements are indexed below, so a wrong count must end the test here.
    ASSERT_EQ(nested.asArray().size(), 3u);
    const JsonValue& first = nested.asArray()[0];
    // find gives a null pointer for a member that is not there, hence the check before it is
    // followed. A member whose value is null is still found, as "b" shows below.
    ASSERT_NE(first.find("a"), nullptr);
    const JsonValue& inner = first.find("a")->asArray()[1];
    ASSERT_NE(inner.find("b"), nullptr);
    EXPECT_TRUE(inner.find("b")->isNull());
    EXPECT_EQ(first.find("c")->asString(), "d");
    EXPECT_EQ(first.find("missing"), nullptr);
    EXPECT_TRUE(nested.asArray()[1].asArray().empty());
    EXPECT_TRUE(nested.asArray()[2].asObject().empty());
    // A repeated member keeps its last value.
    EXPECT_EQ(parseJson(R"({"k": 1, "k": 2})").find("k")->asNumber(), 2);
}

TEST(JsonReader, RefusesMalformedInputWithAClearMessage) {
    struct Case {
        std::string json;
        const char* messagePart;
    };
    // The reason has to fit the place: after a comma an array wants a value and an object a member
    // name. 1e400 is well-formed but beyond the range of a double. The last case opens one array
    // more than allowed and closes none, so the depth must be refused before the end of the input
    // is reached.
    const Case cases[] = {
        {"", "unexpected end"},
        {"[1,]", "unexpected character"},
        {"[1 2]", "expected ',' or ']'"},
        {R"({"a" 1})", "expected ':'"},
        {R"({"a": 1,})", "member name"},
        {"{1: 2}", "member name"},
        {R"("\ud83d")", "lone surrogate"},
        {R"("\ude00")", "lone surrogate"},
        {R"("\ud83d\u0041")", "lone surrogate"},
        {R"("\x")", "invalid escape"},
        {R"("\u12G4")", "invalid \\u escape"},
        {R"("\u12")", "\\u escape"},
        {"\"abc", "unterminated string"},
        {"\"a\x01z\"", "control character"},
        {"\"\xFF\"", "not valid UTF-8"},
        {"\"\xC0\xAF\"", "not valid UTF-8"},          // an overlong '/'
        {"\"\xED\xA0\x80\"", "not valid UTF-8"},      // a surrogate written as UTF-8
        {"01", "leading zero"},
        {"1.", "decimal point"},
        {"-", "invalid number"},
        {"1e", "exponent"},
        {"1e400", "out of range"},
        {"+1", "unexpected character"},
        {"nul", "unexpected character"},
        {"[1] x", "after the end"},
        {"{} {}", "after the end"},
        {std::string(airh::cli::kMaxJsonDepth + 1, '['), "nested too deeply"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        try {
            parseJson(c.json);
            ADD_FAILURE() << "accepted";
        } catch (const JsonError& error) {
            EXPECT_NE(std::string(error.what()).find(c.messagePart), std::string::npos)
                << error.what();
        }
    }
}

TEST(JsonReader, SaysWhereReadingStopped) {
    try {
        parseJson("[\n  1,\n  x]");
        FAIL() << "accepted";
    } catch (const JsonError& error) {
        EXPECT_EQ(std::string(error.what()).rfind("line 3, column 3: ", 0), 0u) << error.what();
    }
}

TEST(JsonWriter, EscapesWhatJsonRequiresAndPassesUtf8Through) {
    const StringCase cases[] = {
        {"plain", "\"plain\""},
        {"say \"hi\" \\ bye", R"("say \"hi\" \\ bye")"},
        {"a\nb\tc\rd\be\ff", R"("a\nb\tc\rd\be\ff")"},
        {"\x01\x1F\x7F", R"("\u0001\u001f\u007f")"},
        {"\xC3\xA9\xE6\x97\xA5\xF0\x9F\x98\x80", "\"\xC3\xA9\xE6\x97\xA5\xF0\x9F\x98\x80\""},
        {"bad\xFFtail", R"("bad\ufffdtail")"},  // not UTF-8: the output stays valid JSON
        {"cut\xE6\x97", R"("cut\ufffd\ufffd")"},
        {"</script>", "\"</script>\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(jsonQuote(std::string_view(c.json)), c.expected);
    }
    // An absent string becomes a bare null and an empty one a pair of quotes, so the two stay
    // distinct.
    EXPECT_EQ(jsonQuote(std::optional<std::string>()), "null");
    EXPECT_EQ(jsonQuote(std::optional<std::string>("")), "\"\"");
}

TEST(JsonWriter, WhatItWritesReadsBackUnchanged) {
    const std::string texts[] = {
        "",
        std::string("nul\0inside", 10),
        "\"\\/\b\f\n\r\t",
        "\x01\x02\x1B[31mred",
        "\xE3\x83\x95\xE3\x82\xA1\xE3\x82\xA4\xE3\x83\xAB \xE2\x91\xA0",  // ファイル ①
        "\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF",
    };
    for (const auto& text : texts) {
        SCOPED_TRACE(testing::PrintToString(text));
        EXPECT_EQ(parseJson(jsonQuote(std::string_view(text))).asString(), text);
    }
}

}  // namespace
