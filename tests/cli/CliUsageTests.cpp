// How airh answers a command line it cannot run, and a password it cannot have.
#include <gtest/gtest.h>

#include "CliTestSupport.h"

using namespace airh::test;
namespace wire = airh::wire;

namespace {

// A refusal that comes before the password is read leaves the rest of the input unread: the test
// that gave it still gets the program's answer (a write into a closed pipe must not end it).
TEST(AirhUsage, ARefusalBeforeTheInputIsReadLeavesItUnreadAndIsStillAnswered) {
    RunOptions options;
    // 1 << 20 is 1,048,576 bytes, so the write cannot finish into the pipe alone: the program
    // exits with most of it still unsent, and the runner has to survive that and still collect
    // status and stderr.
    options.input = std::string(1 << 20, 'x');  // far more than a pipe holds
    RunResult run = runAirh({"--password-stdin", "frobnicate"}, options);
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_NE(run.err.find("frobnicate"), std::string::npos) << run.err;
}

// Each case is refused for its arguments alone: no handset is set up and no password given. Status
// 2 is kept for usage errors, apart from 3 for a password problem and 1 for a missing device. A
// new option or command needs its wrong forms added to this table.
TEST(AirhUsage, WrongCommandLinesExitWithStatusTwoAndAHint) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"frobnicate"},
        {"list", "extra"},
        {"list", "--replace"},
        {"get"},
        {"get", "a.jpg", "--to"},
        {"put"},
        {"put", "a", "--json"},
        {"bookmarks"},
        {"bookmarks", "delete"},
        {"bookmarks", "export", "--format", "xml"},
        {"bookmarks", "export", "extra"},
        {"bookmarks", "import"},
        {"bookmarks", "import", "a.json", "b.json"},
        {"bookmarks", "import", "bookmarks.txt"},
        {"detect", "extra"},
        {"list", "--probe"},
        {"detect", "--probe=yes"},
        {"mount", "--no-confirm"},
        {"mount"},
        {"mount", "--desktop", "folder"},
        {"mount", "--stop", "--desktop"},
        {"automount"},
        {"automount", "maybe"},
        {"automount", "on", "extra"},
        {"connected", "extra"},
        {"list", "--no-confirm"},
        {"--device"},
        {"--password-stdin=yes", "list"},
        {"--frobnicate", "list"},
    };
    for (const auto& args : cases) {
        // The expectations below do not stop the loop, so the trace tells which argument list a
        // failure belongs to.
        SCOPED_TRACE(testing::PrintToString(args));
        RunResult run = runAirh(args);
        EXPECT_EQ(run.exitStatus, 2);
        EXPECT_EQ(run.out, "");
        // With a start position of 0, rfind can match only at the very beginning, so this demands
        // the prefix: "airh: x" gives 0, while "x airh: " gives npos.
        EXPECT_EQ(run.err.rfind("airh: ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find("Try 'airh --help'"), std::string::npos) << run.err;
    }
}

TEST(AirhUsage, HelpAndVersion) {
    RunResult help = runAirh({"--help"});
    EXPECT_EQ(help.exitStatus, 0);
    // Fragments are searched for one by one, so the layout and order of the help may change, but
    // not the wording of a synopsis.
    for (const char* line : {"list [--json]", "get NAME... [--to DIR]", "put FILE... [--replace]",
                             "bookmarks export [--format plist|json|html] [-o FILE]",
                             "bookmarks import FILE", "detect [--probe]",
                             "mount [MOUNTPOINT] [--read-only] [--no-confirm] [--desktop] [--stop]",
                             "automount on", "automount off", "automount status", "connected",
                             "--device PATH",
                             "--password-stdin",
                             "--silence-limit SEC", "(default 30)"}) {
        EXPECT_NE(help.out.find(line), std::string::npos) << line;
    }
    // A bare "get" is a usage error with status 2 in the table above; --help has to win over the
    // missing NAME.
    EXPECT_EQ(runAirh({"get", "--help"}).exitStatus, 0);

    RunResult version = runAirh({"--version"});
    EXPECT_EQ(version.exitStatus, 0);
    // Compared whole, newline included, so a change of version number has to be made here too.
    EXPECT_EQ(version.out, "airh 1.0.0\n");
}

TEST(AirhUsage, TheDefaultDeviceIsTheDriversPath) {
    RunResult help = runAirh({"--help"});
    EXPECT_NE(help.out.find("/dev/cu.ah-k3001v.data"), std::string::npos);
}

// ---------------------------------------------------------------------------------------------

using AirhPassword = AirhAgainstHandset;

TEST_F(AirhPassword, ARefusedPasswordExitsWithStatusThreeAndIsNeverShown) {
    handset.putFile("a.txt", "A");
    RunResult run = airh({"list"}, "9876");
    EXPECT_EQ(run.exitStatus, 3);
    EXPECT_NE(run.err.find("The AIR-EDGE PHONE refused the password."), std::string::npos)
        << run.err;
    // The handset does hold a file, so empty output shows that nothing was listed, not that there
    // was nothing to list.
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.find("9876"), std::string::npos);
    // The refusal must end the transaction: the request for the directory count may not follow a
    // refused password.
    EXPECT_EQ(requestsFor(wire::kCommandCount, wire::kSubDirectoryCount), 0u);
}

