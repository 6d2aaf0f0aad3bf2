#pragma once
// The names under which a mounted handset shows its files.
#include <string>
#include <vector>

#include "AirHFile.h"

namespace airh::folder {

// One name per record, in the listing's order, all of them different plain file names: the
// record's decoded name in its safe local form (a name that cannot be read as Shift_JIS is
// "unnamed"). Where an earlier record already shows that name (two byte sequences that decode
// alike, such as 87 90 and 81 E0, or names whose safe forms meet) the later one is numbered as
// copies out are ("photo-1.jpg"), skipping every name the listing itself holds.
std::vector<std::string> shownNames(const std::vector<AirHFile>& listing);

}  // namespace airh::folder
