// airh on a terminal: the password prompt without echo, the offer to save it, the progress bar,
// and what an interrupt leaves behind.
#include <gtest/gtest.h>

#include <csignal>
#include <termios.h>

#include "CliTestSupport.h"

using namespace airh::test;
namespace wire = airh::wire;
namespace fs = std::filesystem;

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

    // The first interrupt would let the file under way complete; the second stops at once.
    ::kill(run.pid(), SIGINT);
    ASSERT_TRUE(run.waitFor("stopping after the current file")) << run.transcript();
    ::kill(run.pid(), SIGINT);
    RunResult result = run.finish();
    EXPECT_EQ(result.signal, SIGINT) << result.out;
    EXPECT_TRUE(entriesOf(destination.path()).empty());
}

// Ctrl-C typed while the first file of a copy is under way: the handset holds each file request
// until the test lets it go on. (A get's second Ctrl-C: AnInterruptedCopyLeavesNoPlaceholdersBehind.)
struct CtrlCCase {
    const char* command;  // get or put
    std::size_t files;
    int interrupts;
    bool japanese = false;  // a Japanese session: what is said at the stop, in Japanese
};

void PrintTo(const CtrlCCase& c, std::ostream* out) {
    *out << c.command << ", " << c.files << " files, Ctrl-C " << c.interrupts << "x"
         << (c.japanese ? ", Japanese" : "");
}

class CtrlCDuringACopy : public AirhOnTerminal, public ::testing::WithParamInterface<CtrlCCase> {};

TEST_P(CtrlCDuringACopy, WithSeveralFilesTheFirstStopsAfterTheCurrentFileElseItStopsAtOnce) {
    const CtrlCCase c = GetParam();
    const bool get = std::string(c.command) == "get";
    const std::string big(300000, 'b');  // more than the terminal's buffers hold: still sending
    std::vector<std::string> names = {"1-big.bin", "2-a.txt", "3-b.txt"};
    names.resize(c.files);
    TempDir destination;
    std::vector<std::string> args = {"--device", handset.devicePath(), "--password-stdin",
                                     c.command};
    for (const std::string& name : names) {
        const std::string contents = name == names[0] ? big : name;
        if (get) {
            handset.putFile(name, contents);
            args.push_back(name);
        } else {
            args.push_back(handset.makeLocalFile(name, contents).string());
        }
    }
    if (get) args.insert(args.end(), {"--to", destination.path().string()});
    auto faults = handset.emulator().faults();
    faults.holdFileRequests = true;
    handset.emulator().setFaults(faults);

    RunOptions options;
    options.environment = {{"LC_ALL", c.japanese ? "ja_JP.UTF-8" : "C"}};
    const std::string stopping =
        c.japanese ? "現在のファイルの後で中止します" : "stopping after the current file";
    const std::string stopped =
        c.japanese ? "3 個中 1 個のファイルで中止しました" : "Stopped after 1 of 3 files";
    TerminalRun run(args, options);
    run.type(std::string(kSecret) + "\n");
    ASSERT_TRUE(handset.emulator().waitForHeldFileRequests(1, std::chrono::seconds(30)))
        << run.transcript();
    for (int i = 0; i < c.interrupts; ++i) {
        if (i > 0) {
            ASSERT_TRUE(run.waitFor(stopping)) << run.transcript();
        }
        run.type("\x03");
    }

    if (c.files == 1 || c.interrupts == 2) {
        RunResult result = run.finish();
        EXPECT_EQ(result.signal, SIGINT) << result.out;
        EXPECT_EQ(c.files == 1, result.out.find(stopping) == std::string::npos) << result.out;
        EXPECT_TRUE(entriesOf(destination.path()).empty());
        return;
    }
    ASSERT_TRUE(run.waitFor(stopping)) << run.transcript();
    handset.emulator().releaseFileRequest();
    RunResult result = run.finish();
    EXPECT_EQ(result.exitStatus, 130) << result.out;
    EXPECT_NE(result.out.find(stopped), std::string::npos) << result.out;
    // The listing, then the copy: both transactions ended with their logout.
    ASSERT_TRUE(waitForTransactions(2)) << result.out;
    const fs::path copies = get ? destination.path() : handset.storage();
    EXPECT_EQ(requestsFor(wire::kCommandTransfer, get ? wire::kSubFileRead : wire::kSubFileWrite),
              1u);
    EXPECT_EQ(entriesOf(copies), std::vector<std::string>{names[0]});
    EXPECT_EQ(EmulatorFixture::readFile(copies / names[0]), big);
}

