// The checks of a local file before it is copied into the handset, on their own: the request's
// fields, the size, and the largest file whose request the handset's signed 32-bit length can
// still count.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "AirHPhoneException.h"
#include "TestSupport.h"
#include "UploadSource.h"
#include "WireFormat.h"

using namespace airh;
using namespace airh::test;
namespace fs = std::filesystem;

namespace {

TEST(UploadSource, GivesTheRequestFieldsTheSizeAndTheOpenFile) {
    TempDir folder;
    std::ofstream(folder.path() / "memo.TXT", std::ios::binary) << "hello";
    FileTypeTable table;  // empty: every file is "other"

    UploadSource source = UploadSource::open((folder.path() / "memo.TXT").string(), table);
    EXPECT_EQ(source.fields(), "memo.TXT\tother\t");
    EXPECT_EQ(source.size(), 5);
    char data[8] = {};
    EXPECT_EQ(::read(source.fd(), data, sizeof data), 5);
    EXPECT_STREQ(data, "hello");
}

TEST(UploadSource, UnderATargetCarriesTheTargetsNameAndTypeNotTheLocalOnes) {
    TempDir folder;
    const fs::path path = folder.path() / "copy-17";
    std::ofstream(path, std::ios::binary) << "data";

    // A listed name whose text would encode to other bytes goes out as listed.
    AirHFile listed;
    listed.setListedName("\x87\x90.txt");
    listed.setListedType("text");
    UploadSource source = UploadSource::open(path.string(), listed);
    EXPECT_EQ(source.fields(), "\x87\x90.txt\ttext\t");
    EXPECT_EQ(source.size(), 4);

    // A target named by a text the handset cannot take is refused before anything is sent.
    AirHFile unusable;
    unusable.setFileName("\xF0\x9F\x98\x80.txt");  // an emoji
    unusable.setFileType(std::string("text"));
    try {
        UploadSource::open(path.string(), unusable);
        ADD_FAILURE() << "a name without a Shift_JIS form was taken";
    } catch (const AirHPhoneException& refused) {
        EXPECT_EQ(refused.kind(), AirHPhoneException::Kind::UnusableCharacter);
    }
}

TEST(UploadSource, TakesTheLargestFileTheRequestCanCountAndNoByteMore) {
    TempDir folder;
    FileTypeTable table;
    const fs::path path = folder.path() / "a.bin";
    const std::string fields = "a.bin\tother\t";
    const auto largest = std::uintmax_t(INT32_MAX) - wire::kHeaderSize - fields.size();

    std::ofstream(path, std::ios::binary).close();
    fs::resize_file(path, largest);  // sparse
    EXPECT_EQ(UploadSource::open(path.string(), table).size(), std::int32_t(largest));

    fs::resize_file(path, largest + 1);
    try {
        UploadSource::open(path.string(), table);
        ADD_FAILURE() << "a file one byte too large was taken";
    } catch (const AirHPhoneException& refused) {
        EXPECT_EQ(refused.kind(), AirHPhoneException::Kind::CannotReadFile);
        EXPECT_EQ(refused.detail(), "too large for the handset");
    }
}

}  // namespace
