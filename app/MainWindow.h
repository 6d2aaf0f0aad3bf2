#pragma once
// The one window: the list of the handset's files with its menus, toolbar and status line.
#include <QMainWindow>
#include <QPointer>
#include <memory>

#include "AppOptions.h"

namespace Ui {
class MainWindow;
}
class BackupController;
class BookmarksWindow;
class DirectoryController;
class DragOut;
class FileListView;
class PasswordController;
class PreferencesDialog;
class ProgressController;
class QAbstractNativeEventFilter;
class QLabel;
class SecretStore;

// A toolbar and menus with Refresh, Bookmarks, Back Up Handset, Restore From Backup and Copy to
// Folder, and a status line with the number of files, what became of the handset (unplugged, a
// copy stopped), how many files the last backup lacks and what the keychain could not do. It
// makes the controllers and the drag-out mechanics and wires them together, and opens the
// bookmarks window (one at a time); closing it ends the run, once the bookmarks window has let
// itself be closed, and a change of locale reaches the list's date column. A quit asked for while
// the handset is busy (the window then has a progress sheet on it, which takes its keys and, for
// Qt, its close box) waits for the exchange, and a copy into the handset asks first.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    MainWindow(SecretStore& secretStore, AppOptions options, QWidget* parent = nullptr);
    ~MainWindow() override;

    DirectoryController& directoryController() const { return *directoryController_; }
    PasswordController& passwordController() const { return *passwordController_; }
    ProgressController& progressController() const { return *progressController_; }
    BackupController& backupController() const { return *backupController_; }
    DragOut& dragOut() const { return *dragOut_; }
    FileListView* tableView() const;
    QAction* refreshAction() const;
    QAction* copyToFolderAction() const;
    QAction* bookmarksAction() const;
    QAction* backUpAction() const;
    QAction* restoreAction() const;
    // The bookmarks window while it is open.
    BookmarksWindow* bookmarksWindow() const;

public slots:
    // Opens the bookmarks window, which reads the handset's bookmarks, or brings it to the front.
    void showBookmarks();
    // Quit (the Quit key, the window's close box): closes the window, once an exchange with the
    // handset under way lets it (DirectoryController::quitWhenIdle).
    void requestQuit();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void showFileCount();
    void showKeychainNotice(const QString& notice);
    // How many files of the list the last backup does not hold.
    void showBackupNotice();

    std::unique_ptr<Ui::MainWindow> ui_;
    QLabel* fileCount_;
    QLabel* handsetNotice_;
    QLabel* backupNotice_;
    QLabel* keychainNotice_;
    ProgressController* progressController_;
    PasswordController* passwordController_;
    DirectoryController* directoryController_;
    BackupController* backupController_;
    DragOut* dragOut_;
    AppOptions options_;
    QPointer<BookmarksWindow> bookmarksWindow_;
    QPointer<PreferencesDialog> preferencesDialog_;
    // On X11, the close box of the window while a sheet blocks it.
    std::unique_ptr<QAbstractNativeEventFilter> closeBoxFilter_;
};
