// airh on a terminal: the password prompt without echo, the offer to save it, the progress bar,
// and what an interrupt leaves behind.
#include <gtest/gtest.h>

#include <csignal>
#include <termios.h>

#include "CliTestSupport.h"

using namespace airh::test;
namespace wire = airh::wire;

namespace {

constexpr char kPrompt[] = "Password for the AIR-EDGE PHONE: ";
constexpr char kSaveQuestion[] = "Save the password in the keyring? [y/N] ";
constexpr char kRefused[] = "The AIR-EDGE PHONE refused the password.";
constexpr char kSecret[] = "1234";

class AirhOnTerminal : public AirhAgainstHandset {
protected:
    // Without --password-stdin; the keyring cannot be reached, so the terminal is asked.
    std::unique_ptr<TerminalRun> start(std::vector<std::string> args) {
        std::vector<std::string> full = {"--device", handset.devicePath()};
        full.insert(full.end(), args.begin(), args.end());
        RunOptions options;
        options.workingDirectory = work.path();
        options.environment = {{"LC_ALL", "C"}};
        return std::make_unique<TerminalRun>(full, options);
    }

    // Answers the save question (asked only by builds with keyring support).
    static void declineSaving(TerminalRun& run) {
        if (run.waitFor(kSaveQuestion, std::chrono::seconds(10))) run.type("n\n");
    }
};

TEST_F(AirhOnTerminal, AsksForThePasswordWithoutEchoAndRestoresTheTerminal) {
    handset.putFile("photo.jpg", "12345");
    auto run = start({"list"});
    ASSERT_TRUE(run->waitFor(kPrompt)) << run->transcript();
    EXPECT_EQ(run->localFlags() & ECHO, 0u) << "echo is on while the password is asked for";
    run->type(std::string(kSecret) + "\n");
    declineSaving(*run);
    RunResult result = run->finish();

    EXPECT_EQ(result.exitStatus, 0) << result.out;
    EXPECT_EQ(result.out.find(kSecret), std::string::npos) << "the password was shown";
    EXPECT_NE(result.out.find("photo.jpg"), std::string::npos) << result.out;
    EXPECT_NE(run->localFlags() & ECHO, 0u) << "echo was not turned back on";
}

TEST_F(AirhOnTerminal, AsksAgainAfterARefusalAndGivesUpAfterThree) {
    {
        auto run = start({"list"});
        ASSERT_TRUE(run->waitFor(kPrompt)) << run->transcript();
        run->type("9999\n");
        ASSERT_TRUE(run->waitFor(kRefused)) << run->transcript();
        // Typed only once the second prompt shows: what is typed before it is discarded, as
        // type-ahead must not become a password.
        ASSERT_TRUE(run->waitFor(kPrompt, std::chrono::seconds(30), 2)) << run->transcript();
        run->type(std::string(kSecret) + "\n");
        declineSaving(*run);
        EXPECT_EQ(run->finish().exitStatus, 0) << run->transcript();
    }
    {
        auto run = start({"list"});
        for (int attempt = 1; attempt <= 3; ++attempt) {
            ASSERT_TRUE(run->waitFor(kPrompt, std::chrono::seconds(30), attempt))
                << run->transcript();
            run->type("999" + std::to_string(attempt) + "\n");
        }
        RunResult result = run->finish();
        EXPECT_EQ(result.exitStatus, 3) << result.out;
        EXPECT_NE(run->localFlags() & ECHO, 0u);
    }
}

TEST_F(AirhOnTerminal, InterruptAtThePromptRestoresEcho) {
    auto run = start({"list"});
    ASSERT_TRUE(run->waitFor(kPrompt)) << run->transcript();
    run->type("12");  // half a password, then Ctrl-C
    run->type("\x03");
    RunResult result = run->finish();
    EXPECT_EQ(result.signal, SIGINT) << result.out;
    EXPECT_NE(run->localFlags() & ECHO, 0u) << "the interrupted prompt left echo off";
}

TEST_F(AirhOnTerminal, DrawsAProgressBarAndClearsIt) {
    handset.putFile("big.bin", std::string(100000, 'x'));
    auto run = start({"get", "big.bin"});
    ASSERT_TRUE(run->waitFor(kPrompt)) << run->transcript();
    run->type(std::string(kSecret) + "\n");
    declineSaving(*run);
    RunResult result = run->finish();
    ASSERT_EQ(result.exitStatus, 0) << result.out;
    EXPECT_NE(result.out.find("Updating the file list..."), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("1/1 files"), std::string::npos) << result.out;
    // Each drawing starts by going back to the start of the line; the last one clears it.
    std::size_t lastClear = result.out.rfind("\r\033[K");
    ASSERT_NE(lastClear, std::string::npos);
    EXPECT_EQ(result.out.find('[', lastClear + 4), std::string::npos)
        << "the bar was left on the screen";
    EXPECT_EQ(EmulatorFixture::readFile(work.path() / "big.bin"), std::string(100000, 'x'));
}

TEST_F(AirhOnTerminal, AnInterruptedCopyLeavesNoPlaceholdersBehind) {
    handset.putFile("a.txt", "A");
    handset.putFile("b.txt", "B");
    auto faults = handset.emulator().faults();
    faults.stallAfterRequest = std::make_pair(wire::kCommandTransfer, wire::kSubFileRead);
    handset.emulator().setFaults(faults);

    TempDir destination;
    std::vector<std::string> args = {"--device", handset.devicePath(), "--password-stdin", "get",
                                     "a.txt", "b.txt", "--to", destination.path().string()};
    TerminalRun run(args);
    run.type(std::string(kSecret) + "\n");
    // Listing: top screen, password, count, entries, two acknowledgements, logout; then the
    // copy's top screen, password and the first download request, which is never answered.
    ASSERT_TRUE(handset.emulator().waitForFrames(10, std::chrono::seconds(30)));
    ASSERT_EQ(requestsFor(wire::kCommandTransfer, wire::kSubFileRead), 1u);
    EXPECT_EQ(entriesOf(destination.path()), (std::vector<std::string>{"a.txt", "b.txt"}));

    ::kill(run.pid(), SIGINT);
    RunResult result = run.finish();
    EXPECT_EQ(result.signal, SIGINT) << result.out;
    EXPECT_TRUE(entriesOf(destination.path()).empty());
}

}  // namespace
