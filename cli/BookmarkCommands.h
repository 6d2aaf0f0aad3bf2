#pragma once
// The commands for the handset's browser bookmarks: export and import.
#include "CommandContext.h"

namespace airh::cli {

// Writes the handset's bookmarks to a file or standard output in one of the bookmark formats.
void exportBookmarks(CommandContext& context);
// Writes the bookmarks of a file into the handset, once every one of them has been checked.
void importBookmarks(CommandContext& context);

}  // namespace airh::cli
