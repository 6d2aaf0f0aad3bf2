// The file operations against the emulated handset: listing, upload and download round trips,
// and the handset's faults, each through the whole transaction on a real pseudo-terminal.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "AirHPhone.h"
#include "EmulatorFixture.h"
#include "TestSupport.h"

using namespace airh;
using namespace airh::test;
namespace fs = std::filesystem;

namespace {

// Since 37 is odd, each run of 256 bytes holds every byte value exactly once, tabs and zero bytes
// included. The data therefore contains the very bytes that separate the fields of a reply, and
// none of them may be taken for one.
std::string pattern(std::size_t size, int seed) {
    std::string data(size, '\0');
    for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<char>((i * 37 + seed) % 256);
    return data;
}

// Runs each operation as a transaction of its own against one running emulator, so files and
// faults persist between calls. Exceptions from the phone pass through to the test. Members are
// built in the order of declaration and destroyed in reverse, so noSleep exists before the fixture
// and outlives it. The progress log gathers the calls of all transactions.
struct Handset {
    explicit Handset(emu::Options options = {}) : fixture(std::move(options)) {}
    // A fresh phone object per transaction, as the application makes them.
    std::vector<AirHFile> list(bool* result = nullptr) {
        // The phone is destroyed when the function returns or throws, so nothing of it is left
        // when the next transaction begins.
        AirHPhone phone;
        fixture.configure(phone);
        std::vector<AirHFile> files;
        bool done = phone.readDirectory(files, "1234", progress);
        if (result) *result = done;
        return files;
    }
    bool upload(const std::vector<std::string>& sources) {
        AirHPhone phone;
        fixture.configure(phone);
        return phone.writeFileFrom(sources, "1234", progress);
    }
    // destinations is passed on by reference, so after the call, or after an exception, it holds
    // only the entries not completed.
    bool download(const std::vector<AirHFile>& files, std::vector<std::string>& destinations) {
        AirHPhone phone;
        fixture.configure(phone);
        return phone.readFileFrom(files, destinations, "1234", progress);
    }
    NoSleep noSleep;
    EmulatorFixture fixture;
    RecordingProgress progress;
};

// The pointer leads into the given vector and is valid only while that vector lives unchanged. It
// is null when no record has the name; a record without a name never matches.
const AirHFile* find(const std::vector<AirHFile>& files, const std::string& name) {
    for (const auto& f : files)
        if (f.fileName() == name) return &f;
    return nullptr;
}

TEST(EmulatedHandset, ListsNamesWithDoubleByteCharactersAndNECSpecials) {
    Handset handset;
    auto date = localTime(2006, 1, 31, 18, 45);
    // The bytes of this name include 0x5C in Shift_JIS, and ① below is one of the NEC special
    // characters, so both the conversion and the splitting into fields are put to the test.
    handset.fixture.putFile("表.jpg", "12345", date);
    handset.fixture.putFile("ソフト.txt", "", date);
    handset.fixture.putFile("①memo", std::string(4097, 'm'), localTime(2010, 12, 1, 0, 0));
    bool result = false;
    auto files = handset.list(&result);
    EXPECT_TRUE(result);
    ASSERT_EQ(files.size(), 3u);

    struct Expected {
        const char* name;
        const char* type;
        std::int32_t size;
        AirHFile::Date date;
    } expected[] = {
        {"表.jpg", "jpeg", 5, date},
        {"ソフト.txt", "text", 0, date},
        {"①memo", "other", 4097, localTime(2010, 12, 1, 0, 0)},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.name);
        // Looked up by name, so the test does not depend on the order in which the handset lists
        // its files.
        const AirHFile* file = find(files, e.name);
        // Has to be an ASSERT, because the checks below follow the pointer.
        ASSERT_TRUE(file);
        EXPECT_EQ(file->fileType(), e.type);
        EXPECT_EQ(file->fileSize(), e.size);
        EXPECT_EQ(file->fileDate(), e.date);
    }
}

TEST(EmulatedHandset, EmptyHandsetListsNothingWithoutAnEntryRequest) {
    Handset handset;
    bool result = false;
    EXPECT_TRUE(handset.list(&result).empty());
    EXPECT_TRUE(result);
    // Entries are asked for with subcommand 0x0607. With no files to list, that request must not
    // be sent even once.
    for (const auto& frame : handset.fixture.emulator().receivedFrames())
        EXPECT_NE(frame.subCommand(), 0x0607);
    EXPECT_TRUE(handset.progress.updates.empty());
}

