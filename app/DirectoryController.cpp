#include "DirectoryController.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QTimer>
#include <QMessageBox>
#include <QSortFilterProxyModel>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <system_error>

#include "AirHPhone.h"
#include "Alerts.h"
#include "DirectSave.h"
#include "ExtractService.h"
#include "FileListModel.h"
#include "FileListView.h"
#include "HandsetNames.h"
#include "LocalNames.h"
#include "LocalizeTransformer.h"
#include "PromisedFilesMimeData.h"
#include "TransactionRunner.h"

namespace {

constexpr int kDriverMissingExitCode = 1;

std::string localPath(const QString& path) { return QFile::encodeName(path).toStdString(); }
QString fromLocalPath(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}

// Notes the mouse button's release that ends a drag with its drop.
class ButtonReleaseWatcher : public QObject {
public:
    ButtonReleaseWatcher(std::shared_ptr<bool> released, QObject* parent)
        : QObject(parent), released_(std::move(released)) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonRelease) *released_ = true;
        return false;
    }

private:
    std::shared_ptr<bool> released_;
};

}  // namespace

DirectoryController::DirectoryController(QWidget* window, FileListView* fileList,
                                         ProgressController& progressController,
                                         PasswordController& passwordController,
                                         AppOptions options, QObject* parent)
    : QObject(parent),
      window_(window),
      fileList_(fileList),
      options_(std::move(options)),
      transactionRunner_(new TransactionRunner(
          window, progressController, passwordController,
          [this](AirHPhone& phone) { configurePhone(phone); }, this)),
      stagingFolders_(localPath(options_.stagingRoot)) {
    // What earlier runs staged and nobody can be taking any more.
    stagingFolders_.clean();

    // Drags out start from our own filter on the viewport (see startDragOut); drag enabled keeps
    // a press on a selected row from collapsing a multiple selection before the drag.
    fileList_->setDragEnabled(true);
    fileList_->setAcceptDrops(true);
    fileList_->viewport()->installEventFilter(this);
}

DirectoryController::~DirectoryController() {
    // The staged copies stay: a file manager may still be copying them. The next start removes
    // them once this run has ended.
    extractService_.reset();
    if (directSaveWindow_) direct_save::withdraw(*directSaveWindow_);
}

bool DirectoryController::eventFilter(QObject* watched, QEvent* event) {
    if (fileList_ && watched == fileList_->viewport()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            pressedRow_ = mouse->button() == Qt::LeftButton
                              ? fileList_->indexAt(mouse->position().toPoint()).row()
                              : -1;
            pressPosition_ = mouse->position().toPoint();
            break;
        }
        case QEvent::MouseMove: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (pressedRow_ >= 0 && (mouse->buttons() & Qt::LeftButton) &&
                (mouse->position().toPoint() - pressPosition_).manhattanLength() >=
                    QApplication::startDragDistance()) {
                const int row = pressedRow_;
                pressedRow_ = -1;
                if (tableViewWriteRows({row})) {
                    startDragOut();
                    return true;  // the view's own drag must not start too
                }
            }
            break;
        }
        case QEvent::MouseButtonRelease:
            pressedRow_ = -1;
            break;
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
            break;
        }
        return QObject::eventFilter(watched, event);
    }
    return QObject::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------
// Launch and closing

void DirectoryController::applicationDidFinishLaunching() {
    if (!AirHPhone::existsDriver(localPath(options_.driverBundlePath))) {
        // However the alert goes away, the run ends.
        Alerts::showDriverMissing(window_,
                                  QString::fromStdString(AirHPhone::humanReadableDriverName()),
                                  this, [this] { emit applicationShouldTerminate(kDriverMissingExitCode); });
        return;
    }
    ValueTransformer::setValueTransformer(std::make_shared<LocalizeTransformer>(),
                                          QString::fromLatin1(LocalizeTransformer::kName));
    updateDirectory();
}

void DirectoryController::windowShouldClose() { emit applicationShouldTerminate(0); }

// ---------------------------------------------------------------------------------------------
// The list

void DirectoryController::setContent(std::vector<AirHFile> files) {
    fileList_->fileListModel()->setContent(std::move(files));
}

const std::vector<AirHFile>& DirectoryController::content() const {
    return fileList_->fileListModel()->content();
}

std::vector<AirHFile> DirectoryController::arrangedObjects() const {
    const QSortFilterProxyModel* arranged = fileList_->arrangedModel();
    std::vector<AirHFile> records;
    records.reserve(std::size_t(arranged->rowCount()));
    for (int row = 0; row < arranged->rowCount(); ++row) {
        const int source = arranged->mapToSource(arranged->index(row, 0)).row();
        records.push_back(content()[std::size_t(source)]);
    }
    return records;
}

