// Bookmarks written to and read back from the emulated handset: both directions of the library
// against the same handset, including its misbehaviours.
#include <gtest/gtest.h>

#include "AirHPhone.h"
#include "EmulatorFixture.h"
#include "PhoneLink.h"

using namespace airh;
using namespace airh::test;

namespace {

class BookmarkEmulator : public ::testing::Test {
protected:
    void SetUp() override { handset.configure(phone); }
    void setFaults(const emu::Faults& faults) { handset.emulator().setFaults(faults); }
    // Counts the frames of one kind once the handset has taken in `total` frames in all (the
    // phone's last frames, such as the logout, may still be on their way when an operation ends).
    std::size_t framesWith(std::uint16_t subCommand, std::size_t total) {
        EXPECT_TRUE(handset.emulator().waitForFrames(total, std::chrono::seconds(10)));
        std::size_t n = 0;
        for (const auto& f : handset.emulator().receivedFrames()) n += f.subCommand() == subCommand;
        return n;
    }

    NoSleep noSleep;
    EmulatorFixture handset;
    AirHPhone phone;
    NullProgress progress;
};

TEST_F(BookmarkEmulator, WrittenBookmarksReadBackInFolderOrder) {
    std::vector<AirHBookmark> written{
        bookmark("ニュース①", "http://news.example.jp/?a=1&b=~c", 12, 5),
        bookmark("Top", "http://example.jp/", 0, 0),
        bookmark("No URL", "", 99, 19),
        bookmark("Elsewhere", "http://x/", 500, 20),  // not a handset folder: never written
        bookmark("Second in 5", "http://y/", 1, 5),
        bookmark("snow ☃", "http://z/", 2, 1),  // Shift_JIS cannot carry the name: sent empty
    };
    ASSERT_TRUE(phone.writeBookmarks(written, "1234", progress));
    EXPECT_EQ(handset.emulator().bookmarks().size(), 5u);

    std::vector<AirHBookmark> read;
    ASSERT_TRUE(phone.readBookmarks(read, "1234", progress));
    std::vector<AirHBookmark> expected{written[1], bookmark("", "http://z/", 2, 1), written[0],
                                       written[4], written[2]};
    EXPECT_EQ(read, expected);

    // Writing again replaces the handset's list.
    ASSERT_TRUE(phone.writeBookmarks({written[2]}, "1234", progress));
    ASSERT_TRUE(phone.readBookmarks(read, "1234", progress));
    EXPECT_EQ(read, std::vector<AirHBookmark>{written[2]});
}

TEST_F(BookmarkEmulator, ReadingCopesWithTheHandsetsOddFrames) {
    handset.emulator().setBookmarks({{"A", "http://a/", 1, 4}, {"B", "http://b/", 2, 7}});

    emu::Faults faults;
    faults.noiseBeforeReplies = true;
    faults.splitReplies = true;
    setFaults(faults);
    std::vector<AirHBookmark> read;
    ASSERT_TRUE(phone.readBookmarks(read, "1234", progress));
    EXPECT_EQ(read, (std::vector<AirHBookmark>{bookmark("A", "http://a/", 1, 4),
                                               bookmark("B", "http://b/", 2, 7)}));

    // Without names: each is named by its URL and stays in the folder of the one before.
    faults = {};
    faults.bookmarkWithoutName = true;
    setFaults(faults);
    ASSERT_TRUE(phone.readBookmarks(read, "1234", progress));
    EXPECT_EQ(read, (std::vector<AirHBookmark>{bookmark("http://a/", "http://a/", 1, 0),
                                               bookmark("http://b/", "http://b/", 2, 0)}));

    // A broken entry in every frame: nothing is made, every frame is still acknowledged.
    faults = {};
    faults.bookmarkBadFieldNumber = true;
    setFaults(faults);
    // The two readings before (7 frames each) must be in whole, their last frames included,
    // before the record is cleared.
    EXPECT_TRUE(handset.emulator().waitForFrames(14, std::chrono::seconds(10)));
    handset.emulator().clearReceivedFrames();
    ASSERT_TRUE(phone.readBookmarks(read, "1234", progress));
    EXPECT_TRUE(read.empty());
    // top, password, count, list, 2 acknowledgements, logout
    EXPECT_EQ(framesWith(0x0910, 7), 2u);
}

TEST_F(BookmarkEmulator, RefusedBookmarkFailsTheWriteAndEndsTheAppendMode) {
    emu::Faults faults;
    faults.bookmarkReplyCode = '1';
    setFaults(faults);
    airh::test::RecordingProgress recording;
    std::vector<AirHBookmark> list{bookmark("A", "http://a/", 1, 0),
                                   bookmark("B", "http://b/", 2, 0)};
    EXPECT_EQ(failureOf([&] { phone.writeBookmarks(list, "1234", recording); }),
              "The AIR-EDGE PHONE didn't return the success code.");
    // top, password, preparation, start, one bookmark, end, logout
    EXPECT_EQ(framesWith(0x0803, 7), 1u);
    EXPECT_EQ(framesWith(0x0806, 7), 1u);
    EXPECT_EQ(recording.calls.back(), "close");
    EXPECT_EQ(linkOf(phone).fileDescriptor(), -1);
}

TEST_F(BookmarkEmulator, RefusedPasswordTouchesNothing) {
    handset.emulator().setBookmarks({{"A", "http://a/", 1, 4}});
    emu::Faults faults;
    faults.refusePasswords = true;
    setFaults(faults);
    std::vector<AirHBookmark> list{bookmark("kept", "http://k/", 3, 3)};
    EXPECT_FALSE(phone.readBookmarks(list, "0000", progress));
    EXPECT_EQ(list, std::vector<AirHBookmark>{bookmark("kept", "http://k/", 3, 3)});
    EXPECT_FALSE(phone.writeBookmarks(list, "0000", progress));
    EXPECT_EQ(handset.emulator().bookmarks(),
              (std::vector<emu::StoredBookmark>{{"A", "http://a/", 1, 4}}));
    // Each operation: top, password, logout.
    EXPECT_EQ(framesWith(0x0801, 6) + framesWith(0x0804, 6) + framesWith(0x0805, 6), 0u);
}

}  // namespace