TEST(EmulatedHandset, UploadThenDownloadIsByteIdenticalAtEveryBlockBoundary) {
    Handset handset;
    // Besides the smallest and a large size, these are 4096 and 8192, each with its neighbour
    // below and above, where an off-by-one in the splitting into blocks would show.
    const std::size_t sizes[] = {0, 1, 4095, 4096, 4097, 8191, 8192, 8193, 100000};
    std::vector<std::string> sources;
    std::vector<std::string> contents;
    for (std::size_t i = 0; i < std::size(sizes); ++i) {
        contents.push_back(pattern(sizes[i], int(i)));
        sources.push_back(handset.fixture.makeLocalFile("up" + std::to_string(sizes[i]) + ".jpg",
                                                        contents.back()));
    }
    ASSERT_TRUE(handset.upload(sources));

    auto files = handset.list();
    ASSERT_EQ(files.size(), std::size(sizes));
    std::vector<AirHFile> wanted;
    std::vector<std::string> destinations;
    // A folder of its own, so that a downloaded file cannot be confused with the uploaded one of
    // the same name.
    fs::create_directory(handset.fixture.scratch() / "down");
    for (std::size_t i = 0; i < std::size(sizes); ++i) {
        const AirHFile* file = find(files, "up" + std::to_string(sizes[i]) + ".jpg");
        ASSERT_TRUE(file) << sizes[i];
        EXPECT_EQ(file->fileType(), "jpeg");
        EXPECT_EQ(file->fileSize(), std::int32_t(sizes[i]));
        // The record from the listing is handed back unchanged for the download: its name and type
        // make up the request, and its date becomes that of the copy.
        wanted.push_back(*file);
        destinations.push_back(handset.fixture.scratch() / "down" / *file->fileName());
    }
    // A successful download empties destinations, so the paths are kept here.
    auto paths = destinations;
    ASSERT_TRUE(handset.download(wanted, destinations));
    EXPECT_TRUE(destinations.empty());
    for (std::size_t i = 0; i < std::size(sizes); ++i) {
        SCOPED_TRACE(sizes[i]);
        EXPECT_TRUE(EmulatorFixture::readFile(paths[i]) == contents[i]);
        struct stat status {};
        ASSERT_EQ(::stat(paths[i].c_str(), &status), 0);
        // The expected date is the one in the listing, not that of the local file that was
        // uploaded.
        EXPECT_EQ(std::chrono::system_clock::from_time_t(status.st_mtim.tv_sec),
                  *wanted[i].fileDate());
    }
}

TEST(EmulatedHandset, NameWithBackslashBytesTravelsBothWays) {
    Handset handset;
    // 表 and ソ both end in the byte 0x5C in Shift_JIS. The name has to survive the upload, the
    // handset's storage, the listing and the download request.
    auto source = handset.fixture.makeLocalFile("表ソ①.txt", "contents");
    ASSERT_TRUE(handset.upload({source}));
    // The listing is served after the upload has been stored.
    auto files = handset.list();
    EXPECT_EQ(EmulatorFixture::readFile(handset.fixture.storage() / "表ソ①.txt"), "contents");
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].fileName(), "表ソ①.txt");
    std::vector<std::string> destinations = {handset.fixture.scratch() / "copy.txt"};
    ASSERT_TRUE(handset.download(files, destinations));
    EXPECT_EQ(EmulatorFixture::readFile(handset.fixture.scratch() / "copy.txt"), "contents");
}

TEST(EmulatedHandset, WrongNameReplyIsReadAwayAndTheHandsetServesTheNextTransaction) {
    emu::Options options;
    options.faults.downloadReplyWithOtherName = true;
    Handset handset(options);
    // Large enough that most of the reply is still on its way when the wrong name is noticed, so
    // the transaction has to read it away before logging out.
    handset.fixture.putFile("a.jpg", pattern(10000, 1));
    auto files = handset.list();
    ASSERT_EQ(files.size(), 1u);

    std::vector<std::string> destinations = {handset.fixture.scratch() / "a.jpg"};
    try {
        handset.download(files, destinations);
        // Reached only if the download returns normally; FAIL ends the test there.
        FAIL() << "no failure";
    } catch (const AirHPhoneException& e) {
        EXPECT_STREQ(e.what(), "The specified file was not found.");
    }
    EXPECT_EQ(destinations.size(), 1u);
    EXPECT_FALSE(fs::exists(handset.fixture.scratch() / "a.jpg"));

    // The handset saw the logout right after its reply, so it is ready for the next one.
    handset.fixture.emulator().setFaults({});
    destinations = {handset.fixture.scratch() / "a.jpg"};
    EXPECT_TRUE(handset.download(files, destinations));
    EXPECT_TRUE(EmulatorFixture::readFile(handset.fixture.scratch() / "a.jpg") == pattern(10000, 1));
}