// ---------------------------------------------------------------------------------------------
// Transactions

void DirectoryController::configurePhone(AirHPhone& phone) const {
    phone.setDevicePath(localPath(options_.devicePath));
    phone.setFileTypeTablePath(localPath(options_.fileTypeTablePath));
    if (options_.silenceLimit) phone.setSilenceLimit(*options_.silenceLimit);
}

void DirectoryController::showAlertMessageText(const char* messageText,
                                               const std::exception& exception) {
    Alerts::showFailure(window_, tr(messageText), Alerts::failureReason(exception));
}

void DirectoryController::updateDirectory() {
    auto directory = std::make_shared<std::vector<AirHFile>>();
    transactionRunner_->run({
        tr(kUpdateDirectoryFailure),
        [directory](AirHPhone& phone, const std::string& password, ProgressProtocol& progress) {
            return phone.readDirectory(*directory, password, progress);
        },
        // The handset's list when done; an empty one when the password was missing or refused.
        [this, directory](bool) { setContent(std::move(*directory)); },
        {},  // after a failure the list keeps what it showed
        [this] { updateDirectory(); },
    });
}

// ---------------------------------------------------------------------------------------------
// Transfers

void DirectoryController::removeCreatedPaths(const std::vector<std::string>& paths) {
    for (const std::string& path : paths) {
        // Only what this program made: a path the user's file occupies is never touched.
        if (createdPaths_.erase(path) == 0) continue;
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    }
}

void DirectoryController::readFiles() {
    // The password sheet's confirmation copies the same files into the same places, whatever the
    // lists hold by then.
    (void)copyOut([this, sources = sourceFiles_, destinations = destinationFiles_] {
        sourceFiles_ = sources;
        destinationFiles_ = destinations;
        readFiles();
    });
}

bool DirectoryController::copyOut(std::function<void()> repeat) {
    // Nothing to copy (a staged drop that was given up): no login for nothing.
    if (sourceFiles_.empty() || destinationFiles_.empty()) return false;
    return transactionRunner_->run({
        tr(kReadFilesFailure),
        [this](AirHPhone& phone, const std::string& password, ProgressProtocol& progress) {
            const bool done = phone.readFileFrom(sourceFiles_, destinationFiles_, password, progress);
            if (done) createdPaths_.clear();  // complete copies are the user's files now
            return done;
        },
        {},
        [this] {
            // The file that failed and the placeholders of those not begun; completed ones stay.
            removeCreatedPaths(destinationFiles_);
            destinationFiles_.clear();
            // What completed before the failure is the user's now.
            createdPaths_.clear();
        },
        std::move(repeat),
    });
}

bool DirectoryController::existFiles(const std::vector<std::string>& fileList) const {
    // By the bytes the upload would be stored under, as the handset tells its files apart: a
    // dropped "メモ〜.txt" replaces the listed "メモ～.txt".
    const std::vector<AirHFile> arranged = arrangedObjects();
    for (const std::string& path : fileList)
        if (airh::fileReplacedByUpload(arranged, path)) return true;
    return false;
}

void DirectoryController::writeFilesSafety() {
    if (!existFiles(sourcePaths_)) {
        writeFiles();
        return;
    }
    Alerts::askToReplace(window_, this,
                         [this](QMessageBox* alert, bool replace) { replaceDidEnd(alert, replace); });
}

void DirectoryController::replaceDidEnd(QMessageBox* alert, bool replace) {
    // The question goes before the copy's progress sheet comes.
    alert->close();
    if (replace) writeFiles();
}

void DirectoryController::writeFiles() {
    const bool done = transactionRunner_->run({
        tr(kWriteFilesFailure),
        [this](AirHPhone& phone, const std::string& password, ProgressProtocol& progress) {
            return phone.writeFileFrom(sourcePaths_, password, progress);
        },
        {},
        {},
        [this] { writeFiles(); },  // no second question
    });
    if (done) updateDirectory();
}

// ---------------------------------------------------------------------------------------------
// Drag out

std::vector<AirHFile> DirectoryController::selectedRecords() const {
    std::vector<AirHFile> selected;
    if (!fileList_ || !fileList_->selectionModel()) return selected;
    const std::vector<AirHFile> arranged = arrangedObjects();
    for (int row = 0; row < int(arranged.size()); ++row)
        if (fileList_->selectionModel()->isRowSelected(row, {}))
            selected.push_back(arranged[std::size_t(row)]);
    return selected;
}

