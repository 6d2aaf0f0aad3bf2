// airh with the password in a real keyring (GNOME Keyring in a private D-Bus session, started by
// tests/common/with-keyring.sh): the prompt's password saved on request, then used without asking,
// and a refused keyring password reported.
#include <gtest/gtest.h>

#include <cstdlib>

#include "CliTestSupport.h"

using namespace airh::test;

namespace {

RunOptions withTheKeyring(const std::filesystem::path& folder) {
    RunOptions options;
    options.workingDirectory = folder;
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (bus) options.environment["DBUS_SESSION_BUS_ADDRESS"] = bus;
    return options;
}

TEST(AirhWithAKeyring, SavesThePromptedPasswordAndUsesItNextTime) {
    ASSERT_NE(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr)
        << "run under tests/common/with-keyring.sh";
    EmulatorFixture handset;
    handset.putFile("photo.jpg", "12345");
    TempDir work;
    RunOptions options = withTheKeyring(work.path());

    // Nothing stored and no terminal: no password at all.
    RunResult none = runAirh({"--device", handset.devicePath(), "list"}, options);
    EXPECT_EQ(none.exitStatus, 3) << none.err;

    {
        TerminalRun run({"--device", handset.devicePath(), "list"}, options);
        ASSERT_TRUE(run.waitFor("Password for the AIR-EDGE PHONE: ")) << run.transcript();
        run.type("1234\n");
        ASSERT_TRUE(run.waitFor("Save the password in the keyring? [y/N] ")) << run.transcript();
        run.type("y\n");
        RunResult saved = run.finish();
        ASSERT_EQ(saved.exitStatus, 0) << saved.out;
        EXPECT_EQ(saved.out.find("Couldn't save"), std::string::npos) << saved.out;
    }

    // Now without a terminal: the keyring's password is used.
    RunResult listed = runAirh({"--device", handset.devicePath(), "list"}, options);
    ASSERT_EQ(listed.exitStatus, 0) << listed.err;
    EXPECT_NE(listed.out.find("photo.jpg"), std::string::npos) << listed.out;

    // A handset with another password refuses the stored one; without a terminal that is final.
    airh::emu::Options other;
    other.password = "9999";
    EmulatorFixture otherHandset(other);
    RunResult refused = runAirh({"--device", otherHandset.devicePath(), "list"}, options);
    EXPECT_EQ(refused.exitStatus, 3);
    EXPECT_NE(refused.err.find("keyring"), std::string::npos) << refused.err;
    EXPECT_EQ(refused.err.find("1234"), std::string::npos);
}

}  // namespace
