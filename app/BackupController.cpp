// The window's backup and restore.
#include "BackupController.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>
#include <exception>

#include "AirHPhone.h"
#include "AirHPhoneException.h"
#include "Alerts.h"
#include "Backup.h"
#include "BackupRestorePlan.h"
#include "BackupText.h"
#include "BookmarkFaults.h"
#include "HandsetNames.h"
#include "LibraryText.h"
#include "LocalPaths.h"
#include "ProgressController.h"
#include "TransactionRunner.h"

namespace {

QString fromText(const std::string& text) { return QString::fromStdString(text); }

// An absent name becomes an empty string, so callers can put the result in a list or a message
// without testing for it.
QString shownName(const std::optional<std::string>& name) {
    return QString::fromStdString(name.value_or(std::string()));
}

// The backup's reports on the window's progress sheet. The listing and the bookmarks run on the
// sheet the transaction opened; once the files to read are known, that sheet gives way to a
// copy's, which names the file under way, counts the bytes, tells the time left and offers to
// stop between files. The stop and the file numbers are the sheet's, for the whole backup.
class SheetBackupProgress : public airh::BackupProgress {
public:
    // Keeps references only, so both objects must outlive this one; backUpInto makes it on the
    // stack inside the operation, where that holds.
    SheetBackupProgress(ProgressController& sheet, ProgressProtocol& frame)
        : sheet_(sheet), frame_(frame) {}

    void openProgressForWindow(AirHWindow window, double maxValue,
                               const std::optional<std::string>& message) override {
        // Kept because filesToRead is not told the window, yet has to open a second sheet on it.
        window_ = window;
        frame_.openProgressForWindow(window, maxValue, message);
    }
    void updateProgressDoubleValue(double value) override {
        frame_.updateProgressDoubleValue(value);
    }
    void closeProgress() override { frame_.closeProgress(); }
    void notifyException(const std::exception& exception) override {
        frame_.notifyException(exception);
    }
    bool shouldCopyFile(std::size_t number) override { return frame_.shouldCopyFile(number); }
    bool shouldStopFile(std::size_t number) override { return frame_.shouldStopFile(number); }

    // With no files to read, the sheet already open stays up to the end. Otherwise the order
    // matters: the first sheet is closed, the stop and the description are set for the next
    // opening, and only then is the copy's sheet opened. Its maximum is the number of files, so
    // three files give 3.0.
    void filesToRead(const std::vector<AirHFile>& files) override {
        if (files.empty()) return;
        ProgressDescription description = ProgressController::describeCopyOut(files);
        description.message = BackupController::tr("Backing up the AIR-EDGE PHONE...");
        frame_.closeProgress();
        sheet_.offerStopBetweenFiles(true);
        sheet_.describeNextOpening(std::move(description));
        frame_.openProgressForWindow(window_, static_cast<double>(files.size()), std::nullopt);
    }

private:
    ProgressController& sheet_;
    ProgressProtocol& frame_;
    AirHWindow window_ = nullptr;
};

// What a failure inside a backup or a restore says: a folder's failure in the backup's words,
// anything else as every failure alert says it.
QString failureReason(const std::exception_ptr& failure) {
    // Rethrowing is the way to sort a stored exception by its type. The folder error has to be
    // caught ahead of the catch-all, which would otherwise take it too. The pointer must not be
    // null: std::rethrow_exception does not allow that.
    try {
        std::rethrow_exception(failure);
    } catch (const airh::BackupFolderError& error) {
        return fromText(airh::backupFolderFailureText(error));
    } catch (...) {
        return Alerts::failureReason(failure);
    }
}

}  // namespace

// A restore as it goes from the list read to the summary, across the questions it asks.
struct BackupController::Restore {
    QString path;
    // Stays open for the whole restore: entry() reads its manifest, and the copies are checked and
    // sent from it long after the list was read.
    std::unique_ptr<airh::BackupFolder> folder;
    std::vector<AirHFile> listing;
    // The pointers in missing, differing and sending point into plan.items. Once they are filled,
    // the plan must not be assigned again or its items added to, removed or reordered.
    airh::RestorePlan plan;
    std::vector<const airh::RestoreItem*> missing;    // the handset lacks them
    std::vector<const airh::RestoreItem*> differing;  // it holds them otherwise
    std::size_t alreadyThere = 0;
    bool filesAsked = false;
    bool replace = false;
    // The backup's bookmarks, when they can be put back; else why they cannot.
    std::optional<std::vector<AirHBookmark>> bookmarks;
    // Empty unless the backup has bookmarks that can't be put back. It is shown in the summary and
    // does not hold up the files.
    QString bookmarksLeftOut;
    bool bookmarksAsked = false;
    bool writeBookmarks = false;
    // The files sent, in order, and what came of them.
    std::vector<const airh::RestoreItem*> sending;
    // Taken from the phone object after the upload rather than from sending, so that after a stop
    // the confirmation looks only for files that were really sent.
    std::vector<AirHFile> sent;
    // Stopped between files, after this many: the rest, the bookmarks included, are not sent.
    std::optional<std::size_t> stoppedBefore;
    bool bookmarksWritten = false;