bool DirectoryController::tableViewWriteRows(const QList<int>& rows) {
    discardStagingPlan();
    sourceFiles_.clear();
    destinationFiles_.clear();
    if (!fileList_ || !fileList_->selectionModel()) return false;
    for (int row : rows)
        if (row >= 0 && row < fileList_->arrangedModel()->rowCount() &&
            fileList_->selectionModel()->isRowSelected(row, {}))
            return true;
    return false;
}

QStringList DirectoryController::namesOfPromisedFilesDroppedAtDestination(const QString& folder) {
    sourceFiles_ = selectedRecords();
    destinationFiles_.clear();
    QStringList names;
    const std::filesystem::path destination(localPath(folder));
    try {
        for (const AirHFile& file : sourceFiles_) {
            // Free, safe, and made at once, so later records of the drop see it taken.
            const std::filesystem::path path =
                airh::createPlaceholder(destination, file.fileName().value_or(std::string()));
            createdPaths_.insert(path.string());
            destinationFiles_.push_back(path.string());
            names << fromLocalPath(path.filename().string());
        }
    } catch (const std::exception& exception) {
        // Without all its placeholders the drop cannot be kept: the ones made go, nothing runs.
        removeCreatedPaths(destinationFiles_);
        sourceFiles_.clear();
        destinationFiles_.clear();
        showAlertMessageText(kReadFilesFailure, exception);
        return {};
    }
    return names;
}

void DirectoryController::draggedImageEnded() {
    // A target looked at the staging plan but took the files some other way, or not at all.
    discardStagingPlan();
    if (!sourceFiles_.empty() && !destinationFiles_.empty()) readFiles();
}

QString DirectoryController::stagingFolder() const { return stagingFolder_; }

QList<QUrl> DirectoryController::planStaging() {
    if (!stagingPlanned_) {
        if (!sourceFiles_.empty() || !destinationFiles_.empty()) return {};  // gone elsewhere
        // A folder of its own for each drag: an earlier drop's target may still be copying.
        try {
            stagingFolder_ = fromLocalPath(stagingFolders_.makeDragFolder().string());
        } catch (const std::exception& failure) {
            stagingFolder_.clear();
            Alerts::showFailure(window_, tr(kReadFilesFailure),
                                tr("Couldn't make a folder for the files: %1")
                                    .arg(QString::fromLocal8Bit(failure.what())));
            return {};
        }
        if (namesOfPromisedFilesDroppedAtDestination(stagingFolder_).isEmpty()) return {};
        stagedPaths_ = destinationFiles_;
        stagingPlanned_ = true;
    }
    QList<QUrl> urls;
    for (const std::string& path : stagedPaths_) urls << QUrl::fromLocalFile(fromLocalPath(path));
    return urls;
}

void DirectoryController::discardStagingPlan() {
    if (!stagingPlanned_) return;
    stagingPlanned_ = false;
    removeCreatedPaths(destinationFiles_);
    sourceFiles_.clear();
    destinationFiles_.clear();
    stagedPaths_.clear();
}

QList<QUrl> DirectoryController::stageSelectionForDrop() {
    const QList<QUrl> urls = planStaging();
    if (urls.isEmpty()) return {};
    stagingPlanned_ = false;
    // The target waits for its answer now; it cannot wait for a password sheet. When the sheet
    // is confirmed the target has gone with nothing, so there is nothing to copy for: the user
    // is told to drag again.
    const bool copied = copyOut([this] {
        Alerts::showFailure(window_, tr(kReadFilesFailure),
                            tr("The folder got no files because the password was asked for "
                               "first. Drag the files again."));
    });
    if (!copied) {
        // Not copied (password asked, or failed): the drop gets nothing, the placeholders in the
        // private folder go, and the copy does not run again when the drag ends.
        removeCreatedPaths(destinationFiles_);
        sourceFiles_.clear();
        destinationFiles_.clear();
        return {};
    }
    return urls;
}

QMimeData* DirectoryController::makeDragData(std::function<bool()> dropIsReal) {
    auto* data = new PromisedFilesMimeData(
        std::move(dropIsReal), [this] { return planStaging(); },
        [this] { return stageSelectionForDrop(); });
    data->setData(QString::fromLatin1(kOwnDragFormat), QByteArray("1"));
    return data;
}

bool DirectoryController::dropOnFolder(const QString& folder) {
    discardStagingPlan();
    if (!sourceFiles_.empty() || !destinationFiles_.empty()) return false;
    QString local = folder;
    if (folder.startsWith(QLatin1String("file:"))) local = QUrl(folder).toLocalFile();
    if (local.isEmpty() || !QFileInfo(local).isDir()) return false;
    if (namesOfPromisedFilesDroppedAtDestination(local).isEmpty()) return false;
    // Some targets call after the drag has ended; the copy then comes once the target has its
    // answer.
    if (!dragActive_)
        QTimer::singleShot(0, this, &DirectoryController::draggedImageEnded);
    return true;
}

