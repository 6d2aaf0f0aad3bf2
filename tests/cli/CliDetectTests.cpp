// airh detect on fake systems: the system's folders come from the AIRH_DETECT_ROOT environment
// variable, and the fake nodes lead to real pseudo-terminals, one of them the emulated handset's.
#include <gtest/gtest.h>

#include <sys/sysmacros.h>

#include "CliTestSupport.h"
#include "FakeSystem.h"

using namespace airh::test;
namespace fs = std::filesystem;

namespace {

// Runs the airh program's detect command against a made-up system tree and checks its exit status,
// its two output streams and what reached the emulated handset. Each test first builds the tree
// through the fixture's helpers, then detect hands the tree's root to the program in the
// environment. The tty in the tree carries the device number of a real pseudo-terminal, so a probe
// opens something that can answer, or that stays silent. The silent tty hangs on the device folder
// addHandset creates, so addHandset has to be called first.
class AirhDetect : public ::testing::Test {
protected:
    // The handset at 1-1 with ttyACM0 on interface 0, leading to the emulated handset, published
    // as udev would publish it; its interface 1 has no tty.
    void addHandset() {
        auto device = system.addUsbDevice("1-1", "0482", "0203");
        auto control = system.addInterface(device, 0, "02/02/01", "cdc_acm");
        system.addInterface(device, 1, "0a/00/00", "cdc_acm");
        // One number ties three records together: the tty entry, the node and the udev record all
        // describe the pseudo-terminal the emulator listens on. A different number in one of them
        // would describe another device.
        dev_t number = FakeSystem::deviceOf(handset.devicePath());
        system.addTty(control, "ttyACM0", number);
        system.addNode("ttyACM0", handset.devicePath());
        // The property in this record is what the expected line about ModemManager being told to
        // leave the tty alone rests on.
        system.addUdevRecord(number, {"S:cu.ah-k3001v.data", "E:ID_MM_DEVICE_IGNORE=1"});
        system.publishLink("ttyACM0");
    }

    // A second function of the handset on interface 2 whose tty never answers.
    void addSilentTty() {
        // addHandset does not keep the device folder, so its path is spelled out here and has to
        // match the folder made for 1-1.
        auto data = system.addInterface(system.root() / "sys/devices/pci0000:00/usb1/1-1", 2,
                                        "02/02/ff", "cdc_acm");
        system.addTty(data, "ttyACM1", FakeSystem::deviceOf(silent.slavePath()));
        system.addNode("ttyACM1", silent.slavePath());
    }

    RunResult detect(std::vector<std::string> args) {
        RunOptions options;
        // LC_ALL=C pins the messages to English, whatever the locale of the machine running the
        // tests.
        options.environment = {{"AIRH_DETECT_ROOT", system.root().string()}, {"LC_ALL", "C"}};
        return runAirh(args, options);
    }

    std::string node(const char* name) const { return (system.root() / "dev" / name).string(); }

    EmulatorFixture handset;
    PtyPair silent;
    FakeSystem system;
};

bool holds(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST_F(AirhDetect, FindsTheHandsetItsTtysAndWhereTheLinkLeads) {
    addHandset();
    RunResult run = detect({"detect"});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // Each piece is searched for on its own, so their order is not checked. The ttyACM0 line is
    // split around its device number, which depends on the pseudo-terminal this run was given.
    for (const std::string& line : std::vector<std::string>{
             "USB device 0482:0203 at 1-1 (bus 1, device 5)\n",
          "  interface 0 (class 02/02/01, driver cdc_acm)\n",
          "    ttyACM0 (device ", "): " + system.publishedLink().string() + " leads here\n",
          "      no other process has it open\n",
          "      udev applied the rule: ModemManager is told to leave it alone\n",
          "  interface 1 (class 0a/00/00, driver cdc_acm)\n    no tty\n",
          system.publishedLink().string() + " leads to ttyACM0, the handset's ttyACM0.\n",
          "ModemManager is not running.\n"}) {
        EXPECT_TRUE(holds(run.out, line)) << line << "\n---\n" << run.out;
    }
    EXPECT_FALSE(holds(run.out, "Asking")) << "nothing is opened without --probe";
    // The emulator's own record backs up the missing "Asking" line: without --probe no request
    // reached the handset.
    EXPECT_TRUE(handset.emulator().receivedFrames().empty());
}

TEST_F(AirhDetect, AProbeSaysWhichTtyAnsweredAsTheHandset) {
    addHandset();
    addSilentTty();
    // The silent tty is waited on until the silence limit runs out; 0.3 seconds keeps that wait
    // short.
    RunResult run = detect({"--silence-limit", "0.3", "detect", "--probe"});
    // One answering tty is enough for status 0, although ttyACM1 failed.
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_TRUE(holds(run.out, "Asking each tty for the handset's top screen:\n"
                               "  " + node("ttyACM0") + ": the handset answered, at its top screen\n"
                               "  " + node("ttyACM1") +
                               ": no answer from a handset (Couldn't read the serial port.)\n"))
        << run.out;
    // The handset got the top-screen check and the logout, nothing else.
    auto frames = handset.emulator().receivedFrames();
    // Fatal on a mismatch, because the next lines index both frames.
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].command(), airh::wire::kCommandTopScreen);
    EXPECT_EQ(frames[1].command(), airh::wire::kCommandLogout);
}

