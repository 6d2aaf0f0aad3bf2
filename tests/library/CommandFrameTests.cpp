// Command frames on a real pseudo-terminal whose other side the test drives byte by byte.
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "PhoneLink.h"
#include "TestSupport.h"
#include "WireFormat.h"

using namespace airh;
using namespace airh::test;

namespace {

// Each test starts with an open connection and plays the handset itself through the
// pseudo-terminal. The phone is declared after the terminal and is therefore destroyed before it.
class CommandFrames : public ::testing::Test {
protected:
    void SetUp() override {
        phone.setDevicePath(pty.slavePath());
        phone.setSilenceLimit(std::chrono::seconds(5));
        phone.open();
    }
    PtyPair pty;
    PhoneLink phone;
    // Not initialised, so a test may compare only bytes that it or the receiver has set.
    std::uint8_t buffer[wire::kBufferSize];
};

// The length field is the given payload length plus 4 in little-endian order. The last case shows
// it: 0x1234 + 4 = 0x1238 goes out as 38 12 00 00, although no payload follows.
TEST_F(CommandFrames, RequestsGoOutByteForByte) {
    struct Case {
        const char* name;
        std::function<void(PhoneLink&)> send;
        const char* expected;
    } cases[] = {
        {"top-screen check", [](PhoneLink& p) { p.sendCommand(0x00, 0x0101, "1"); },
         "E1 01 00 00 05 00 00 00 00 01 00 01 31"},
        {"logout frame", [](PhoneLink& p) { p.sendCommand(0xFF, 0x0102, ""); },
         "E1 01 00 FF 04 00 00 00 00 01 00 02"},
        {"entry acknowledgement", [](PhoneLink& p) { p.sendCommand(0x10, 0x0910, "0"); },
         "E1 01 00 10 05 00 00 00 00 09 00 10 30"},
        {"bookmark preparation", [](PhoneLink& p) { p.sendCommand(3, 0x0804, "13"); },
         "E1 01 00 03 06 00 00 00 00 08 00 04 31 33"},
        // Only the low 16 bits of command and sub-command are sent.
        {"wide numbers", [](PhoneLink& p) { p.sendCommand(0x10003, 0x30607, nullptr, 0); },
         "E1 01 00 03 04 00 00 00 00 06 00 07"},
        // A null parameter sends the header alone, still announcing the payload.
        {"header only", [](PhoneLink& p) { p.sendCommand(3, 0x0603, nullptr, 0x1234); },
         "E1 01 00 03 38 12 00 00 00 06 00 03"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.send(phone);
        auto expected = hex(c.expected);
        EXPECT_EQ(pty.receive(expected.size()), expected);
        // Having read exactly the expected number of bytes, the test also makes sure that nothing
        // extra was sent behind them.
        EXPECT_TRUE(pty.drain().empty());
    }
}

TEST_F(CommandFrames, ReceiverFindsTheFrameWhateverComesBeforeAndHowItIsSplit) {
    auto frame = handsetFrame(0x00, 0x0101, "OK");
    struct Case {
        const char* name;
        std::vector<std::vector<std::uint8_t>> pieces;
    } cases[] = {
        {"whole", {frame}},
        {"noise before", {hex("00 13 E1 E1 01 FF 02"), frame}},
        {"request pair E1 01 is not a frame", {hex("E1 01 00 00 05 00 00 00"), frame}},
        {"E1 at the end of one read, 02 in the next",
         {hex("55 E1"), std::vector<std::uint8_t>(frame.begin() + 1, frame.end())}},
        {"one byte at a time", {}},
    };
    // Fills the last case, which is addressed by its index; a case inserted before it would
    // require a new index here.
    for (std::uint8_t b : frame) cases[4].pieces.push_back({b});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Sends from a second thread so that the receiver can already be waiting while the pieces
        // arrive.
        std::thread sender([&] {
            for (const auto& piece : c.pieces) {
                pty.send(piece);
                // Makes it likelier that the receiver reads between two pieces, but does not
                // guarantee it. The result must be the same either way.
                std::this_thread::yield();
            }
        });
        std::int32_t total = phone.receiveData(buffer, wire::kBufferSize, true);
        sender.join();
        // Twelve header bytes plus "OK"; the noise skipped before the frame is not counted.
        EXPECT_EQ(total, 14);
        EXPECT_EQ(std::vector<std::uint8_t>(buffer, buffer + 14), frame);
    }
}

TEST_F(CommandFrames, ReplyWithoutPayloadLeavesThePresetBytes) {
    pty.send(handsetFrame(0x00, 0x0101, ""));
    // Leftover bytes spelling "OK" would make an empty reply look like a consent. After the call
    // these two positions hold FF 00 instead.
    buffer[12] = 'O';
    buffer[13] = 'K';
    EXPECT_EQ(phone.receiveData(buffer, wire::kBufferSize, true), 12);
    EXPECT_EQ(buffer[12], 0xFF);
    EXPECT_EQ(buffer[13], 0x00);

    pty.send(handsetFrame(0x00, 0x0101, "O"));
    // With one payload byte the return value is 13, and the byte behind it must become zero, so
    // that the old K does not complete the "O" to "OK".
    buffer[13] = 'K';
    EXPECT_EQ(phone.receiveData(buffer, wire::kBufferSize, true), 13);
    EXPECT_EQ(buffer[12], 'O');
    EXPECT_EQ(buffer[13], 0x00);
}

TEST_F(CommandFrames, LengthFieldIsCheckedOnlyWhenThePayloadIsRead) {
    // The total is the length field plus 8, so 3 gives 11, one less than the header itself.
    auto shortFrame = hex("E1 02 00 00 03 00 00 00 00 01 00 01");
    pty.send(shortFrame);
    EXPECT_EQ(phone.receiveData(buffer, wire::kBufferSize, false), 11);
    // Sent a second time because the call before has already taken the first copy off the line.
    pty.send(shortFrame);
    // The inner handler checks the message and throws again, so that the outer macro can still
    // check the type.
    EXPECT_THROW(
        {
            try {
                phone.receiveData(buffer, wire::kBufferSize, true);
            } catch (const AirHPhoneException& e) {
                EXPECT_STREQ(e.what(), "An illiegal length data was received.");
                throw;
            }
        },
        AirHPhoneException);
    // The field reads 0x7FFFFFF8. Adding 8 gives 0x80000000, just past the largest signed 32-bit
    // value, and this must be refused rather than wrap to a negative total.
    pty.send(hex("E1 02 00 00 F8 FF FF 7F 00 01 00 01"));
    EXPECT_THROW(phone.receiveData(buffer, wire::kBufferSize, true), AirHPhoneException);
}

TEST_F(CommandFrames, LongFrameIsCutAndTheNextFrameIsStillFound) {
    std::string payload(5000 - 12, 'x');
    // The running alphabet makes a shifted or missing byte visible, which a payload of equal
    // letters would hide.
    for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = char('a' + i % 26);
    auto longFrame = handsetFrame(0x03, 0x0607, payload);
    auto next = handsetFrame(0x00, 0x0101, "OK");
    // The two frames may be more than the terminal can buffer, so sending them on the test's own
    // thread could block before the receiver starts.
    std::thread sender([&] {
        pty.send(longFrame);
        pty.send(next);
    });
    // Returns the full length of the frame, not the 4095 bytes stored. The remaining 905 must be
    // gone before the next frame is looked for.
    EXPECT_EQ(phone.receiveData(buffer, 4095, true), 5000);
    EXPECT_EQ(std::vector<std::uint8_t>(buffer, buffer + 4095),
              std::vector<std::uint8_t>(longFrame.begin(), longFrame.begin() + 4095));
    EXPECT_EQ(phone.receiveData(buffer, wire::kBufferSize, true), 14);
    sender.join();
    EXPECT_EQ(buffer[12], 'O');
    EXPECT_EQ(buffer[13], 'K');
}

TEST_F(CommandFrames, HeaderOnlyLeavesThePayloadOnTheLine) {
    pty.send(handsetFrame(0x03, 0x0602, "abc"));
    // The total of 15 includes the three payload bytes that have not been read yet, so it tells
    // the caller how much is still to come.
    EXPECT_EQ(phone.receiveData(buffer, 4095, false), 15);
    std::uint8_t rest[3];
    // A raw read may deliver fewer bytes than asked for, so the count is added up until all three
    // have arrived.
    std::int32_t got = 0;
    while (got < 3) got += phone.receiveRawData(rest + got, 3 - got);
    EXPECT_EQ(std::string(rest, rest + 3), "abc");
}

}  // namespace
