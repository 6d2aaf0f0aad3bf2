#pragma once
// Copies into the handset as airh's commands make them (put, restore): sent in one transaction
// that a Ctrl-C never leaves inside a request, and confirmed by the listing afterwards.
#include <cstdint>
#include <string>
#include <vector>

#include "AirHFile.h"
#include "CommandContext.h"

namespace airh::cli {

// Sends the local files at paths, each under its own name, or with targets (one per path) under
// the name and type bytes of its target, and returns those whose bytes all left. sizes: of the
// files, for the progress bar. The first Ctrl-C of several files stops after the file under way,
// the next one (the first of one file) ends the file under way with zero bytes; only a third
// abandons the line. Raises CliFailure (kExitStopped when stopped) naming a file left incomplete.
std::vector<AirHFile> sendFilesToHandset(CommandContext& context,
                                         const std::vector<std::string>& paths,
                                         const std::vector<AirHFile>& targets,
                                         const std::vector<std::int64_t>& sizes);

// Reads the handset's listing once and raises CliFailure naming the files of sent that it does not
// show whole: the handset acknowledges no upload.
void confirmStoredOnHandset(CommandContext& context, const std::vector<AirHFile>& sent);

}  // namespace airh::cli
