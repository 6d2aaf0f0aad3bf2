#pragma once
#include <QMainWindow>
#include <memory>

#include "AppOptions.h"

namespace Ui {
class MainWindow;
}
class DirectoryController;
class PasswordController;
class ProgressController;
class QLabel;
class QTableView;
class SecretStore;

// The one window: the list of the handset's files, a toolbar and menus with Refresh and Copy to
// Folder, and a status line with the number of files and what the keychain could not do. It makes
// the three controllers and wires them together.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    MainWindow(SecretStore& secretStore, AppOptions options, QWidget* parent = nullptr);
    ~MainWindow() override;

    DirectoryController& directoryController() const { return *directoryController_; }
    PasswordController& passwordController() const { return *passwordController_; }
    ProgressController& progressController() const { return *progressController_; }
    QTableView* tableView() const;
    QAction* refreshAction() const;
    QAction* copyToFolderAction() const;

private:
    void showFileCount();
    void showKeychainNotice(const QString& notice);

    std::unique_ptr<Ui::MainWindow> ui_;
    QLabel* fileCount_;
    QLabel* keychainNotice_;
    ProgressController* progressController_;
    PasswordController* passwordController_;
    DirectoryController* directoryController_;
};
