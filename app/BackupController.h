#pragma once
// File > Back Up Handset... and File > Restore From Backup...: the handset's files and bookmarks
// into a backup folder and back, as the window runs them.
#include <QFileDialog>
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "AirHFile.h"
#include "AppOptions.h"
#include "BackupManifest.h"

class PasswordController;
class ProgressController;
class TransactionRunner;

// Runs the library's backup and restore through the window's transaction frame (password sheet,
// progress sheet, failure alert) and shows a summary at the end. The folder is chosen in a folder
// chooser that opens at the one used last, so that backing up again is one click; it is
// remembered across runs (kFolderKey).
//
// The backup reads the handset's list and bookmarks and then the files that changed since the
// last backup into that folder, in one transaction, on one progress sheet that turns into a copy's
// sheet (file under way, bytes, time left, the stop between files) once the files are known.
//
// The restore reads the handset's list, puts back the files of the backup that it lacks, asks
// before it replaces files that it holds otherwise, and before it replaces the bookmarks; every
// copy is checked against the backup's record before anything is sent, and the list read after
// the copy confirms that each file arrived whole.
//
// It keeps the manifest of the last backup in the remembered folder, for the file list to mark
// the files that backup does not hold.
class BackupController : public QObject {
    Q_OBJECT
public:
    // The settings key of the folder backed up into or restored from last.
    static constexpr char kFolderKey[] = "BackupFolder";
    // The action messages of the failure alerts.
    static constexpr char kBackUpFailure[] =
        QT_TRANSLATE_NOOP("BackupController", "Couldn't back up the AIR-EDGE PHONE.");
    static constexpr char kRestoreFailure[] = QT_TRANSLATE_NOOP(
        "BackupController", "Couldn't restore the backup into the AIR-EDGE PHONE.");

    BackupController(QWidget* window, ProgressController& progressController,
                     PasswordController& passwordController, AppOptions options,
                     QObject* parent = nullptr);
    ~BackupController() override;

    // The folder chooser, opened at the remembered folder; the backup or the restore runs once
    // a folder is chosen and the chooser has gone.
    void chooseFolderAndBackUp();
    void chooseFolderAndRestore();
    // The chooser while it is up.
    QFileDialog* folderChooser() const { return chooser_.data(); }

    // The backup into folder, and the restore from it; each remembers the folder.
    void backUpInto(const QString& folder);
    void restoreFrom(const QString& folder);

    // The folder used last; empty when none.
    QString rememberedFolder() const;
    // The manifest of the backup in the remembered folder, as last read; none when it holds
    // none (or none could be read).
    const std::shared_ptr<const airh::BackupManifest>& lastBackup() const { return lastBackup_; }

signals:
    // The last backup has changed (another folder, a new backup), or was read again.
    void lastBackupChanged();
    // The handset's list as the restore's confirmation read it.
    void handsetListRead(const std::vector<AirHFile>& files);

private:
    struct Restore;

    void chooseFolder(const QString& title, const QString& acceptLabel, const char* objectName,
                      void (BackupController::*run)(const QString&));
    void rememberFolder(const QString& folder);
    void readLastBackup();
    void readListForRestore(const std::shared_ptr<Restore>& restore);
    void askAboutRestore(const std::shared_ptr<Restore>& restore);
    void continueRestoreSoon(const std::shared_ptr<Restore>& restore);
    void sendRestoredFiles(const std::shared_ptr<Restore>& restore);
    void confirmRestoredFiles(const std::shared_ptr<Restore>& restore);
    void writeRestoredBookmarks(const std::shared_ptr<Restore>& restore);
    void showRestoreSummary(const std::shared_ptr<Restore>& restore);

    QPointer<QWidget> window_;
    ProgressController& progressController_;
    AppOptions options_;
    TransactionRunner* transactionRunner_;
    QPointer<QFileDialog> chooser_;
    std::shared_ptr<const airh::BackupManifest> lastBackup_;
};
