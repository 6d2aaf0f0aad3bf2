// The top-screen check, the password exchange and the logout, against a scripted handset on a
// real pseudo-terminal.
#include <gtest/gtest.h>

#include <thread>

#include "PhoneLink.h"
#include "TestSupport.h"
#include "WireFormat.h"

using namespace airh;
using namespace airh::test;

namespace {

// Plays the handset: answers each top-screen check with the next of topScreenAnswers and each
// password frame with passwordAnswer; records every frame it receives.
class ScriptedHandset {
public:
    // Keeps a reference to the terminal pair, which must outlive this object. The list needs an
    // answer for each top-screen check to come, because running past its end throws on the serving
    // thread.
    ScriptedHandset(PtyPair& pty, std::vector<std::string> topScreenAnswers,
                    std::string passwordAnswer)
        : pty_(pty), topScreen_(std::move(topScreenAnswers)), password_(std::move(passwordAnswer)) {}

    // Serves until the logout frame arrives (or the expected requests are done).
    void serve(std::size_t requests) {
        for (std::size_t i = 0; i < requests; ++i) {
            auto header = pty_.receive(wire::kHeaderSize);
            if (header.size() != wire::kHeaderSize) return;
            // The length field at offset 4 also counts the last four header bytes, so a value of 5
            // means one payload byte and 4 means none.
            std::uint32_t payload = wire::readLittleEndian32(header.data() + 4) - 4;
            // A frame without payload skips the second read, which would otherwise wait for bytes
            // that are not coming.
            auto body = payload ? pty_.receive(payload) : std::vector<std::uint8_t>{};
            header.insert(header.end(), body.begin(), body.end());
            frames.push_back(header);
            switch (wire::commandOf(header.data())) {
            case wire::kCommandTopScreen:
                pty_.send(handsetFrame(0, 0x0101, topScreen_.at(topScreenServed_++)));
                break;
            case wire::kCommandPassword:
                pty_.send(handsetFrame(1, 0x0201, password_));
                break;
            default:
                return;  // logout: no reply
            }
        }
    }
    // Filled by the serving thread without a lock; read it after that thread has been joined.
    std::vector<std::vector<std::uint8_t>> frames;

private:
    PtyPair& pty_;
    std::vector<std::string> topScreen_;
    std::size_t topScreenServed_ = 0;
    std::string password_;
};

// What one login left behind. When the login throws, accepted stays false and failure holds the
// message; otherwise failure is empty.
struct LoginRun {
    bool accepted = false;
    std::string failure;
    std::vector<std::vector<std::uint8_t>> frames;
    std::size_t waits = 0;
};

// The requests argument is the number of frames expected, logout included. Too high and the
// handset goes on waiting for another frame; too low and the surplus turns up in the drain check
// at the end.
LoginRun login(const std::string& password, std::vector<std::string> topScreenAnswers,
               const std::string& passwordAnswer, std::size_t requests) {
    NoSleep noSleep;
    PtyPair pty;
    ScriptedHandset handset(pty, std::move(topScreenAnswers), passwordAnswer);
    LoginRun run;
    // The handset has to answer from a thread of its own, because the login below blocks until its
    // replies arrive.
    std::thread serving([&] { handset.serve(requests); });
    {
        PhoneLink phone;
        phone.setDevicePath(pty.slavePath());
        phone.setSilenceLimit(std::chrono::seconds(5));
        phone.open();
        // Caught here so that the close and the join still take place; leaving the function with
        // the thread unjoined would end the whole program.
        try {
            run.accepted = phone.loginWithPassword(password);
        } catch (const AirHPhoneException& e) {
            run.failure = e.what();
        }
        // Closed before the join, since the handset may still be waiting for the logout as its
        // last frame.
        phone.close();
    }
    serving.join();
    run.frames = handset.frames;
    run.waits = noSleep.waits.size();
    EXPECT_TRUE(pty.drain().empty()) << "bytes after the expected frames";
    return run;
}

// Bytes 4 to 7 hold the little-endian length: 5 here for the one parameter byte 31, and 4 in the
// logout frame, which has no parameter.
const auto kTopScreen = hex("E1 01 00 00 05 00 00 00 00 01 00 01 31");
const auto kLogout = hex("E1 01 00 FF 04 00 00 00 00 01 00 02");

TEST(Login, AcceptedPasswordGoesOutAndIsFollowedByOneLogout) {
    auto run = login("1234", {"OK"}, "OK", 3);
    EXPECT_TRUE(run.accepted);
    ASSERT_EQ(run.frames.size(), 3u);
    EXPECT_EQ(run.frames[0], kTopScreen);
    EXPECT_EQ(run.frames[1], hex("E1 01 00 01 08 00 00 00 00 02 00 01 31 32 33 34"));
    EXPECT_EQ(run.frames[2], kLogout);
}

// The comparison is case-sensitive, and a reply shorter than two bytes counts as a refusal.
TEST(Login, ReplyCountsAsOKByItsFirstTwoBytesOnly) {
    struct Case {
        std::string reply;
        bool accepted;
    } cases[] = {{"OK", true}, {"OKAY and more", true}, {"NG", false}, {"", false},
                 {"O", false}, {"ok", false},           {"KO", false}};
    for (const auto& c : cases) {
        auto run = login("1234", {"OK"}, c.reply, 3);
        EXPECT_EQ(run.accepted, c.accepted) << '"' << c.reply << '"';
        EXPECT_EQ(run.frames.back(), kLogout) << "a refused password still logs out";
    }
}

// The limit is four bytes once converted to Shift_JIS, not four characters: two double-byte
// characters fill it and three, at six bytes, exceed it. The accepted pair has 5C, the ASCII
// backslash, as second byte of both characters, so the bytes must go out without escaping.
TEST(Login, PasswordsThatCannotBeSentAreRefusedWithoutAPasswordFrame) {
    struct Case {
        const char* name;
        std::string password;
        bool sent;
        std::string wire;  // expected parameter bytes when sent
    } cases[] = {
        {"empty", "", false, ""},
        {"five ASCII characters", "12345", false, ""},
        {"four ASCII characters", "abcd", true, "abcd"},
        {"two double-byte characters", "\xe8\xa1\xa8\xe3\x82\xbd", true, "\x95\x5c\x83\x5c"},
        {"three double-byte characters", "\xe8\xa1\xa8\xe3\x82\xbd\xe8\xa1\xa8", false, ""},
        {"a character outside Shift_JIS", "1\xf0\x9f\x98\x80", false, ""},  // emoji
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An unsendable password is found out after the top-screen check, so two frames still
        // pass: the check and the logout.
        auto run = login(c.password, {"OK"}, "OK", c.sent ? 3 : 2);
        EXPECT_EQ(run.accepted, c.sent);
        ASSERT_EQ(run.frames.size(), c.sent ? 3u : 2u);
        EXPECT_EQ(run.frames.front(), kTopScreen);
        EXPECT_EQ(run.frames.back(), kLogout) << "the top-screen check passed: logout follows";
        if (c.sent) {
            auto expected = hex("E1 01 00 01 00 00 00 00 00 02 00 01");
            // Writes the low length byte, enough for such short passwords: four parameter bytes
            // give 4 + 4 = 8.
            expected[4] = static_cast<std::uint8_t>(4 + c.wire.size());
            expected.insert(expected.end(), c.wire.begin(), c.wire.end());
            EXPECT_EQ(run.frames[1], expected);
        }
    }
}

TEST(Login, TopScreenIsCheckedUpToNineTimes) {
    std::vector<std::string> eightRefusals(8, "NG");
    auto lastChance = eightRefusals;
    lastChance.push_back("OK");
    // Nine checks, one password frame and one logout make 11 frames. Waits fall between checks, so
    // nine checks have eight.
    auto run = login("1234", lastChance, "OK", 11);
    EXPECT_TRUE(run.accepted);
    EXPECT_EQ(run.waits, 8u);
    EXPECT_EQ(run.frames.size(), 11u);

    auto never = eightRefusals;
    // The ninth answer is empty, which counts as a refusal like NG. The login then throws instead
    // of returning false, and there is no wait after the last refusal.
    never.push_back("");
    run = login("1234", never, "OK", 9);
    EXPECT_EQ(run.failure, "The AIR-EDGE PHONE wasn't the top screen.");
    EXPECT_EQ(run.frames.size(), 9u) << "no password frame and no logout frame";
    EXPECT_EQ(run.waits, 8u);
}

TEST(Login, ASingleTopScreenCheckLogsInOnlyWhenAnsweredOK) {
    // The check alone (as a probe for the handset makes it): the logout follows a passed check
    // and nothing follows a refused one.
    struct Case {
        std::string answer;
        bool passed;
    } cases[] = {{"OK", true}, {"NG", false}, {"", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        PtyPair pty;
        ScriptedHandset handset(pty, {c.answer}, "OK");
        // A refused check is the sole frame, so the handset must stop after one request or it
        // would wait for a logout that is not sent.
        std::thread serving([&] { handset.serve(c.passed ? 2 : 1); });
        PhoneLink phone;
        phone.setDevicePath(pty.slavePath());
        phone.setSilenceLimit(std::chrono::seconds(5));
        phone.open();
        EXPECT_EQ(phone.checkTopScreen(), c.passed);
        // The passed check alone puts the link in the logged-in state, without any password, which
        // is why a logout is owed.
        EXPECT_EQ(phone.loggedin(), c.passed);
        phone.close();
        serving.join();
        ASSERT_EQ(handset.frames.size(), c.passed ? 2u : 1u);
        EXPECT_EQ(handset.frames[0], kTopScreen);
        if (c.passed) {
            EXPECT_EQ(handset.frames[1], kLogout);
        }
        EXPECT_TRUE(pty.drain().empty());
    }
}

}  // namespace