void DirectoryController::startDragOut() {
    discardStagingPlan();
    extractService_.reset();
    auto* drag = new QDrag(fileList_->viewport());  // Qt owns it once it has run
    // The target asks for the files at the drop, which the button's release makes; before that
    // it is hovering. The release is seen by a filter installed once the drag runs, so that it
    // comes before the drag's own, which takes the event.
    // Elsewhere (Wayland) the compositor keeps the pointer during the drag and nothing tells the
    // release: a request there is taken for the drop, as those targets ask at the drop; a copy
    // made for a mere look stays in the private staging folder.
    auto released = std::make_shared<bool>(false);
    const bool x11 = QGuiApplication::platformName() == QLatin1String("xcb");
    auto* data = static_cast<PromisedFilesMimeData*>(
        makeDragData([released, x11] { return !x11 || *released; }));
    auto* releaseWatcher = new ButtonReleaseWatcher(released, drag);

    auto service =
        std::make_unique<ExtractService>([this](const QString& folder) { dropOnFolder(folder); });
    if (service->registerOnSessionBus()) {
        data->setData(QString::fromLatin1(ExtractService::kServiceFormat),
                      service->serviceName().toUtf8());
        data->setData(QString::fromLatin1(ExtractService::kPathFormat),
                      service->objectPath().toUtf8());
        extractService_ = std::move(service);
    }

    if (directSaveWindow_) direct_save::withdraw(*directSaveWindow_);
    directSaveWindow_.reset();
    const std::vector<AirHFile> selected = selectedRecords();
    if (QGuiApplication::platformName() == QLatin1String("xcb") && !selected.empty()) {
        data->setLazyFormat(QString::fromLatin1(direct_save::kFormat), [this] {
            const QString folder =
                directSaveWindow_ ? direct_save::chosenFolder(*directSaveWindow_) : QString();
            return QByteArray(dropOnFolder(folder) ? direct_save::kSuccess
                                                   : direct_save::kFailure);
        });
        // The drag window owns the selection only once the drag runs.
        const QString firstName =
            fromLocalPath(airh::safeFileName(selected.front().fileName().value_or("")));
        QTimer::singleShot(0, this, [this, firstName] {
            directSaveWindow_ = direct_save::dragSelectionOwner();
            if (directSaveWindow_) direct_save::offerFileName(*directSaveWindow_, firstName);
        });
    }
    QTimer::singleShot(0, releaseWatcher, [releaseWatcher] { qApp->installEventFilter(releaseWatcher); });
    drag->setMimeData(data);

    dragActive_ = true;
    drag->exec(Qt::CopyAction, Qt::CopyAction);
    dragActive_ = false;
    // The copy blocks the window: it starts from the event loop, once the drag has ended for the
    // target too and the drag's own window has gone.
    QTimer::singleShot(0, this, &DirectoryController::draggedImageEnded);
}

void DirectoryController::copyToFolder() {
    if (selectedRecords().empty()) return;
    auto* chooser = new QFileDialog(window_, tr("Copy to Folder"));
    chooser->setObjectName(QStringLiteral("copyToFolderDialog"));
    chooser->setFileMode(QFileDialog::Directory);
    chooser->setOption(QFileDialog::ShowDirsOnly);
    chooser->setAcceptMode(QFileDialog::AcceptOpen);
    chooser->setAttribute(Qt::WA_DeleteOnClose);
    chooser->setWindowModality(Qt::WindowModal);
    connect(chooser, &QFileDialog::fileSelected, this, [this](const QString& folder) {
        if (folder.isEmpty()) return;
        // The chooser tells its choice while it is still on screen; the copy blocks the window,
        // so it starts from the event loop once the chooser has gone.
        QMetaObject::invokeMethod(
            this,
            [this, folder] {
                // The same two steps as a drop: names and placeholders, then the copy.
                tableViewWriteRows({});
                if (!namesOfPromisedFilesDroppedAtDestination(folder).isEmpty())
                    draggedImageEnded();
            },
            Qt::QueuedConnection);
    });
    chooser->open();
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

bool DirectoryController::validateDrop(const QMimeData* data, const QObject* source) const {
    bool accepted = data && !isOwnDrag(data, source) && data->hasUrls();
    if (accepted)
        for (const QUrl& url : data->urls())
            if (!url.isLocalFile()) accepted = false;
    const_cast<DirectoryController*>(this)->setDropHighlighted(accepted);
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
