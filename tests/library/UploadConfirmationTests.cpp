// An upload is done only when its bytes have left and the handset lists it whole: the handset
// acknowledges nothing, so the upload waits for the line's output queue after each file, records
// what it sent, and a listing read afterwards confirms it by name bytes and size.
#include <gtest/gtest.h>

#include "AirHPhone.h"
#include "EmulatorFixture.h"
#include "HandsetNames.h"
#include "PhoneLink.h"
#include "TestSupport.h"

using namespace airh;
using namespace airh::test;
namespace fs = std::filesystem;

namespace {

AirHFile listed(const std::string& nameBytes, std::int32_t size) {
    AirHFile file;
    file.setListedName(nameBytes);
    file.setListedType("other");
    file.setFileSize(size);
    return file;
}

std::vector<std::string> namesOf(const std::vector<AirHFile>& files) {
    std::vector<std::string> names;
    for (const AirHFile& file : files) names.push_back(file.fileNameBytes().value_or("?"));
    return names;
}

TEST(UploadConfirmation, TheListingMustShowEachSentFileUnderItsBytesWithItsSize) {
    const std::string waveDash = std::string("memo") + kCharacterTwins[0].shiftJIS + ".txt";
    struct Case {
        const char* what;
        std::vector<AirHFile> listing;
        std::vector<AirHFile> sent;
        std::vector<std::string> notWhole;
    };
    const Case cases[] = {
        {"all there", {listed("a.txt", 5), listed("b.jpg", 0)},
         {listed("a.txt", 5), listed("b.jpg", 0)}, {}},
        {"missing", {listed("a.txt", 5)}, {listed("a.txt", 5), listed("b.jpg", 7)}, {"b.jpg"}},
        {"cut short", {listed("big.jpg", 9947)}, {listed("big.jpg", 14000)}, {"big.jpg"}},
        {"another size, larger", {listed("a.txt", 6)}, {listed("a.txt", 5)}, {"a.txt"}},
        // Letter case is part of the bytes.
        {"other case", {listed("A.TXT", 5)}, {listed("a.txt", 5)}, {"a.txt"}},
        // Bytes, not text: the file sent under 81 60 is the one listed under 81 60.
        {"shared bytes", {listed(waveDash, 3)}, {listed(waveDash, 3)}, {}},
        // A file sent twice in one run: the second replaced the first.
        {"sent twice", {listed("a.txt", 2)}, {listed("a.txt", 9), listed("a.txt", 2)}, {}},
        {"nothing sent", {listed("a.txt", 5)}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(namesOf(filesNotStoredWhole(c.listing, c.sent)), c.notWhole);
    }
}

TEST(UploadConfirmation, SentFilesAreConfirmedByTheNextListing) {
    NoSleep noSleep;
    EmulatorFixture handset;
    std::vector<std::string> sources = {
        handset.makeLocalFile("photo.JPG", std::string(9000, 'p')).string(),
        handset.makeLocalFile("empty.txt", "").string(),
        handset.makeLocalFile("メモ〜.txt", "wave").string(),
    };
    AirHPhone phone;
    handset.configure(phone);
    RecordingProgress progress;
    ASSERT_TRUE(phone.writeFileFrom(sources, "1234", progress));
    EXPECT_FALSE(phone.incompleteFile());
    ASSERT_EQ(phone.sentFiles().size(), 3u);
    EXPECT_EQ(phone.sentFiles()[0].fileNameBytes(), "photo.JPG");
    EXPECT_EQ(phone.sentFiles()[0].fileTypeBytes(), "jpeg");
    EXPECT_EQ(phone.sentFiles()[0].fileSize(), 9000);
    EXPECT_EQ(phone.sentFiles()[2].fileNameBytes(),
              std::string("\x83\x81\x83\x82") + kCharacterTwins[0].shiftJIS + ".txt");

    std::vector<AirHFile> listing;
    AirHPhone next;
    handset.configure(next);
    ASSERT_TRUE(next.readDirectory(listing, "1234", progress));
    EXPECT_TRUE(filesNotStoredWhole(listing, phone.sentFiles()).empty());
}

// A terminal whose output queue stops draining: the file is not sent, however its writes went.
TEST(UploadConfirmation, AFileIsSentOnlyOnceTheOutputQueueHasEmptied) {
    NoSleep noSleep;
    EmulatorFixture handset;
    std::vector<std::string> sources = {
        handset.makeLocalFile("first.txt", std::string(5000, 'a')).string(),
        handset.makeLocalFile("second.txt", std::string(5000, 'b')).string(),
    };
    AirHPhone phone;
    handset.configure(phone, std::chrono::milliseconds(200));
    // Empty after the first file; after the second, 700 bytes that never leave.
    int writes = 0;
    struct CountingProgress : RecordingProgress {
        int* updates;
        void updateProgressDoubleValue(double value) override {
            RecordingProgress::updateProgressDoubleValue(value);
            ++*updates;
        }
    } counting;
    counting.updates = &writes;
    linkOf(phone).setOutputQueueProbe([&]() -> std::optional<int> { return writes > 2 ? 700 : 0; });
    EXPECT_EQ(failureOf([&] { phone.writeFileFrom(sources, "1234", counting); }),
              msg::kCannotWritePort);
    EXPECT_EQ(namesOf(phone.sentFiles()), std::vector<std::string>{"first.txt"});
    EXPECT_FALSE(phone.incompleteFile());
    // The drain's give-up is counted in the sleeper's waits, not in real time.
    EXPECT_GE(noSleep.total(), std::chrono::milliseconds(200));
}

}  // namespace
