// `airh automount on|off|status` and `airh connected`.
#include "AutomountCommands.h"

#include "AirHPhone.h"
#include "AutomountSetting.h"
#include "CliFailure.h"
#include "DesktopNotification.h"
#include "FolderFailure.h"
#include "TextUtil.h"
#include "UserText.h"
#include "UtilityLauncher.h"
#include "UtilityPresence.h"

namespace airh::cli {

using airh::folder::AutomountSetting;
using airh::folder::FolderFailure;

namespace {

// A FolderFailure raised while the setting is located leaves here as a CliFailure carrying the
// same text and kExitFailure, so commands calling this need no catch of their own for it.
AutomountSetting userSetting() {
    try {
        return AutomountSetting::forUser();
    } catch (const FolderFailure& failure) {
        throw CliFailure(kExitFailure, failure.what());
    }
}

// Shared by the on and off commands. A FolderFailure from turn() is put into a translated sentence
// that says the change failed, and it is thrown before the caller can print its success text.
void turnAutomount(bool on) {
    try {
        userSetting().turn(on);
    } catch (const FolderFailure& failure) {
        throw CliFailure(kExitFailure, translate("airh", "Couldn't change the automount setting: %1")
                                           .arg(failure.what()));
    }
}

// Looking up the mount point can fail too, so a message that names it may end in a CliFailure
// instead. The path goes through printableText because it is headed for the user's terminal.
std::string mountPointText() {
    try {
        return printableText(airh::folder::desktopMountPoint().string());
    } catch (const FolderFailure& failure) {
        throw CliFailure(kExitFailure, failure.what());
    }
}

}  // namespace

// An empty result stands for the default device. The test compares paths, so naming the default
// path explicitly gives the same empty string as leaving it out.
std::string utilityDevice(const Invocation& invocation) {
    return invocation.devicePath == kDefaultDevicePath ? std::string() : invocation.devicePath;
}

void automountOn(CommandContext& context) {
    // The change comes before the message: if it throws, nothing claims that automount is on.
    turnAutomount(true);
    context.print(translate("airh", "Automount is on: from the next time it is plugged in, the "
                                    "AIR-EDGE PHONE is mounted on %1 with the password saved in "
                                    "the keyring.")
                      .arg(mountPointText()) +
                  "\n");
}

void automountOff(CommandContext& context) {
    // Only the setting changes here; no mount is touched, which is why the message says an
    // existing one stays.
    turnAutomount(false);
    context.print(translate("airh", "Automount is off: when the AIR-EDGE PHONE is plugged in, a "
                                    "notification says so. A mount made already stays until it "
                                    "is ejected.") +
                  "\n");
}

void automountStatus(CommandContext& context) {
    // The mount point is looked up only in the "on" branch, so a failure to find it cannot break
    // the report that automount is off.
    context.print((userSetting().isOn()
                       ? translate("airh", "Automount is on: the AIR-EDGE PHONE is mounted on %1 "
                                           "when it is plugged in.")
                             .arg(mountPointText())
                       : translate("airh", "Automount is off.")) +
                  "\n");
}

void announceConnected(CommandContext& context) {
    // The window shows the handset itself.
    if (airh::folder::UtilityPresence::windowOpen()) return;
    DesktopNotice notice;
    notice.summary = translate("airh", "AH-K3001V connected");
    notice.body = translate("airh", "The AIR-EDGE PHONE is plugged in. Open the utility to see "
                                    "and copy its files, or back it up.");
    // The first string of each pair is the key compared with outcome.action below, so a key
    // changed here must change there too; the second is the translated label.
    notice.actions = {{"open", translate("airh", "Open AH-K3001V")},
                      {"backup", translate("airh", "Back Up...")}};
    NoticeOutcome outcome = showDesktopNotice(notice);
    if (!outcome.shown) throw CliFailure(kExitFailure, outcome.failure);
    // Any other action value ends the command successfully without opening the utility.
    if (outcome.action == "open" || outcome.action == "backup") {
        // The backup is the window's: its folder chooser opens at the folder used last.
        std::string failure = openUtility(utilityDevice(context.invocation()),
                                          outcome.action == "backup" ? UtilityStart::BackUp
                                                                     : UtilityStart::Show);
        // openUtility reports failure through its returned text; an empty string means the launch
        // succeeded.
        if (!failure.empty()) throw CliFailure(kExitFailure, failure);
    }
}

}  // namespace airh::cli
