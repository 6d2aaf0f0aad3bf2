// The file record that the listing makes and the download takes back.
#include <gtest/gtest.h>

#include "AirHFile.h"

namespace {

TEST(FileRecord, NewRecordHasTheDefaults) {
    // The default date is the moment of construction, so two clock readings around the constructor
    // bound it from both sides.
    auto before = std::chrono::system_clock::now();
    AirHFile file;
    auto after = std::chrono::system_clock::now();
    EXPECT_EQ(file.fileName(), "");
    EXPECT_EQ(file.fileType(), "other");
    EXPECT_EQ(file.fileSize(), 0);
    ASSERT_TRUE(file.fileDate());
    EXPECT_GE(*file.fileDate(), before);
    EXPECT_LE(*file.fileDate(), after);
}

// The setter takes 64 bits but the getter gives back a signed 32-bit value. So 2^32 + 5 comes back
// as 5, and 0xFFFFFFFF, with all of its low 32 bits set, comes back as -1.
TEST(FileRecord, SizeKeepsTheLow32Bits) {
    struct Case {
        std::int64_t given;
        std::int32_t kept;
    } cases[] = {
        {20480, 20480},
        {(std::int64_t(1) << 32) + 5, 5},
        {0xFFFFFFFFLL, -1},
        {0x80000000LL, INT32_MIN},
        {-7, -7},
        {INT32_MAX, INT32_MAX},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        AirHFile file;
        file.setFileSize(c.given);
        EXPECT_EQ(file.fileSize(), c.kept);
    }
}

TEST(FileRecord, KeepsItsOwnCopiesAndMayHoldNoValue) {
    AirHFile file;
    std::string name = "表.txt";
    file.setFileName(name);
    // Changing the caller's string after the call shows whether the record still refers to it.
    name += "changed";
    EXPECT_EQ(file.fileName(), "表.txt");

    file.setFileName(std::nullopt);
    file.setFileType(std::nullopt);
    file.setFileDate(std::nullopt);
    EXPECT_FALSE(file.fileName());
    EXPECT_FALSE(file.fileType());
    EXPECT_FALSE(file.fileDate());
}

}  // namespace
