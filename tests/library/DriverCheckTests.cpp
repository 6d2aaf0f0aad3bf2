// The driver check: the bundle's short version string against the minimum version 1.2.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "AirHPhone.h"
#include "TestSupport.h"

using namespace airh::test;

namespace {

// infoBody goes into the dict as it stands, so it must already be well-formed XML. The stream is a
// temporary that closes at the end of its statement, so the file is complete before existsDriver
// reads it.
void writeBundle(const std::filesystem::path& bundle, const std::string& infoBody) {
    std::filesystem::create_directories(bundle / "Contents");
    std::ofstream(bundle / "Contents" / "Info.plist")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<plist version=\"1.0\"><dict>"
        << infoBody << "</dict></plist>\n";
}

// The parts compare as numbers, so "1.10" passes with a minor part of 10 against 2. A dot is
// needed, so "2" is refused. A major part above 1 settles the matter whatever follows the dot, so
// "3.x" passes while "1.x" does not.
TEST(DriverCheck, VersionRule) {
    struct Case {
        const char* version;
        bool accepted;
    } cases[] = {
        {"1.2", true},  {"1.10", true}, {"2.0", true},  {"1.2.7", true}, {" 1. 3", true},
        {"1.1", false}, {"0.9", false}, {"2", false},   {"x.5", false},  {"", false},
        {"1.", false},  {"1.x", false}, {"3.x", true},  {"-2.9", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AirHPhone::isSupportedDriverVersion(c.version), c.accepted)
            << "version \"" << c.version << '"';
    }
}

TEST(DriverCheck, ReadsTheBundlesShortVersionString) {
    TempDir dir;
    struct Case {
        const char* name;
        const char* info;  // null: no bundle at all
        bool accepted;
    } cases[] = {
        {"current", "<key>CFBundleShortVersionString</key><string>1.2</string>", true},
        {"newer", "<key>CFBundleShortVersionString</key><string>1.10</string>", true},
        {"older", "<key>CFBundleShortVersionString</key><string>1.1</string>", false},
        {"no key", "<key>CFBundleVersion</key><string>1.2</string>", false},
        {"not a string", "<key>CFBundleShortVersionString</key><integer>2</integer>", false},
        {"no bundle", nullptr, false},
    };
    for (const auto& c : cases) {
        auto bundle = dir.path() / (std::string(c.name) + ".kext");
        // A null info skips the writing, so the path handed over names nothing on disk.
        if (c.info) writeBundle(bundle, c.info);
        EXPECT_EQ(AirHPhone::existsDriver(bundle.string()), c.accepted) << c.name;
    }
    // A bundle whose Info.plist is not a property list at all.
    auto broken = dir.path() / "broken.kext";
    // Here the folder and the file exist and only the contents cannot be parsed, which must give
    // false and not an exception.
    std::filesystem::create_directories(broken / "Contents");
    std::ofstream(broken / "Contents" / "Info.plist") << "not a plist";
    EXPECT_FALSE(AirHPhone::existsDriver(broken.string()));
}

TEST(DriverCheck, ReadableNameNamesTheMinimumVersion) {
    EXPECT_EQ(AirHPhone::humanReadableDriverName(), "AH-K3001V USB Driver 1.2");
}

}  // namespace
