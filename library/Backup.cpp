// A backup and its check, run inside one transaction each.
#include "Backup.h"

#include <unistd.h>

#include "AirHPhoneException.h"
#include "BackupDigest.h"
#include "BookmarkFormats.h"
#include "BookmarkImport.h"

namespace airh {

namespace {

// Passes the reports of one exchange on to the backup's progress object, the file copies' as
// the count of the whole backup's files.
class ExchangeProgress : public ProgressProtocol {
public:
    // firstFile shifts an exchange's own numbering, which starts at 0, to the place of its first
    // file in the whole backup. It stays 0 for the listing and bookmark exchanges.
    ExchangeProgress(ProgressProtocol& outer, std::size_t firstFile = 0)
        : outer_(outer), firstFile_(firstFile) {}
    // Dropped, like closeProgress and notifyException below: an exchange runs inside a transaction
    // that was given the outer object itself, so only values and copy or stop questions are passed
    // on.
    void openProgressForWindow(AirHWindow, double, const std::optional<std::string>&) override {}
    void updateProgressDoubleValue(double value) override {
        // With firstFile_ 3, a file that is half copied reports 0.5 and the outer object gets 3.5.
        outer_.updateProgressDoubleValue(static_cast<double>(firstFile_) + value);
    }
    void closeProgress() override {}
    void notifyException(const std::exception&) override {}
    bool shouldCopyFile(std::size_t number) override {
        return outer_.shouldCopyFile(firstFile_ + number);
    }
    bool shouldStopFile(std::size_t number) override {
        return outer_.shouldStopFile(firstFile_ + number);
    }

private:
    ProgressProtocol& outer_;
    std::size_t firstFile_;
};

// Replaces the entry the manifest finds under the same name bytes, so a file read again does not
// get a second entry; otherwise appends.
void record(BackupManifest& manifest, BackupEntry entry) {
    if (BackupEntry* current = manifest.current(entry.nameBytes)) *current = std::move(entry);
    else manifest.files.push_back(std::move(entry));
}

}  // namespace

// Works on its own copy of the manifest and saves it at each stage, so what is on disk describes
// the files committed so far even when the line fails midway.
bool backUpHandset(AirHPhone& phone, const std::string& password, BackupFolder& folder, bool full,
                   BackupProgress& progress, BackupSummary& summary, AirHFile::Date now) {
    folder.discardIncomplete();
    BackupManifest manifest = folder.manifest();
    return phone.runExchanges(password, progress, 1.0, std::nullopt, [&] {
        // Cleared only once the exchange runs; a call that fails before that leaves the caller's
        // summary untouched.
        summary = {};
        ExchangeProgress exchangeProgress(progress);
        std::vector<AirHFile> listing;
        phone.exchangeDirectory(listing, exchangeProgress);
        std::vector<AirHBookmark> bookmarks;
        phone.exchangeBookmarks(bookmarks, exchangeProgress);
        summary.bookmarkCount = bookmarks.size();

        manifest.bookmarks = folder.saveBookmarks(bookmarks);
        summary.plan = planBackup(manifest, listing, full, folder.view());
        // The plan's gone values are indexes into manifest.files, so they are used before record()
        // can append to it.
        for (std::size_t gone : summary.plan.gone) manifest.files[gone].gone = now;
        manifest.time = now;
        // Saved as incomplete before the first file is read. Only the end of an unstopped run sets
        // it to true, so an interrupted backup stays recognisable.
        manifest.complete = false;
        folder.saveManifest(manifest);

        // These are pointers, so summary.plan must not be altered while the loop below uses them.
        const std::vector<const PlannedFile*> toRead = summary.plan.toRead();
        std::vector<AirHFile> records;
        for (const PlannedFile* planned : toRead) records.push_back(planned->listed);
        progress.filesToRead(records);

        // One exchange per file, not one for the whole list, so each finished copy can be
        // committed and recorded before the next begins.
        for (std::size_t number = 0; number < toRead.size(); ++number) {
            const PlannedFile& planned = *toRead[number];
            const std::filesystem::path temporary = folder.newTemporary();
            std::vector<std::string> destinations{temporary.string()};
            ExchangeProgress fileProgress(progress, number);
            try {
                phone.exchangeFilesFrom({planned.listed}, destinations, fileProgress);
            } catch (...) {
                ::unlink(temporary.c_str());
                throw;
            }
            // exchangeFilesFrom removes a destination only after a complete copy. One still in the
            // list, without an exception, means shouldCopyFile refused the file.
            if (!destinations.empty()) {  // stopped before this file
                ::unlink(temporary.c_str());
                summary.stopped = true;
                break;
            }
            BackupEntry entry = BackupEntry::fromListing(planned.listed);
            entry.localName = planned.localName;
            // The digest kept here is what copyIsWhole later compares the copy with.
            entry.sha256 = folder.commit(temporary, planned.localName);
            record(manifest, std::move(entry));
            folder.saveManifest(manifest);
            ++summary.filesRead;
            progress.fileBackedUp(planned);
        }
        if (!summary.stopped) {
            manifest.complete = true;
            folder.saveManifest(manifest);
        }
    });
}

// lastBackupIncomplete plays no part in the answer; a caller who cares must look at it separately.
bool BackupCheck::inStep() const {
    return newOnHandset.empty() && changedOnHandset.empty() && goneFromHandset.empty() &&
           missingCopies.empty() && damagedCopies.empty() && !bookmarksChanged &&
           !bookmarksDamaged;
}

bool copyIsWhole(const BackupFolder& folder, const BackupEntry& entry) {
    const std::optional<std::int64_t> size = folder.view().fileSize(entry.localName);
    // The size is compared first, which spares reading and hashing a copy that is missing or of
    // another length.
    if (!size || *size != entry.size) return false;
    try {
        return BackupDigest::ofFile(folder.filePath(entry.localName)) == entry.sha256;
    } catch (const AirHPhoneException&) {
        return false;  // a copy that cannot be read is no copy
    }
}

// Each failure caught here leaves as a BackupFolderError, the type checkBackup turns into
// bookmarksDamaged.
std::vector<AirHBookmark> backedUpBookmarks(const BackupFolder& folder) {
    const BackupManifest& manifest = folder.manifest();
    const std::filesystem::path path = folder.bookmarksPath(BookmarkFormat::Plist);
    if (!manifest.bookmarks)
        throw BackupFolderError(BackupFolderError::Kind::NoBackup, path, "no bookmarks recorded");
    std::string data;
    try {
        data = readBookmarkFileData(path);
    } catch (const AirHPhoneException& failure) {
        throw BackupFolderError(BackupFolderError::Kind::System, path,
                                failure.detail().empty() ? failure.what() : failure.detail());
    }
    // Checked on the raw bytes before parsing, so a file that still parses but was altered is
    // refused too.
    if (BackupDigest::of(data) != manifest.bookmarks->sha256)
        throw BackupFolderError(BackupFolderError::Kind::ManifestUnreadable, path,
                                "not the bookmarks the manifest recorded");
    try {
        return importBookmarks(data, BookmarkFormat::Plist).bookmarks;
    } catch (const std::exception& failure) {
        throw BackupFolderError(BackupFolderError::Kind::ManifestUnreadable, path,
                                failure.what());
    }
}

bool checkBackup(AirHPhone& phone, const std::string& password, const BackupFolder& folder,
                 ProgressProtocol& progress, BackupCheck& check) {
    std::vector<AirHFile> listing;
    std::vector<AirHBookmark> bookmarks;
    bool done = phone.runExchanges(password, progress, 1.0, std::nullopt, [&] {
        ExchangeProgress exchangeProgress(progress);
        phone.exchangeDirectory(listing, exchangeProgress);
        phone.exchangeBookmarks(bookmarks, exchangeProgress);
    });
    // check is left as it was when the handset could not be read.
    if (!done) return false;

    check = {};
    const BackupManifest& manifest = folder.manifest();
    check.lastBackupIncomplete = !manifest.complete;
    const BackupPlan plan = planBackup(manifest, listing, false, folder.view());
    for (const PlannedFile& file : plan.files) {
        if (file.change == BackupChange::New) check.newOnHandset.push_back(file.listed);
        if (file.change == BackupChange::Changed) check.changedOnHandset.push_back(file.listed);
    }
    for (std::size_t gone : plan.gone) check.goneFromHandset.push_back(manifest.files[gone]);

    const BackupFolderView view = folder.view();
    // Entries marked gone are checked as well, since the loop does not look at that mark.
    for (const BackupEntry& entry : manifest.files) {
        // copyIsWhole is also false for a missing copy, so this test comes first to keep the two
        // lists apart.
        if (!view.fileSize(entry.localName)) check.missingCopies.push_back(entry);
        else if (!copyIsWhole(folder, entry)) check.damagedCopies.push_back(entry);
    }

    try {
        // The lists are compared in order, so the same bookmarks in another sequence count as
        // changed.
        check.bookmarksChanged = backedUpBookmarks(folder) != bookmarks;
    } catch (const BackupFolderError&) {
        check.bookmarksDamaged = true;
        // Without a usable saved list there is nothing to compare with, so the bookmarks count as
        // changed too. This includes a manifest that records none.
        check.bookmarksChanged = true;
    }
    return true;
}

}  // namespace airh