// Names are already reserved in the destination while a copy is under way, so a refusal has to
// remove them again and leave the folder empty.
TEST_F(AirhPassword, RefusedWhileCopyingOutLeavesNoPlaceholders) {
    handset.putFile("a.txt", "A");
    TempDir destination;
    RunResult run = airh({"get", "a.txt", "--to", destination.path().string()}, "0000");
    EXPECT_EQ(run.exitStatus, 3);
    EXPECT_TRUE(entriesOf(destination.path()).empty());
}

TEST_F(AirhPassword, TakesOnlyTheFirstLineOfStandardInput) {
    handset.putFile("a.txt", "A");
    // airh() adds a final newline, so the program reads "1234\r\nsecond line\n". Status 0 needs
    // the carriage return dropped as well: "1234\r" would not be the handset's password.
    RunResult run = airh({"list"}, std::string(kHandsetPassword) + "\r\nsecond line");
    EXPECT_EQ(run.exitStatus, 0) << run.err;
}

TEST_F(AirhPassword, WithoutAnyPasswordSourceExitsWithStatusThree) {
    RunOptions options;  // no input, no terminal, a keyring that cannot be reached
    RunResult run = runAirh({"--device", handset.devicePath(), "list"}, options);
    EXPECT_EQ(run.exitStatus, 3);
    EXPECT_NE(run.err.find("--password-stdin"), std::string::npos) << run.err;
    // The password is settled before the handset is spoken to, so not a single frame may have
    // arrived.
    EXPECT_TRUE(handset.emulator().receivedFrames().empty());

    // Here a source is named but yields nothing: the same status 3, with a message that tells the
    // two cases apart.
    RunResult empty = runAirh({"--device", handset.devicePath(), "--password-stdin", "list"});
    EXPECT_EQ(empty.exitStatus, 3);
    EXPECT_NE(empty.err.find("standard input is empty"), std::string::npos) << empty.err;
}

// runAirh is called directly because airh() would pass the emulator's device. The path lies in the
// test's own temporary folder, where nothing creates that name, and a password is supplied so that
// the device is the one thing lacking.
TEST_F(AirhPassword, AMissingDeviceIsAFailureWithTheLibrarysMessage) {
    RunOptions options;
    options.input = "1234\n";
    RunResult run = runAirh({"--device", (work.path() / "no-such-device").string(),
                             "--password-stdin", "list"},
                            options);
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_NE(run.err.find(airh::msg::kNotConnected), std::string::npos) << run.err;
}

}  // namespace
