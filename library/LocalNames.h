#pragma once
#include <filesystem>
#include <string>

// Local names for files copied out of the handset. Handset names are untrusted: whatever they
// hold, the result names a plain file directly inside the chosen folder.
namespace airh {

// A handset name made into a plain file name:
//   ""        -> "unnamed"
//   "." ".."  -> "_." "_.."      (never the folder itself or its parent)
//   "/" NUL   -> "_"             (each, wherever they stand; no path can be formed)
// Any other name is returned unchanged.
std::string safeFileName(const std::string& handsetName);

// The name with a number: stem "-" n "." extension (photo.jpg -> photo-2.jpg, "name" -> "name-2.",
// ".hidden" -> ".hidden-2."). A leading point starts a hidden name, not an extension.
std::string numberedFileName(const std::string& name, int n);

// The first name in folder that nothing occupies: the safe name itself, else "%@-%d.%@" of its
// stem, a number from 1 and its extension (photo.jpg -> photo-1.jpg -> photo-2.jpg; a name without
// extension gives "name-1."). Existence is tested without following links, so a dangling symbolic
// link counts as taken.
std::filesystem::path freeFileName(const std::filesystem::path& folder, const std::string& name);

// Creates an empty placeholder under the free name, exclusively: an existing file is never
// opened. When another program takes the name between the test and the creation, the next
// number is tried. Returns the placeholder's path; raises AirHPhoneException
// ("Couldn't create a file.", with the system's reason) when the folder refuses the file.
std::filesystem::path createPlaceholder(const std::filesystem::path& folder,
                                        const std::string& name);

}  // namespace airh
