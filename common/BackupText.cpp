// The backup's texts, from the string table's context "airh".
#include "BackupText.h"

#include "TextUtil.h"
#include "UserText.h"

namespace airh {

namespace {

// Words the outcomes of backups and restores as translated text for the user. The functions keep
// no state and do no input or output: each takes a finished result, such as an error, a summary, a
// planned file or a few counts, picks a sentence and fills in its numbers and names. Names of
// files pass through printableText on the way, and a file without a name shows as an empty one.
std::string shownName(const std::optional<std::string>& name) {
    return printableText(name.value_or(""));
}

}  // namespace

std::string backupFolderFailureText(const BackupFolderError& error) {
    const std::string path = printableText(error.path().string());
    // Each kind with a sentence of its own returns from its case; what is left falls to the plain
    // form below the switch.
    switch (error.kind()) {
    case BackupFolderError::Kind::NotABackup:
        return translate("airh", "%1 holds other files and no backup; choose an empty "
                                 "folder, a new one or an earlier backup.")
            .arg(path);
    case BackupFolderError::Kind::NoBackup:
        return translate("airh", "%1 holds no backup.").arg(path);
    case BackupFolderError::Kind::InUse:
        return translate("airh", "%1 is in use by another backup or restore.").arg(path);
    case BackupFolderError::Kind::ManifestUnreadable:
        return translate("airh", "%1 cannot be read as the backup records it: %2")
            .arg(path, printableText(error.detail()));
    // A system error has no sentence here: the path and the error's own detail say it, as in
    // "path: detail".
    case BackupFolderError::Kind::System:
        break;
    }
    return path + ": " + printableText(error.detail());
}

std::string backupSummaryText(const BackupSummary& summary, const std::string& folder) {
    const BackupPlan& plan = summary.plan;
    // A file whose copy was missing from the backup counts as unchanged, since the file in the
    // handset did not change: 3 unchanged and 1 missing are shown as "4 unchanged".
    return translate("airh", "Backed up into %1: %2 new, %3 changed, %4 unchanged, %5 gone; %6 "
                             "bookmarks.")
        .arg(folder, plan.count(BackupChange::New), plan.count(BackupChange::Changed),
             plan.count(BackupChange::Unchanged) + plan.count(BackupChange::Missing),
             plan.gone.size(), summary.bookmarkCount);
}

std::string restoreSummaryText(const std::string& folder, std::size_t sent,
                               std::size_t alreadyThere, std::size_t leftAlone) {
    // Exactly one file has its own sentence, with the 1 written out, so %2 there is the count
    // already present, while in the general sentence it is the count sent. None sent takes the
    // plural: "0 files sent".
    if (sent == 1)
        return translate("airh", "Restored from %1: 1 file sent, %2 already there, %3 left alone.")
            .arg(folder, alreadyThere, leftAlone);
    return translate("airh", "Restored from %1: %2 files sent, %3 already there, %4 left alone.")
        .arg(folder, sent, alreadyThere, leftAlone);
}

std::string backupChangeText(const PlannedFile& file) {
    const std::string name = shownName(file.listed.fileName());
    // Lists every change without a default, so that a compiler can warn when a new one is added.
    switch (file.change) {
    case BackupChange::New: return translate("airh", "new: %1").arg(name);
    case BackupChange::Changed: return translate("airh", "changed: %1").arg(name);
    case BackupChange::Missing:
        return translate("airh", "read again (its copy was missing): %1").arg(name);
    // An unchanged file only gets this line when it is read anyway, hence "read again" and not
    // "unchanged".
    case BackupChange::Unchanged: return translate("airh", "read again: %1").arg(name);
    }
    // Only a value outside the listed changes gets here; the bare name is still better than no
    // text.
    return name;
}

std::string backupGoneText(const BackupEntry& entry) {
    return translate("airh", "gone (kept in the backup): %1").arg(shownName(entry.name));
}

std::string backupKeptText(const std::string& folder, std::size_t filesRead) {
    // Singular and plural are separate entries of the string table, so a change to one wording
    // needs the same change in the other.
    if (filesRead == 1)
        return translate("airh", "The backup in %1 keeps what it held and the 1 file this run "
                                 "copied; the next backup goes on from there.")
            .arg(folder);
    return translate("airh", "The backup in %1 keeps what it held and the %2 files this run "
                             "copied; the next backup goes on from there.")
        .arg(folder, filesRead);
}

std::string backupStoppedText(std::size_t filesRead, std::size_t filesToRead) {
    // Needs no singular form, as the total follows the count: "Stopped after 1 of 8 files".
    return translate("airh", "Stopped after %1 of %2 files; the next backup goes on from there.")
        .arg(filesRead, filesToRead);
}

std::string damagedCopyText(const BackupEntry& entry) {
    // Gives both names, the handset's and that of the copy in the backup folder, so the user can
    // find the damaged copy even where the two differ.
    return translate("airh", "The backup's copy of %1 (%2) is missing or not the data it "
                             "recorded; nothing was sent.")
        .arg(shownName(entry.name), printableText(entry.localName));
}

std::string unwritableBookmarksText() {
    return translate("airh", "The backup's bookmarks cannot be written to the AIR-EDGE PHONE; "
                             "nothing was sent.");
}

}  // namespace airh
