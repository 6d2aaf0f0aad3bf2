// Each fault switch of the emulated handset, observed through the real phone object.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "EmulatorFixture.h"
#include "EmulatorTestSupport.h"
#include "PhoneLink.h"
#include "WireFormat.h"

using namespace airh;
using namespace airh::wire;
using namespace airh::test;

namespace {

class EmulatorFaults : public ::testing::Test {
protected:
    NoSleep noSleep;
    EmulatorFixture handset;
    AirHPhone phone;
    PhoneLink& link = linkOf(phone);
    RecordingProgress progress;
    void SetUp() override { handset.configure(phone); }

    void setFaults(const std::function<void(emu::Faults&)>& change) {
        emu::Faults faults;
        change(faults);
        handset.emulator().setFaults(faults);
    }
};

TEST_F(EmulatorFaults, NoiseComesBeforeEveryReplyAndTheLibraryPassesOverIt) {
    setFaults([](emu::Faults& f) { f.noiseBeforeReplies = true; });
    link.open();
    link.sendCommand(kCommandTopScreen, kSubTopScreen, kTopScreenParameter);
    const std::string reply = frameText(kCommandTopScreen, kSubTopScreen, "OK");
    std::string raw = readRaw(link, 6 + reply.size());
    EXPECT_EQ(raw.substr(6), reply);
    EXPECT_EQ(raw.substr(0, 6), text(hex("00 55 E1 01 7F E1")));

    ASSERT_TRUE(link.loginWithPassword("1234"));
    link.close();
}

TEST_F(EmulatorFaults, SplitRepliesEndTheFirstReadRightAfterTheMagicByte) {
    setFaults([](emu::Faults& f) { f.splitReplies = true; });
    link.open();
    link.sendCommand(kCommandTopScreen, kSubTopScreen, kTopScreenParameter);
    std::array<std::uint8_t, kHeaderSize> first{};
    ASSERT_EQ(link.receiveRawData(first.data(), kHeaderSize), 1);
    EXPECT_EQ(first[0], kMagic);
    EXPECT_EQ(std::string(1, char(kMagic)) + readRaw(link, 13),
              frameText(kCommandTopScreen, kSubTopScreen, "OK"));
}

TEST_F(EmulatorFaults, SplitAndNoisyRepliesStillCarryAWholeListing) {
    handset.putFile("one.txt", "1");
    handset.putFile("two.txt", "22");
    setFaults([](emu::Faults& f) {
        f.splitReplies = true;
        f.noiseBeforeReplies = true;
    });
    std::vector<AirHFile> files;
    ASSERT_TRUE(phone.readDirectory(files, "1234", progress));
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[1].fileName(), "two.txt");
    EXPECT_EQ(files[1].fileSize(), 2);
}

TEST_F(EmulatorFaults, TopScreenRefusalsCountFromTheMomentTheFaultsAreSet) {
    struct Case {
        int failures;
        bool loggedIn;
    };
    for (auto c : {Case{1, true}, Case{8, true}, Case{9, false}, Case{0, true}}) {
        SCOPED_TRACE(c.failures);
        setFaults([&](emu::Faults& f) { f.topScreenFailures = c.failures; });
        handset.emulator().clearReceivedFrames();
        link.open();
        if (c.loggedIn) {
            EXPECT_TRUE(link.loginWithPassword("1234"));
        } else {
            EXPECT_EQ(failureOf([&] { link.loginWithPassword("1234"); }), msg::kNotTopScreen);
        }
        link.close();
        auto frames = handset.emulator().receivedFrames();
        auto checks = std::count_if(frames.begin(), frames.end(), [](const emu::Frame& f) {
            return f.command() == kCommandTopScreen;
        });
        EXPECT_EQ(checks, std::min(c.failures + 1, kTopScreenAttempts));
    }
}

TEST_F(EmulatorFaults, EveryPasswordIsRefused) {
    setFaults([](emu::Faults& f) { f.refusePasswords = true; });
    std::vector<AirHFile> files;
    EXPECT_FALSE(phone.readDirectory(files, "1234", progress));
}

