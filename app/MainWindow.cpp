// The window's widgets and actions, and the wiring of its controllers.
#include "MainWindow.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDir>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPointer>
#include <QStyle>
#include <functional>
#include <xcb/xcb.h>

#include "BackupController.h"
#include "BookmarksWindow.h"
#include "CopyOut.h"
#include "DirectoryController.h"
#include "DragFolderService.h"
#include "DragOut.h"
#include "FileListModel.h"
#include "FileListView.h"
#include "PasswordController.h"
#include "PreferencesDialog.h"
#include "ProgressController.h"
#include "TransactionRunner.h"
#include "XcbSupport.h"
#include "ui_MainWindow.h"

namespace {

// Qt passes no close request to a window that a sheet blocks, so a quit during a copy would go
// unheard: on X11 the window manager's request to close the window is taken here first, while
// the handset is busy.
class CloseBoxFilter : public QAbstractNativeEventFilter {
public:
    CloseBoxFilter(QWidget* window, std::function<void()> closeRequested)
        : window_(window), closeRequested_(std::move(closeRequested)) {}
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "xcb_generic_event_t" || !window_ || !TransactionRunner::lineBusy())
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7F) != XCB_CLIENT_MESSAGE) return false;
        const auto* request = reinterpret_cast<const xcb_client_message_event_t*>(event);
        xcb_connection_t* c = xcb_support::connection();

        if (!c || request->format != 32 || request->window != window_->winId() ||
            request->type != xcb_support::atom(c, "WM_PROTOCOLS") ||
            request->data.data32[0] != xcb_support::atom(c, "WM_DELETE_WINDOW"))
            return false;
        closeRequested_();
        return true;
    }

private:
    QPointer<QWidget> window_;
    std::function<void()> closeRequested_;
};

}  // namespace

MainWindow::MainWindow(SecretStore& secretStore, AppOptions options, QWidget* parent)
    : QMainWindow(parent), ui_(std::make_unique<Ui::MainWindow>()), options_(options) {
    ui_->setupUi(this);

    ui_->actionRefresh->setShortcut(QKeySequence::Refresh);
    ui_->actionRefresh->setIcon(
        QIcon::fromTheme(QStringLiteral("view-refresh"), style()->standardIcon(QStyle::SP_BrowserReload)));
    ui_->actionQuit->setShortcut(QKeySequence::Quit);
    connect(ui_->actionQuit, &QAction::triggered, this, &QWidget::close);

    fileCount_ = new QLabel(this);
    statusBar()->addWidget(fileCount_);
    // The handset unplugged, or how far a stopped copy came.
    handsetNotice_ = new QLabel(this);
    handsetNotice_->setObjectName(QStringLiteral("handsetNotice"));
    statusBar()->addWidget(handsetNotice_);
    // How many files are still only on the handset, when there is a backup to tell.
    backupNotice_ = new QLabel(this);
    backupNotice_->setObjectName(QStringLiteral("backupNotice"));
    statusBar()->addWidget(backupNotice_);
    // Beside the count; a long reason is cut at the window's edge (whole in the tool tip) rather
    // than widening the window.
    keychainNotice_ = new QLabel(this);
    keychainNotice_->setObjectName(QStringLiteral("keychainNotice"));
    keychainNotice_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    statusBar()->addWidget(keychainNotice_, 1);

    progressController_ = new ProgressController(this);
    passwordController_ = new PasswordController(secretStore, this);
    connect(passwordController_, &PasswordController::keychainNotice, this,
            &MainWindow::showKeychainNotice);
    const QString stagingRoot = options.stagingRoot;
    const bool dragFolder = options.dragFolder;
    directoryController_ =
        new DirectoryController(this, ui_->tableView, *progressController_, *passwordController_,
                                std::move(options), this);
    connect(directoryController_, &DirectoryController::handsetNotice, handsetNotice_,
            &QLabel::setText);
    // Mounted at the first drag; at the end of the run it waits for file managers still reading.
    if (dragFolder)
        directoryController_->copyOut().setDragFolder(new DragFolderService(stagingRoot, this));
    dragOut_ = new DragOut(*directoryController_, ui_->tableView, stagingRoot, this);
    connect(ui_->actionRefresh, &QAction::triggered, directoryController_,
            &DirectoryController::updateDirectory);
    FileListModel* files = ui_->tableView->fileListModel();
    connect(files, &FileListModel::contentChanged, this, &MainWindow::showFileCount);

    // File > Back Up Handset... and Restore From Backup...; the list marks the files the last
    // backup does not hold, and the list a restore read is the window's.
    backupController_ = new BackupController(this, *progressController_, *passwordController_,
                                             options_, this);
    connect(ui_->actionBackUp, &QAction::triggered, backupController_,
            &BackupController::chooseFolderAndBackUp);
    connect(ui_->actionRestore, &QAction::triggered, backupController_,
            &BackupController::chooseFolderAndRestore);
    auto markBackedUp = [this, files] {
        files->setLastBackup(backupController_->lastBackup());
        showBackupNotice();
    };
    connect(backupController_, &BackupController::lastBackupChanged, this, markBackedUp);
    connect(files, &FileListModel::contentChanged, this, &MainWindow::showBackupNotice);
    connect(backupController_, &BackupController::handsetListRead, directoryController_,
            [this](const std::vector<AirHFile>& listed) {
                directoryController_->setContent(listed);
            });
    markBackedUp();

    // The key browsers give their bookmark managers.
    ui_->actionBookmarks->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
    ui_->actionBookmarks->setIcon(QIcon::fromTheme(
        QStringLiteral("bookmarks"), style()->standardIcon(QStyle::SP_FileDialogContentsView)));
    connect(ui_->actionBookmarks, &QAction::triggered, this, &MainWindow::showBookmarks);

    ui_->actionCopyToFolder->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
    connect(ui_->actionCopyToFolder, &QAction::triggered, directoryController_,
            &DirectoryController::copyToFolder);
    // The list's context menu.
    ui_->tableView->setContextMenuPolicy(Qt::ActionsContextMenu);
    ui_->tableView->addAction(ui_->actionCopyToFolder);
    auto updateCopyToFolder = [this] {
        ui_->actionCopyToFolder->setEnabled(ui_->tableView->selectionModel()->hasSelection());
    };
    connect(ui_->tableView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            updateCopyToFolder);
    connect(files, &FileListModel::contentChanged, this, updateCopyToFolder);
    updateCopyToFolder();

    // Edit > Preferences...: whether the handset is mounted on the desktop when plugged in.
    ui_->menuEdit->addSeparator();
    QAction* preferences = ui_->menuEdit->addAction(tr("&Preferences..."));
    preferences->setObjectName(QStringLiteral("actionPreferences"));
    preferences->setShortcut(QKeySequence::Preferences);
    preferences->setMenuRole(QAction::PreferencesRole);
    connect(preferences, &QAction::triggered, this, [this] {
        if (!preferencesDialog_) preferencesDialog_ = new PreferencesDialog(this);
        preferencesDialog_->show();
        preferencesDialog_->raise();
        preferencesDialog_->activateWindow();
    });
    showFileCount();

    // Quitting while the handset is busy: the Quit key on the progress sheet, the close box.
    connect(progressController_, &ProgressController::quitRequested, this,
            &MainWindow::requestQuit);
    connect(directoryController_, &DirectoryController::quitReady, this, &QWidget::close,
            Qt::QueuedConnection);
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        closeBoxFilter_ = std::make_unique<CloseBoxFilter>(this, [this] { requestQuit(); });
        qApp->installNativeEventFilter(closeBoxFilter_.get());
    }
}

