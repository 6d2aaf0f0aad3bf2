// The driver bundle installed with the udev rule: what the application's launch check reads.
#include <gtest/gtest.h>

#include <string>

#include "AirHPhone.h"
#include "PropertyList.h"

namespace {

const std::string kBundle = std::string(AIRH_PACKAGING_DIR) + "/AHK3001VDriver.kext";

TEST(InstalledDriverBundle, PassesTheLaunchCheck) {
    EXPECT_TRUE(AirHPhone::existsDriver(kBundle)) << kBundle;
}

// The alert about a missing driver names "AH-K3001V USB Driver 1.2"; the bundle that satisfies
// the check carries that same name and version, so what the user is told to install is what the
// package holds.
TEST(InstalledDriverBundle, IsTheDriverTheLaunchAlertNames) {
    auto info = airh::plist::readFile(kBundle + "/Contents/Info.plist");
    ASSERT_TRUE(info);
    auto name = airh::plist::stringForKey(info.get(), "CFBundleName");
    auto version = airh::plist::stringForKey(info.get(), "CFBundleShortVersionString");
    ASSERT_TRUE(name && version);
    EXPECT_EQ(*name + " " + *version, AirHPhone::humanReadableDriverName());
}

}  // namespace
