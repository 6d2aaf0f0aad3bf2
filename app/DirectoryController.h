#pragma once
// The controller of the window's actions: refresh, copy out, copy in, and what starts them.
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <chrono>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "AirHFile.h"
#include "AppOptions.h"

class AirHPhone;
class CopyOut;
class FileListView;
class HandsetWatcher;
class PasswordController;
class ProgressController;
class QMessageBox;
class QMimeData;
class TransactionRunner;

// It holds the list of the handset's files that the window shows, checks the driver at launch, and
// runs every exchange with the handset as one transaction (see TransactionRunner). It is the
// list's drag source and drop target: rows dragged out are copied out by its CopyOut, whatever
// mechanism carries the drag (DragOut), and local files dropped on the list are copied into the
// handset.
//
// It follows the handset too: plugged in while the window is idle (no exchange under way, no
// sheet or alert up, no drag), the list is read once; seen while the window is busy, it is read
// once the window is idle again, if the handset is still there. Unplugged, the window says so and
// keeps the list it shows.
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
    // then the type names' transformer, the watch on the handset's device and the first refresh.
    // True when the run goes on (the driver is there).
    bool startOnceRunning();
    // Closing the window ends the run; there is nothing to ask.
    void windowShouldClose();
    // A quit asked for while an exchange with the handset runs, which is never cut off in the
    // middle of a request. A copy into the handset asks first whether to stop it inside the file
    // under way (which the handset then holds incomplete) and quit, or to keep copying; a copy
    // out of several files stops after the file under way; anything else is let end. quitReady
    // comes once the line is free: not when the user keeps copying, nor when the copy in ended
    // in a failure before the question was answered (its alert stays).
    void quitWhenIdle();

    // The records shown, in the handset's order, as the list arranges them, and those selected.
    void setContent(std::vector<AirHFile> files);
    const std::vector<AirHFile>& content() const;
    std::vector<AirHFile> shownFiles() const;
    std::vector<AirHFile> selectedObjects() const;

    // The failure alert, opened on the window and answered later: the action's message (English,
    // as kUpdateDirectoryFailure) through the string table, and what the failure says.
    void showAlertMessageText(const char* messageText, const std::exception& exception);

    // Copy in: local paths (absolute, as dropped) to write into the handset.
    void setSourcePaths(std::vector<std::string> paths) { sourcePaths_ = std::move(paths); }

    // True when the handset already holds a file under the Shift_JIS bytes of the last path
    // component of any path (letter case counts).
    bool existFiles(const std::vector<std::string>& fileList) const;

    // Drag out. A drag starts only from a selected row (rows are arranged rows); the copy out
    // (copyOut()) then takes it over: the whole selection goes wherever the drag is dropped.
    bool startDragOfRows(const QList<int>& rows);
    CopyOut& copyOut() const { return *copyOut_; }

    // Drop in. A drag from the list itself is refused, hovering and at the drop; only local files
    // are taken, and folders are refused with an alert naming them before anything is sent.
    // While a drop is offered the whole list is shown as its target.
    bool validateDrop(const QMimeData* data, const QObject* source);
    bool acceptDrop(const QMimeData* data, const QObject* source);
    bool dropHighlighted() const { return dropHighlighted_; }

    // A handset was plugged in and its list waits to be read until the window is idle.
    bool arrivalPending() const { return arrivalPending_; }

    // How long each phone object waits on a silent line (tests shorten it).
    void setSilenceLimit(std::chrono::milliseconds limit) { options_.silenceLimit = limit; }

public slots:
    // Reads the handset's directory into the list.
    void updateDirectory();
    // Copy in, asking first when a dropped name is already in the handset.
    void writeFilesSafety();
    void writeFiles();
    // "Copy to Folder...": the selection into a folder the user chooses.
    void copyToFolder();
    // The handset's device appeared or went.
    void handsetArrived();
    void handsetDeparted();

signals:
    // The run should end with this status: the window was closed (0), or the driver is missing.
    void applicationShouldTerminate(int exitCode);
    // A line for the window's status bar about the handset: that it was unplugged, or how many
    // files a stopped copy copied; empty when the last line no longer holds.
    void handsetNotice(const QString& notice);
    // The quit asked for during an exchange may go ahead now (quitWhenIdle).
    void quitReady();

protected:
    // The drags offered to the list and dropped on it, and the window taking input again.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setDropHighlighted(bool highlighted);
    bool isOwnDrag(const QMimeData* data, const QObject* source) const;
    void configurePhone(AirHPhone& phone) const;
    // After a copy that was stopped between files (completed files of fileCount): how far it
    // came, in the status bar.
    void reportStoppedCopy(std::optional<std::size_t> completed, std::size_t fileCount);
    // After the reading that follows a copy in: the alert naming the files the list does not
    // show whole, else how far a stopped copy came.
    void checkUpload();
    // A sent file for an alert: its name and the size sent.
    static QString describeSent(const AirHFile& file);
    // The list of a handset plugged in, read now if the window is idle (nothing under way on it,
    // and no other window of the program in use) and the handset still there; else later, when
    // the window may have become idle (checkArrivalSoon).
    bool isIdle() const;
    // A sheet or alert is up on the window, or one that blocks every window.
    bool windowIsBlocked() const;
    // Another window of the program, or a sheet on it, is the active one.
    bool anotherWindowInUse() const;
    void checkArrivalSoon();
    void readListOfArrivedHandset();

    QPointer<QWidget> window_;
    QPointer<FileListView> fileList_;
    ProgressController& progressController_;
    AppOptions options_;
    HandsetWatcher* handsetWatcher_;
    bool arrivalPending_ = false;
    bool arrivalCheckQueued_ = false;
    TransactionRunner* transactionRunner_;
    CopyOut* copyOut_;
    // Copy in.
    std::vector<std::string> sourcePaths_;
    // A copy in waiting for the list that confirms it: what was sent, and how far a stopped copy
    // came.
    struct UploadCheck {
        std::vector<AirHFile> sent;
        std::optional<std::size_t> stoppedBeforeFile;
        std::size_t fileCount;
    };
    std::optional<UploadCheck> uploadCheck_;
    // While a copy in's operation runs, and whether the last one was done.
    bool uploading_ = false;
    bool lastUploadDone_ = false;
    // A quit during an exchange: waited for, asked about (the copy in goes on meanwhile), the
    // copy in being stopped for it, or going ahead now that the line is free.
    enum class Quit { None, Waiting, Asking, Stopping, Ending };
    Quit quit_ = Quit::None;
    QPointer<QMessageBox> quitQuestion_;
    // The local name of the file the copy in is sending.
    QString fileUnderWay() const;
    void lineFreedForQuit();
    bool dropHighlighted_ = false;
};
