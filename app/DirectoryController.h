#pragma once
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <chrono>
#include <cstdint>
#include <optional>
#include <exception>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "AirHFile.h"
#include "AppOptions.h"
#include "StagingFolders.h"

class AirHPhone;
class FileListView;
class PasswordController;
class ProgressController;
class QMessageBox;
class QMimeData;
class ExtractService;
class TransactionRunner;

// The main window's controller: it holds the list of the handset's files, checks the driver at
// launch, and runs every exchange with the handset as one transaction (see TransactionRunner). It is also the
// list's drag source and drop target: rows dragged out are copied into the folder the target
// names, and local files dropped on the list are copied into the handset.
class DirectoryController : public QObject {
    Q_OBJECT
public:
    // The action messages of the failure alert.
    static constexpr char kUpdateDirectoryFailure[] =
        QT_TRANSLATE_NOOP("DirectoryController", "Couldn't get the directory from the AIR-EDGE PHONE.");
    static constexpr char kReadFilesFailure[] =
        QT_TRANSLATE_NOOP("DirectoryController", "Couldn't get the files from the AIR-EDGE PHONE.");
    static constexpr char kWriteFilesFailure[] =
        QT_TRANSLATE_NOOP("DirectoryController", "Couldn't put the files into the AIR-EDGE PHONE.");
    // The drag of the list's rows carries this format too, so that a drop back on the list is
    // known for ours whatever the platform reports as the drag's source.
    static constexpr char kOwnDragFormat[] = "application/x-ah-k3001v-rows";

    // Works on the list in fileList, and takes the drops on it.
    DirectoryController(QWidget* window, FileListView* fileList,
                        ProgressController& progressController,
                        PasswordController& passwordController, AppOptions options,
                        QObject* parent = nullptr);
    ~DirectoryController() override;

    // Once the event loop runs: the driver check (an alert and the end of the run without it),
    // then the type names' transformer and the first refresh.
    void applicationDidFinishLaunching();
    // Closing the window ends the run; there is nothing to ask.
    void windowShouldClose();

    // The records shown, in the handset's order, and as the list arranges them.
    void setContent(std::vector<AirHFile> files);
    const std::vector<AirHFile>& content() const;
    std::vector<AirHFile> arrangedObjects() const;

    // The failure alert, opened on the window and answered later: the action's message (English,
    // as kUpdateDirectoryFailure) through the string table, and what the failure says.
    void showAlertMessageText(const char* messageText, const std::exception& exception);

    // Copy in: local paths (absolute, as dropped) to write into the handset.
    const std::vector<std::string>& sourcePaths() const { return sourcePaths_; }
    void setSourcePaths(std::vector<std::string> paths) { sourcePaths_ = std::move(paths); }
    // Copy out: the records to read and, in the same order, the local path made for each. The
    // library takes the paths from the front as it completes files.
    const std::vector<AirHFile>& sourceFiles() const { return sourceFiles_; }
    const std::vector<std::string>& destinationFiles() const { return destinationFiles_; }

    // True when the handset already holds a file under the Shift_JIS bytes of the last path
    // component of any path (letter case counts).
    bool existFiles(const std::vector<std::string>& fileList) const;

    // Drag out, whatever carries it. A drag starts only from a selected row (rows are arranged
    // rows); it empties both lists. At the drop the whole selection is named free in the folder
    // and empty placeholders are made there; the names are returned (empty, with an alert, when a
    // placeholder could not be made). When the drag has ended the copy runs if names were asked.
    bool tableViewWriteRows(const QList<int>& rows);
    QStringList namesOfPromisedFilesDroppedAtDestination(const QString& folder);
    void draggedImageEnded();
    // The text/uri-list answers. While hovering: the selection named, with empty placeholders,
    // in a new private staging folder (earlier drags' stay: their targets may still be copying
    // them), and their URLs; nothing is read. At a real drop: the copy into them, and their URLs;
    // empty when it did not complete (a password to ask for, a failure). A drag that ends
    // otherwise drops the plan and copies nothing into the staging folder.
    QList<QUrl> planStaging();
    QList<QUrl> stageSelectionForDrop();
    QString stagingFolder() const;
    // The drag's data, offering the files lazily; dropIsReal tells a real drop from hovering.
    QMimeData* makeDragData(std::function<bool()> dropIsReal);
    // A target that names the folder itself (KDE's extract call, the X direct save): names and
    // placeholders there, and the copy once the drag is over. One folder per drag; false when
    // the drag already has its destination or nothing could be made.
    bool dropOnFolder(const QString& folder);
    bool dragActive() const { return dragActive_; }

    // Drop in. A drag from the list itself is refused, hovering and at the drop; only local files
    // are taken, and folders are refused with an alert naming them before anything is sent.
    bool validateDrop(const QMimeData* data, const QObject* source) const;
    bool acceptDrop(const QMimeData* data, const QObject* source);
    // Whether the whole list is shown as the drop target.
    bool dropHighlighted() const { return dropHighlighted_; }

    // Paths this program made (placeholders, partial copies): the only ones it ever deletes.
    const std::set<std::string>& createdPaths() const { return createdPaths_; }

    const AppOptions& options() const { return options_; }
    // How long each phone object waits on a silent line (tests shorten it).
    void setSilenceLimit(std::chrono::milliseconds limit) { options_.silenceLimit = limit; }

public slots:
    // Reads the handset's directory into the list.
    void updateDirectory();
    // Copy out from sourceFiles to destinationFiles.
    void readFiles();
    // Copy in, asking first when a dropped name is already in the handset.
    void writeFilesSafety();
    void writeFiles();
    // "Copy to Folder...": the selection into a folder the user chooses.
    void copyToFolder();

signals:
    // The run should end with this status: the window was closed (0), or the driver is missing.
    void applicationShouldTerminate(int exitCode);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // readFiles, telling whether the copy was done; repeat is what a confirmed password sheet runs.
    bool copyOut(std::function<void()> repeat);
    void replaceDidEnd(QMessageBox* alert, bool replace);
    void removeCreatedPaths(const std::vector<std::string>& paths);
    void setDropHighlighted(bool highlighted);
    void startDragOut();
    bool isOwnDrag(const QMimeData* data, const QObject* source) const;
    std::vector<AirHFile> selectedRecords() const;
    void configurePhone(AirHPhone& phone) const;

    QPointer<QWidget> window_;
    QPointer<FileListView> fileList_;
    AppOptions options_;
    TransactionRunner* transactionRunner_;
    std::vector<AirHFile> sourceFiles_;
    std::vector<std::string> destinationFiles_;
    std::vector<std::string> sourcePaths_;
    std::set<std::string> createdPaths_;
    void discardStagingPlan();
    StagingFolders stagingFolders_;
    QString stagingFolder_;  // the last drag's, for the file list
    bool stagingPlanned_ = false;  // the lists name the staging folder, not yet copied
    std::vector<std::string> stagedPaths_;
    std::unique_ptr<ExtractService> extractService_;
    bool dragActive_ = false;
    // The drag window that offers the direct-save name (targets may answer after the drag).
    std::optional<std::uint32_t> directSaveWindow_;
    bool dropHighlighted_ = false;
    // The viewport's press that may become a drag.
    QPoint pressPosition_;
    int pressedRow_ = -1;
};
