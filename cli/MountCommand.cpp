// `airh mount`: the handset as a folder that every program can use.
#include "MountCommand.h"

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "CliFailure.h"
#include "FolderFailure.h"
#include "FuseMount.h"
#include "HandsetFolder.h"
#include "HandsetLine.h"
#include "MountCache.h"
#include "TextUtil.h"
#include "UserText.h"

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

void mountHandset(CommandContext& context) {
    const Invocation& invocation = context.invocation();
    const std::string& requested = invocation.operands.front();
    // Everything that can be known here is checked before the handset is touched.
    struct stat status {};
    if (::stat(requested.c_str(), &status) != 0)
        throw CliFailure(kExitFailure, requested + ": " + std::strerror(errno));
    if (!S_ISDIR(status.st_mode)) throw CliFailure(kExitFailure, translate("airh", "%1: not a folder").arg(requested));
    if (std::optional<std::string> missing = fuseUnavailableReason(FuseEnvironment::system()))
        throw CliFailure(kExitFailure, translate("airh", "Cannot mount: %1.").arg(*missing));
    std::string mountPoint = fs::absolute(requested).lexically_normal().string();
    if (mountPoint.size() > 1 && mountPoint.back() == '/') mountPoint.pop_back();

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
    std::atomic<const FuseMount*> mounted{nullptr};
    settings.unmounting = [&mounted] {
        const FuseMount* mount = mounted.load();
        return mount && mount->ending();
    };
    HandsetFolder folder(line, cache, std::move(settings), std::move(listing));
    FuseMount mount(folder, mountPoint, invocation.readOnly);
    mounted = &mount;

    const std::string unmount = "fusermount3 -u " + printableText(shellWord(mountPoint));
    context.print((invocation.readOnly
                                  ? translate("airh",
                                              "The AIR-EDGE PHONE is mounted on %1 (read-only). "
                                              "To unmount it: %2 (or Ctrl-C here)")
                                        .arg(printableText(mountPoint), unmount)
                                  : translate("airh",
                                              "The AIR-EDGE PHONE is mounted on %1. "
                                              "To unmount it: %2 (or Ctrl-C here)")
                                        .arg(printableText(mountPoint), unmount)) +
                  "\n");
    mount.serve();
}

}  // namespace airh::cli
