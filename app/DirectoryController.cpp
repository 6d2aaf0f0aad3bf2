// The window's actions: launch, refresh, copy out, copy in, and the drags that start them.
#include "DirectoryController.h"

#include <QApplication>
#include <QDialog>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QMessageBox>
#include <QMimeData>
#include <QSortFilterProxyModel>
#include <QUrl>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>
#include <utility>

#include "AirHPhone.h"
#include "AirHPhoneException.h"
#include "Alerts.h"
#include "CopyOut.h"
#include "FileListModel.h"
#include "FileListView.h"
#include "HandsetNames.h"
#include "HandsetWatcher.h"
#include "LibraryText.h"
#include "LocalNames.h"
#include "LocalPaths.h"
#include "LocalizeTransformer.h"
#include "ProgressController.h"
#include "TransactionRunner.h"

namespace {

constexpr int kDriverMissingExitCode = 1;


}  // namespace

DirectoryController::DirectoryController(QWidget* window, FileListView* fileList,
                                         ProgressController& progressController,
                                         PasswordController& passwordController,
                                         AppOptions options, QObject* parent)
    : QObject(parent),
      window_(window),
      fileList_(fileList),
      progressController_(progressController),
      options_(std::move(options)),
      handsetWatcher_(new HandsetWatcher(options_.devicePath, this)),
      transactionRunner_(new TransactionRunner(
          window, progressController, passwordController,
          [this](AirHPhone& phone) { configurePhone(phone); }, this)),
      copyOut_(new CopyOut(
          window, progressController, *transactionRunner_, [this] { return selectedObjects(); },
          this)) {
    fileList_->setAcceptDrops(true);
    fileList_->viewport()->installEventFilter(this);
    // The window takes input again when its last sheet or alert has gone.
    if (window_) window_->installEventFilter(this);
    connect(handsetWatcher_, &HandsetWatcher::arrived, this, &DirectoryController::handsetArrived);
    connect(handsetWatcher_, &HandsetWatcher::departed, this,
            &DirectoryController::handsetDeparted);
    connect(handsetWatcher_, &HandsetWatcher::unavailable, this, [this](const QString& reason) {
        emit handsetNotice(tr("The window can't follow the AIR-EDGE PHONE being plugged in (%1). "
                              "Use Refresh.")
                               .arg(reason));
    });
    connect(transactionRunner_, &TransactionRunner::lineFreed, this,
            &DirectoryController::checkArrivalSoon);
    connect(copyOut_, &CopyOut::notice, this, &DirectoryController::handsetNotice);
    // A handset plugged in during the drag was left for later.
    connect(copyOut_, &CopyOut::dragEnded, this, &DirectoryController::checkArrivalSoon);
    connect(transactionRunner_, &TransactionRunner::lineFreed, this,
            &DirectoryController::lineFreedForQuit);
    // The question before a quit names the file that stopping would leave incomplete.
    connect(&progressController_, &ProgressController::fileBegun, this, [this] {
        if (quitQuestion_ && uploading_)
            Alerts::setFileLeftIncomplete(quitQuestion_, fileUnderWay());
    });
}

DirectoryController::~DirectoryController() = default;

bool DirectoryController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_ && (event->type() == QEvent::WindowUnblocked ||
                               event->type() == QEvent::WindowActivate))
        checkArrivalSoon();
    if (!fileList_ || watched != fileList_->viewport()) return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (validateDrop(drag->mimeData(), drag->source())) {
            drag->setDropAction(Qt::CopyAction);
            drag->accept(fileList_->viewport()->rect());
        } else {
            drag->ignore();
        }
        return true;
    }
    case QEvent::DragLeave:
        setDropHighlighted(false);
        return true;
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        if (acceptDrop(drop->mimeData(), drop->source())) {
            drop->setDropAction(Qt::CopyAction);
            drop->accept();
        } else {
            drop->ignore();
        }
        return true;
    }
    default:
        return QObject::eventFilter(watched, event);
    }
}