    // A plan item holds an index into the manifest's files, not the entry itself, so it has
    // meaning only together with this restore's own folder.
    const airh::BackupEntry& entry(const airh::RestoreItem* item) const {
        return folder->manifest().files[item->entry];
    }
};

// The runner's callback reads the member options_ each time it is called; the constructor's
// parameter of nearly the same name has been moved from by then and must not be used there.
BackupController::BackupController(QWidget* window, ProgressController& progressController,
                                   PasswordController& passwordController, AppOptions options,
                                   QObject* parent)
    : QObject(parent),
      window_(window),
      progressController_(progressController),
      options_(std::move(options)),
      transactionRunner_(new TransactionRunner(
          window, progressController, passwordController,
          [this](AirHPhone& phone) { options_.configurePhone(phone); }, this)) {
    // Emits lastBackupChanged while nothing outside can be connected yet, so whoever uses this
    // object has to call lastBackup() once for the first state.
    readLastBackup();
}

BackupController::~BackupController() = default;

// A QSettings made without arguments takes its place from the application's organization and name,
// so those must be set before the first controller is made. A missing key reads as an empty
// string.
QString BackupController::rememberedFolder() const {
    return QSettings().value(QLatin1String(kFolderKey)).toString();
}

// Stored absolute and cleaned, so it still means the same folder when the program is next started
// elsewhere: from /home/u, "b/../phone/" is kept as "/home/u/phone".
void BackupController::rememberFolder(const QString& folder) {
    QSettings().setValue(QLatin1String(kFolderKey),
                         QDir::cleanPath(QFileInfo(folder).absoluteFilePath()));
}

// Starts from no manifest and publishes whatever came of the attempt, so a folder without a
// readable backup clears the earlier one. The manifest is copied out because the folder object
// ends with the try block. Holders of the former shared pointer keep their own unchanged copy, and
// the signal goes out even if the content is the same.
void BackupController::readLastBackup() {
    std::shared_ptr<const airh::BackupManifest> manifest;
    const QString folder = rememberedFolder();
    if (!folder.isEmpty()) {
        try {
            const airh::BackupFolder backup(localPath(folder), airh::BackupFolder::Use::Read);
            manifest = std::make_shared<const airh::BackupManifest>(backup.manifest());
        } catch (const airh::BackupFolderError&) {
            // No backup there (yet, or any more): nothing to mark the files against.
        }
    }
    lastBackup_ = std::move(manifest);
    emit lastBackupChanged();
}

void BackupController::chooseFolderAndBackUp() {
    chooseFolder(tr("Back Up Handset"), tr("Back Up"), "backupFolderChooser",
                 &BackupController::backUpInto);
}

void BackupController::chooseFolderAndRestore() {
    chooseFolder(tr("Restore From Backup"), tr("Restore"), "restoreFolderChooser",
                 &BackupController::restoreFrom);
}

