#pragma once
// backup, backup --check and restore: the whole handset into a folder and back.
#include "CommandContext.h"

namespace airh::cli {

// Backs the handset up into the folder, or with --check compares the two.
void backUpHandsetCommand(CommandContext& context);
// Puts a backup's files, and with --bookmarks its bookmarks, back on the handset.
void restoreHandsetCommand(CommandContext& context);

}  // namespace airh::cli
