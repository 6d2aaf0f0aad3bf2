#pragma once
// What a restore puts back on the handset, decided from the backup's manifest and the handset's
// listing: the files it lacks, those it holds already, and those it holds otherwise.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "AirHFile.h"
#include "BackupManifest.h"

namespace airh {

enum class RestoreAction {
    Send,          // the handset lists no file under the recorded name bytes
    AlreadyThere,  // it lists one under those bytes with the recorded size
    Differs,       // it lists one under those bytes with another size: sent only to replace it
};

struct RestoreItem {
    std::size_t entry = 0;  // its position in the manifest's files
    RestoreAction action = RestoreAction::Send;
};

struct RestorePlan {
    std::vector<RestoreItem> items;       // in the manifest's order
    std::vector<std::string> unknownNames;  // names given that no file of the backup has
    std::size_t goneLeftOut = 0;          // files gone from the handset at the backup, not chosen
};

// names: the files to restore, each as the backup shows its handset name (compared as the
// handset's bytes, so メモ〜.txt finds メモ～.txt), or as the path of its copy in the folder
// ("files/photo-1.jpg", that copy alone); none: every file the handset still listed at the
// backup. A handset name that finds several files held under the same bytes (a file and earlier
// ones of that name that were gone) restores the current one, else the one gone last.
RestorePlan planRestore(const BackupManifest& manifest, const std::vector<AirHFile>& listing,
                        const std::vector<std::string>& names);

}  // namespace airh