// ---------------------------------------------------------------------------------------------
// Launch and closing

bool DirectoryController::startOnceRunning() {
    if (!AirHPhone::existsDriver(localPath(options_.driverBundlePath))) {
        // However the alert goes away, the run ends.
        Alerts::showDriverMissing(
            window_, QString::fromStdString(AirHPhone::humanReadableDriverName()), this,
            [this] { emit applicationShouldTerminate(kDriverMissingExitCode); });
        return false;
    }
    ValueTransformer::setValueTransformer(std::make_shared<LocalizeTransformer>(),
                                          QString::fromLatin1(LocalizeTransformer::kName));
    handsetWatcher_->start();
    updateDirectory();
    return true;
}

void DirectoryController::windowShouldClose() { emit applicationShouldTerminate(0); }

void DirectoryController::quitWhenIdle() {
    if (!TransactionRunner::lineBusy()) {
        copyOut_->stopOffering();
        emit quitReady();
        return;
    }
    if (quit_ == Quit::Asking && quitQuestion_) {
        quitQuestion_->raise();
        quitQuestion_->activateWindow();
    }
    if (quit_ != Quit::None) return;
    // No copy a file manager asks for begins any more.
    copyOut_->stopOffering();
    if (!uploading_) {
        // Nothing is cut off: the exchange ends as it would, a copy out after its current file.
        quit_ = Quit::Waiting;
        progressController_.requestStop();
        return;
    }
    quit_ = Quit::Asking;
    quitQuestion_ = Alerts::askToStopCopyAndQuit(
        progressController_.progressSheet(), fileUnderWay(), this, [this](bool stop) {
            if (quit_ != Quit::Asking) return;  // withdrawn: the copy ended first
            if (!stop) {
                quit_ = Quit::None;
                return;
            }
            // The request under way is completed with zero bytes, which takes the line as long
            // as the rest of the file would, and the handset logs out; the run then ends. The
            // windows go now: nothing is to be asked any more, and the sheet would stand still
            // meanwhile.
            quit_ = Quit::Stopping;
            progressController_.requestStopInsideFile();
            if (QDialog* sheet = progressController_.progressSheet()) sheet->hide();
            if (window_) window_->hide();
        });
}

QString DirectoryController::fileUnderWay() const {
    const std::size_t number = progressController_.currentFile();
    if (number >= sourcePaths_.size()) return {};
    return fromLocalPath(std::filesystem::path(sourcePaths_[number]).filename().string());
}

void DirectoryController::lineFreedForQuit() {
    if (quit_ == Quit::None || quit_ == Quit::Ending) return;
    if (quit_ == Quit::Asking) {
        // The copy in ended before the question was answered: nothing is left to stop. Done, the
        // quit goes ahead; failed, its alert stays and the window with it.
        quit_ = Quit::None;
        if (quitQuestion_) quitQuestion_->close();
        if (!lastUploadDone_) return;
    }
    quit_ = Quit::Ending;
    emit quitReady();
    // Until then nothing more is begun (the reading after a copy in); should the quit not go
    // through after all, the window works as before.
    QMetaObject::invokeMethod(
        this, [this] { if (quit_ == Quit::Ending) quit_ = Quit::None; }, Qt::QueuedConnection);
}

// ---------------------------------------------------------------------------------------------
// The list

void DirectoryController::setContent(std::vector<AirHFile> files) {
    fileList_->fileListModel()->setContent(std::move(files));
}

const std::vector<AirHFile>& DirectoryController::content() const {
    return fileList_->fileListModel()->content();
}

std::vector<AirHFile> DirectoryController::shownFiles() const {
    const QSortFilterProxyModel* arranged = fileList_->arrangedModel();
    std::vector<AirHFile> records;
    records.reserve(std::size_t(arranged->rowCount()));
    for (int row = 0; row < arranged->rowCount(); ++row) {
        const int source = arranged->mapToSource(arranged->index(row, 0)).row();
        records.push_back(content()[std::size_t(source)]);
    }
    return records;
}

