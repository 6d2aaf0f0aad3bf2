#pragma once
// `airh mount`: the handset as a folder that every program can use.
#include "CommandContext.h"

namespace airh::cli {

// Checks that a mount can be made on the command line's folder and the password with one
// listing, mounts, tells on standard output where, serves until unmounted or interrupted, and
// always unmounts. Failures are raised as for every command: CliFailure (exit 3 for the
// password), or the library's AirHPhoneException when the handset cannot be reached.
void mountHandset(CommandContext& context);

}  // namespace airh::cli
