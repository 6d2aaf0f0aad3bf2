// Opening, configuring and closing the serial device, and the raw input and output, on real
// pseudo-terminals.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <pty.h>
#include <sys/wait.h>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>

#include "PhoneLink.h"
#include "TestSupport.h"
#include "WireFormat.h"

using namespace airh;
using namespace airh::test;

namespace {

termios attributesOf(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    termios t{};
    EXPECT_NE(fd, -1);
    EXPECT_EQ(::tcgetattr(fd, &t), 0);
    ::close(fd);
    return t;
}

bool sameAttributes(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::equal(a.c_cc, a.c_cc + NCCS, b.c_cc) &&
           cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

TEST(Connection, MissingDeviceIsRetriedNineTimesThenReported) {
    NoSleep noSleep;
    TempDir dir;
    PhoneLink phone;
    phone.setDevicePath((dir.path() / "no-such-device").string());
    EXPECT_EQ(failureOf([&] { phone.open(); }), "The AIR-EDGE PHONE wasn't connected.");
    EXPECT_EQ(noSleep.waits.size(), 8u);
    EXPECT_EQ(noSleep.total(), std::chrono::milliseconds(2000));
    EXPECT_EQ(phone.fileDescriptor(), -1);
}

TEST(Connection, DeviceThatAppearsDuringTheRetriesIsOpened) {
    NoSleep noSleep;
    PtyPair pty;
    TempDir dir;
    auto link = dir.path() / "cu.ah-k3001v.data";
    // The driver publishes the node while the third wait is under way.
    noSleep.onWait = [&](int wait) {
        if (wait == 3) std::filesystem::create_symlink(pty.slavePath(), link);
    };
    PhoneLink phone;
    phone.setDevicePath(link.string());
    phone.open();
    EXPECT_NE(phone.fileDescriptor(), -1);
    EXPECT_EQ(noSleep.waits.size(), 3u);
    EXPECT_FALSE(phone.loggedin());
}

TEST(Connection, NodeThatCannotBeOpenedIsReportedAtOnce) {
    NoSleep noSleep;
    TempDir dir;
    // A folder exists but is no terminal: open(O_RDWR) fails with EISDIR, not ENOENT.
    PhoneLink phone;
    phone.setDevicePath(dir.path().string());
    EXPECT_EQ(failureOf([&] { phone.open(); }), "Couldn't open a port for the AIR-EDGE PHONE.");
    EXPECT_TRUE(noSleep.waits.empty());
}

TEST(Connection, FileThatIsNoTerminalCannotBeConfigured) {
    TempDir dir;
    auto path = dir.path() / "plain-file";
    std::ofstream(path) << "x";
    PhoneLink phone;
    phone.setDevicePath(path.string());
    EXPECT_EQ(failureOf([&] { phone.open(); }), "Couldn't set the serial port options.");
    EXPECT_EQ(phone.fileDescriptor(), -1);
}

TEST(Connection, SecondOpenOfTheSameDeviceIsRefused) {
    PtyPair pty;
    PhoneLink first, second;
    first.setDevicePath(pty.slavePath());
    second.setDevicePath(pty.slavePath());
    first.open();
    EXPECT_EQ(failureOf([&] { second.open(); }), "Couldn't open a port for the AIR-EDGE PHONE.");
    EXPECT_EQ(second.fileDescriptor(), -1);
    // Once the first connection is closed the device is free again.
    first.close();
    second.open();
    EXPECT_NE(second.fileDescriptor(), -1);
}

TEST(Connection, TerminalSettingsAreAppliedAndRestored) {
    PtyPair pty;
    termios before = attributesOf(pty.slavePath());
    // Give the line a speed of its own, to see that open() keeps it.
    {
        int fd = ::open(pty.slavePath().c_str(), O_RDWR | O_NOCTTY);
        termios t = before;
        cfsetispeed(&t, B57600);
        cfsetospeed(&t, B57600);
        ASSERT_EQ(::tcsetattr(fd, TCSANOW, &t), 0);
        ::close(fd);
        before = attributesOf(pty.slavePath());
    }

    PhoneLink phone;
    phone.setDevicePath(pty.slavePath());
    phone.open();
    EXPECT_TRUE(sameAttributes(phone.originalTTYAttrs(), before));
    termios during{};
    ASSERT_EQ(::tcgetattr(phone.fileDescriptor(), &during), 0);
    EXPECT_EQ(during.c_iflag, tcflag_t(IGNBRK | IGNPAR));
    EXPECT_EQ(during.c_oflag, tcflag_t(0));
    EXPECT_EQ(during.c_cflag & ~(CBAUD | CBAUDEX | CIBAUD),
              tcflag_t(CS8 | CREAD | HUPCL | CLOCAL | CRTSCTS));
    EXPECT_EQ(during.c_lflag, tcflag_t(0));
    for (int i = 0; i < NCCS; ++i) {
        if (i == VMIN)
            EXPECT_EQ(during.c_cc[i], 1);
        else
            EXPECT_EQ(during.c_cc[i], 0) << "control character " << i;
    }
    EXPECT_EQ(cfgetispeed(&during), speed_t(B57600));
    EXPECT_EQ(cfgetospeed(&during), speed_t(B57600));
    // Reads and writes never block inside the call: they wait in poll() with the silence limit.
    EXPECT_EQ(::fcntl(phone.fileDescriptor(), F_GETFL) & O_NONBLOCK, O_NONBLOCK);

    phone.close();
    EXPECT_EQ(phone.fileDescriptor(), -1);
    EXPECT_TRUE(sameAttributes(attributesOf(pty.slavePath()), before));
}

TEST(Connection, CloseIsHarmlessWhenClosedAndLogsOutOnce) {
    PtyPair pty;
    {
        PhoneLink phone;
        phone.close();  // never opened
        phone.setDevicePath(pty.slavePath());
        phone.open();
        phone.close();
        phone.close();
        EXPECT_TRUE(pty.drain().empty()) << "no logout frame without a login";
    }
    EXPECT_TRUE(pty.drain().empty());
}

TEST(Connection, HandsetNeverBecomesTheControllingTerminal) {
    // A program without a controlling terminal (started from a desktop, or by a service) would
    // otherwise adopt the handset's line as one, and be killed by SIGHUP when it is unplugged.
    PtyPair pty;
    pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        ::setsid();
        PhoneLink phone;
        phone.setDevicePath(pty.slavePath());
        try {
            phone.open();
        } catch (...) {
            ::_exit(2);
        }
        int tty = ::open("/dev/tty", O_RDWR);
        ::_exit(tty == -1 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the device became the controlling terminal";
}

TEST(Connection, HangUpDuringAReadIsReportedPromptly) {
    PtyPair pty;
    PhoneLink phone;
    phone.setDevicePath(pty.slavePath());
    phone.open();
    std::thread handset([&] {
        pty.send({wire::kMagic});
        pty.closeMaster();
    });
    std::uint8_t buffer[wire::kBufferSize];
    auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(failureOf([&] { phone.receiveData(buffer, wire::kBufferSize, true); }),
              "Couldn't read the serial port.");
    handset.join();
    // The hang-up is seen at once, not after the silence limit.
    EXPECT_LT(std::chrono::steady_clock::now() - started, kDefaultSilenceLimit);
}

// Opens phone on the pseudo-terminal with the given silence limit.
void openOn(PhoneLink& phone, const PtyPair& pty, std::chrono::milliseconds silenceLimit) {
    phone.setDevicePath(pty.slavePath());
    phone.setSilenceLimit(silenceLimit);
    phone.open();
}

TEST(Connection, SilenceEndsAReadAtTheTimeLimit) {
    PtyPair pty;
    PhoneLink phone;
    openOn(phone, pty, std::chrono::milliseconds(100));
    std::uint8_t byte;
    EXPECT_EQ(failureOf([&] { phone.receiveRawData(&byte, 1); }), "Couldn't read the serial port.");
    // The connection stays open after a read failure; close() still works.
    EXPECT_NE(phone.fileDescriptor(), -1);
    phone.close();
}

TEST(Connection, AFrameLargerThanTheTerminalBufferGoesOutWholeThroughItsShortWrites) {
    // The terminal takes a part of it at a time; each short write is continued, not reported. A
    // command frame goes out as its header and its parameter in one gathered write, which the
    // terminal cuts anywhere as well.
    std::vector<std::uint8_t> data(256 * 1024);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7);
    const auto length = static_cast<std::int32_t>(data.size());
    std::vector<std::uint8_t> frame = hex("E1 01 00 03 04 00 04 00 00 08 00 03");
    frame.insert(frame.end(), data.begin(), data.end());
    struct Case {
        const char* name;
        std::function<void(PhoneLink&)> send;
        const std::vector<std::uint8_t>& expected;
    } cases[] = {
        {"raw bytes",
         [&](PhoneLink& phone) { EXPECT_EQ(phone.sendRawData(data.data(), length), length); },
         data},
        {"command frame",
         [&](PhoneLink& phone) { phone.sendCommand(3, 0x0803, data.data(), length); }, frame},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PtyPair pty;
        PhoneLink phone;
        openOn(phone, pty, std::chrono::seconds(10));
        auto handset =
            std::async(std::launch::async, [&] { return pty.receive(c.expected.size()); });
        c.send(phone);
        EXPECT_TRUE(handset.get() == c.expected) << "the bytes arrived changed, reordered or incomplete";
        EXPECT_TRUE(pty.drain().empty());
        phone.close();
    }
}

// A frame too large for the terminal's buffer, sent where nobody reads: the write has to wait for
// room that never comes.
void stallAWrite(PhoneLink& phone) {
    std::vector<std::uint8_t> frame(256 * 1024, 0x5A);
    EXPECT_EQ(failureOf([&] {
                  phone.sendRawData(frame.data(), static_cast<std::int32_t>(frame.size()));
              }),
              "Couldn't write the serial port.");
}

TEST(Connection, ALineThatTakesNothingEndsTheWriteAndCloseDiscardsWhatWaits) {
    PtyPair pty;
    PhoneLink phone;
    openOn(phone, pty, std::chrono::milliseconds(100));
    stallAWrite(phone);
    // The connection stays open after a write failure, as after any other.
    EXPECT_NE(phone.fileDescriptor(), -1);

    phone.close();
    EXPECT_EQ(phone.fileDescriptor(), -1);
    // What went into the terminal but was never taken was dropped, not left to hold the close.
    // Only what the reading side's line discipline had already taken stays (up to 4095 bytes, out
    // of the writer's reach); a stalled write had filled the terminal's buffers far beyond that.
    EXPECT_LT(pty.drain().size(), 4096u);
}

TEST(Connection, AfterAStalledWriteTheConnectionWritesNoMore) {
    PtyPair pty;
    PhoneLink phone;
    openOn(phone, pty, std::chrono::milliseconds(100));
    stallAWrite(phone);
    // Even with room on the line again, the rest of the transaction is not sent into the middle
    // of the broken frame, nor waited for a second time.
    EXPECT_GT(pty.drain().size(), 4096u);
    EXPECT_EQ(failureOf([&] { phone.sendCommand(0, 0x0101, "1"); }),
              "Couldn't write the serial port.");
    EXPECT_TRUE(pty.drain().empty());
    phone.close();

    // A new connection on the same line writes again.
    phone.open();
    phone.sendCommand(0, 0x0101, "1");
    EXPECT_EQ(pty.receive(13), hex("E1 01 00 00 05 00 00 00 00 01 00 01 31"));
}

TEST(Connection, WriteToAVanishedDeviceIsReported) {
    PtyPair pty;
    PhoneLink phone;
    phone.setDevicePath(pty.slavePath());
    phone.open();
    pty.closeMaster();
    EXPECT_EQ(failureOf([&] { phone.sendCommand(0, 0x0101, "1"); }),
              "Couldn't write the serial port.");
}

}  // namespace
