// `airh mount`: the handset as a folder that every program can use.
#include "MountCommand.h"

#include <atomic>
#include <csignal>
#include <functional>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "AutomountCommands.h"
#include "AutomountSetting.h"
#include "CliFailure.h"
#include "DesktopNotification.h"
#include "DesktopMount.h"
#include "DeviceWatch.h"
#include "AirHPhoneException.h"
#include "FolderFailure.h"
#include "FuseMount.h"
#include "HandsetFolder.h"
#include "HandsetLine.h"
#include "MountCache.h"
#include "TextUtil.h"
#include "UserText.h"
#include "UtilityLauncher.h"

namespace fs = std::filesystem;

namespace airh::cli {

using namespace airh::folder;

namespace {

// The path as a shell takes it, for the line that tells how to unmount.
std::string shellWord(const std::string& path) {
    bool plain = !path.empty();
    for (char c : path)
        plain = plain && (std::isalnum(static_cast<unsigned char>(c)) || std::strchr("/._-+,:@", c));
    if (plain) return path;
    std::string quoted = "'";
    for (char c : path) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

}  // namespace

namespace {

// Mounts the handset on the folder and serves it until it is unmounted or interrupted; mounted
// is called once the folder is there.
void serveHandset(CommandContext& context, const std::string& mountPoint,
                  const std::function<void()>& mounted) {
    const Invocation& invocation = context.invocation();
    if (std::optional<std::string> missing = fuseUnavailableReason(FuseEnvironment::system()))
        throw CliFailure(kExitFailure, translate("airh", "Cannot mount: %1.").arg(*missing));

    // The folder answers a refused password with EACCES; the tool ends with its own status.
    HandsetLine line([&](const HandsetLine::Transaction& transaction) {
        try {
            context.runTransaction(transaction);
        } catch (const CliFailure& failure) {
            if (failure.status() != kExitPassword) throw;
            throw PasswordRefused(failure.what());
        }
    });
    // The password is checked here, by the listing the folder starts with.
    std::vector<AirHFile> listing;
    try {
        listing = line.readDirectory();
    } catch (const PasswordRefused& refused) {
        throw CliFailure(kExitPassword, refused.what());
    }

    MountCache cache(MountCache::defaultParent());
    HandsetFolder::Settings settings;
    settings.readOnly = invocation.readOnly;
    settings.owner = ::getuid();
    settings.group = ::getgid();
    settings.log = [](const std::string& event) {
        std::fprintf(stderr, "airh: %s\n", event.c_str());
    };
    settings.confirmUploads = !invocation.noConfirm;
    // An interrupt or an unmount ends the serving: an upload under way then stops after its
    // current block rather than keeping the program (and the unmount) waiting for all of it.
    std::atomic<const FuseMount*> served{nullptr};
    settings.unmounting = [&served] {
        const FuseMount* mount = served.load();
        return mount && mount->ending();
    };
    HandsetFolder folder(line, cache, std::move(settings), std::move(listing));
    FuseMount mount(folder, mountPoint, invocation.readOnly);
    served = &mount;
    mounted();
    mount.serve();
}

std::string mountedText(const Invocation& invocation, const std::string& mountPoint,
                        const std::string& unmount) {
    return (invocation.readOnly
                ? translate("airh",
                            "The AIR-EDGE PHONE is mounted on %1 (read-only). "
                            "To unmount it: %2 (or Ctrl-C here)")
                      .arg(printableText(mountPoint), unmount)
                : translate("airh",
                            "The AIR-EDGE PHONE is mounted on %1. "
                            "To unmount it: %2 (or Ctrl-C here)")
                      .arg(printableText(mountPoint), unmount)) +
           "\n";
}

// The folder of the desktop's mount, made when it is missing (made: true). A folder that holds
// anything, or has something mounted on it already, is not used: the mount would hide it.
std::string desktopFolder(bool& made) {
    fs::path point;
    try {
        point = desktopMountPoint();
    } catch (const FolderFailure& failure) {
        throw CliFailure(kExitFailure, failure.what());
    }
    const std::string path = point.string();
    made = false;
    if (::mkdir(path.c_str(), 0700) == 0) {
        made = true;
        return path;
    }
    if (errno != EEXIST) throw CliFailure(kExitFailure, path + ": " + std::strerror(errno));
    struct stat status {}, parent {};
    if (::lstat(path.c_str(), &status) != 0)
        throw CliFailure(kExitFailure, path + ": " + std::strerror(errno));
    if (!S_ISDIR(status.st_mode))
        throw CliFailure(kExitFailure, translate("airh", "%1: not a folder").arg(printableText(path)));
    if (::stat(point.parent_path().c_str(), &parent) == 0 && parent.st_dev != status.st_dev)
        throw CliFailure(kExitFailure,
                         translate("airh", "%1 has something mounted on it already.")
                             .arg(printableText(path)));
    std::error_code error;
    if (!fs::is_empty(point, error) || error)
        throw CliFailure(kExitFailure,
                         translate("airh", "%1 is not empty: the AIR-EDGE PHONE is mounted only on "
                                           "an empty folder, so that nothing in it is hidden.")
                             .arg(printableText(path)));
    return path;
}

// Tells the desktop why there is no mount. The password's failures offer to open the utility,
// where the password is entered and saved.
void noticeFailure(CommandContext& context, int status, const std::string& message) {
    DesktopNotice notice;
    notice.summary = translate("airh", "AH-K3001V not mounted");
    if (status == kExitPassword) {
        notice.body = context.passwords().keyringPasswordRefused()
                          ? translate("airh", "The AIR-EDGE PHONE refused the password saved in "
                                              "the keyring. Enter the right one in the utility, "
                                              "with \"Save the password in the keychain\" ticked, "
                                              "then plug the handset in again.")
                          : translate("airh", "No password for the AIR-EDGE PHONE is saved in the "
                                              "keyring. Enter it in the utility, with \"Save the "
                                              "password in the keychain\" ticked, then plug the "
                                              "handset in again.");
        notice.actions = {{"password", translate("airh", "Enter the Password...")}};
    } else {
        notice.body = message;
    }
    NoticeOutcome outcome = showDesktopNotice(notice);
    if (!outcome.shown) {
        std::fprintf(stderr, "airh: %s\n", outcome.failure.c_str());
        return;
    }
    if (outcome.action == "password") {
        std::string failure = openUtility(utilityDevice(context.invocation()));
        if (!failure.empty()) std::fprintf(stderr, "airh: %s\n", failure.c_str());
    }
}

// mount --desktop: on ~/AH-K3001V, where file managers show it with an eject button, until it is
// ejected, interrupted or the handset is unplugged; every failure also told on the desktop.
void mountOnDesktop(CommandContext& context) {
    const Invocation& invocation = context.invocation();
    if (!invocation.operands.empty())
        throw UsageError(translate("airh", "mount --desktop takes no MOUNTPOINT"));
    bool made = false;
    std::string mountPoint;
    try {
        mountPoint = desktopFolder(made);
        // An unplugged handset ends the mount as an interrupt does: the files being written
        // fail, and the folder goes. The interrupt is sent only once the mount takes it; before,
        // the listing fails by itself.
        std::atomic<bool> serving{false}, unplugged{false};
        DeviceWatch watch(invocation.devicePath, [&] {
            unplugged = true;
            if (serving) ::kill(::getpid(), SIGTERM);
        });
        serveHandset(context, mountPoint, [&] {
            context.print(mountedText(invocation, mountPoint,
                                      "gio mount -u " + printableText(shellWord(mountPoint))));
            serving = true;
            if (unplugged) ::kill(::getpid(), SIGTERM);
        });
    } catch (const CliFailure& failure) {
        if (made) ::rmdir(mountPoint.c_str());
        noticeFailure(context, failure.status(), failure.what());
        throw;
    } catch (const AirHPhoneException& failure) {
        if (made) ::rmdir(mountPoint.c_str());
        noticeFailure(context, kExitFailure, failureText(failure));
        throw;
    } catch (const std::exception& failure) {
        if (made) ::rmdir(mountPoint.c_str());
        noticeFailure(context, kExitFailure, failure.what());
        throw;
    }
    // Only a folder this run made, and only while it is empty.
    if (made) ::rmdir(mountPoint.c_str());
}

// mount --stop: the eject of the file manager's sidebar, from a terminal.
void stopMount(CommandContext& context) {
    const Invocation& invocation = context.invocation();
    if (invocation.desktop || invocation.readOnly || invocation.noConfirm)
        throw UsageError(translate("airh", "mount --stop takes no other option of mount"));
    fs::path mountPoint;
    try {
        mountPoint = invocation.operands.empty() ? desktopMountPoint()
                                                 : fs::absolute(invocation.operands.front()).lexically_normal();
    } catch (const FolderFailure& failure) {
        throw CliFailure(kExitFailure, failure.what());
    }
    std::string path = mountPoint.string();
    if (path.size() > 1 && path.back() == '/') path.pop_back();
    std::string failure = unmountHandset(path);
    if (!failure.empty()) throw CliFailure(kExitFailure, printableText(failure));
    context.print(translate("airh", "The AIR-EDGE PHONE is unmounted from %1.").arg(printableText(path)) + "\n");
}

}  // namespace

void mountHandset(CommandContext& context) {
    const Invocation& invocation = context.invocation();
    if (invocation.stop) {
        stopMount(context);
        return;
    }
    if (invocation.desktop) {
        mountOnDesktop(context);
        return;
    }
    if (invocation.operands.size() != 1)
        throw UsageError(translate("airh", "%1 needs %2")
                             .arg("mount", translate("airh", "one folder to mount on")));
    const std::string& requested = invocation.operands.front();
    // Everything that can be known here is checked before the handset is touched.
    struct stat status {};
    if (::stat(requested.c_str(), &status) != 0)
        throw CliFailure(kExitFailure, requested + ": " + std::strerror(errno));
    if (!S_ISDIR(status.st_mode)) throw CliFailure(kExitFailure, translate("airh", "%1: not a folder").arg(requested));
    std::string mountPoint = fs::absolute(requested).lexically_normal().string();
    if (mountPoint.size() > 1 && mountPoint.back() == '/') mountPoint.pop_back();

    const std::string unmount = "fusermount3 -u " + printableText(shellWord(mountPoint));
    serveHandset(context, mountPoint,
                 [&] { context.print(mountedText(invocation, mountPoint, unmount)); });
}

}  // namespace airh::cli
