#pragma once
// Starts the desktop utility for the user, from a notice's action.
#include <string>

namespace airh::cli {

// What the utility is to do once its window is open.
enum class UtilityStart { Show, BackUp };

// Starts ah-k3001v (the one beside this program, else the first on the PATH) on its own, with
// --device devicePath when one is given, and --back-up for UtilityStart::BackUp. Returns an empty
// text when it started, else why not.
std::string openUtility(const std::string& devicePath, UtilityStart start = UtilityStart::Show);

}  // namespace airh::cli
