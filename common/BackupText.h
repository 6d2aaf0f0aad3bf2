#pragma once
// The backup's texts that both front ends show, in the user's language: why a folder cannot
// serve, what a backup did, and why a restore sends nothing.
#include <cstddef>
#include <string>

#include "Backup.h"
#include "BackupFolder.h"

namespace airh {

// Why the folder cannot be used, naming it.
std::string backupFolderFailureText(const BackupFolderError& error);

// "Backed up into DIR: 2 new, 1 changed, 17 unchanged, 1 gone; 12 bookmarks."
std::string backupSummaryText(const BackupSummary& summary, const std::string& folder);

// "Restored from DIR: 3 files sent, 17 already there, 1 left alone."
std::string restoreSummaryText(const std::string& folder, std::size_t sent,
                               std::size_t alreadyThere, std::size_t leftAlone);

// A file a backup read, for the list after the summary: "new: photo.jpg", "changed: memo.txt".
std::string backupChangeText(const PlannedFile& file);
// A file the handset no longer lists: "gone (kept in the backup): old.jpg".
std::string backupGoneText(const BackupEntry& entry);
// After a backup that failed: what the folder holds.
std::string backupKeptText(const std::string& folder, std::size_t filesRead);
// After a backup stopped between files.
std::string backupStoppedText(std::size_t filesRead, std::size_t filesToRead);

// A restore refused before anything was sent: the copy of entry is missing or damaged.
std::string damagedCopyText(const BackupEntry& entry);
// The same for the bookmarks of the backup, which the handset cannot take.
std::string unwritableBookmarksText();

}  // namespace airh
