#pragma once
// A HandsetFolder served through FUSE (libfuse 3) on a mount point.
//
// Each call that may wait for the handset (open for writing, close, fsync, truncate) tells the
// folder about the program behind it, from the kernel's request and /proc: whether it is dying
// of a signal, which of the folder's files it still has open for writing, and whether a signal
// interrupted the call. Interrupts are on: a program that gets a signal while its close waits
// for an upload has the close fail with EINTR at once, and the upload stops.
#include <csignal>
#include <memory>
#include <optional>
#include <string>

#include "HandsetFolder.h"

struct fuse;

namespace airh::folder {

class InterruptSignal;

struct ServedFolder;  // what every request is given: the folder and where it is mounted

// Where this machine's FUSE pieces are looked for; the defaults are the system's.
struct FuseEnvironment {
    std::string device = "/dev/fuse";
    // libfuse runs fusermount3 from this folder, else from the PATH.
    std::string helperFolder = "/usr/bin";
    std::string searchPath;  // empty: $PATH
    bool privileged = false;  // root needs no set-user-ID helper
    static FuseEnvironment system();
};

// Why no FUSE mount can be made here, for a person to read; no value when nothing is missing.
std::optional<std::string> fuseUnavailableReason(const FuseEnvironment& environment);

class FuseMount {
public:
    // Mounts folder on mountPoint (an absolute path); from here on SIGINT, SIGTERM and SIGHUP end
    // the serving instead of the program. Raises FolderFailure when it cannot mount.
    FuseMount(HandsetFolder& folder, const std::string& mountPoint, bool readOnly);
    ~FuseMount();  // unmounts
    FuseMount(const FuseMount&) = delete;
    FuseMount& operator=(const FuseMount&) = delete;

    // Serves until the mount is taken away (fusermount3 -u, umount) or SIGINT, SIGTERM or SIGHUP
    // arrives. Raises FolderFailure when serving fails.
    void serve();
    // True once the serving is ending (an interrupt arrived, or the mount was taken away): calls
    // under way are finished, and uploads among them stop. Safe from any thread.
    bool ending() const;

private:
    std::unique_ptr<ServedFolder> served_;
    struct fuse* fuse_ = nullptr;
    std::unique_ptr<InterruptSignal> interruptSignal_;
};

}  // namespace airh::folder
