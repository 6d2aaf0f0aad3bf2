// The drag out of the list: its start, its data, and the ways file managers take its files.
#include "DragOut.h"

#include <QApplication>
#include <QCursor>
#include <QDrag>
#include <QFile>
#include <QMouseEvent>
#include <QTableView>
#include <QTimer>
#include <QUrl>
#include <filesystem>
#include <system_error>

#include "Alerts.h"
#include "CopyOut.h"
#include "DirectSave.h"
#include "DirectoryController.h"
#include "ExtractService.h"
#include "LocalNames.h"
#include "LocalPaths.h"
#include "PromisedFilesMimeData.h"
#include "XdndSource.h"

namespace {

QList<QUrl> urlsOf(const std::vector<std::string>& paths) {
    QList<QUrl> urls;
    for (const std::string& path : paths) urls << QUrl::fromLocalFile(fromLocalPath(path));
    return urls;
}

bool onX11() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

// An application-wide filter that hands every event to a function first.
class EventGate : public QObject {
public:
    EventGate(std::function<bool(QEvent*)> filter, QObject* parent)
        : QObject(parent), filter_(std::move(filter)) {}
    bool eventFilter(QObject*, QEvent* event) override { return filter_(event); }

private:
    std::function<bool(QEvent*)> filter_;
};

bool isInput(QEvent::Type type) {
    switch (type) {
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        return true;
    default:
        return false;
    }
}

}  // namespace

DragOut::DragOut(DirectoryController& controller, QTableView* tableView,
                 const QString& stagingRoot, QObject* parent)
    : QObject(parent),
      controller_(controller),
      copyOut_(controller.copyOut()),
      tableView_(tableView),
      stagingFolders_(QFile::encodeName(stagingRoot).toStdString()) {
    stagingFolders_.clean();
    if (onX11()) xdndSource_ = std::make_unique<XdndSource>();
    // Drags start from this filter; drag enabled keeps a press on a selected row from collapsing
    // a multiple selection before the drag.
    tableView_->setDragEnabled(true);
    tableView_->viewport()->installEventFilter(this);
}

DragOut::~DragOut() {
    extractService_.reset();
    withdrawDirectSave();
}

bool DragOut::eventFilter(QObject* watched, QEvent* event) {
    if (!tableView_ || watched != tableView_->viewport())
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        pressedRow_ = mouse->button() == Qt::LeftButton
                          ? tableView_->indexAt(mouse->position().toPoint()).row()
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
            if (controller_.startDragOfRows({row})) {
                startDrag();
                return true;  // the view's own drag must not start too
            }
        }
        break;
    }
    case QEvent::MouseButtonRelease:
        pressedRow_ = -1;
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

QString DragOut::makeStagingFolder() {
    // A folder of its own for each drag: an earlier drop's target may still be copying.
    try {
        stagingFolder_ = fromLocalPath(stagingFolders_.makeDragFolder().string());
    } catch (const std::exception& failure) {
        stagingFolder_.clear();
        Alerts::showFailure(tableView_ ? tableView_->window() : nullptr,
                            DirectoryController::tr(DirectoryController::kReadFilesFailure),
                            tr("Couldn't make a folder for the files: %1")
                                .arg(QString::fromLocal8Bit(failure.what())));
    }
    return stagingFolder_;
}

QMimeData* DragOut::makeDragData(std::function<bool()> dropIsReal) {
    auto makeFolder = [this] { return makeStagingFolder(); };
    auto* data = new PromisedFilesMimeData(
        std::move(dropIsReal),
        [this, makeFolder] { return urlsOf(copyOut_.namesForHoveringTarget(makeFolder)); },
        [this, makeFolder] {
            // Named first (while hovering, or now), then copied: the target gets the files that
            // are complete, fewer than it was shown when the copy was stopped.
            if (copyOut_.namesForHoveringTarget(makeFolder).empty()) return QList<QUrl>();
            return urlsOf(copyOut_.readFilesForWaitingTarget());
        });
    data->setData(QString::fromLatin1(DirectoryController::kOwnDragFormat), QByteArray("1"));
    return data;
}

bool DragOut::deliverToFolder(const PromisedFilesMimeData* drag, const QString& folder) {
    if (drag)
        if (const std::optional<QList<QUrl>> staged = drag->stagedUrls())
            return copyStagedFiles(*staged, folder);
    return copyOut_.dropOnFolder(folder);
}

bool DragOut::copyStagedFiles(const QList<QUrl>& staged, const QString& folder) {
    namespace fs = std::filesystem;
    const QString local = droppedFolder(folder);
    if (local.isEmpty()) return false;
    const fs::path destination(localPath(local));
    std::error_code error;
    // The same names and placeholders as a copy from the handset, filled from the staged copies.
    std::vector<fs::path> made;
    try {
        for (const QUrl& url : staged) {
            const fs::path source(localPath(url.toLocalFile()));
            made.push_back(airh::createPlaceholder(destination, source.filename().string()));
            fs::copy_file(source, made.back(), fs::copy_options::overwrite_existing);
            fs::last_write_time(made.back(), fs::last_write_time(source));
        }
    } catch (const std::exception& failure) {
        for (const fs::path& path : made) fs::remove(path, error);
        Alerts::showFailure(tableView_ ? tableView_->window() : nullptr,
                            DirectoryController::tr(DirectoryController::kReadFilesFailure),
                            Alerts::failureReason(failure));
        return false;
    }
    // The drop went to this target, which has its own copies now: nobody takes the staged ones.
    removeStaged(staged);
    return true;
}

void DragOut::removeStaged(const QList<QUrl>& staged) {
    std::error_code ignored;
    for (const QUrl& url : staged) std::filesystem::remove(localPath(url.toLocalFile()), ignored);
}

