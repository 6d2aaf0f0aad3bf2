#pragma once
// The backup of a handset into a backup folder, and the check of a folder against the handset,
// each one transaction; both front ends run them.
#include <chrono>
#include <cstddef>
#include <vector>

#include "AirHBookmark.h"
#include "AirHFile.h"
#include "AirHPhone.h"
#include "BackupFolder.h"
#include "BackupManifest.h"
#include "BackupPlan.h"
#include "ProgressProtocol.h"

namespace airh {

// What a backup reports. openProgressForWindow, notifyException and closeProgress frame the
// transaction as in every operation. The values run from 0 to 1 through the listing, again
// through the bookmarks, and then, after filesToRead, count the files read as readFileFrom's do
// (the files done plus the share of the next). shouldCopyFile stops the backup between files.
class BackupProgress : public ProgressProtocol {
public:
    // The files this backup reads, in the order read (none when nothing changed).
    virtual void filesToRead(const std::vector<AirHFile>& files) { (void)files; }
    // The copy of a file is complete and recorded in the manifest.
    virtual void fileBackedUp(const PlannedFile& file) { (void)file; }
};

struct BackupSummary {
    BackupPlan plan;
    std::size_t bookmarkCount = 0;
    std::size_t filesRead = 0;  // copies completed
    bool stopped = false;       // stopped between files; the files after were not read
};

// Lists the handset, reads its bookmarks and then the files the plan reads (every file with
// full), in one transaction. Each copy is recorded in the manifest as soon as it is complete, so
// that a backup that fails or is stopped leaves every copy it completed, the earlier ones intact,
// and a manifest that the next backup goes on from. now: the backup's time. False when the
// handset refused the password (the folder is then as it was). Raises AirHPhoneException (the
// line, the handset, a copy that cannot be written) and BackupFolderError.
bool backUpHandset(AirHPhone& phone, const std::string& password, BackupFolder& folder, bool full,
                   BackupProgress& progress, BackupSummary& summary,
                   AirHFile::Date now = std::chrono::system_clock::now());

struct BackupCheck {
    std::vector<AirHFile> newOnHandset;        // listed, and not in the backup
    std::vector<AirHFile> changedOnHandset;    // listed under the same bytes, other size or date
    std::vector<BackupEntry> goneFromHandset;  // in the backup as current, no longer listed
    std::vector<BackupEntry> missingCopies;    // recorded, but not in the folder
    std::vector<BackupEntry> damagedCopies;    // in the folder, but not the data recorded
    bool bookmarksChanged = false;  // the handset's bookmarks are not the backup's
    bool bookmarksDamaged = false;  // the backup has no bookmarks, or not those it recorded
    bool lastBackupIncomplete = false;

    bool inStep() const;
};

// Compares the handset's listing and bookmarks (one transaction, no file data read) with the
// manifest, and every recorded copy in the folder with its size and SHA-256. False when the
// handset refused the password.
bool checkBackup(AirHPhone& phone, const std::string& password, const BackupFolder& folder,
                 ProgressProtocol& progress, BackupCheck& check);

// Whether the folder holds the copy of an entry with the data the manifest recorded (its size and
// SHA-256); a copy that is missing or cannot be read is not whole. A restore sends no other.
bool copyIsWhole(const BackupFolder& folder, const BackupEntry& entry);

// The bookmarks a backup holds, from its property list. Raises BackupFolderError when they
// cannot be read or are not the ones its manifest recorded.
std::vector<AirHBookmark> backedUpBookmarks(const BackupFolder& folder);

}  // namespace airh
