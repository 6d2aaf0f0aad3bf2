// A copy stopped between files by its progress object, against the emulated handset: the files
// before the stop are complete, the rest are not begun and their paths stay with the caller, the
// operation ends as done and leaves the line ready for the next transaction.
#include <gtest/gtest.h>

#include <fstream>

#include "AirHPhone.h"
#include "EmulatorFixture.h"
#include "TestSupport.h"
#include "WireFormat.h"

using namespace airh;
using namespace airh::test;
namespace fs = std::filesystem;

namespace {

constexpr std::size_t kNeverStops = 99;

// Lets the copy begin the files before stopBefore, then asks it to stop.
class StoppingProgress : public RecordingProgress {
public:
    explicit StoppingProgress(std::size_t stopBefore) : stopBefore_(stopBefore) {}
    bool shouldCopyFile(std::size_t number) override {
        asked.push_back(number);
        return number < stopBefore_;
    }
    std::vector<std::size_t> asked;

private:
    std::size_t stopBefore_;
};

std::size_t requestsFor(const emu::HandsetEmulator& emulator, std::uint16_t subCommand) {
    std::size_t count = 0;
    for (const emu::Frame& frame : emulator.receivedFrames())
        if (frame.command() == wire::kCommandTransfer && frame.subCommand() == subCommand) ++count;
    return count;
}

// The asks a copy of count files stopped before stopBefore makes: one before each file it
// begins, and the one it stops at.
std::vector<std::size_t> expectedAsks(std::size_t stopBefore, std::size_t count) {
    std::vector<std::size_t> asks;
    for (std::size_t number = 0; number < count && number <= stopBefore; ++number)
        asks.push_back(number);
    return asks;
}

const std::vector<std::pair<std::string, std::string>> kFiles = {
    {"1-photo.jpg", std::string(10000, 'p')},  // more than two blocks
    {"2-empty.txt", ""},                       // reports no progress
    {"3-memo.txt", "memo"},
};

TEST(StoppedCopy, OutKeepsTheFilesBeforeTheStopAndLeavesThePathsOfTheOthersUntouched) {
    for (std::size_t stopBefore : {std::size_t(0), std::size_t(1), std::size_t(2), kNeverStops}) {
        SCOPED_TRACE(stopBefore);
        NoSleep noSleep;
        EmulatorFixture handset;
        for (const auto& [name, contents] : kFiles) handset.putFile(name, contents);
        std::vector<AirHFile> listed;
        {
            AirHPhone phone;
            handset.configure(phone);
            NullProgress quiet;
            ASSERT_TRUE(phone.readDirectory(listed, "1234", quiet));
        }
        std::sort(listed.begin(), listed.end(),
                  [](const AirHFile& a, const AirHFile& b) { return a.fileName() < b.fileName(); });
        // Empty placeholders, as the application makes them at a drop.
        TempDir folder;
        std::vector<std::string> destinations;
        for (const auto& [name, contents] : kFiles) {
            destinations.push_back((folder.path() / name).string());
            std::ofstream(destinations.back());
        }
        const std::vector<std::string> given = destinations;
        handset.emulator().clearReceivedFrames();

        AirHPhone phone;
        handset.configure(phone);
        StoppingProgress progress(stopBefore);
        EXPECT_TRUE(phone.readFileFrom(listed, destinations, "1234", progress));

        const std::size_t copied = std::min(stopBefore, kFiles.size());
        EXPECT_EQ(progress.asked, expectedAsks(stopBefore, kFiles.size()));
        EXPECT_EQ(destinations, std::vector<std::string>(given.begin() + long(copied), given.end()));
        for (std::size_t i = 0; i < kFiles.size(); ++i) {
            EXPECT_TRUE(fs::exists(given[i])) << given[i];
            EXPECT_EQ(EmulatorFixture::readFile(given[i]), i < copied ? kFiles[i].second : "")
                << given[i];
        }
        EXPECT_EQ(requestsFor(handset.emulator(), wire::kSubFileRead), copied);
        // A stop is no failure: the progress closes as after any copy, and the line is left at a
        // frame boundary for the next transaction.
        EXPECT_EQ(progress.calls.back(), "close");
        for (const std::string& call : progress.calls) EXPECT_NE(call.rfind("notify", 0), 0u);
        std::vector<AirHFile> again;
        AirHPhone next;
        handset.configure(next);
        EXPECT_TRUE(next.readDirectory(again, "1234", progress));
        EXPECT_EQ(again.size(), kFiles.size());
    }
}

TEST(StoppedCopy, InSendsOnlyTheFilesBeforeTheStop) {
    for (std::size_t stopBefore : {std::size_t(0), std::size_t(1), std::size_t(2), kNeverStops}) {
        SCOPED_TRACE(stopBefore);
        NoSleep noSleep;
        EmulatorFixture handset;
        std::vector<std::string> sources;
        for (const auto& [name, contents] : kFiles)
            sources.push_back(handset.makeLocalFile(name, contents).string());

        AirHPhone phone;
        handset.configure(phone);
        StoppingProgress progress(stopBefore);
        EXPECT_TRUE(phone.writeFileFrom(sources, "1234", progress));

        const std::size_t sent = std::min(stopBefore, kFiles.size());
        EXPECT_EQ(progress.asked, expectedAsks(stopBefore, kFiles.size()));
        // The handset takes the next transaction's requests after all that was sent before them.
        std::vector<AirHFile> stored;
        AirHPhone next;
        handset.configure(next);
        ASSERT_TRUE(next.readDirectory(stored, "1234", progress));
        std::vector<std::string> names;
        for (const AirHFile& file : stored) names.push_back(file.fileName().value_or(""));
        std::sort(names.begin(), names.end());
        std::vector<std::string> expected;
        for (std::size_t i = 0; i < sent; ++i) expected.push_back(kFiles[i].first);
        EXPECT_EQ(names, expected);
        EXPECT_EQ(requestsFor(handset.emulator(), wire::kSubFileWrite), sent);
        for (std::size_t i = 0; i < sent; ++i)
            EXPECT_EQ(EmulatorFixture::readFile(handset.storage() / kFiles[i].first),
                      kFiles[i].second);
    }
}

TEST(StoppedCopy, ListingsAndBookmarksNeverAsk) {
    NoSleep noSleep;
    EmulatorFixture handset;
    handset.putFile("a.txt", "a");
    handset.emulator().setBookmarks({{"Home", "http://example.com/", 0, 0}});
    StoppingProgress progress(0);
    std::vector<AirHFile> files;
    std::vector<AirHBookmark> bookmarks;
    {
        AirHPhone phone;
        handset.configure(phone);
        EXPECT_TRUE(phone.readDirectory(files, "1234", progress));
    }
    {
        AirHPhone phone;
        handset.configure(phone);
        EXPECT_TRUE(phone.readBookmarks(bookmarks, "1234", progress));
        EXPECT_TRUE(phone.writeBookmarks(bookmarks, "1234", progress));
    }
    EXPECT_EQ(files.size(), 1u);
    EXPECT_EQ(bookmarks.size(), 1u);
    EXPECT_TRUE(progress.asked.empty());
}

// A stop that cannot wait for the end of the file (a quit, an unmount, a second Ctrl-C).
class AbandoningProgress : public RecordingProgress {
public:
    AbandoningProgress(std::size_t file, int afterBlocks) : file_(file), afterBlocks_(afterBlocks) {}
    bool shouldStopFile(std::size_t number) override {
        asks.push_back(number);
        return number == file_ && --afterBlocks_ < 0;
    }
    std::vector<std::size_t> asks;

private:
    std::size_t file_;
    int afterBlocks_;
};

TEST(StoppedCopy, InMidFileCompletesTheRequestWithZeroBytesAndLeavesTheHandsetUsable) {
    NoSleep noSleep;
    EmulatorFixture handset;
    const std::string first(5000, 'a');
    const std::string photo(3 * wire::kBlockSize + 100, 'p');
    std::vector<std::string> sources = {handset.makeLocalFile("first.txt", first).string(),
                                        handset.makeLocalFile("photo.jpg", photo).string(),
                                        handset.makeLocalFile("never.txt", "n").string()};
    AirHPhone phone;
    handset.configure(phone);
    // Stops the second file after its second block.
    AbandoningProgress progress(1, 1);
    EXPECT_EQ(failureOf([&] { phone.writeFileFrom(sources, "1234", progress); }),
              msg::kUploadStopped);
    ASSERT_GE(progress.calls.size(), 2u);
    EXPECT_EQ(progress.calls[progress.calls.size() - 2], std::string("notify ") + msg::kUploadStopped);
    EXPECT_EQ(progress.calls.back(), "close");

    ASSERT_EQ(phone.sentFiles().size(), 1u);
    EXPECT_EQ(phone.sentFiles()[0].fileNameBytes(), "first.txt");
    EXPECT_EQ(phone.sentFiles()[0].fileSize(), 5000);
    ASSERT_TRUE(phone.incompleteFile());
    EXPECT_EQ(phone.incompleteFile()->fileNameBytes(), "photo.jpg");
    // Asked after each block but the last of the first file, and twice of the second.
    EXPECT_EQ(progress.asks, (std::vector<std::size_t>{0, 1, 1}));

    // The handset took the whole announced request, its data ending in zero bytes, and logged out:
    // the next transaction runs, and the third file was never begun.
    std::vector<AirHFile> stored;
    AirHPhone next;
    handset.configure(next);
    RecordingProgress listing;
    ASSERT_TRUE(next.readDirectory(stored, "1234", listing));
    EXPECT_EQ(stored.size(), 2u);
    std::string expected = photo.substr(0, 2 * wire::kBlockSize);
    expected.resize(photo.size(), '\0');
    EXPECT_EQ(EmulatorFixture::readFile(handset.storage() / "photo.jpg"), expected);
    EXPECT_FALSE(fs::exists(handset.storage() / "never.txt"));
}

}  // namespace