TEST_F(EmulatorFaults, StallLeavesTheRequestAndEverythingAfterItUnansweredUntilTheFaultsChange) {
    setFaults([](emu::Faults& f) {
        f.stallAfterRequest = std::make_pair(kCommandCount, kSubDirectoryCount);
    });
    phone.setSilenceLimit(kSilenceLimit);
    openAndLogIn(link);
    link.sendCommand(kCommandCount, kSubDirectoryCount, "");
    EXPECT_EQ(failureOf([&] { receive(link); }), msg::kCannotReadPort);
    link.sendCommand(kCommandTopScreen, kSubTopScreen, kTopScreenParameter);
    EXPECT_EQ(failureOf([&] { receive(link); }), msg::kCannotReadPort);
    // The stalled handset still took both requests.
    ASSERT_TRUE(handset.emulator().waitForFrames(4, kEventDeadline));

    handset.emulator().setFaults({});
    EXPECT_EQ(exchange(link, kCommandTopScreen, kSubTopScreen, kTopScreenParameter).payload(),
              "OK");
}

TEST_F(EmulatorFaults, HeldFileRequestsGoOnOneAGoAheadOrAllWhenTheFaultIsOff) {
    handset.putFile("a.txt", "alpha");
    handset.putFile("b.txt", "beta");
    std::vector<AirHFile> files;
    ASSERT_TRUE(phone.readDirectory(files, "1234", progress));
    std::sort(files.begin(), files.end(),
              [](const AirHFile& x, const AirHFile& y) { return x.fileName() < y.fileName(); });
    setFaults([](emu::Faults& f) { f.holdFileRequests = true; });
    const std::vector<std::string> destinations = {(handset.scratch() / "a.txt").string(),
                                                   (handset.scratch() / "b.txt").string()};

    std::vector<std::string> pending = destinations;
    bool done = false;
    std::thread copy([&] { done = phone.readFileFrom(files, pending, "1234", progress); });
    ASSERT_TRUE(handset.emulator().waitForHeldFileRequests(1, kEventDeadline));
    EXPECT_FALSE(std::filesystem::exists(destinations[0]));  // not answered
    handset.emulator().releaseFileRequest();
    // The second request comes only once the first file is complete.
    ASSERT_TRUE(handset.emulator().waitForHeldFileRequests(2, kEventDeadline));
    EXPECT_EQ(EmulatorFixture::readFile(destinations[0]), "alpha");
    EXPECT_FALSE(std::filesystem::exists(destinations[1]));
    handset.emulator().setFaults({});
    copy.join();
    EXPECT_TRUE(done);
    EXPECT_EQ(EmulatorFixture::readFile(destinations[1]), "beta");
}

TEST_F(EmulatorFaults, AHandsetThatStopsReadingTakesExactlyItsBytesAndComesBackReset) {
    phone.setSilenceLimit(kSilenceLimit);
    openAndLogIn(link);
    const auto received = handset.emulator().bytesReceived();
    setFaults([&](emu::Faults& f) { f.stopReadingAfterBytesReceived = received + 100; });
    // An upload announcing 1 MiB, of which the handset takes the first 100 bytes.
    const std::string fields = "broken.bin\tother\t";
    const std::vector<std::uint8_t> data(1024 * 1024, 0x42);
    link.sendCommand(kCommandTransfer, kSubFileWrite, nullptr,
                     static_cast<std::int32_t>(fields.size() + data.size()));
    link.sendRawData(fields.data(), static_cast<std::int32_t>(fields.size()));
    EXPECT_EQ(failureOf([&] {
                  link.sendRawData(data.data(), static_cast<std::int32_t>(data.size()));
              }),
              msg::kCannotWritePort);
    EXPECT_EQ(handset.emulator().bytesReceived(), received + 100);
    link.close();

    // Set free, the handset forgets the upload it was in, and takes the next session's bytes as
    // requests rather than as that upload's data.
    handset.emulator().setFaults({});
    ASSERT_TRUE(handset.emulator().waitForProblems(1, kEventDeadline));
    EXPECT_NE(handset.emulator().problems()[0].find("dropped"), std::string::npos);
    PhoneLink next;
    handset.configure(next, kSilenceLimit);
    openAndLogIn(next);
    EXPECT_EQ(exchange(next, kCommandCount, kSubDirectoryCount).payload(), "0");
    next.close();
    EXPECT_TRUE(std::filesystem::is_empty(handset.storage()));
}