std::vector<AirHFile> DirectoryController::selectedObjects() const {
    std::vector<AirHFile> selected;
    if (!fileList_ || !fileList_->selectionModel()) return selected;
    const std::vector<AirHFile> arranged = shownFiles();
    for (int row = 0; row < int(arranged.size()); ++row)
        if (fileList_->selectionModel()->isRowSelected(row, {}))
            selected.push_back(arranged[std::size_t(row)]);
    return selected;
}

// ---------------------------------------------------------------------------------------------
// Transactions

void DirectoryController::configurePhone(AirHPhone& phone) const { options_.configurePhone(phone); }

void DirectoryController::showAlertMessageText(const char* messageText,
                                               const std::exception& exception) {
    Alerts::showFailure(window_, tr(messageText), Alerts::failureReason(exception));
}

void DirectoryController::updateDirectory() {
    auto directory = std::make_shared<std::vector<AirHFile>>();
    transactionRunner_->run({
        .failureMessage = tr(kUpdateDirectoryFailure),
        .operation = [this, directory](AirHPhone& phone, const std::string& password,
                                       ProgressProtocol& progress) {
            // This reading is the one a handset plugged in before it was waiting for.
            arrivalPending_ = false;
            return phone.readDirectory(*directory, password, progress);
        },
        // The handset's list when done; an empty one when the password was missing or refused.
        .finish = [this, directory](bool done) {
            // Done, it has read a handset plugged in while it ran, too.
            if (done) arrivalPending_ = false;
            setContent(std::move(*directory));
            // The copy in that this reading follows is done only if the list shows it.
            if (done) checkUpload();
        },
        // After a failure the list keeps what it showed, and a copy in it followed stays
        // unconfirmed: its alert says why.
        .cleanUpOnFailure = [this] { uploadCheck_.reset(); },
        .repeat = [this] { updateDirectory(); },
    });
}

// ---------------------------------------------------------------------------------------------
// Copy out

bool DirectoryController::startDragOfRows(const QList<int>& rows) {
    copyOut_->startDrag();
    bool selected = false;
    if (fileList_ && fileList_->selectionModel())
        for (int row : rows)
            selected = selected || (row >= 0 && row < fileList_->arrangedModel()->rowCount() &&
                                    fileList_->selectionModel()->isRowSelected(row, {}));
    // No drag: none follows, and nothing waits for its end.
    if (!selected) copyOut_->draggedImageEnded();
    return selected;
}

void DirectoryController::copyToFolder() { copyOut_->copyToFolder(); }

// ---------------------------------------------------------------------------------------------
// Copy in

bool DirectoryController::existFiles(const std::vector<std::string>& fileList) const {
    // By the bytes the upload would be stored under, as the handset tells its files apart: a
    // dropped "メモ〜.txt" replaces the listed "メモ～.txt".
    const std::vector<AirHFile> arranged = shownFiles();
    for (const std::string& path : fileList)
        if (airh::fileReplacedByUpload(arranged, path)) return true;
    return false;
}

void DirectoryController::writeFilesSafety() {
    if (!existFiles(sourcePaths_)) {
        writeFiles();
        return;
    }
    Alerts::askToReplace(window_, this, [this](bool replace) {
        if (replace) writeFiles();
    });
}