// The backup and the restore share this chooser and differ in their wording and in the member
// function passed as run.
void BackupController::chooseFolder(const QString& title, const QString& acceptLabel,
                                    const char* objectName,
                                    void (BackupController::*run)(const QString&)) {
    // Does nothing, without an alert, while a chooser is up or the line is in use. chooser_ is a
    // QPointer, so it becomes null by itself when the dialog deletes itself on closing, and the
    // next call gets through.
    if (chooser_ || TransactionRunner::lineBusy()) return;
    auto* chooser = new QFileDialog(window_, title);
    chooser->setObjectName(QLatin1String(objectName));
    chooser->setFileMode(QFileDialog::Directory);
    chooser->setOption(QFileDialog::ShowDirsOnly);
    chooser->setAcceptMode(QFileDialog::AcceptOpen);
    chooser->setLabelText(QFileDialog::Accept, acceptLabel);
    chooser->setAttribute(Qt::WA_DeleteOnClose);
    chooser->setWindowModality(Qt::WindowModal);
    // In the folder used last, so that choosing it again is one click; a folder of backups beside
    // it is a click away.
    const QString remembered = rememberedFolder();
    // The remembered folder may have been deleted or be on a disk that is not mounted now; the
    // home folder stands in for it.
    if (!remembered.isEmpty() && QFileInfo(remembered).isDir())
        chooser->setDirectory(remembered);
    else
        chooser->setDirectory(QDir::homePath());
    connect(chooser, &QFileDialog::fileSelected, this, [this, run](const QString& folder) {
        if (folder.isEmpty()) return;
        // The chooser tells its choice while it is still on screen; the exchange blocks the
        // window, so it starts from the event loop once the chooser has gone.
        QMetaObject::invokeMethod(
            this, [this, run, folder] { (this->*run)(folder); }, Qt::QueuedConnection);
    });
    chooser_ = chooser;
    // open() returns at once, unlike exec(); the rest happens in the fileSelected handler.
    // Cancelling selects nothing, so nothing runs.
    chooser->open();
}

// ---------------------------------------------------------------------------------------------
// Backup

void BackupController::backUpInto(const QString& path) {
    // A shared pointer around the unique one, so that the operation's closure and this function
    // hold the same folder. The reset after the run then closes it even though the closure still
    // exists; dropping only this function's reference would not.
    auto folder = std::make_shared<std::unique_ptr<airh::BackupFolder>>();
    try {
        *folder = std::make_unique<airh::BackupFolder>(localPath(path),
                                                       airh::BackupFolder::Use::Write);
    } catch (const airh::BackupFolderError& error) {
        Alerts::showFailure(window_, tr(kBackUpFailure),
                            fromText(airh::backupFolderFailureText(error)));
        return;
    }
    // Done only once the folder has opened, so a folder that can't be used does not displace the
    // remembered one. A backup that fails or is stopped later still leaves this folder remembered.
    rememberFolder(path);
    const QString shownPath = QDir::toNativeSeparators(path);
    // Shared by the operation, which fills it as it goes, the failure alert, which tells how many
    // files were kept, and the summary below.
    auto summary = std::make_shared<airh::BackupSummary>();
    TransactionRunner::Transaction transaction{
        .failureMessage = tr(kBackUpFailure),
        .operation = [this, folder, summary](AirHPhone& phone, const std::string& password,
                                             ProgressProtocol& progress) {
            SheetBackupProgress sheet(progressController_, progress);
            return airh::backUpHandset(phone, password, **folder, false, sheet, *summary);
        },
        .repeat = [this, path] { backUpInto(path); },
        .progressDescription = {.message = tr("Reading the list and the bookmarks of the "
                                              "AIR-EDGE PHONE...")},
    };
    transaction.showFailure = [this, summary, shownPath](const std::exception_ptr& failure,
                                                         const QString& details) {
        Alerts::showFailure(window_, tr(kBackUpFailure),
                            failureReason(failure) + QLatin1Char('\n') +
                                fromText(airh::backupKeptText(shownPath.toStdString(),
                                                              summary->filesRead)),
                            details);
    };
    const bool done = transactionRunner_->run(transaction);
    folder->reset();  // the folder's lock goes before its manifest is read again
    // Comes before the test of done, because a backup that failed or was stopped may also have
    // changed what the folder holds.
    readLastBackup();
    if (!done) return;

    // What was read, and what the handset no longer holds, unfolded below the summary.
    QStringList lines;
    // Counts the planned reads so that the list ends where the backup did. If A, C and D were to
    // be read, B was not, and the stop came after two files, A and C are listed, B is skipped, and
    // D ends the loop.
    std::size_t listed = 0;
    for (const airh::PlannedFile& file : summary->plan.files) {
        if (!file.read) continue;
        if (listed++ >= summary->filesRead) break;
        lines << fromText(airh::backupChangeText(file));
    }
    // The gone values are indexes into the manifest that was just read again. They are left out if
    // it could not be read, and an index past its end is passed over.
    if (lastBackup_)
        for (std::size_t gone : summary->plan.gone)
            if (gone < lastBackup_->files.size())
                lines << fromText(airh::backupGoneText(lastBackup_->files[gone]));
    const QString details = lines.join(QLatin1Char('\n'));
    if (summary->stopped) {
        Alerts::showNotice(window_, tr("The backup was stopped."),
                           fromText(airh::backupStoppedText(summary->filesRead,
                                                            summary->plan.toRead().size())),
                           details);
        return;
    }
    Alerts::showNotice(window_, tr("The AIR-EDGE PHONE is backed up."),
                       fromText(airh::backupSummaryText(*summary, shownPath.toStdString())),
                       details);
}

