#pragma once
// Starts the desktop utility for the user, from a notice's action.
#include <string>

namespace airh::cli {

// Starts ah-k3001v (the one beside this program, else the first on the PATH) on its own, with
// --device devicePath when one is given. Returns an empty text when it started, else why not.
std::string openUtility(const std::string& devicePath);

}  // namespace airh::cli
