// Many transactions back to back against the emulated handset in one process: nothing may pile
// up (descriptors, memory), the terminal must be given back as it was found every time, and a
// handset that hangs up or stops answering at a random point must end that transaction with the
// serial port's message while the next transaction works as before.
//
// AIRH_SOAK_TRANSACTIONS sets the number of clean transactions (default 1000); the sanitizer build
// runs fewer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <random>
#include <string>
#include <termios.h>
#include <unistd.h>

#include "AirHPhone.h"
#include "EmulatorFixture.h"
#include "TestSupport.h"
#include "WireFormat.h"

using namespace airh;
using namespace airh::test;

namespace {

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer keeps freed memory in quarantine, so resident memory says nothing there; it finds
// leaks itself.
constexpr bool kMeasureMemory = false;
#else
constexpr bool kMeasureMemory = true;
#endif

// A short limit where faults are injected, so that a handset that stops answering ends the
// transaction soon; the clean transactions keep a patient one, as a loaded machine may be slow.
constexpr std::chrono::milliseconds kShortSilenceLimit{200};
constexpr std::chrono::milliseconds kPatientSilenceLimit{10000};
constexpr std::chrono::seconds kFrameDeadline{10};
constexpr char kPassword[] = "1234";
constexpr char kWrongPassword[] = "9999";
constexpr std::size_t kHandsetFiles = 4;
constexpr std::size_t kFileBytes = 16 * 1024;

int transactionCount() {
    const char* text = std::getenv("AIRH_SOAK_TRANSACTIONS");
    int count = text ? std::atoi(text) : 0;
    return count > 0 ? count : 1000;
}

int openDescriptors() {
    int count = 0;
    DIR* dir = ::opendir("/proc/self/fd");
    if (!dir) return -1;
    while (dirent* entry = ::readdir(dir))
        if (entry->d_name[0] != '.') ++count;
    ::closedir(dir);
    return count - 1;  // the directory's own descriptor
}

long residentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

std::string pattern(std::size_t size, unsigned seed) {
    std::string data(size, '\0');
    std::minstd_rand random(seed);
    for (char& c : data) c = static_cast<char>(random());
    return data;
}

bool sameModes(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
           cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

enum class Kind { Listing, Download, Upload, RefusedPassword };

const char* name(Kind kind) {
    switch (kind) {
    case Kind::Listing: return "listing";
    case Kind::Download: return "download";
    case Kind::Upload: return "upload";
    case Kind::RefusedPassword: return "refused password";
    }
    return "?";
}

// One handset with a few files, and the transactions a user makes with it.
class Handset {
public:
    Handset() {
        for (std::size_t i = 0; i < kHandsetFiles; ++i)
            contents_.push_back(pattern(kFileBytes + i, static_cast<unsigned>(i + 1)));
        for (std::size_t i = 0; i < kHandsetFiles; ++i)
            fixture_.putFile("file" + std::to_string(i) + ".bin", contents_[i]);
        upload_ = fixture_.makeLocalFile("upload.bin", pattern(kFileBytes, 99));
        destination_ = (fixture_.scratch() / "copy.bin").string();
    }

    EmulatorFixture& fixture() { return fixture_; }

    // The frames the handset receives in one complete transaction of this kind.
    std::size_t framesOf(Kind kind) const {
        switch (kind) {
        case Kind::Listing: return 5 + listedFiles();  // top, password, count, entries, acks, logout
        case Kind::Download:
        case Kind::Upload: return 4;  // top, password, the request, logout
        case Kind::RefusedPassword: return 3;
        }
        return 0;
    }

    // Runs one transaction. Returns the failure's message, or nothing when it completed as it
    // should (a refused password returns false, the others true).
    std::optional<std::string> run(Kind kind, int number,
                                   std::chrono::milliseconds silenceLimit = kPatientSilenceLimit) {
        AirHPhone phone;
        fixture_.configure(phone, silenceLimit);
        NullProgress progress;
        try {
            switch (kind) {
            case Kind::Listing: {
                std::vector<AirHFile> files;
                EXPECT_TRUE(phone.readDirectory(files, kPassword, progress));
                EXPECT_EQ(files.size(), listedFiles()) << "transaction " << number;
                break;
            }
            case Kind::Download: {
                std::size_t which = static_cast<std::size_t>(number) % kHandsetFiles;
                AirHFile file;
                file.setFileName("file" + std::to_string(which) + ".bin");
                file.setFileType(std::string("other"));
                std::vector<std::string> destinations{destination_};
                EXPECT_TRUE(phone.readFileFrom({file}, destinations, kPassword, progress));
                EXPECT_TRUE(destinations.empty());
                // Compared now and then: reading 16 KiB back every time adds nothing.
                if (number % 50 == 1) {
                    EXPECT_EQ(EmulatorFixture::readFile(destination_), contents_[which])
                        << "transaction " << number;
                }
                ::unlink(destination_.c_str());
                break;
            }
            case Kind::Upload:
                EXPECT_TRUE(phone.writeFileFrom({upload_.string()}, kPassword, progress));
                break;
            case Kind::RefusedPassword: {
                std::vector<AirHFile> files{AirHFile()};
                EXPECT_FALSE(phone.readDirectory(files, kWrongPassword, progress));
                EXPECT_EQ(files.size(), 1u) << "a refused listing changed the caller's list";
                break;
            }
            }
        } catch (const AirHPhoneException& failure) {
            // A copy that failed is the caller's to remove, as the application and the tool do.
            ::unlink(destination_.c_str());
            return std::string(failure.what());
        }
        return std::nullopt;
    }

private:
    std::size_t listedFiles() const {
        std::error_code error;
        return fixture_.storage().empty()
                   ? 0
                   : static_cast<std::size_t>(std::distance(
                         std::filesystem::directory_iterator(fixture_.storage(), error),
                         std::filesystem::directory_iterator()));
    }

    EmulatorFixture fixture_;
    std::vector<std::string> contents_;
    std::filesystem::path upload_;
    std::string destination_;
};

Kind kindOf(int number) {
    if (number % 10 == 9) return Kind::RefusedPassword;
    return static_cast<Kind>(number % 3);
}

TEST(Soak, ThousandTransactionsLeaveNothingBehind) {
    NoSleep noSleep;
    Handset handset;
    auto& emulator = handset.fixture().emulator();

    // A descriptor of our own on the terminal shows its settings between transactions.
    int watch = ::open(handset.fixture().devicePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_NE(watch, -1) << std::strerror(errno);
    termios before{};
    ASSERT_EQ(::tcgetattr(watch, &before), 0);

    const int count = transactionCount();
    // Measured once everything that is made once (buffers, the codec, the clock's zone) exists.
    const int warmUp = std::min(30, count / 2);
    int descriptorsAfterWarmUp = -1;
    long residentAfterWarmUp = -1;

    for (int number = 0; number < count; ++number) {
        if (number == warmUp) {
            descriptorsAfterWarmUp = openDescriptors();
            residentAfterWarmUp = residentKiB();
        }
        Kind kind = kindOf(number);
        emulator.clearReceivedFrames();
        auto failure = handset.run(kind, number);
        ASSERT_FALSE(failure) << "transaction " << number << " (" << name(kind)
                              << ") failed: " << *failure;
        // The handset has seen the whole transaction, its logout last: nothing is still in
        // flight when the descriptors are counted.
        ASSERT_TRUE(emulator.waitForFrames(handset.framesOf(kind), kFrameDeadline))
            << "transaction " << number << " (" << name(kind) << ")";
        auto frames = emulator.receivedFrames();
        ASSERT_EQ(frames.size(), handset.framesOf(kind)) << "transaction " << number;
        ASSERT_EQ(frames.back().command(), wire::kCommandLogout) << "transaction " << number;

        termios after{};
        ASSERT_EQ(::tcgetattr(watch, &after), 0);
        ASSERT_TRUE(sameModes(before, after))
            << "transaction " << number << " (" << name(kind) << ") left the terminal changed";
    }
    ::close(watch);

    EXPECT_EQ(openDescriptors() + 1, descriptorsAfterWarmUp)  // + the closed watch
        << "descriptors grew over " << count - warmUp << " transactions";
    if (kMeasureMemory) {
        long growth = residentKiB() - residentAfterWarmUp;
        RecordProperty("resident_growth_kib", std::to_string(growth));
        // Generous: only steady growth (a leak per transaction) goes beyond it.
        EXPECT_LT(growth, 8 * 1024) << "resident memory grew by " << growth << " KiB";
    }
    EXPECT_TRUE(emulator.problems().empty()) << emulator.problems().front();
}

// Where a fault strikes: the handset hangs up after a random number of bytes, or stops answering
// after a random request of the transaction.
struct Fault {
    bool hangUp = false;
    std::uint64_t afterBytes = 0;
    std::pair<std::uint16_t, std::uint16_t> afterRequest;
};

std::vector<std::pair<std::uint16_t, std::uint16_t>> requestsOf(Kind kind) {
    using namespace airh::wire;
    std::vector<std::pair<std::uint16_t, std::uint16_t>> requests{
        {kCommandTopScreen, kSubTopScreen}, {kCommandPassword, kSubPassword}};
    if (kind == Kind::Listing) {
        requests.push_back({kCommandCount, kSubDirectoryCount});
        requests.push_back({kCommandTransfer, kSubDirectoryEntries});
        requests.push_back({kCommandAcknowledge, kSubAcknowledge});
    } else if (kind == Kind::Download) {
        requests.push_back({kCommandTransfer, kSubFileRead});
    }
    return requests;
}

TEST(Soak, HangUpsAndStallsAtRandomPointsEndWithTheSerialPortMessage) {
    NoSleep noSleep;
    std::mt19937 random(20060131);  // fixed: a failure names the case that reproduces it
    const Kind kinds[] = {Kind::Listing, Kind::Download, Kind::Upload};
    const int descriptorsBefore = openDescriptors();
    int failed = 0;
    int completed = 0;

    for (int round = 0; round < 60; ++round) {
        // A hung-up line is dead for good, as an unplugged handset is: every round has a handset
        // of its own, and its next transaction shows whether it still serves.
        Handset handset;
        auto& emulator = handset.fixture().emulator();
        Kind kind = kinds[random() % 3];
        Fault fault;
        fault.hangUp = round % 2 == 0;
        if (fault.hangUp) {
            // Up to a little beyond the bytes a download sends, so some transactions complete.
            fault.afterBytes = random() % (kFileBytes + 2048);
        } else {
            auto requests = requestsOf(kind);
            fault.afterRequest = requests[random() % requests.size()];
        }
        emu::Faults faults;
        if (fault.hangUp)
            faults.hangUpAfterBytesSent = fault.afterBytes;
        else
            faults.stallAfterRequest = fault.afterRequest;
        emulator.setFaults(faults);

        std::string where = std::string(name(kind)) + " in round " + std::to_string(round) +
                            (fault.hangUp ? ", hang-up after " + std::to_string(fault.afterBytes) +
                                                " bytes"
                                          : ", stall after request " +
                                                std::to_string(fault.afterRequest.first) + "/" +
                                                std::to_string(fault.afterRequest.second));
        auto failure = handset.run(kind, round, kShortSilenceLimit);
        if (failure) {
            ++failed;
            // A dead line fails the next read or write; a silent one the next read.
            if (fault.hangUp) {
                EXPECT_TRUE(*failure == msg::kCannotReadPort || *failure == msg::kCannotWritePort)
                    << where << ": " << *failure;
            } else {
                EXPECT_EQ(*failure, msg::kCannotReadPort) << where;
            }
        } else {
            ++completed;
        }

        // The handset that stopped answering serves the next transaction in full once it answers
        // again. (A hung-up one never does; the next round's handset plays the one plugged in
        // again.)
        if (!fault.hangUp) {
            emulator.setFaults({});
            auto next = handset.run(Kind::Listing, round);
            EXPECT_FALSE(next) << "after the " << where << ": " << *next;
        }
        if (::testing::Test::HasFailure()) break;
    }
    EXPECT_GT(failed, 0);
    RecordProperty("faulted_transactions_failed", std::to_string(failed));
    RecordProperty("faulted_transactions_completed", std::to_string(completed));
    EXPECT_EQ(openDescriptors(), descriptorsBefore);
}

}  // namespace
