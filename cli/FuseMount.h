#pragma once
// A HandsetFolder served through FUSE (libfuse 3) on a mount point.
#include <optional>
#include <string>

#include "HandsetFolder.h"

struct fuse;

namespace airh::cli {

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
    // the serving instead of the program. Raises CliFailure when it cannot mount.
    FuseMount(HandsetFolder& folder, const std::string& mountPoint, bool readOnly);
    ~FuseMount();  // unmounts
    FuseMount(const FuseMount&) = delete;
    FuseMount& operator=(const FuseMount&) = delete;

    // Serves until the mount is taken away (fusermount3 -u, umount) or SIGINT, SIGTERM or SIGHUP
    // arrives. Raises CliFailure when serving fails.
    void serve();

private:
    struct fuse* fuse_ = nullptr;
};

}  // namespace airh::cli