TEST_F(EmulatorFaults, HangUpMidDownloadIsAReadFailureOfTheLibrary) {
    handset.putFile("big.bin", std::string(50000, 'b'));
    std::vector<AirHFile> files;
    ASSERT_TRUE(phone.readDirectory(files, "1234", progress));
    auto sent = handset.emulator().bytesSent();
    // Login replies (2 × 14) and the download's header, fields and some data, then the line drops.
    setFaults([&](emu::Faults& f) { f.hangUpAfterBytesSent = sent + 28 + 12 + 20000; });

    auto destination = handset.scratch() / "big.bin";
    std::vector<std::string> destinations{destination.string()};
    EXPECT_EQ(failureOf([&] { phone.readFileFrom(files, destinations, "1234", progress); }),
              msg::kCannotReadPort);
    EXPECT_TRUE(handset.emulator().hungUp());
    EXPECT_EQ(handset.emulator().bytesSent(), sent + 28 + 12 + 20000);
}

TEST_F(EmulatorFaults, APacedLineHandsADownloadOverInManySmallPieces) {
    const std::string contents(16000, 'p');
    handset.putFile("slow.bin", contents);
    std::vector<AirHFile> files;
    ASSERT_TRUE(phone.readDirectory(files, "1234", progress));
    auto copy = [&](RecordingProgress& copyProgress) {
        std::vector<std::string> destinations{(handset.scratch() / "slow.bin").string()};
        std::filesystem::remove(destinations[0]);
        EXPECT_TRUE(phone.readFileFrom(files, destinations, "1234", copyProgress));
        EXPECT_EQ(EmulatorFixture::readFile(handset.scratch() / "slow.bin"), contents);
    };
    RecordingProgress unpaced;
    copy(unpaced);

    // At 40000 bytes a second the data comes in pieces of 800 bytes, each read on its own, where
    // an unpaced line hands over whole terminal buffers.
    setFaults([](emu::Faults& f) { f.bytesPerSecond = 40000; });
    RecordingProgress paced;
    copy(paced);
    EXPECT_GE(paced.updates.size(), 10u);
    EXPECT_LT(unpaced.updates.size(), paced.updates.size());
    EXPECT_EQ(paced.updates.back(), 1.0);
}

// Virtual time for the emulator: each of its waits passes at once and is added up, so a test sees
// how long the emulated line took without waiting for it. A late clock's waits all end `lateness`
// after their time, as a busy machine's do.
class VirtualClock : public emu::EmulatorClock {
public:
    explicit VirtualClock(std::chrono::nanoseconds lateness = {}) : lateness_(lateness) {}
    std::chrono::steady_clock::time_point now() override {
        std::lock_guard lock(mutex_);
        return std::chrono::steady_clock::time_point() + elapsed_;
    }
    void sleepFor(std::chrono::steady_clock::duration duration) override {
        std::lock_guard lock(mutex_);
        elapsed_ += duration + lateness_;
    }
    std::chrono::nanoseconds elapsed() const {
        std::lock_guard lock(mutex_);
        return elapsed_;
    }

private:
    const std::chrono::nanoseconds lateness_;
    mutable std::mutex mutex_;
    std::chrono::nanoseconds elapsed_{};
};