// ---------------------------------------------------------------------------------------------
// Restore

void BackupController::restoreFrom(const QString& path) {
    // Each later step and its callbacks hold this same object, which carries the answers and
    // results from one to the next and goes when the last callback lets go of it.
    auto restore = std::make_shared<Restore>();
    restore->path = QDir::toNativeSeparators(path);
    try {
        restore->folder = std::make_unique<airh::BackupFolder>(localPath(path),
                                                               airh::BackupFolder::Use::Read);
    } catch (const airh::BackupFolderError& error) {
        Alerts::showFailure(window_, tr(kRestoreFailure),
                            fromText(airh::backupFolderFailureText(error)));
        return;
    }
    rememberFolder(path);
    // Opens the same folder a second time while restore->folder is still open, so two openings for
    // reading must be able to exist side by side.
    readLastBackup();

    // The bookmarks are offered only when they can be put back as they are.
    if (restore->folder->manifest().bookmarks) {
        // A fault in the bookmarks or in reading them only sets the reason for leaving them out;
        // the files are restored all the same. With bookmarks unset, the question about them is
        // never asked.
        try {
            std::vector<AirHBookmark> bookmarks = airh::backedUpBookmarks(*restore->folder);
            if (airh::findBookmarkFaults(bookmarks).empty())
                restore->bookmarks = std::move(bookmarks);
            else
                restore->bookmarksLeftOut = tr("The backup's bookmarks can't be written to the "
                                               "AIR-EDGE PHONE; they were left out.");
        } catch (const airh::BackupFolderError& error) {
            restore->bookmarksLeftOut = fromText(airh::backupFolderFailureText(error));
        }
    }
    readListForRestore(restore);
}

void BackupController::readListForRestore(const std::shared_ptr<Restore>& restore) {
    const bool done = transactionRunner_->run({
        .failureMessage = tr(kRestoreFailure),
        .operation = [restore](AirHPhone& phone, const std::string& password,
                               ProgressProtocol& progress) {
            // A repeat runs this operation again on the same Restore, so entries from an earlier
            // attempt are dropped first.
            restore->listing.clear();
            return phone.readDirectory(restore->listing, password, progress);
        },
        .repeat = [this, restore] { readListForRestore(restore); },
    });
    // The plan and the lists of items are filled only past this point, so a repeat after a failure
    // does not add the same items twice.
    if (!done) return;

    const airh::BackupManifest& manifest = restore->folder->manifest();
    restore->plan = airh::planRestore(manifest, restore->listing, {});
    // A copy that is not the data the backup recorded is never put on the handset.
    for (const airh::RestoreItem& item : restore->plan.items) {
        // These are only counted. Nothing of them will be sent, so their copies are not checked
        // either.
        if (item.action == airh::RestoreAction::AlreadyThere) {
            ++restore->alreadyThere;
            continue;
        }
        // One damaged copy ends the whole restore before any question is asked. This includes
        // copies of files that differ, although the user might have chosen not to replace them.
        if (!airh::copyIsWhole(*restore->folder, restore->entry(&item))) {
            Alerts::showFailure(window_, tr(kRestoreFailure),
                                fromText(airh::damagedCopyText(restore->entry(&item))));
            return;
        }
        (item.action == airh::RestoreAction::Send ? restore->missing : restore->differing)
            .push_back(&item);
    }
    askAboutRestore(restore);
}

// Works as a small state machine, entered again after each answer. With two differing files and
// usable bookmarks, the first pass asks about the files, the second about the bookmarks, and the
// third sends. The asked flags are set before the alert is shown, so each pass moves on to the
// next step.
void BackupController::askAboutRestore(const std::shared_ptr<Restore>& restore) {
    // Files first, then the bookmarks: each question once, and both before anything is sent.
    if (!restore->differing.empty() && !restore->filesAsked) {
        restore->filesAsked = true;
        QStringList names;
        for (const airh::RestoreItem* item : restore->differing)
            names << shownName(restore->entry(item).name);
        Alerts::askToReplaceFromBackup(window_, names, this, [this, restore](bool replace) {
            restore->replace = replace;
            continueRestoreSoon(restore);
        });
        return;
    }
    if (restore->bookmarks && !restore->bookmarksAsked) {
        restore->bookmarksAsked = true;
        Alerts::askToRestoreBookmarks(window_, int(restore->bookmarks->size()), this,
                                      [this, restore](bool replace) {
                                          restore->writeBookmarks = replace;
                                          continueRestoreSoon(restore);
                                      });
        return;
    }
    // Files the handset lacks go first, then the replacements if they were agreed to: with three
    // missing and two differing, five are sent after a yes and three after a no.
    restore->sending = restore->missing;
    if (restore->replace)
        restore->sending.insert(restore->sending.end(), restore->differing.begin(),
                                restore->differing.end());
    sendRestoredFiles(restore);
}