MainWindow::~MainWindow() = default;

FileListView* MainWindow::tableView() const { return ui_->tableView; }
QAction* MainWindow::refreshAction() const { return ui_->actionRefresh; }
QAction* MainWindow::copyToFolderAction() const { return ui_->actionCopyToFolder; }
QAction* MainWindow::bookmarksAction() const { return ui_->actionBookmarks; }
QAction* MainWindow::backUpAction() const { return ui_->actionBackUp; }
QAction* MainWindow::restoreAction() const { return ui_->actionRestore; }
BookmarksWindow* MainWindow::bookmarksWindow() const { return bookmarksWindow_; }

void MainWindow::showBookmarks() {
    if (bookmarksWindow_) {
        bookmarksWindow_->raise();
        bookmarksWindow_->activateWindow();
        return;
    }
    bookmarksWindow_ = new BookmarksWindow(
        *progressController_, *passwordController_,
        [options = options_](AirHPhone& phone) { options.configurePhone(phone); }, this);
    bookmarksWindow_->show();
    // Read once the window is up, so that the sheets have it to stand on.
    QMetaObject::invokeMethod(bookmarksWindow_, &BookmarksWindow::readBookmarks,
                              Qt::QueuedConnection);
}

void MainWindow::requestQuit() {
    if (!TransactionRunner::lineBusy()) {
        close();
        return;
    }
    // The bookmarks window goes first, unless the exchange runs over it: it may ask whether its
    // unsent changes go, and nothing is to be asked once a copy is stopped for the quit.
    const QDialog* sheet = progressController_->progressSheet();
    if (bookmarksWindow_ && bookmarksWindow_->isVisible() &&
        !(sheet && sheet->isVisible() && sheet->parentWidget() == bookmarksWindow_)) {
        bookmarksWindow_->closeThen([this] {
            QMetaObject::invokeMethod(this, &MainWindow::requestQuit, Qt::QueuedConnection);
        });
        return;
    }
    directoryController_->quitWhenIdle();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // Never in the middle of an exchange with the handset.
    if (TransactionRunner::lineBusy()) {
        event->ignore();
        requestQuit();
        return;
    }
    // The bookmarks window may ask first whether its unsent changes go; once they have gone, this
    // window closes too.
    if (bookmarksWindow_ && bookmarksWindow_->isVisible()) {
        event->ignore();
        bookmarksWindow_->closeThen(
            [this] { QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection); });
        return;
    }
    directoryController_->windowShouldClose();
    QMainWindow::closeEvent(event);
}

void MainWindow::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LocaleChange) ui_->tableView->setupDateFormatter();
    QMainWindow::changeEvent(event);
}

void MainWindow::showFileCount() {
    const auto count = directoryController_->content().size();
    fileCount_->setText(count == 1 ? tr("1 file") : tr("%1 files").arg(count));
}

void MainWindow::showBackupNotice() {
    const std::size_t count = ui_->tableView->fileListModel()->countNotInLastBackup();
    if (count == 0) {
        backupNotice_->clear();
        backupNotice_->setToolTip(QString());
        return;
    }
    backupNotice_->setText(count == 1 ? tr("1 file is not in the last backup.")
                                      : tr("%1 files are not in the last backup.").arg(count));
    const QString folder = QDir::toNativeSeparators(backupController_->rememberedFolder());
    backupNotice_->setToolTip(tr("The last backup is in %1.").arg(folder));
}

void MainWindow::showKeychainNotice(const QString& notice) {
    keychainNotice_->setText(notice);
    keychainNotice_->setToolTip(notice);
}
