#pragma once
// What a backup does with each file of the handset, decided from the listing and the manifest of
// the last backup alone: which files to read, under which local names, and which are gone.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "AirHFile.h"
#include "BackupManifest.h"

namespace airh {

enum class BackupChange {
    New,        // no backup holds it (or only a copy of an earlier file of that name, now gone)
    Changed,    // listed under the same name bytes with another size or date
    Unchanged,  // same name bytes, size and date, and its copy is in the folder
    Missing,    // unchanged, but its copy is missing from the folder or not its size: read again
};

struct PlannedFile {
    AirHFile listed;
    BackupChange change = BackupChange::New;
    bool read = false;       // its data is read in this backup
    std::string localName;   // where its data is, or goes, in the files folder
};

struct BackupPlan {
    // One a file of the listing, in its order. A name the listing repeats names one file to the
    // handset, and is planned once.
    std::vector<PlannedFile> files;
    // The manifest's current entries (their positions) that the listing no longer shows.
    std::vector<std::size_t> gone;

    std::vector<const PlannedFile*> toRead() const;
    std::int64_t bytesToRead() const;
    std::size_t count(BackupChange change) const;
};

// What is in the folder, as the plan needs to know it: the size of the local file in the files
// folder under a name (none when there is nothing, or no plain file), and whether a name is taken
// there by anything at all.
struct BackupFolderView {
    std::function<std::optional<std::int64_t>(const std::string& localName)> fileSize;
    std::function<bool(const std::string& localName)> occupied;
};

// full: read every file, whatever the manifest says. A new file takes its name from the handset
// as airh get does (made safe, numbered when taken): never a name that the folder holds or that
// the manifest gives another file, gone ones included, so no copy is ever overwritten by another.
BackupPlan planBackup(const BackupManifest& last, const std::vector<AirHFile>& listing, bool full,
                      const BackupFolderView& folder);

}  // namespace airh
