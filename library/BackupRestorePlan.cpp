// The restore plan.
#include "BackupRestorePlan.h"

#include <algorithm>
#include <map>

#include "HandsetNames.h"
#include "ShiftJISCodec.h"

namespace airh {

namespace {

// "files/NAME" is the copy of that local name and no other; anything else is a handset name.
bool chosenBy(const BackupEntry& entry, const std::string& typedName) {
    const std::string prefix = std::string(kBackupFilesFolder) + "/";
    // Returns either way: a name that begins with the prefix is never tried as a handset name.
    if (typedName.rfind(prefix, 0) == 0) return entry.localName == typedName.substr(prefix.size());
    const std::optional<std::string> wanted = ShiftJISCodec::encode(typedName);
    if (!wanted || !entry.name) return false;
    // Both texts pass through the same encoder, so two spellings that give the same bytes match.
    // An entry without a decoded name can be reached only by its path.
    return ShiftJISCodec::encode(*entry.name) == wanted;
}

}  // namespace

RestorePlan planRestore(const BackupManifest& manifest, const std::vector<AirHFile>& listing,
                        const std::vector<std::string>& names) {
    RestorePlan plan;
    std::vector<bool> chosen(manifest.files.size(), false);
    if (names.empty()) {
        for (std::size_t i = 0; i < manifest.files.size(); ++i) {
            chosen[i] = !manifest.files[i].gone;
            // Counted only when no names are given; with names, this stays 0.
            if (manifest.files[i].gone) ++plan.goneLeftOut;
        }
    } else {
        for (const std::string& name : names) {
            // Of the files held under one name's bytes, the current one, else the latest gone.
            std::map<std::string, std::size_t> best;
            for (std::size_t i = 0; i < manifest.files.size(); ++i) {
                const BackupEntry& entry = manifest.files[i];
                if (!chosenBy(entry, name)) continue;
                auto found = best.find(entry.nameBytes);
                if (found == best.end()) {
                    best.emplace(entry.nameBytes, i);
                    continue;
                }
                const BackupEntry& held = manifest.files[found->second];
                // A current entry, once held, is never replaced. With copies gone on the 3rd and
                // the 5th and then a current one, the choice moves to each in turn; of two gone at
                // the same moment, the later in the manifest wins.
                if (held.gone && (!entry.gone || *entry.gone >= *held.gone)) found->second = i;
            }
            if (best.empty()) plan.unknownNames.push_back(name);
            for (const auto& [bytes, i] : best) {
                // Another name may have chosen a file under these bytes already: one upload each.
                for (std::size_t j = 0; j < chosen.size(); ++j)
                    if (j != i && chosen[j] && manifest.files[j].nameBytes == bytes)
                        chosen[j] = false;
                chosen[i] = true;
            }
        }
    }
    // Walking the flags rather than the names keeps the manifest's order, and gives a file named
    // twice one item.
    for (std::size_t i = 0; i < manifest.files.size(); ++i) {
        if (!chosen[i]) continue;
        const BackupEntry& entry = manifest.files[i];
        RestoreItem item{i, RestoreAction::Send};
        for (const AirHFile& listed : listing) {
            if (handsetNameBytes(listed) != entry.nameBytes) continue;
            // Only the size is compared, not the date: a listed file of equal size counts as
            // already there. The first listed match decides, and without one the action stays
            // Send.
            item.action = listed.fileSize() == entry.size ? RestoreAction::AlreadyThere
                                                          : RestoreAction::Differs;
            break;
        }
        plan.items.push_back(item);
    }
    return plan;
}

}  // namespace airh
