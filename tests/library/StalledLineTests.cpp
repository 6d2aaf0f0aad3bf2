// A handset that stops taking bytes, or takes them slowly, against the whole transaction on a real
// pseudo-terminal: every write and the clean-up after it end within the silence limit, the next
// transaction runs once the handset reads again, and a line that moves is never cut.
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <poll.h>
#include <unistd.h>

#include "AirHPhone.h"
#include "EmulatorFixture.h"
#include "PhoneLink.h"
#include "TestSupport.h"
#include "WireFormat.h"

using namespace airh;
using namespace airh::test;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

constexpr auto kLimit = 300ms;
// How long a failure may take in all: two limits, and half a limit for a busy machine. A
// pseudo-terminal tells a waiting writer late, only at the end of its wait, of room that its own
// buffering made after the reader stopped, so a write on one can wait twice before it fails.
constexpr auto kFailureBound = 2 * kLimit + kLimit / 2;
// What the handset receives for a login: the top-screen check "1" and the password "1234".
constexpr std::uint64_t kLoginBytes = 2 * wire::kHeaderSize + 1 + 4;
// What it receives for a listing's count request and entries request.
constexpr std::uint64_t kListingRequestBytes = 2 * wire::kHeaderSize;

// Progress that lets a test act at a report, in the middle of an operation.
class HookedProgress : public RecordingProgress {
public:
    std::function<void()> onUpdate;
    void updateProgressDoubleValue(double value) override {
        RecordingProgress::updateProgressDoubleValue(value);
        if (onUpdate) onUpdate();
    }
};

// Fills the line toward the handset, through the phone's own (non-blocking) descriptor, with bytes
// a handset that stopped reading never takes: the phone's next write finds no room. A terminal
// still takes small writes into the slack of its last buffer when a large one finds no room, and
// it moves bytes on to the reading side's line discipline a moment after a write, making room once
// more until that is full too: the line counts as full when no room has come for a while.
void fillLine(const PhoneLink& link) {
    std::vector<char> block(wire::kBlockSize, 0);
    pollfd room{link.fileDescriptor(), POLLOUT, 0};
    do {
        for (std::size_t size : {block.size(), std::size_t{1}})
            while (::write(link.fileDescriptor(), block.data(), size) > 0) {
            }
        ASSERT_EQ(errno, EAGAIN) << "the line did not fill";
    } while (::poll(&room, 1, 100) > 0);
}

std::chrono::steady_clock::duration timeOf(const std::function<void()>& work) {
    auto started = std::chrono::steady_clock::now();
    work();
    return std::chrono::steady_clock::now() - started;
}

class StalledLine : public ::testing::Test {
protected:
    NoSleep noSleep;
    EmulatorFixture handset;
    HookedProgress progress;
    AirHPhone phone;
    PhoneLink& link = linkOf(phone);
    void SetUp() override { handset.configure(phone, kLimit); }

    void stopReadingAfter(std::uint64_t bytes) {
        emu::Faults faults;
        faults.stopReadingAfterBytesReceived = bytes;
        handset.emulator().setFaults(faults);
    }
    // The operation failed as a write does, within about two limits at most, and left the device
    // closed with the progress told of the failure.
    void expectWriteFailureWithinTheLimit(const std::function<void()>& operation) {
        std::string failure;
        auto took = timeOf([&] { failure = failureOf(operation); });
        EXPECT_EQ(failure, msg::kCannotWritePort);
        EXPECT_LT(took, kFailureBound);
        EXPECT_EQ(link.fileDescriptor(), -1);
        EXPECT_FALSE(link.loggedin());
        ASSERT_GE(progress.calls.size(), 2u);
        EXPECT_EQ(progress.calls[progress.calls.size() - 2],
                  std::string("notify ") + msg::kCannotWritePort);
        EXPECT_EQ(progress.calls.back(), "close");
    }
    // Once the handset reads again, a new transaction lists its files on a clean line.
    void expectTheNextListing(const std::vector<std::string>& names) {
        handset.emulator().setFaults({});
        AirHPhone next;
        handset.configure(next, kLimit);
        std::vector<AirHFile> files;
        RecordingProgress nextProgress;
        ASSERT_TRUE(next.readDirectory(files, "1234", nextProgress));
        std::vector<std::string> listed;
        for (const AirHFile& file : files) listed.push_back(file.fileName().value_or("?"));
        EXPECT_EQ(listed, names);
    }
};