// Copies a file of the handset's by hand: the time its request and reply took on the emulated
// line, by its clock, and the bytes they carried.
struct TimedDownload {
    std::chrono::nanoseconds took{};
    std::uint64_t lineBytes = 0;
};
TimedDownload timedDownload(PhoneLink& link, const VirtualClock& clock, const std::string& name) {
    const std::chrono::nanoseconds before = clock.elapsed();
    const std::string request = name + "\tother\t" + '\0';
    link.sendCommand(kCommandTransfer, kSubFileRead, request.data(),
                     static_cast<std::int32_t>(request.size()));
    std::array<std::uint8_t, kBufferSize> header{};
    const std::int32_t total = link.receiveData(header.data(), kEntryMaxLength, false);
    readRaw(link, static_cast<std::size_t>(total) - kHeaderSize);
    // The request's bytes one way, the reply's the other.
    return {clock.elapsed() - before, kHeaderSize + request.size() + std::uint64_t(total)};
}

TEST(EmulatorLatency, AReplyIsDelayedOnceAfterItsRequestAndThePaceOfItsBytesFollows) {
    using std::chrono::milliseconds;
    using std::chrono::nanoseconds;
    // 20000 bytes a second: 50 microseconds a byte, whole nanoseconds for every piece.
    constexpr std::uint64_t kRate = 20000;
    struct Case {
        const char* name;
        std::optional<std::uint64_t> bytesPerSecond;
        std::optional<milliseconds> latency;
    } cases[] = {
        {"neither", std::nullopt, std::nullopt},
        {"latency alone", std::nullopt, milliseconds(30)},
        {"pace alone", kRate, std::nullopt},
        {"latency and pace", kRate, milliseconds(30)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto clock = std::make_shared<VirtualClock>();
        emu::Options options;
        options.clock = clock;
        options.faults.bytesPerSecond = c.bytesPerSecond;
        options.faults.replyLatency = c.latency;
        EmulatorFixture handset(options);
        // Several pieces of the paced line: a delay per piece would show.
        handset.putFile("photo.jpg", std::string(2000, 'p'));
        PhoneLink link;
        handset.configure(link);
        link.open();
        exchange(link, kCommandTopScreen, kSubTopScreen, kTopScreenParameter);

        const TimedDownload download = timedDownload(link, *clock, "photo.jpg");
        const nanoseconds carrying(
            c.bytesPerSecond ? download.lineBytes * 1000000000 / *c.bytesPerSecond : 0);
        EXPECT_EQ(download.took, c.latency.value_or(milliseconds(0)) + carrying);
        link.close();
    }
}

TEST(EmulatorPace, AWaitThatEndsLateIsMadeUpByTheNextNotAddedUpOverAReply) {
    // Each wait ends half a millisecond late. The request is one piece; the reply is three writes
    // (header, name and type, data) and seven pieces, each a wait: only the last wait of each
    // shows its lateness.
    const std::chrono::microseconds lateness(500);
    auto clock = std::make_shared<VirtualClock>(lateness);
    emu::Options options;
    options.clock = clock;
    options.faults.bytesPerSecond = 20000;
    EmulatorFixture handset(options);
    handset.putFile("photo.jpg", std::string(2000, 'p'));
    PhoneLink link;
    handset.configure(link);
    link.open();
    exchange(link, kCommandTopScreen, kSubTopScreen, kTopScreenParameter);

    const TimedDownload download = timedDownload(link, *clock, "photo.jpg");
    const std::chrono::nanoseconds carrying(download.lineBytes * 1000000000 / 20000);
    EXPECT_EQ(download.took, carrying + 2 * lateness);
    link.close();
}

TEST(EmulatorPace, BytesThatWaitOnTheLineAreTakenAtItsPaceMakingUpALateWait) {
    // An upload held after its header while the phone writes the rest: the rest waits on the line
    // and is taken as one busy stretch, five pieces of 400 bytes and a few, each a wait that ends
    // late. Only the header's wait and the last one show their lateness.
    const std::chrono::microseconds lateness(500);
    auto clock = std::make_shared<VirtualClock>(lateness);
    emu::Options options;
    options.clock = clock;
    options.faults.bytesPerSecond = 20000;
    options.faults.holdFileRequests = true;
    EmulatorFixture handset(options);
    PhoneLink link;
    handset.configure(link);
    link.open();
    ASSERT_TRUE(link.loginWithPassword("1234"));
    const std::size_t framesBefore = handset.emulator().receivedFrames().size();

    const std::chrono::nanoseconds before = clock->elapsed();
    const std::string fields = "upload.bin\tother\t";
    const std::string data(2000, 'u');
    link.sendCommand(kCommandTransfer, kSubFileWrite, nullptr,
                     static_cast<std::int32_t>(fields.size() + data.size()));
    ASSERT_TRUE(handset.emulator().waitForHeldFileRequests(1, kEventDeadline));
    link.sendRawData(fields.data(), static_cast<std::int32_t>(fields.size()));
    link.sendRawData(data.data(), static_cast<std::int32_t>(data.size()));
    handset.emulator().releaseFileRequest();
    // The upload is recorded once all of it has been taken.
    ASSERT_TRUE(handset.emulator().waitForFrames(framesBefore + 1, kEventDeadline));
    const std::chrono::nanoseconds took = clock->elapsed() - before;

    const std::uint64_t lineBytes = kHeaderSize + fields.size() + data.size();
    EXPECT_EQ(took, std::chrono::nanoseconds(lineBytes * 1000000000 / 20000) + 2 * lateness);
    link.close();
}

TEST(EmulatorLatency, EveryReplyOfATransactionIsDelayedAndNothingElse) {
    auto clock = std::make_shared<VirtualClock>();
    emu::Options options;
    options.clock = clock;
    options.faults.replyLatency = std::chrono::milliseconds(20);
    EmulatorFixture handset(options);
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) handset.putFile(name, "x");
    AirHPhone phone;
    handset.configure(phone);
    RecordingProgress progress;
    std::vector<AirHFile> files;
    ASSERT_TRUE(phone.readDirectory(files, "1234", progress));
    ASSERT_EQ(files.size(), 3u);
    // Eight requests: the top-screen check, the password, the count, the entry request, three
    // acknowledgements and the logout. Six replies: the first four requests' and two entries after
    // acknowledgements; the last acknowledgement and the logout get none, and wait for nothing.
    ASSERT_TRUE(handset.emulator().waitForFrames(8, kEventDeadline));
    EXPECT_EQ(clock->elapsed(), 6 * std::chrono::milliseconds(20));
}

