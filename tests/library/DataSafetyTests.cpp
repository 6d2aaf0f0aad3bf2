// A download into a file system that fills up: the failure names the cause, the rest of the
// handset's reply is read away so the line stays usable, the caller learns which copies are not
// complete, and nothing beyond them is touched. Two ways to fill it: a small tmpfs mounted for the
// test (needs the right to mount, as root has), and a file size limit (EFBIG), which any user can
// set.
#include <gtest/gtest.h>

#include "AirHPhone.h"
#include "DataSafetyFullFolder.h"
#include "EmulatorFixture.h"
#include "PhoneLink.h"
#include "TestSupport.h"
#include "WireFormat.h"

using namespace airh;
using namespace airh::test;

namespace {

constexpr std::size_t kFileBytes = 256 * 1024;    // what the handset sends, beyond kRoom
constexpr std::chrono::seconds kDeadline{10};

std::string pattern(std::size_t size) {
    std::string data(size, '\0');
    for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<char>(i * 131 % 251);
    return data;
}

AirHFile handsetFile(const std::string& name) {
    AirHFile file;
    file.setFileName(name);
    file.setFileType(std::string("other"));
    return file;
}

class DownloadIntoFullFileSystem : public ::testing::TestWithParam<FullFolder::Kind> {};

TEST_P(DownloadIntoFullFileSystem, FailsClearlyDrainsTheReplyAndLeavesTheCleanUpToTheCaller) {
    FullFolder folder(GetParam());
    if (!folder.usable()) GTEST_SKIP() << folder.reason();
    NoSleep noSleep;
    EmulatorFixture handset;
    handset.putFile("big.bin", pattern(kFileBytes));
    handset.putFile("next.txt", "not begun");

    const std::string big = (folder.path() / "big.bin").string();
    const std::string next = (folder.path() / "next.txt").string();
    std::vector<std::string> destinations{big, next};
    std::optional<AirHPhoneException> failure;
    folder.whileFull([&] {
        AirHPhone phone;
        handset.configure(phone);
        RecordingProgress progress;
        try {
            phone.readFileFrom({handsetFile("big.bin"), handsetFile("next.txt")}, destinations,
                               "1234", progress);
        } catch (const AirHPhoneException& e) {
            failure = e;
        }
    });

    ASSERT_TRUE(failure) << "a download into a full file system reported success";
    EXPECT_STREQ(failure->what(), msg::kCannotWriteFile);
    EXPECT_EQ(failure->detail(), folder.expectedDetail());
    // The caller's list names what is not complete: the file that failed, then the one not begun.
    EXPECT_EQ(destinations, (std::vector<std::string>{big, next}));
    EXPECT_FALSE(std::filesystem::exists(next)) << "a file after the failure was begun";
    // The partial copy is the caller's to remove (the application and the tool do); it never holds
    // more than fitted.
    std::error_code error;
    EXPECT_LE(std::filesystem::file_size(big, error), FullFolder::kRoom);

    // The handset saw the reply taken whole (nothing abandoned) and then the logout.
    ASSERT_TRUE(handset.emulator().waitForFrames(4, kDeadline));
    auto frames = handset.emulator().receivedFrames();
    ASSERT_EQ(frames.size(), 4u);
    EXPECT_EQ(frames[2].subCommand(), wire::kSubFileRead);
    EXPECT_EQ(frames[3].command(), wire::kCommandLogout);
    EXPECT_TRUE(handset.emulator().problems().empty()) << handset.emulator().problems().front();

    // The next request on the line is answered as usual.
    AirHPhone phone;
    handset.configure(phone);
    NullProgress progress;
    std::vector<AirHFile> files;
    ASSERT_TRUE(phone.readDirectory(files, "1234", progress));
    EXPECT_EQ(files.size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Ways, DownloadIntoFullFileSystem,
                         ::testing::Values(FullFolder::Kind::Tmpfs, FullFolder::Kind::FileSizeLimit),
                         FullFolder::name);

// While one program holds the line, a second opening of the device is refused at once, also for
// root (whom the terminal's own exclusive mode lets through).
TEST(ExclusiveUse, ASecondOpeningDuringATransactionIsRefused) {
    NoSleep noSleep;
    EmulatorFixture handset;
    PhoneLink first;
    handset.configure(first, std::chrono::seconds(30));
    first.open();
    ASSERT_TRUE(first.loginWithPassword("1234"));

    PhoneLink second;
    handset.configure(second);
    try {
        second.open();
        FAIL() << "a second opening of a device in use succeeded";
    } catch (const AirHPhoneException& e) {
        EXPECT_STREQ(e.what(), msg::kCannotOpenPort);
    }
    EXPECT_EQ(second.fileDescriptor(), -1);

    // Once the first has closed, the device is free again.
    first.close();
    second.open();
    EXPECT_NE(second.fileDescriptor(), -1);
    second.close();
}

}  // namespace