void DragOut::offerExtractCall(PromisedFilesMimeData& data) {
    auto service = std::make_unique<ExtractService>(
        [this, drag = QPointer(&data)](const QString& folder) {
            return deliverToFolder(drag, folder);
        });
    if (!service->registerOnSessionBus()) return;
    data.setData(QString::fromLatin1(ExtractService::kServiceFormat),
                 service->serviceName().toUtf8());
    data.setData(QString::fromLatin1(ExtractService::kPathFormat), service->objectPath().toUtf8());
    extractService_ = std::move(service);
}

void DragOut::offerDirectSave(PromisedFilesMimeData& data) {
    const std::vector<AirHFile> selected = controller_.selectedObjects();
    if (!onX11() || selected.empty()) return;
    data.setLazyFormat(QString::fromLatin1(direct_save::kFormat), [this, drag = QPointer(&data)] {
        const QString folder =
            directSaveWindow_ ? direct_save::chosenFolder(*directSaveWindow_) : QString();
        return QByteArray(deliverToFolder(drag, folder) ? direct_save::kSuccess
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

void DragOut::withdrawDirectSave() {
    if (directSaveWindow_) direct_save::withdraw(*directSaveWindow_);
    directSaveWindow_.reset();
}

bool DragOut::holdBackFromDrag(QEvent* event) {
    if (staging_) return isInput(event->type());
    if (event->type() != QEvent::MouseButtonRelease || released_) return false;
    released_ = true;
    // Only a drop on a target outside the program that has taken the drag, and was shown where
    // the files will be, waits for them.
    if (!dragData_ || !copyOut_.hasTentativeNames() || !xdndSource_ ||
        !xdndSource_->targetUnderPointerAccepts() || QApplication::widgetAt(QCursor::pos()))
        return false;
    staging_ = true;
    const bool staged = dragData_->stage();
    staging_ = false;
    // Without the files (a failure, shown already, or a password to ask for first) the target
    // gets no drop: it would take the paths it was shown.
    if (!staged) QDrag::cancel();
    return false;
}

void DragOut::startDrag() {
    extractService_.reset();
    withdrawDirectSave();
    auto* drag = new QDrag(tableView_->viewport());  // Qt owns it once it has run
    // The files' paths in the drag folder, valid from the start: the drop is answered at once on
    // every window system, and the target's own copy reads them at the line's pace. Nothing else
    // is offered: a target that names its folder for the files (X direct save, KDE's extract
    // call) waits for the answer, holding the drag (and the pointer) or running into its time
    // limit while the handset sends.
    if (const QList<QUrl> offered = copyOut_.offerSelectionToDrag(); !offered.isEmpty()) {
        auto* data = new QMimeData;
        data->setUrls(offered);
        data->setData(QString::fromLatin1(DirectoryController::kOwnDragFormat), QByteArray("1"));
        // GTK 4 asks for the list in ways Qt refuses (see XdndSource).
        if (xdndSource_) xdndSource_->serve(data);
        drag->setMimeData(data);
        drag->exec(Qt::CopyAction, Qt::CopyAction);
        QTimer::singleShot(0, &copyOut_, &CopyOut::draggedImageEnded);
        return;
    }
    // Without the drag folder, the files are staged in a private folder for targets that take a
    // file list.
    // The target asks for the files at the drop, which the button's release makes; before that
    // it is hovering. The release is seen by a filter installed once the drag runs, so that it
    // comes before the drag's own, which takes the event.
    // Elsewhere (Wayland) the compositor keeps the pointer during the drag and nothing tells the
    // release or the drop; GNOME Files reads the file list while hovering and copies from it at
    // the drop. So the files are copied into the staging folder before the drag starts, while
    // the button is held: every target then gets complete files at once, and none asks again
    // while a copy runs (a refusal then makes GNOME Files fail). A copy made for a drag that
    // goes nowhere stays in the private staging folder.
    released_ = false;
    const bool x11 = onX11();
    auto* data = static_cast<PromisedFilesMimeData*>(
        makeDragData([this, x11] { return !x11 || released_; }));
    dragData_ = data;
    if (!x11 && !data->stage()) {
        delete drag;  // no files (a failure, shown already, or a password to ask for first)
        copyOut_.draggedImageEnded();
        return;
    }
    if (!x11 && !(QGuiApplication::mouseButtons() & Qt::LeftButton)) {
        // The button was released while the files were staged: that drop went nowhere.
        if (const std::optional<QList<QUrl>> staged = data->stagedUrls()) removeStaged(*staged);
        delete drag;
        copyOut_.draggedImageEnded();
        Alerts::showFailure(tableView_ ? tableView_->window() : nullptr,
                            DirectoryController::tr(DirectoryController::kReadFilesFailure),
                            tr("The mouse button was released before the files were ready, so "
                               "nothing was dropped. Drag again and hold the button until the "
                               "progress sheet has gone, or use Copy to Folder."));
        return;
    }
    auto* gate = new EventGate([this](QEvent* event) { return holdBackFromDrag(event); }, drag);
    offerExtractCall(*data);
    offerDirectSave(*data);
    if (xdndSource_) xdndSource_->serve(data);
    QTimer::singleShot(0, gate, [gate] { qApp->installEventFilter(gate); });
    drag->setMimeData(data);

    drag->exec(Qt::CopyAction, Qt::CopyAction);
    // The copy blocks the window: it starts from the event loop, once the drag has ended for the
    // target too and the drag's own window has gone.
    QTimer::singleShot(0, &copyOut_, &CopyOut::draggedImageEnded);
}