void BackupController::continueRestoreSoon(const std::shared_ptr<Restore>& restore) {
    // From the event loop, once the alert that was answered has gone for good: the next question,
    // or the exchanges, whose progress sheet pumps events, never run inside the alert's own
    // handling of its button.
    QMetaObject::invokeMethod(
        this, [this, restore] { askAboutRestore(restore); }, Qt::QueuedConnection);
}

void BackupController::sendRestoredFiles(const std::shared_ptr<Restore>& restore) {
    // With no files to send there is nothing to confirm, so the second reading of the list is
    // skipped and the bookmarks come next.
    if (restore->sending.empty()) {
        writeRestoredBookmarks(restore);
        return;
    }
    // paths, targets and description.files run in parallel: the same position must mean the same
    // file in all three, which is why one loop fills them.
    std::vector<std::string> paths;
    std::vector<AirHFile> targets;
    ProgressDescription description{.message = tr("Restoring into the AIR-EDGE PHONE...")};
    for (const airh::RestoreItem* item : restore->sending) {
        const airh::BackupEntry& entry = restore->entry(item);
        paths.push_back(restore->folder->filePath(entry.localName).string());
        targets.push_back(entry.record());
        description.files.push_back({shownName(entry.name), entry.size});
    }
    // Made anew for each call, so a repeat does not name the incomplete file of an earlier
    // attempt.
    auto incomplete = std::make_shared<std::optional<AirHFile>>();
    TransactionRunner::Transaction transaction{
        .failureMessage = tr(kRestoreFailure),
        .operation = [restore, paths, targets, incomplete](
                         AirHPhone& phone, const std::string& password,
                         ProgressProtocol& progress) {
            // The phone object is at hand only inside the operation, so its records are copied out
            // here, on a normal return and on an exception alike. The bare throw passes on the
            // original exception with its type, which failureReason needs.
            auto keepRecord = [&] {
                restore->sent = phone.sentFiles();
                *incomplete = phone.incompleteFile();
            };
            try {
                const bool done = phone.writeFileFrom(paths, targets, password, progress);
                keepRecord();
                return done;
            } catch (...) {
                keepRecord();
                throw;
            }
        },
        .repeat = [this, restore] { sendRestoredFiles(restore); },
        .stoppableBetweenFiles = true,
        .progressDescription = std::move(description),
    };
    transaction.showFailure = [this, incomplete](const std::exception_ptr& failure,
                                                 const QString& details) {
        QString reason = failureReason(failure);
        // The handset keeps what it was sent of that file under its name.
        if (*incomplete)
            reason += QLatin1Char('\n') +
                      tr("Incomplete in the AIR-EDGE PHONE: \u201c%1\u201d")
                          .arg(shownName((*incomplete)->fileName()));
        Alerts::showFailure(window_, tr(kRestoreFailure), reason, details);
    };
    if (!transactionRunner_->run(transaction)) return;
    // Taken over at once, because the confirmation that follows runs its own transaction on the
    // same progress controller.
    restore->stoppedBefore = progressController_.stoppedBeforeFile();
    confirmRestoredFiles(restore);
}

