#pragma once
// What /proc tells of a process that calls into the mount: the kernel's request names the thread
// it comes from, and that thread's entries in /proc say whether it is dying of a signal and which
// files it still has open. Reading them needs the same user, which a mount without allow_other
// guarantees; what cannot be read counts as nothing known.
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace airh::folder {

// The signal the thread is ending because of: it is exiting (the kernel's PF_EXITING flag) and
// its exit code is a signal's, as when it was killed. No value for a thread that lives, exits of
// its own accord, or cannot be read. A killed process closes its files while it exits, so this
// is what the close of a file it was writing sees.
std::optional<int> dyingOfSignal(pid_t thread);

// The names, relative to folder (an absolute path without a trailing slash), of the files below
// folder that the thread's process has open for writing, as its descriptors show them.
std::vector<std::string> namesOpenForWriting(pid_t thread, const std::string& folder);

}  // namespace airh::folder
