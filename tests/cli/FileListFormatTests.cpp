// The listing as the tool prints it, for records the handset gave only in part.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "FileListFormat.h"
#include "TextUtil.h"
#include "EmulatorFixture.h"

using namespace airh::cli;
using airh::displayWidth;

namespace {

constexpr auto& file = airh::test::fileRecord;

TEST(FileListFormat, AbsentValuesAreNullInJsonAndAQuestionMarkInTheTable) {
    auto date = airh::test::localTime(2006, 1, 31, 18, 45);
    std::vector<AirHFile> files = {file("a.jpg", "jpeg", 20480, date),
                                   file(std::nullopt, std::nullopt, 0, std::nullopt)};
    EXPECT_EQ(fileListJson(files),
              "[\n"
              "  {\"name\": \"a.jpg\", \"type\": \"jpeg\", \"size\": 20480, \"date\": \"2006-01-31T18:45:00\"},\n"
              "  {\"name\": null, \"type\": null, \"size\": 0, \"date\": null}\n"
              "]\n");
    std::string table = fileTable(files);
    EXPECT_NE(table.find("?      ?         0  ?\n"), std::string::npos) << table;
}

TEST(FileListFormat, ColumnsLineUpWithWideCharacters) {
    std::vector<AirHFile> files = {file("\xE5\x86\x99\xE7\x9C\x9F.jpg", "jpeg", 1, std::nullopt),  // 写真.jpg
                                   file("abcdefgh", "other", 22, std::nullopt)};
    std::string table = fileTable(files);
    // 写真.jpg takes 8 columns, as abcdefgh does, so the type column starts at the same place.
    EXPECT_NE(table.find("\xE5\x86\x99\xE7\x9C\x9F.jpg  jpeg "), std::string::npos) << table;
    EXPECT_NE(table.find("abcdefgh  other"), std::string::npos) << table;
    EXPECT_EQ(displayWidth("\xE5\x86\x99\xE7\x9C\x9F.jpg"), 8u);
    EXPECT_EQ(displayWidth("\xEF\xBD\xB1"), 1u);  // half-width katakana
}

}  // namespace