TEST_F(StalledLine, AnUploadToAHandsetThatStopsReadingFailsAtTheLimitAndTheNextTransactionWorks) {
    handset.putFile("old.txt", "old");
    // The handset takes the login and the first 64 KiB of a 4 MiB upload, then nothing more.
    stopReadingAfter(kLoginBytes + 64 * 1024);
    auto big = handset.makeLocalFile("big.bin", std::string(4 * 1024 * 1024, 'b'));

    expectWriteFailureWithinTheLimit([&] { phone.writeFileFrom({big.string()}, "1234", progress); });
    EXPECT_EQ(handset.emulator().bytesReceived(), kLoginBytes + 64 * 1024);
    // Progress was reported while the line still took bytes.
    EXPECT_FALSE(progress.updates.empty());

    // Once the handset reads again an upload is stored whole, and the broken-off one left nothing.
    handset.emulator().setFaults({});
    AirHPhone next;
    handset.configure(next, kLimit);
    auto small = handset.makeLocalFile("small.txt", "small");
    RecordingProgress nextProgress;
    EXPECT_TRUE(next.writeFileFrom({small.string()}, "1234", nextProgress));
    expectTheNextListing({"old.txt", "small.txt"});
    EXPECT_EQ(EmulatorFixture::readFile(handset.storage() / "small.txt"), "small");
}

TEST_F(StalledLine, AListingAcknowledgementThatFindsNoRoomFailsAtTheLimit) {
    handset.putFile("a.txt", "a");
    handset.putFile("b.txt", "b");
    // The handset takes the requests and sends the first entry, then reads nothing more; by the
    // time the entry is acknowledged the line toward it is full.
    stopReadingAfter(kLoginBytes + kListingRequestBytes);
    progress.onUpdate = [&] {
        if (progress.updates.size() == 1) fillLine(link);
    };
    std::vector<AirHFile> files;

    expectWriteFailureWithinTheLimit([&] { phone.readDirectory(files, "1234", progress); });
    // The acknowledgement goes out before its entry is taken apart, so no record was made.
    EXPECT_TRUE(files.empty());

    expectTheNextListing({"a.txt", "b.txt"});
}

TEST_F(StalledLine, ALogoutThatFindsNoRoomStillLetsCloseEnd) {
    stopReadingAfter(kLoginBytes);
    link.open();
    ASSERT_TRUE(link.loginWithPassword("1234"));
    fillLine(link);

    auto took = timeOf([&] { link.close(); });
    EXPECT_LT(took, kFailureBound);
    EXPECT_EQ(link.fileDescriptor(), -1);
    EXPECT_FALSE(link.loggedin());
    for (const emu::Frame& frame : handset.emulator().receivedFrames())
        EXPECT_NE(frame.command(), wire::kCommandLogout);

    expectTheNextListing({});
}

TEST_F(StalledLine, AHandsetThatReadsSlowlyIsNeverCutThoughTheUploadOutlastsTheLimit) {
    emu::Faults faults;
    faults.bytesPerSecond = 32 * 1024;
    handset.emulator().setFaults(faults);
    // Well beyond what the terminal buffers: most of it moves at the handset's pace.
    std::string contents(64 * 1024, '\0');
    for (std::size_t i = 0; i < contents.size(); ++i) contents[i] = static_cast<char>(i % 251);
    auto source = handset.makeLocalFile("slow.bin", contents);

    bool done = false;
    auto took = timeOf([&] { done = phone.writeFileFrom({source.string()}, "1234", progress); });
    EXPECT_TRUE(done);
    EXPECT_GT(took, kLimit) << "the line was not slow enough to show anything";
    handset.emulator().setFaults({});
    expectTheNextListing({"slow.bin"});
    EXPECT_EQ(EmulatorFixture::readFile(handset.storage() / "slow.bin"), contents);
}

}  // namespace