INSTANTIATE_TEST_SUITE_P(GetAndPut, CtrlCDuringACopy,
                         ::testing::Values(CtrlCCase{"get", 3, 1}, CtrlCCase{"put", 3, 1},
                                           CtrlCCase{"get", 1, 1}, CtrlCCase{"get", 3, 1, true}),
                         [](const auto& info) {
                             return std::string(info.param.command) +
                                    std::to_string(info.param.files) + "Files" +
                                    (info.param.interrupts == 1 ? "CtrlCOnce" : "CtrlCTwice") +
                                    (info.param.japanese ? "Japanese" : "");
                         });

// Ctrl-C while an upload's data is under way (the handset holds the request, so the data waits
// in the line): the request is completed with zero bytes and the handset logged out, so it stays
// usable; the file it now holds is named as incomplete. Only a third Ctrl-C abandons the line
// (with several files, where each Ctrl-C is told apart by what airh says).
struct UploadCtrlCCase {
    std::size_t files;
    int interrupts;
};

void PrintTo(const UploadCtrlCCase& c, std::ostream* out) {
    *out << c.files << " files, Ctrl-C " << c.interrupts << "x";
}

class CtrlCDuringAnUpload : public AirhOnTerminal,
                            public ::testing::WithParamInterface<UploadCtrlCCase> {};

TEST_P(CtrlCDuringAnUpload, CompletesTheRequestWithZeroBytesUnlessCtrlCComesThreeTimes) {
    const UploadCtrlCCase c = GetParam();
    const std::string big(300000, 'b');  // more than the terminal's buffers hold: still sending
    std::vector<std::string> names = {"1-big.bin", "2-a.txt", "3-b.txt"};
    names.resize(c.files);
    std::vector<std::string> args = {"--device", handset.devicePath(), "--password-stdin", "put"};
    for (const std::string& name : names)
        args.push_back(handset.makeLocalFile(name, name == names[0] ? big : name).string());
    auto faults = handset.emulator().faults();
    faults.holdFileRequests = true;
    handset.emulator().setFaults(faults);

    RunOptions options;
    options.environment = {{"LC_ALL", "C"}};
    TerminalRun run(args, options);
    run.type(std::string(kSecret) + "\n");
    ASSERT_TRUE(handset.emulator().waitForHeldFileRequests(1, std::chrono::seconds(30)))
        << run.transcript();
    const char* stopBetween = "stopping after the current file";
    const char* stopInside = "stopping: the rest of the file goes to the handset as zero bytes";
    for (int i = 1; i <= c.interrupts; ++i) {
        run.type("\x03");
        if (i == 1 && c.files > 1) {
            ASSERT_TRUE(run.waitFor(stopBetween)) << run.transcript();
        } else if (i < 3) {
            ASSERT_TRUE(run.waitFor(stopInside)) << run.transcript();
        }
    }
    if (c.interrupts >= 3) {
        RunResult result = run.finish();
        EXPECT_EQ(result.signal, SIGINT) << result.out;
        EXPECT_NE(result.out.find("unplug the handset and plug it in again"), std::string::npos)
            << result.out;
        return;
    }
    handset.emulator().releaseFileRequest();
    RunResult result = run.finish();
    EXPECT_EQ(result.exitStatus, 130) << result.out;
    EXPECT_NE(result.out.find("1-big.bin on the AIR-EDGE PHONE is incomplete"), std::string::npos)
        << result.out;
    // The listing, then the copy, which ended with its logout: the handset takes the next one.
    ASSERT_TRUE(waitForTransactions(2)) << result.out;
    EXPECT_EQ(requestsFor(wire::kCommandTransfer, wire::kSubFileWrite), 1u);
    EXPECT_EQ(entriesOf(handset.storage()), std::vector<std::string>{names[0]});
    const std::string stored = EmulatorFixture::readFile(handset.storage() / names[0]);
    ASSERT_EQ(stored.size(), big.size());
    EXPECT_EQ(stored.back(), '\0');
    EXPECT_EQ(stored.front(), 'b');
    TerminalRun list({"--device", handset.devicePath(), "--password-stdin", "list"}, options);
    list.type(std::string(kSecret) + "\n");
    RunResult listed = list.finish();
    EXPECT_EQ(listed.exitStatus, 0) << listed.out;
}

INSTANTIATE_TEST_SUITE_P(Interrupts, CtrlCDuringAnUpload,
                         ::testing::Values(UploadCtrlCCase{1, 1}, UploadCtrlCCase{1, 2},
                                           UploadCtrlCCase{3, 2}, UploadCtrlCCase{3, 3}),
                         [](const auto& info) {
                             return std::to_string(info.param.files) + "Files" +
                                    std::to_string(info.param.interrupts) + "CtrlC";
                         });

}  // namespace
