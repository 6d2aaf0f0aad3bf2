// The incremental plan of a backup.
#include "BackupPlan.h"

#include <algorithm>
#include <climits>
#include <set>

#include "LocalNames.h"

namespace airh {

// Matches the handset's listing against the last manifest and the folder's contents, to settle for
// each listed name whether its data is fetched and under which local name. planBackup does the
// matching and learns about the folder only through the two callbacks it is given; the members sum
// up the result. The pointers toRead returns point into files, so they hold only while that vector
// is left unchanged.
std::vector<const PlannedFile*> BackupPlan::toRead() const {
    std::vector<const PlannedFile*> read;
    for (const PlannedFile& file : files)
        if (file.read) read.push_back(&file);
    return read;
}

// A negative listed size counts as 0, so it cannot lower the total.
std::int64_t BackupPlan::bytesToRead() const {
    std::int64_t bytes = 0;
    for (const PlannedFile& file : files)
        if (file.read) bytes += std::max<std::int32_t>(file.listed.fileSize(), 0);
    return bytes;
}

std::size_t BackupPlan::count(BackupChange change) const {
    return static_cast<std::size_t>(
        std::count_if(files.begin(), files.end(),
                      [&](const PlannedFile& file) { return file.change == change; }));
}

BackupPlan planBackup(const BackupManifest& last, const std::vector<AirHFile>& listing, bool full,
                      const BackupFolderView& folder) {
    BackupPlan plan;
    // Names no new file may take: those of every entry, and those given out in this plan.
    std::set<std::string> taken;
    for (const BackupEntry& entry : last.files) taken.insert(entry.localName);
    auto freeName = [&](const std::optional<std::string>& handsetName) {
        const std::string safe = safeFileName(handsetName.value_or(""));
        std::string name = safe;
        for (int n = 1; (taken.count(name) || folder.occupied(name)) && n < INT_MAX; ++n)
            name = numberedFileName(safe, n);
        // Claimed at once, as the folder does not hold it yet: two new files with the same safe
        // name would otherwise share one copy.
        taken.insert(name);
        return name;
    };

    std::set<std::string> listed;
    for (const AirHFile& file : listing) {
        const std::string bytes = file.fileNameBytes().value_or("");
        if (!listed.insert(bytes).second) continue;
        PlannedFile planned;
        planned.listed = file;
        const BackupEntry* entry = last.current(bytes);
        if (!entry) {
            planned.change = BackupChange::New;
            planned.localName = freeName(file.fileName());
        } else {
            planned.localName = entry->localName;
            // The listing is compared first, so Missing implies that the handset's file is still
            // the recorded one. No size from the folder differs from every number: a recorded 5000
            // is Missing against none as well as against 4096.
            if (!entry->describes(file)) planned.change = BackupChange::Changed;
            else if (folder.fileSize(entry->localName) != std::int64_t(entry->size))
                planned.change = BackupChange::Missing;
            else planned.change = BackupChange::Unchanged;
        }
        // A full backup leaves change as found, so a file counted as Unchanged may still be read.
        planned.read = full || planned.change != BackupChange::Unchanged;
        plan.files.push_back(std::move(planned));
    }
    for (std::size_t i = 0; i < last.files.size(); ++i) {
        const BackupEntry& entry = last.files[i];
        // These positions index last.files, so they hold only while its order stays the same.
        if (!entry.gone && !listed.count(entry.nameBytes)) plan.gone.push_back(i);
    }
    return plan;
}

}  // namespace airh
