// The emulated handset's link, driven by the phone's own link over the real pseudo-terminal:
// frames, recording, login, and the faults of the line.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <thread>

#include "EmulatorFixture.h"
#include "EmulatorTestSupport.h"
#include "PhoneLink.h"
#include "WireFormat.h"

using namespace airh;
using namespace airh::wire;
using airh::test::EmulatorFixture;
using airh::test::hex;
using namespace airh::test;

namespace {

// Drives an emulated handset through a PhoneLink and checks both ends: the reply the phone reads
// and the request frames the emulator recorded. The fixture only points the phone at the handset,
// so each test opens the link itself. Tests that need other options build a second handset and
// phone. After a reply has been read the frames are looked at directly; after a command without
// one, waitForFrames has to come first.
constexpr auto kDeadline = test::kEventDeadline;

class EmulatorLink : public ::testing::Test {
protected:
    // Members are built in this order and destroyed in reverse, so noSleep is in place before the
    // handset and the phone exist and outlasts both.
    test::NoSleep noSleep;
    EmulatorFixture handset;
    PhoneLink phone;
    void SetUp() override { handset.configure(phone); }
};

TEST_F(EmulatorLink, AnswersTopScreenWithOKEchoingTheRequestHeaderAndRecordsTheRequest) {
    phone.open();
    Reply reply = exchange(phone, kCommandTopScreen, kSubTopScreen, kTopScreenParameter);
    // The length field is little-endian and counts the four header bytes after it plus the
    // payload: 06 is 4 + 2 for "OK" here, and 05 is 4 + 1 for the request's "1" below.
    EXPECT_EQ(reply.bytes, hex("E1 02 00 00 06 00 00 00 00 01 00 01 4F 4B"));

    auto frames = handset.emulator().receivedFrames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].bytes(), hex("E1 01 00 00 05 00 00 00 00 01 00 01 31"));
    EXPECT_EQ(frames[0].command(), kCommandTopScreen);
    EXPECT_EQ(frames[0].subCommand(), kSubTopScreen);
    EXPECT_EQ(frames[0].payloadLength, 1u);
}

TEST_F(EmulatorLink, PasswordIsComparedInShiftJIS) {
    struct Case {
        std::string configured;
        std::string sent;
        bool accepted;
    };
    // "123" is a prefix of "1234", so comparing only the bytes sent would wrongly accept it. The
    // Japanese password is six bytes in UTF-8, and in Shift_JIS the second byte of both characters
    // is 0x5C, the ASCII backslash.
    const Case cases[] = {
        {"1234", "1234", true},
        {"1234", "1235", false},
        {"1234", "123", false},
        {"\xE8\xA1\xA8\xE3\x82\xBD", "\xE8\xA1\xA8\xE3\x82\xBD", true},  // 表ソ: 4 bytes in Shift_JIS
        {"\xE8\xA1\xA8\xE3\x82\xBD", "\xE8\xA1\xA8", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.configured + " / " + c.sent);
        emu::Options options;
        options.password = c.configured;
        EmulatorFixture other(options);
        PhoneLink otherPhone;
        other.configure(otherPhone);
        otherPhone.open();
        EXPECT_EQ(otherPhone.loginWithPassword(c.sent), c.accepted);
        otherPhone.close();
        // A refused login must also end with a logout on close, so three frames are due in every
        // case. The assertion also keeps frames[2] within range.
        ASSERT_TRUE(other.emulator().waitForFrames(3, kDeadline));  // check, password, logout
        auto frames = other.emulator().receivedFrames();
        EXPECT_EQ(frames[2].bytes(), hex("E1 01 00 FF 04 00 00 00 00 01 00 02"));
    }
}

TEST_F(EmulatorLink, RefusedPasswordAnswersNG) {
    phone.open();
    exchange(phone, kCommandTopScreen, kSubTopScreen, kTopScreenParameter);
    // loginWithPassword gives only true or false, so the password is sent by hand here to see the
    // text of the refusal.
    Reply reply = exchange(phone, kCommandPassword, kSubPassword, "9999");
    EXPECT_EQ(reply.payload(), "NG");
}

TEST_F(EmulatorLink, SurvivesManyTransactionsOnTheSameDevice) {
    for (int i = 0; i < 20; ++i) {
        SCOPED_TRACE(i);
        phone.open();
        ASSERT_TRUE(phone.loginWithPassword("1234"));
        phone.close();
    }
    // Each of the 20 rounds leaves three frames, the check, the password and the logout: 20 * 3 =
    // 60.
    ASSERT_TRUE(handset.emulator().waitForFrames(60, kDeadline));
    EXPECT_EQ(handset.emulator().receivedFrames().back().command(), kCommandLogout);
}

TEST_F(EmulatorLink, RecordedPayloadIsCutAtTheLimitButKeepsTheAnnouncedLength) {
    emu::Options options;
    options.recordPayloadLimit = 8;
    EmulatorFixture small(options);
    PhoneLink otherPhone;
    small.configure(otherPhone);
    otherPhone.open();
    std::string parameter(100, 'p');
    otherPhone.sendCommand(0x0123, 0x0456, parameter.c_str());  // no reply for an unknown command
    ASSERT_TRUE(small.emulator().waitForFrames(1, kDeadline));
    auto frame = small.emulator().receivedFrames().at(0);
    EXPECT_EQ(frame.payload.size(), 8u);
    // payloadLength still reports all 100 bytes sent, while only the first 8 are kept in payload.
    EXPECT_EQ(frame.payloadLength, 100u);
    EXPECT_EQ(frame.command(), 0x0123);
    EXPECT_EQ(frame.subCommand(), 0x0456);
}

TEST_F(EmulatorLink, BytesBeforeARequestAreSkipped) {
    phone.open();
    // Noise, a lone magic byte and a reply's magic pair, then a real request.
    const auto noise = hex("00 E1 E1 02 55");
    // No two neighbouring bytes here, nor the last one with the request's first, form E1 01, the
    // pair that opens a request. All five must therefore be dropped without leaving a frame in the
    // record.
    phone.sendRawData(noise.data(), static_cast<std::int32_t>(noise.size()));
    Reply reply = exchange(phone, kCommandTopScreen, kSubTopScreen, kTopScreenParameter);
    EXPECT_EQ(reply.payload(), "OK");
    EXPECT_EQ(handset.emulator().receivedFrames().size(), 1u);
}

TEST_F(EmulatorLink, StopIsPromptAndTheLinkIsRemoved) {
    test::TempDir dir;
    emu::Options options;
    options.linkPath = dir.path() / "cu.handset";
    {
        // Leaving this block destroys the phone first and then the fixture, and the link must be
        // gone after that.
        EmulatorFixture linked(options);
        EXPECT_EQ(linked.devicePath(), options.linkPath->string());
        EXPECT_EQ(std::filesystem::read_symlink(*options.linkPath), linked.emulator().slavePath());
        PhoneLink otherPhone;
        linked.configure(otherPhone);
        otherPhone.open();
        EXPECT_TRUE(otherPhone.loginWithPassword("1234"));
    }
    // symlink_status looks at the link itself. A plain exists would follow it and also report a
    // leftover link as absent once its target is gone.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(*options.linkPath)));
}

}  // namespace
