// A handset name is its bytes: records keep the listing's bytes, requests send them, and "the
// handset already has this name" compares bytes. First the rules alone, then the whole way
// through upload, listing and download against the emulated handset on a real pseudo-terminal.
#include <gtest/gtest.h>

#include <filesystem>

#include "AirHPhone.h"
#include "EmulatorFixture.h"
#include "HandsetNames.h"
#include "TestSupport.h"
#include "WireFormat.h"

using namespace airh;
using namespace airh::test;
namespace fs = std::filesystem;

namespace {

// メモ (83 81 83 82) around the character under test.
const std::string kMemo = "メモ";
const std::string kMemoShiftJIS = "\x83\x81\x83\x82";

AirHFile listed(const std::string& nameBytes, const std::string& typeBytes = "other") {
    AirHFile file;
    file.setListedName(nameBytes);
    file.setListedType(typeBytes);
    return file;
}

AirHFile typedRecord(const std::string& name) {
    AirHFile file;
    file.setFileName(name);
    return file;
}

// ---------------------------------------------------------------------------------------------
// The rules

TEST(HandsetNameRecord, KeepsTheListedBytesUntilATextIsSetByHand) {
    AirHFile file = listed("\x87\x90.txt", "text");
    EXPECT_EQ(file.fileName(), "≒.txt");
    EXPECT_EQ(file.fileNameBytes(), "\x87\x90.txt");
    EXPECT_EQ(file.fileType(), "text");
    EXPECT_EQ(file.fileTypeBytes(), "text");

    // Bytes that are no Shift_JIS still name the file, though nothing can be shown.
    AirHFile unreadable = listed("\x81");
    EXPECT_EQ(unreadable.fileName(), std::nullopt);
    EXPECT_EQ(unreadable.fileNameBytes(), "\x81");

    file.setFileName("other.txt");
    EXPECT_EQ(file.fileNameBytes(), std::nullopt);
    EXPECT_EQ(file.fileTypeBytes(), "text");
    file.setFileType(std::string("jpeg"));
    EXPECT_EQ(file.fileTypeBytes(), std::nullopt);
    EXPECT_EQ(AirHFile().fileNameBytes(), std::nullopt);
}

TEST(HandsetNameRecord, DataFileNameComesFromTheListedBytesElseFromTheText) {
    const std::string end("\t\0", 2);
    struct Case {
        const char* what;
        AirHFile file;
        std::string expected;
    } cases[] = {
        {"bytes that do not round-trip", listed("\x87\x90.txt", "\xED\x40"),
         "\x87\x90.txt\t\xED\x40" + end},
        {"bytes that are no Shift_JIS", listed("\x81", "other"), "\x81\tother" + end},
        {"a record made by hand", typedRecord("≒.txt"), "\x81\xE0.txt\tother" + end},
        {"a typed twin", typedRecord(kMemo + "〜"), kMemoShiftJIS + "\x81\x60\tother" + end},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(AirHPhone::dataFileName(c.file), c.expected);
    }
    // The length limit holds for listed bytes too.
    expectFailure([] { AirHPhone::dataFileName(listed(std::string(4088, 'n'), "other")); },
                  msg::kFileNameTooLong);
    EXPECT_NO_THROW(AirHPhone::dataFileName(listed(std::string(4087, 'n'), "other")));
}

TEST(HandsetNameMatching, AnUploadReplacesTheFileListedUnderItsBytes) {
    const std::vector<AirHFile> listing = {
        listed(kMemoShiftJIS + "\x81\x60.txt"),  // shown as メモ～.txt
        listed("\x87\x90.txt"),                  // shown as ≒.txt
        listed("Photo.JPG"),
        typedRecord("typed.txt"),  // a record made by hand counts by its text's bytes
    };
    const std::vector<AirHFile> bothRowsOfSign = {listed("\x87\x90.txt"), listed("\x81\xE0.txt")};
    struct Case {
        const char* path;
        const std::vector<AirHFile>& listing;
        std::optional<std::size_t> replaced;
    } cases[] = {
        {"/home/u/メモ〜.txt", listing, 0},  // the typed wave dash has the listed bytes
        {"/home/u/メモ～.txt", listing, 0},
        {"メモ.txt", listing, std::nullopt},
        // ≒ is stored as 81 E0: a file listed as 87 90 is another file, though shown alike.
        {"/home/u/≒.txt", listing, std::nullopt},
        {"/home/u/≒.txt", bothRowsOfSign, 1},
        {"/home/u/photo.jpg", listing, std::nullopt},  // letter case counts
        {"/home/u/Photo.JPG", listing, 2},
        {"/tmp/typed.txt/", listing, 3},              // the last component, trailing slash aside
        {"/home/u/\xF0\x9F\x98\x80.txt", listing, std::nullopt},  // no Shift_JIS form
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(fileReplacedByUpload(c.listing, c.path), c.replaced);
    }
    for (const CharacterTwin& twin : kCharacterTwins) {
        SCOPED_TRACE(twin.typed);
        const std::vector<AirHFile> one = {listed(kMemoShiftJIS + twin.shiftJIS + ".txt")};
        EXPECT_EQ(fileReplacedByUpload(one, kMemo + twin.typed + ".txt"), 0u);
        EXPECT_EQ(fileReplacedByUpload(one, kMemo + twin.shown + ".txt"), 0u);
    }
}

TEST(HandsetNameMatching, ATypedNameFindsEveryFileShownAlike) {
    const std::vector<AirHFile> listing = {
        listed(kMemoShiftJIS + "\x81\x60.txt"),  // メモ～.txt
        listed("\x87\x90.txt"),                  // ≒.txt
        listed("\x81\xE0.txt"),                  // ≒.txt as well
        listed("Photo.JPG"),
        listed("\x81"),  // shown as nothing
        typedRecord("typed.txt"),
    };
    struct Case {
        std::string typed;
        std::vector<std::size_t> found;
    } cases[] = {
        {kMemo + "〜.txt", {0}},
        {kMemo + "～.txt", {0}},
        {"≒.txt", {1, 2}},
        {"Photo.JPG", {3}},
        {"photo.jpg", {}},
        {"\x81", {}},  // what is not shown cannot be typed
        {"", {}},
        {"\xF0\x9F\x98\x80", {}},
        {"typed.txt", {5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(filesShownAs(listing, c.typed), c.found);
    }
    for (const UnsafeName& name : kNamesThatDoNotRoundTrip) {
        SCOPED_TRACE(name.shown);
        const std::vector<AirHFile> one = {listed(name.shiftJIS)};
        EXPECT_EQ(filesShownAs(one, name.shown), std::vector<std::size_t>{0});
    }
}

// ---------------------------------------------------------------------------------------------
// Against the emulated handset

struct Handset {
    std::vector<AirHFile> list() {
        AirHPhone phone;
        fixture.configure(phone);
        std::vector<AirHFile> files;
        EXPECT_TRUE(phone.readDirectory(files, "1234", progress));
        return files;
    }
    void upload(const std::vector<std::string>& sources) {
        AirHPhone phone;
        fixture.configure(phone);
        ASSERT_TRUE(phone.writeFileFrom(sources, "1234", progress));
    }
    void uploadAs(const std::vector<std::string>& sources, const std::vector<AirHFile>& targets) {
        AirHPhone phone;
        fixture.configure(phone);
        ASSERT_TRUE(phone.writeFileFrom(sources, targets, "1234", progress));
    }
    void download(const std::vector<AirHFile>& files, std::vector<std::string> destinations) {
        AirHPhone phone;
        fixture.configure(phone);
        ASSERT_TRUE(phone.readFileFrom(files, destinations, "1234", progress));
        EXPECT_TRUE(destinations.empty());
    }
    // The name fields of the download requests the handset received, in order.
    std::vector<std::string> requestedNames() {
        std::vector<std::string> names;
        for (const emu::Frame& frame : fixture.emulator().receivedFrames()) {
            if (frame.subCommand() != wire::kSubFileRead) continue;
            std::string payload(frame.payload.begin(), frame.payload.end());
            names.push_back(payload.substr(0, payload.find('\t')));
        }
        return names;
    }
    NoSleep noSleep;
    EmulatorFixture fixture;
    RecordingProgress progress;
};

TEST(HandsetNameBytes, CharactersSharingBytesNameOneFileFromUploadToDownload) {
    Handset handset;
    std::vector<std::string> typedPaths;
    std::vector<std::string> shownPaths;
    fs::create_directory(handset.fixture.scratch() / "shown");
    for (const CharacterTwin& twin : kCharacterTwins) {
        typedPaths.push_back(handset.fixture.makeLocalFile(kMemo + twin.typed + ".txt",
                                                           std::string("first ") + twin.typed));
        shownPaths.push_back(handset.fixture.makeLocalFile(
            "shown/" + kMemo + twin.shown + ".txt", std::string("second ") + twin.shown));
    }
    handset.upload(typedPaths);

    std::vector<AirHFile> files = handset.list();
    ASSERT_EQ(files.size(), std::size(kCharacterTwins));
    std::vector<AirHFile> wanted;
    for (std::size_t i = 0; i < std::size(kCharacterTwins); ++i) {
        const CharacterTwin& twin = kCharacterTwins[i];
        SCOPED_TRACE(twin.typed);
        std::vector<std::size_t> found = filesShownAs(files, kMemo + twin.typed + ".txt");
        ASSERT_EQ(found.size(), 1u);
        const AirHFile& file = files[found[0]];
        EXPECT_EQ(file.fileName(), kMemo + twin.shown + ".txt");
        EXPECT_EQ(file.fileNameBytes(), kMemoShiftJIS + twin.shiftJIS + ".txt");
        // Both spellings would replace it: this is the question to ask, or the refusal.
        EXPECT_EQ(fileReplacedByUpload(files, typedPaths[i]), found[0]);
        EXPECT_EQ(fileReplacedByUpload(files, shownPaths[i]), found[0]);
        wanted.push_back(file);
    }

    // Replacing with the other spelling leaves one file per name, with the new contents.
    handset.upload(shownPaths);
    files = handset.list();
    ASSERT_EQ(files.size(), std::size(kCharacterTwins));

    fs::create_directory(handset.fixture.scratch() / "out");
    std::vector<std::string> destinations;
    for (std::size_t i = 0; i < wanted.size(); ++i)
        destinations.push_back(handset.fixture.scratch() / "out" / std::to_string(i));
    handset.fixture.emulator().clearReceivedFrames();
    handset.download(wanted, destinations);

    std::vector<std::string> requested = handset.requestedNames();
    ASSERT_EQ(requested.size(), wanted.size());
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        SCOPED_TRACE(kCharacterTwins[i].typed);
        EXPECT_EQ(requested[i], *wanted[i].fileNameBytes());
        EXPECT_EQ(EmulatorFixture::readFile(destinations[i]),
                  std::string("second ") + kCharacterTwins[i].shown);
    }
}

TEST(HandsetNameBytes, NamesThatDoNotRoundTripAreRequestedByTheirListedBytes) {
    Handset handset;
    // Each name next to the file its text encodes to, with other contents: asking for the
    // re-encoded bytes would copy the wrong file.
    std::vector<std::string> names;
    for (const UnsafeName& name : kNamesThatDoNotRoundTrip) {
        names.push_back(std::string(name.shiftJIS) + ".txt");
        names.push_back(std::string(name.reencoded) + ".txt");
    }
    for (const std::string& name : names) handset.fixture.putFile(name, "contents of " + name);

    std::vector<AirHFile> files = handset.list();
    ASSERT_EQ(files.size(), names.size());
    std::vector<AirHFile> wanted;
    for (const std::string& name : names) {
        SCOPED_TRACE(testing::PrintToString(name));
        auto found = std::find_if(files.begin(), files.end(),
                                  [&](const AirHFile& f) { return f.fileNameBytes() == name; });
        ASSERT_NE(found, files.end());
        wanted.push_back(*found);
    }
    for (std::size_t i = 0; i < std::size(kNamesThatDoNotRoundTrip); ++i) {
        SCOPED_TRACE(kNamesThatDoNotRoundTrip[i].shown);
        EXPECT_EQ(wanted[2 * i].fileName(), std::string(kNamesThatDoNotRoundTrip[i].shown) + ".txt");
        EXPECT_EQ(wanted[2 * i].fileName(), wanted[2 * i + 1].fileName());  // shown alike
    }

    std::vector<std::string> destinations;
    for (std::size_t i = 0; i < names.size(); ++i)
        destinations.push_back(handset.fixture.scratch() / std::to_string(i));
    handset.fixture.emulator().clearReceivedFrames();
    handset.download(wanted, destinations);
    EXPECT_EQ(handset.requestedNames(), names);
    for (std::size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(testing::PrintToString(names[i]));
        EXPECT_EQ(EmulatorFixture::readFile(destinations[i]), "contents of " + names[i]);
    }
}

TEST(HandsetNameBytes, AnUploadUnderGivenNamesSendsTheirBytesNotTheLocalFileName) {
    Handset handset;
    // A listed file whose text would encode to other bytes, replaced from a local file of another
    // name: the handset must get the listed bytes and type, and keep one file under them.
    handset.fixture.putFile("\x87\x90.txt", "old");
    std::vector<AirHFile> files = handset.list();
    ASSERT_EQ(files.size(), 1u);
    AirHFile fresh;
    fresh.setFileName("新しい.bin");
    fresh.setFileType(std::string("other"));
    auto replacement = handset.fixture.makeLocalFile("staged-1", "replaced");
    auto added = handset.fixture.makeLocalFile("staged-2", "added");
    handset.fixture.emulator().clearReceivedFrames();
    handset.uploadAs({replacement, added}, {files[0], fresh});

    // The handset answers no upload; the next transaction starts once it has stored them.
    EXPECT_EQ(handset.list().size(), 2u);
    std::vector<std::string> sent;
    for (const emu::Frame& frame : handset.fixture.emulator().receivedFrames()) {
        if (frame.subCommand() != wire::kSubFileWrite) continue;
        std::string payload(frame.payload.begin(), frame.payload.end());
        sent.push_back(payload.substr(0, payload.find('\t', payload.find('\t') + 1)));
    }
    EXPECT_EQ(sent, (std::vector<std::string>{"\x87\x90.txt\t" + *files[0].fileTypeBytes(),
                                              "\x90\x56\x82\xb5\x82\xa2.bin\tother"}));
    EXPECT_EQ(EmulatorFixture::readFile(handset.fixture.storage() / "\x87\x90.txt"), "replaced");
    EXPECT_EQ(EmulatorFixture::readFile(handset.fixture.storage() / "新しい.bin"), "added");

    AirHPhone phone;
    handset.fixture.configure(phone);
    EXPECT_THROW(phone.writeFileFrom({replacement}, {}, "1234", handset.progress),
                 std::invalid_argument);
}

}  // namespace
