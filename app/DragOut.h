#pragma once
// How a drag of the list's rows reaches file managers on Linux: every way they take files.
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "StagingFolders.h"

class CopyOut;
class DirectoryController;
class ExtractService;
class PromisedFilesMimeData;
class QMimeData;
class QTableView;
class XdndSource;

// Linux has no single drag of promised files. Where the drag folder can be mounted (FUSE), the
// drag offers the files as paths there (text/uri-list), valid from the start: every file manager
// takes that list, the drop is answered at once, and the file manager's own copy reads the files
// while the handset sends them (CopyOut copies them into the folder once a file is opened).
//
// Without the drag folder, one drag offers the files every way a file manager may take them, and
// each way ends in the copy out's own steps (names and placeholders at the drop, the copy when
// the drag has ended):
// - a file list (text/uri-list), answered lazily: while hovering, the files named in a private
//   staging folder; at the drop, copied there, and the target copies them on. On X11 a target
//   that was shown the names while hovering gets the drop only once the copy is done (some copy
//   at the drop from what they were shown, without asking again); a target that then names a
//   folder after all gets the staged files copied there;
// - KDE's extract call (Dolphin, Plasma): the target calls back with its folder;
// - the X direct-save protocol (Nemo, PCManFM-Qt), on X11 only: the target writes its folder on
//   the drag's window and asks for the result.
// On Wayland the files are staged before the drag starts, while the button is held; a button
// released before they are there is told in an alert, and the staged files go.
// This class alone knows the window system, the session bus and the staging folders. It starts
// the drag itself from the list's viewport, once the pointer has moved far enough from a press on
// a row.
class DragOut : public QObject {
    Q_OBJECT
public:
    // stagingRoot holds the staging folders; what earlier runs left there and nobody can be
    // taking any more is removed now.
    DragOut(DirectoryController& controller, QTableView* tableView, const QString& stagingRoot,
            QObject* parent = nullptr);
    ~DragOut() override;  // the staged copies stay: a file manager may still be copying them

    // The drag's data as every drag carries it: the file list and our own mark. dropIsReal tells
    // a request made at the drop from one made while hovering.
    QMimeData* makeDragData(std::function<bool()> dropIsReal);
    // The last drag's staging folder.
    QString stagingFolder() const { return stagingFolder_; }
    // A target names the folder for the drag of this data (direct save, extract call) and waits
    // for the answer: the files go there from the staging folder when they were staged for the
    // drag already (they were copied for a look at the file list before the drop), else through
    // the controller's copy, now. True once they are complete there; false, with an alert when
    // something failed, when they are not (also while the password sheet asks first).
    bool deliverToFolder(const PromisedFilesMimeData* drag, const QString& folder);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void startDrag();
    // A new staging folder for this drag; empty, after an alert, when it cannot be made.
    QString makeStagingFolder();
    void offerExtractCall(PromisedFilesMimeData& data);
    void offerDirectSave(PromisedFilesMimeData& data);
    void withdrawDirectSave();
    // What the drag sees of the input from the button's release on: the release of a drop on a
    // target that was shown the file list waits for the files, and nothing reaches the drag while
    // they are copied. True when the event is not for the drag.
    bool holdBackFromDrag(QEvent* event);
    bool copyStagedFiles(const QList<QUrl>& staged, const QString& folder);
    static void removeStaged(const QList<QUrl>& staged);

    DirectoryController& controller_;
    CopyOut& copyOut_;
    QPointer<QTableView> tableView_;
    StagingFolders stagingFolders_;
    QString stagingFolder_;
    std::unique_ptr<XdndSource> xdndSource_;  // on X11
    // The running drag: its data, whether its button has been released, and whether its files are
    // being staged for the drop.
    QPointer<PromisedFilesMimeData> dragData_;
    bool released_ = false;
    bool staging_ = false;
    // The drag's extract service; it goes with the next drag.
    std::unique_ptr<ExtractService> extractService_;
    // The drag window that offers the direct-save name (targets may answer after the drag).
    std::optional<std::uint32_t> directSaveWindow_;
    // The viewport's press that may become a drag.
    QPoint pressPosition_;
    int pressedRow_ = -1;
};
