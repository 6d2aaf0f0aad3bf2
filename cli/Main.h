#pragma once
// The whole tool as one function: main() passes it the command line.
#include <string>
#include <vector>

namespace airh::cli {

// The whole tool: parses args (without the program name), runs the command, reports any failure
// on standard error, and returns the exit status.
int airhMain(const std::vector<std::string>& args);

}  // namespace airh::cli