void DirectoryController::writeFiles() {
    emit handsetNotice(QString());
    uploadCheck_.reset();
    // What the library says it sent, and the file it left incomplete, also after a failure.
    auto sent = std::make_shared<std::vector<AirHFile>>();
    auto incomplete = std::make_shared<std::optional<AirHFile>>();
    TransactionRunner::Transaction transaction{
        .failureMessage = tr(kWriteFilesFailure),
        .operation = [this, sent, incomplete](AirHPhone& phone, const std::string& password,
                                              ProgressProtocol& progress) {
            auto keepRecord = [&] {
                *sent = phone.sentFiles();
                *incomplete = phone.incompleteFile();
            };
            uploading_ = true;
            lastUploadDone_ = false;
            try {
                const bool done = phone.writeFileFrom(sourcePaths_, password, progress);
                keepRecord();
                uploading_ = false;
                lastUploadDone_ = done;
                return done;
            } catch (...) {
                keepRecord();
                uploading_ = false;
                throw;
            }
        },
        .repeat = [this] { writeFiles(); },  // no second question
        .stoppableBetweenFiles = true,
        .progressDescription = ProgressController::describeCopyIn(sourcePaths_),
    };
    transaction.showFailure = [this, incomplete](const std::exception_ptr& failure,
                                                 const QString& details) {
        // Stopped for a quit: the question named the file left incomplete, and the run ends.
        if (quit_ == Quit::Stopping) return;
        QString reason = Alerts::failureReason(failure);
        // The handset keeps what it was sent of that file under its name.
        if (*incomplete)
            reason += QLatin1Char('\n') +
                      tr("Incomplete in the AIR-EDGE PHONE: \u201c%1\u201d")
                          .arg(QString::fromStdString((*incomplete)->fileName().value_or("")));
        Alerts::showFailure(window_, tr(kWriteFilesFailure), reason, details);
    };
    if (!transactionRunner_->run(transaction) || quit_ == Quit::Ending) return;
    // The handset acknowledges no upload: the copy is done once the list, read now, shows every
    // file sent whole.
    uploadCheck_ = UploadCheck{*sent, progressController_.stoppedBeforeFile(), sourcePaths_.size()};
    updateDirectory();
}

QString DirectoryController::describeSent(const AirHFile& file) {
    return tr("\u201c%1\u201d (%2 bytes sent)")
        .arg(QString::fromStdString(file.fileName().value_or(std::string())))
        .arg(file.fileSize());
}

void DirectoryController::checkUpload() {
    const std::optional<UploadCheck> check = std::exchange(uploadCheck_, std::nullopt);
    if (!check) return;
    const std::vector<AirHFile> notWhole = airh::filesNotStoredWhole(content(), check->sent);
    if (notWhole.empty()) {
        reportStoppedCopy(check->stoppedBeforeFile, check->fileCount);
        return;
    }
    QStringList names;
    for (const AirHFile& file : notWhole) names << describeSent(file);
    using Kind = AirHPhoneException::Kind;
    Alerts::showFailure(window_, tr(kWriteFilesFailure),
                        localizedLibraryText(AirHPhoneException::message(Kind::NotStoredWhole)) +
                            QLatin1Char('\n') +
                            tr("Missing from its list, or listed with another size: %1")
                                .arg(names.join(QStringLiteral(", "))));
}

// ---------------------------------------------------------------------------------------------
// Drop in

bool DirectoryController::isOwnDrag(const QMimeData* data, const QObject* source) const {
    if (fileList_ && (source == fileList_ || source == fileList_->viewport())) return true;
    return data && data->hasFormat(QString::fromLatin1(kOwnDragFormat));
}

void DirectoryController::setDropHighlighted(bool highlighted) {
    if (dropHighlighted_ == highlighted || !fileList_) return;
    dropHighlighted_ = highlighted;
    // The whole list is the target, whatever row is under the pointer.
    fileList_->setStyleSheet(highlighted ? QStringLiteral("QTableView { border: 2px solid "
                                                          "palette(highlight); }")
                                         : QString());
}

bool DirectoryController::validateDrop(const QMimeData* data, const QObject* source) {
    bool accepted = data && !isOwnDrag(data, source) && data->hasUrls();
    if (accepted)
        for (const QUrl& url : data->urls())
            if (!url.isLocalFile()) accepted = false;
    setDropHighlighted(accepted);
    return accepted;
}