TEST_F(EmulatorFaults, DownloadReplyWithAnotherNameIsAMissingFile) {
    handset.putFile("wanted.txt", "data");
    std::vector<AirHFile> files;
    ASSERT_TRUE(phone.readDirectory(files, "1234", progress));
    setFaults([](emu::Faults& f) { f.downloadReplyWithOtherName = true; });
    std::vector<std::string> destinations{(handset.scratch() / "wanted.txt").string()};
    EXPECT_EQ(failureOf([&] { phone.readFileFrom(files, destinations, "1234", progress); }),
              msg::kFileNotFound);
    // The library drained the reply: the next transaction runs on a clean line.
    EXPECT_TRUE(phone.readDirectory(files, "1234", progress));
}

TEST_F(EmulatorFaults, OversizedFirstEntryStillParsesAndTheNextEntryFollowsItsFiller) {
    handset.putFile("a.txt", "abc", localTime(2006, 1, 31, 18, 45));
    handset.putFile("b.txt", "");
    setFaults([](emu::Faults& f) { f.oversizedEntryLength = 5000; });
    openAndLogIn(link);
    exchange(link, kCommandCount, kSubDirectoryCount);
    link.sendCommand(kCommandTransfer, kSubDirectoryEntries, "");
    Reply first = receive(link, kEntryMaxLength);
    EXPECT_EQ(first.length, 5000);
    EXPECT_EQ(first.payload().substr(0, 32), "a.txt\ttext\t3\t2006/01/31/18/45\txx");
    acknowledge(link);
    EXPECT_EQ(receive(link, kEntryMaxLength).payload().substr(0, 8), "b.txt\tte");
    acknowledge(link);
    link.close();

    std::vector<AirHFile> files;
    ASSERT_TRUE(phone.readDirectory(files, "1234", progress));
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].fileSize(), 3);
    EXPECT_EQ(files[0].fileDate(), localTime(2006, 1, 31, 18, 45));
}