TEST(EmulatedHandset, HandsetUnpluggedMidDownloadLeavesTheRestListed) {
    Handset handset;
    handset.fixture.putFile("a.bin", pattern(3000, 1));
    handset.fixture.putFile("b.bin", pattern(50000, 2));
    handset.fixture.putFile("c.bin", pattern(10, 3));
    auto files = handset.list();
    ASSERT_EQ(files.size(), 3u);

    // Unplugged once 20000 more bytes have gone out: inside the second file's data.
    emu::Faults faults;
    // bytesSent counts from the start of the emulator and already includes the listing, so the
    // limit is set relative to it. The first file takes 3000 bytes plus some framing, and the
    // second ends only after 53000, so 20000 falls inside the second.
    faults.hangUpAfterBytesSent = handset.fixture.emulator().bytesSent() + 20000;
    handset.fixture.emulator().setFaults(faults);
    auto folder = handset.fixture.scratch();
    std::vector<std::string> destinations = {folder / "a.bin", folder / "b.bin", folder / "c.bin"};
    try {
        handset.download(files, destinations);
        FAIL() << "no failure";
    } catch (const AirHPhoneException& e) {
        EXPECT_STREQ(e.what(), "Couldn't read the serial port.");
    }
    EXPECT_TRUE(EmulatorFixture::readFile(folder / "a.bin") == pattern(3000, 1));
    EXPECT_EQ(destinations, (std::vector<std::string>{folder / "b.bin", folder / "c.bin"}));
    auto partial = EmulatorFixture::readFile(folder / "b.bin");
    // No exact size is expected, because the login replies and frame headers also count towards
    // the 20000 bytes. What did arrive must be an unbroken beginning of the file.
    EXPECT_LT(partial.size(), 50000u);
    EXPECT_TRUE(partial == pattern(50000, 2).substr(0, partial.size()));
}

TEST(EmulatedHandset, OversizedEntryKeepsItsFieldsAndTheListingGoesOn) {
    emu::Options options;
    // The entry replies are made 6000 bytes long, more than one block of 4096. The surplus has to
    // be read away, or the next entry would be looked for in the middle of it.
    options.faults.oversizedEntryLength = 6000;
    Handset handset(options);
    handset.fixture.putFile("a.jpg", "1");
    handset.fixture.putFile("b.txt", "22");
    auto files = handset.list();
    ASSERT_EQ(files.size(), 2u);
    EXPECT_TRUE(find(files, "a.jpg"));
    ASSERT_TRUE(find(files, "b.txt"));
    EXPECT_EQ(find(files, "b.txt")->fileSize(), 2);
}

TEST(EmulatedHandset, RefusedPasswordLeavesListsAndSendsNoRequest) {
    emu::Options options;
    options.faults.refusePasswords = true;
    Handset handset(options);
    handset.fixture.putFile("a.jpg", "1");

    // Two records are put in beforehand to show that a refused listing does not clear the caller's
    // vector. Handset::list always starts with an empty one, so the phone is used directly here.
    std::vector<AirHFile> list(2);
    AirHPhone phone;
    handset.fixture.configure(phone);
    EXPECT_FALSE(phone.readDirectory(list, "1234", handset.progress));
    EXPECT_EQ(list.size(), 2u);

    AirHFile file;
    // Only the name is set; the type and date keep their defaults, which is enough because no
    // request may be sent.
    file.setFileName("a.jpg");
    std::vector<std::string> destinations = {handset.fixture.scratch() / "a.jpg"};
    EXPECT_FALSE(handset.download({file}, destinations));
    EXPECT_EQ(destinations.size(), 1u);
    EXPECT_FALSE(fs::exists(handset.fixture.scratch() / "a.jpg"));
    EXPECT_FALSE(handset.upload({handset.fixture.makeLocalFile("up.txt", "x")}));

    // The frames of all three refused transactions are checked together: besides commands 0 and 1
    // only 0xFF may occur, so no file operation was attempted.
    for (const auto& frame : handset.fixture.emulator().receivedFrames())
        EXPECT_TRUE(frame.command() <= 1 || frame.command() == 0xFF)
            << "request " << frame.command() << " after a refused password";
}

}  // namespace