void BackupController::confirmRestoredFiles(const std::shared_ptr<Restore>& restore) {
    // The handset acknowledges no upload: the files are restored once its list shows each whole.
    auto listing = std::make_shared<std::vector<AirHFile>>();
    const bool done = transactionRunner_->run({
        .failureMessage = tr(kRestoreFailure),
        .operation = [listing](AirHPhone& phone, const std::string& password,
                               ProgressProtocol& progress) {
            listing->clear();
            return phone.readDirectory(*listing, password, progress);
        },
        .repeat = [this, restore] { confirmRestoredFiles(restore); },
        .showFailure =
            [this](const std::exception_ptr& failure, const QString& details) {
                Alerts::showFailure(window_, tr(kRestoreFailure),
                                    failureReason(failure) + QLatin1Char('\n') +
                                        tr("The files were sent, but the AIR-EDGE PHONE's list "
                                           "could not be read to confirm them."),
                                    details);
            },
    });
    if (!done) return;
    // Emitted before the check, so listeners learn the handset's present list even when some files
    // turn out not to be whole.
    emit handsetListRead(*listing);
    const std::vector<AirHFile> notWhole = airh::filesNotStoredWhole(*listing, restore->sent);
    if (!notWhole.empty()) {
        QStringList names;
        for (const AirHFile& file : notWhole) names << shownName(file.fileName());
        using Kind = AirHPhoneException::Kind;
        const QString reason =
            localizedLibraryText(AirHPhoneException::message(Kind::NotStoredWhole));
        Alerts::showFailure(window_, tr(kRestoreFailure),
                            reason + QLatin1Char('\n') +
                                tr("Missing from its list, or listed with another size: %1")
                                    .arg(names.join(QStringLiteral(", "))));
        // Ends the restore here, so agreed bookmarks are not written after a faulty copy.
        return;
    }
    // Tests whether a stop was recorded, not its number, so a stop before the first file, which is
    // 0, counts too. Stopped after two of five files, the notice gives 2 of 5.
    if (restore->stoppedBefore) {
        // The files sent before the stop are whole on the handset; nothing more is sent.
        Alerts::showNotice(window_, tr("The restore was stopped."),
                           tr("%1 of %2 files were restored; the others were not sent.")
                               .arg(qulonglong(*restore->stoppedBefore))
                               .arg(qulonglong(restore->sending.size())));
        return;
    }
    writeRestoredBookmarks(restore);
}

// Needs both the user's yes and bookmarks fit to write; otherwise it goes straight to the summary.
// A failure ends without a summary, though the files are already on the handset, and a repeat
// writes the bookmarks alone.
void BackupController::writeRestoredBookmarks(const std::shared_ptr<Restore>& restore) {
    if (restore->writeBookmarks && restore->bookmarks) {
        ProgressDescription description = ProgressController::describeBookmarkWriting();
        const bool done = transactionRunner_->run({
            .failureMessage = tr(kRestoreFailure),
            .operation = [restore](AirHPhone& phone, const std::string& password,
                                   ProgressProtocol& progress) {
                return phone.writeBookmarks(*restore->bookmarks, password, progress);
            },
            .repeat = [this, restore] { writeRestoredBookmarks(restore); },
            .progressDescription = std::move(description),
        });
        if (!done) return;
        restore->bookmarksWritten = true;
    }
    showRestoreSummary(restore);
}

void BackupController::showRestoreSummary(const std::shared_ptr<Restore>& restore) {
    // Differing files count as left alone only if the user declined to replace them; otherwise
    // they are part of sending.
    const std::size_t leftAlone = restore->replace ? 0 : restore->differing.size();
    QStringList lines{fromText(airh::restoreSummaryText(restore->path.toStdString(),
                                                        restore->sending.size(),
                                                        restore->alreadyThere, leftAlone))};
    // Bookmarks that the user declined get no line at all: they were neither written nor left out
    // for a fault.
    if (restore->bookmarksWritten)
        lines << tr("The bookmarks in the AIR-EDGE PHONE are now the backup's %1.")
                     .arg(restore->bookmarks->size());
    else if (!restore->bookmarksLeftOut.isEmpty())
        lines << restore->bookmarksLeftOut;
    if (restore->plan.goneLeftOut == 1)
        lines << tr("1 file that was gone from the AIR-EDGE PHONE at the backup was left out.");
    else if (restore->plan.goneLeftOut > 1)
        lines << tr("%1 files that were gone from the AIR-EDGE PHONE at the backup were left out.")
                     .arg(restore->plan.goneLeftOut);
    // Can list all of sending as restored, because a stopped restore and one with files not stored
    // whole have both returned earlier.
    QStringList restored;
    for (const airh::RestoreItem* item : restore->sending)
        restored << tr("restored: %1").arg(shownName(restore->entry(item).name));
    Alerts::showNotice(window_,
                       restore->sending.empty() && !restore->bookmarksWritten
                           ? tr("Nothing was sent to the AIR-EDGE PHONE.")
                           : tr("The backup is restored."),
                       lines.join(QLatin1Char('\n')), restored.join(QLatin1Char('\n')));
}