TEST_F(EmulatorFaults, BookmarkWriteRefusedWithAnotherCodeIsNotStored) {
    setFaults([](emu::Faults& f) { f.bookmarkReplyCode = '2'; });
    std::vector<AirHBookmark> list(1);
    list[0].setBookmarkName("n");
    EXPECT_EQ(failureOf([&] { phone.writeBookmarks(list, "1234", progress); }),
              msg::kNoSuccessCode);
    EXPECT_TRUE(handset.emulator().bookmarks().empty());
    // The append mode was still ended: check, password, preparation, start, write, end, logout.
    ASSERT_TRUE(handset.emulator().waitForFrames(7, kEventDeadline));
    auto frames = handset.emulator().receivedFrames();
    EXPECT_EQ(frames[5].subCommand(), kSubBookmarkAppendEnd);
    EXPECT_EQ(frames[6].command(), kCommandLogout);
}

TEST_F(EmulatorFaults, MalformedBookmarkEntries) {
    // Entry header bytes: 1E, field number, attribute, four length bytes.
    struct Case {
        const char* what;
        std::function<void(emu::Faults&)> set;
        std::string payloadStart;
    };
    const Case cases[] = {
        {"without name", [](emu::Faults& f) { f.bookmarkWithoutName = true; },
         std::string("\x1C\x1E\x02\x02\x03\0\0\0url\x1E\x03", 13)},
        {"second field number 5", [](emu::Faults& f) { f.bookmarkBadFieldNumber = true; },
         std::string("\x1C\x1E\x01\x02\x04\0\0\0name\x1E\x05", 14)},
    };
    handset.emulator().setBookmarks({{"name", "url", 1, 2}});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        setFaults(c.set);
        openAndLogIn(link);
        EXPECT_EQ(exchange(link, kCommandCount, kSubBookmarkCount).payload(), "1");
        link.sendCommand(kCommandTransfer, kSubBookmarkEntries, "");
        std::string payload = receive(link).payload();
        EXPECT_EQ(payload.substr(0, c.payloadStart.size()), c.payloadStart);
        acknowledge(link);
        link.close();
    }
}

TEST_F(EmulatorFaults, AReaderThatGoesAwayMidReplyDoesNotBlockTheNextSession) {
    handset.putFile("huge.bin", std::string(2 * 1024 * 1024, 'h'));
    openAndLogIn(link);
    std::string request = std::string("huge.bin\tother\t") + '\0';
    link.sendCommand(kCommandTransfer, kSubFileRead, request.data(),
                     static_cast<std::int32_t>(request.size()));
    std::array<std::uint8_t, kBufferSize> header{};
    link.receiveData(header.data(), kEntryMaxLength, false);
    link.close();  // without reading the rest

    // The handset gives the reply up, and drops what is still queued for the slave.
    ASSERT_TRUE(handset.emulator().waitForProblems(1, kEventDeadline));
    EXPECT_NE(handset.emulator().problems()[0].find("abandoned"), std::string::npos);
    PhoneLink next;
    handset.configure(next);
    openAndLogIn(next);
    // The first bytes of the new session are its own reply, not the old file's data.
    next.sendCommand(kCommandCount, kSubDirectoryCount, "");
    EXPECT_EQ(readRaw(next, 13), frameText(kCommandCount, kSubDirectoryCount, "1"));
}

}  // namespace
