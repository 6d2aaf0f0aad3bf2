#pragma once
// The tool's command line: what the user asked for, checked against the command table before
// anything touches the handset, and the --help made from the same table.
#include <string>
#include <vector>

#include "CommandTable.h"
#include "Invocation.h"

namespace airh::cli {

// args without the program name. Options may stand before or after the command's operands;
// "--" ends the options, so that names beginning with "-" can be given.
Invocation parseCommandLine(const std::vector<std::string>& args,
                            const CommandTable& table = commandTable());

// The --help text.
std::string helpText(const CommandTable& table = commandTable());
// "airh 1.0.0"
std::string versionText();

}  // namespace airh::cli