TEST_F(AirhDetect, ExitsWithOneWhenNothingIsFoundOrNothingAnswers) {
    // No helper has been called yet, so the tree holds no USB device and no published link.
    RunResult nothing = detect({"detect"});
    EXPECT_EQ(nothing.exitStatus, 1);
    EXPECT_TRUE(holds(nothing.out, "No USB device 0482:0203 is attached (0 USB devices seen).\n"))
        << nothing.out;
    EXPECT_TRUE(holds(nothing.out, system.publishedLink().string() + " does not exist.\n"));
    EXPECT_EQ(nothing.err, "airh: no handset found\n");

    RunResult noProbe = detect({"detect", "--probe"});
    EXPECT_EQ(noProbe.exitStatus, 1);
    EXPECT_TRUE(holds(noProbe.out, "Nothing to ask: no tty of the handset was found.\n"));
    EXPECT_EQ(noProbe.err, "airh: no handset answered\n");

    // Found, but the only tty that could answer says nothing.
    auto device = system.addUsbDevice("1-1", "0482", "0203");
    // Here the handset's interface 0 leads to the pseudo-terminal nobody answers on, instead of
    // the emulator's.
    system.addTty(system.addInterface(device, 0, "02/02/01", "cdc_acm"), "ttyACM1",
                  FakeSystem::deviceOf(silent.slavePath()));
    system.addNode("ttyACM1", silent.slavePath());
    // The same system gives 0 here and 1 with --probe below: plain detect succeeds once a handset
    // is found, while a probe needs an answer.
    EXPECT_EQ(detect({"detect"}).exitStatus, 0);
    RunResult silentProbe = detect({"--silence-limit", "0.3", "detect", "--probe"});
    EXPECT_EQ(silentProbe.exitStatus, 1);
    EXPECT_EQ(silentProbe.err, "airh: no handset answered\n");
}

TEST_F(AirhDetect, DeviceNamesTheNodeToCheckInsteadOfThePublishedLink) {
    addHandset();
    // /dev/null can be opened but is no terminal, so setting the serial options fails and gives
    // the message expected below.
    RunResult elsewhere = detect({"--device", "/dev/null", "detect", "--probe"});
    EXPECT_TRUE(holds(elsewhere.out, "/dev/null leads to /dev/null, which is not a tty of the handset.\n"))
        << elsewhere.out;
    // A node that leads elsewhere is asked as well.
    EXPECT_TRUE(holds(elsewhere.out, "  /dev/null: no answer from a handset (Couldn't set the serial "
                                     "port options.)\n"))
        << elsewhere.out;
    EXPECT_EQ(elsewhere.exitStatus, 0) << "the handset's own tty answered";

    // The named node is followed to its target, so the output shows the pseudo-terminal's path and
    // the tty name it stands for in the tree.
    RunResult tty = detect({"--device", node("ttyACM0"), "detect"});
    EXPECT_TRUE(holds(tty.out, node("ttyACM0") + " leads to " + handset.devicePath() +
                                   ", the handset's ttyACM0.\n"))
        << tty.out;
}

}  // namespace
