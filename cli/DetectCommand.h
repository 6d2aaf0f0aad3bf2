#pragma once
// `airh detect`: what this computer shows of the handset, and with --probe which of its ttys
// answers as the handset.
#include "CommandContext.h"

namespace airh::cli {

// Prints the findings (and the probes) and returns when a handset was found, or with --probe
// when one answered; raises CliFailure otherwise, after the report.
void detectHandset(CommandContext& context);

}  // namespace airh::cli