bool DirectoryController::acceptDrop(const QMimeData* data, const QObject* source) {
    setDropHighlighted(false);
    if (!data || isOwnDrag(data, source) || !data->hasUrls()) return false;
    std::vector<std::string> paths;
    QStringList folders;
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile()) return false;
        const QString path = url.toLocalFile();
        if (QFileInfo(path).isDir()) folders << QFileInfo(path).fileName();
        paths.push_back(localPath(path));
    }
    if (paths.empty()) return false;
    if (!folders.isEmpty()) {
        // The handset keeps files only; nothing of the drop is sent.
        Alerts::showFailure(window_, tr(kWriteFilesFailure),
                            tr("Folders can't be put into the AIR-EDGE PHONE: %1")
                                .arg(folders.join(QStringLiteral(", "))));
        return false;
    }
    sourcePaths_ = std::move(paths);
    // From the event loop: the dragging program hears of the drop's end before the copy blocks.
    QMetaObject::invokeMethod(this, &DirectoryController::writeFilesSafety, Qt::QueuedConnection);
    return true;
}

// ---------------------------------------------------------------------------------------------
// A copy stopped between files

void DirectoryController::reportStoppedCopy(std::optional<std::size_t> completed,
                                            std::size_t fileCount) {
    if (completed) emit handsetNotice(CopyOut::stoppedCopyNotice(*completed, fileCount));
}

// ---------------------------------------------------------------------------------------------
// Following the handset

void DirectoryController::handsetArrived() {
    emit handsetNotice(QString());
    arrivalPending_ = true;
    checkArrivalSoon();
}

void DirectoryController::handsetDeparted() {
    emit handsetNotice(tr("The AIR-EDGE PHONE was unplugged."));
}

bool DirectoryController::isIdle() const {
    return !TransactionRunner::lineBusy() && !windowIsBlocked() && !copyOut_->dragUnderWay() &&
           !anotherWindowInUse();
}

bool DirectoryController::anotherWindowInUse() const {
    // The window in use is the active one, or the one its sheet or alert stands on. The reading's
    // sheet would take the keyboard from any other window of the program (the bookmarks window,
    // or a sheet on it): it waits until this window is active again.
    const QWidget* active = QApplication::activeWindow();
    while (active && (active->windowType() == Qt::Dialog || active->windowType() == Qt::Sheet) &&
           active->parentWidget())
        active = active->parentWidget()->window();
    return active && active != window_ && active->isVisible();
}

bool DirectoryController::windowIsBlocked() const {
    // A sheet on another window leaves this one taking input; when one that blocks this window
    // goes, the window hears of it (QEvent::WindowUnblocked).
    for (const QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible() || !top->isModal()) continue;
        if (top->windowModality() == Qt::ApplicationModal) return true;
        // Over the window, or over one of its sheets.
        for (const QWidget* parent = top->parentWidget(); parent; parent = parent->parentWidget())
            if (parent == window_) return true;
    }
    return false;
}

void DirectoryController::checkArrivalSoon() {
    if (!arrivalPending_ || arrivalCheckQueued_) return;
    arrivalCheckQueued_ = true;
    // Twice through the event queue: what the sheet that just went queued on its way out (a
    // confirmed password sheet runs its action so) comes first, and the window is not idle
    // while that runs.
    QMetaObject::invokeMethod(
        this,
        [this] {
            QMetaObject::invokeMethod(
                this,
                [this] {
                    arrivalCheckQueued_ = false;
                    readListOfArrivedHandset();
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void DirectoryController::readListOfArrivedHandset() {
    if (!arrivalPending_ || !isIdle()) return;  // the window's next idle moment asks again
    arrivalPending_ = false;
    // Gone again meanwhile: nothing to read, and the window has said so.
    if (handsetWatcher_->isPresent()) updateDirectory();
}
