// The JSON the tool prints (the file list, bookmark files): its layout, and strings that stay
// valid JSON and harmless on a terminal whatever bytes they hold.
#include <gtest/gtest.h>

#include "JsonOutput.h"

using airh::jsonObjectLines;
using airh::jsonText;

namespace {

// The text as the value of a member, as printed.
std::string printed(const std::string& text) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    list.push_back({{"t", text}});
    std::string out = jsonObjectLines(list);
    const std::string head = "[\n  {\"t\": ", tail = "}\n]\n";
    EXPECT_EQ(out.rfind(head, 0), 0u) << out;
    EXPECT_EQ(out.substr(out.size() - tail.size()), tail) << out;
    return out.substr(head.size(), out.size() - head.size() - tail.size());
}

TEST(JsonOutput, OneObjectALineWithItsMembersInTheirOrder) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    list.push_back({{"zeta", jsonText("z")}, {"alpha", jsonText(std::nullopt)}, {"n", -7}});
    list.push_back({{"size", std::int64_t{4294967296}}, {"empty", jsonText("")}});
    EXPECT_EQ(jsonObjectLines(list),
              "[\n"
              "  {\"zeta\": \"z\", \"alpha\": null, \"n\": -7},\n"
              "  {\"size\": 4294967296, \"empty\": \"\"}\n"
              "]\n");
    EXPECT_EQ(jsonObjectLines(nlohmann::ordered_json::array()), "[]\n");
}

TEST(JsonOutput, EscapesControlCharactersAndReplacesWhatIsNotUtf8) {
    struct Case {
        std::string text;
        std::string json;
    };
    const Case cases[] = {
        {"plain", "\"plain\""},
        {"say \"hi\" \\ bye", R"("say \"hi\" \\ bye")"},
        {"a\nb\tc\rd\be\ff", R"("a\nb\tc\rd\be\ff")"},
        {"\x01\x1F\x7F", R"("\u0001\u001f\u007f")"},
        {std::string("nul\0in", 6), R"("nul\u0000in")"},
        {"\xC3\xA9\xE6\x97\xA5\xF0\x9F\x98\x80", "\"\xC3\xA9\xE6\x97\xA5\xF0\x9F\x98\x80\""},
        // Not UTF-8: U+FFFD in place of the broken sequence, so the output stays valid JSON.
        {"bad\xFFtail", "\"bad\xEF\xBF\xBDtail\""},
        {"cut\xE6\x97", "\"cut\xEF\xBF\xBD\""},
        {"</script>", "\"</script>\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        EXPECT_EQ(printed(c.text), c.json);
    }
}

TEST(JsonOutput, WhatItPrintsReadsBackUnchanged) {
    const std::string texts[] = {
        "",
        std::string("nul\0inside", 10),
        "\"\\/\b\f\n\r\t",
        "\x01\x02\x1B[31mred\x7F",
        "\xE3\x83\x95\xE3\x82\xA1\xE3\x82\xA4\xE3\x83\xAB \xE2\x91\xA0",  // ファイル ①
        "\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF",
    };
    for (const auto& text : texts) {
        SCOPED_TRACE(testing::PrintToString(text));
        EXPECT_EQ(nlohmann::json::parse("[" + printed(text) + "]")[0].get<std::string>(), text);
    }
}

}  // namespace
