#pragma once
// The copy of the handset's files out of the window: into a folder that a drop or Copy to Folder
// names, and into the drag folder that file managers read.
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "AirHFile.h"
#include "DragFolder.h"

class DragFolderService;
class ProgressController;
class TransactionRunner;
class QWidget;

// The state of a copy out and its steps, whatever started it: the window's Copy to Folder, a
// drag's drop on a target that names its folder, a hovering target shown tentative names (where
// the drag folder cannot be used), and a file manager reading the drag folder.
//
// Into a named folder: at the drop the records to copy are the selection, each is given a free
// name in the folder and an empty placeholder is made there at once; the copy runs when the drag
// has ended (or at once, for a target that waits for its answer). The library takes each
// completed file's path from destinationFiles as it goes; what is left there when a copy ends
// (the file that failed, the placeholders of those not begun) is removed, and the completed
// copies are the user's.
//
// Into the drag folder: a file manager that opens a dragged file asks for the drag's copy, which
// runs once the drag has ended and the line is free, into the folder's local copies. Stopping it
// on the progress sheet stops it after the file under way; so does the file manager giving its
// copy up.
class CopyOut : public QObject {
    Q_OBJECT
public:
    // The action messages of the failure alert come from DirectoryController's string table
    // context. selection gives the window's selected records in their order.
    CopyOut(QWidget* window, ProgressController& progressController,
            TransactionRunner& transactionRunner, std::function<std::vector<AirHFile>()> selection,
            QObject* parent = nullptr);
    ~CopyOut() override;  // removes the placeholders no copy will fill now

    // The drag folder, when the drag may use it: file managers then read the dragged files there.
    void setDragFolder(DragFolderService* dragFolder);
    // Offers the selection in the drag folder: the URLs of its files, in order. Empty when the
    // folder cannot be used (dragFolderUnavailable() says why).
    QList<QUrl> offerSelectionToDrag();
    QString dragFolderUnavailable() const;

    // A drag starts: both lists are emptied and tentative names withdrawn.
    void startDrag();
    bool dragUnderWay() const { return dragUnderWay_; }
    // The drop on a folder: the whole selection named free there, with empty placeholders; the
    // names are returned (empty, with an alert, when a placeholder could not be made).
    QStringList claimNamesInFolder(const QString& folder);
    // The drag has ended: the copy runs if names were asked for, and a drag folder's copy that a
    // file manager asked for meanwhile begins.
    void draggedImageEnded();
    // A target that names the folder itself (a local path or a file URL) and then waits for the
    // answer: names and placeholders there, and the copy at once. True only when the files are
    // complete there (the first ones, when the copy was stopped). False when the drag already has
    // its destination, nothing could be made, the copy failed, or the password sheet was opened:
    // its confirmation fills the placeholders, its cancellation removes them.
    bool dropOnFolder(const QString& folder);
    // Where the drag folder cannot be used: a target that asks for the files while the drag
    // merely hovers over it is shown them named, with empty placeholders, in a folder that
    // makeFolder makes (empty when it could not). The names are tentative: they are withdrawn,
    // placeholders and all, when the drag starts again, ends, or drops on a target that names its
    // own folder, unless the drop comes to this target first (readFilesForWaitingTarget). The same
    // paths while they stand; none when the drag's files are named elsewhere already or could not
    // be named.
    std::vector<std::string> namesForHoveringTarget(const std::function<QString()>& makeFolder);
    // The drop on the target shown the tentative names, which waits for the files: the copy into
    // them, now. Such a target cannot wait for a password sheet: when the sheet is confirmed the
    // target has gone with nothing, and the user is told to drag again. Unless the copy was done,
    // the placeholders go and nothing runs when the drag ends. The paths that hold complete
    // copies, in order: all of them, fewer when the copy was stopped, none when it was not done.
    std::vector<std::string> readFilesForWaitingTarget();
    // Whether a hovering target has been shown tentative names that still stand.
    bool hasTentativeNames() const { return !tentativePaths_.empty(); }

    // "Copy to Folder...": the selection into a folder the user chooses.
    void copyToFolder();

    // The run ends: no drag folder copy begins any more, and those that programs wait for fail.
    void stopOffering();

    // Copy out: the local path made for each record to read, in the order of the records. The
    // library takes the paths from the front as it completes files.
    const std::vector<std::string>& destinationFiles() const { return destinationFiles_; }
    // Paths this program made (placeholders, partial copies): the only ones it ever deletes.
    const std::set<std::string>& createdPaths() const { return createdPaths_; }

    // The status bar's line after a copy, either way, stopped after `completed` files.
    static QString stoppedCopyNotice(std::size_t completed, std::size_t fileCount);

public slots:
    // Copy out of the records named at the drop into their local paths.
    void readFiles();
    // Copy of a drag folder's offer that a program asked for; later if the drag is still under
    // way or the line is busy.
    void copyOffer(airh::folder::DragFolder::OfferId offer);

signals:
    // A line for the window's status bar: how many files a stopped copy copied; empty when the
    // last line no longer holds.
    void notice(const QString& notice);
    // The drag has ended (the window may be idle again).
    void dragEnded();

private:
    // readFiles, telling whether the copy was done; repeat is what a confirmed password sheet runs.
    bool copyOut(std::function<void()> repeat);
    // The copy of the records and paths the lists hold now, as a confirmed password sheet runs it.
    std::function<void()> repeatCopyOut();
    // Deletes those of paths that this program made; any other path is left alone.
    void removeCreatedPaths(const std::vector<std::string>& paths);
    // After a copy out that ended: removes the placeholders still in destinationFiles_ (those not
    // begun, and a file that failed) and leaves the completed copies to the user.
    void keepCompletedCopies();
    // The drop's placeholders go and both lists are emptied: nothing is copied for it.
    void forgetDrop();
    void withdrawTentativeNames();
    // The offers programs asked for while the drag was under way or the line busy, now.
    void copyWaitingOffers();
    // After a copy that was stopped between files (completed files of fileCount): how far it
    // came, in the status bar.
    void reportStoppedCopy(std::optional<std::size_t> completed, std::size_t fileCount);

    QPointer<QWidget> window_;
    ProgressController& progressController_;
    TransactionRunner& transactionRunner_;
    std::function<std::vector<AirHFile>()> selection_;
    QPointer<DragFolderService> dragFolder_;
    // The records to read and, in the same order, the local path made for each.
    std::vector<AirHFile> sourceFiles_;
    std::vector<std::string> destinationFiles_;
    std::set<std::string> createdPaths_;
    // The paths shown to a hovering target, while they stand.
    std::vector<std::string> tentativePaths_;
    // From a drag's start to its end, a target naming its folder gets the copy at the end.
    bool dragUnderWay_ = false;
    // Offers asked for while the drag was under way or the line busy, in the order asked.
    std::vector<airh::folder::DragFolder::OfferId> waitingOffers_;
    bool offering_ = true;
};
