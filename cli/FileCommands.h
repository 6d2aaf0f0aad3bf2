#pragma once
// The commands for the handset's files: list, get and put.
#include "CommandContext.h"

namespace airh::cli {

// Prints the handset's files as a table, or as JSON with --json.
void listFiles(CommandContext& context);
// Copies the named handset files into a folder, each under a free local name.
void getFiles(CommandContext& context);
// Copies local files into the handset, refusing to replace one of its files unless told to.
void putFiles(CommandContext& context);

}  // namespace airh::cli
