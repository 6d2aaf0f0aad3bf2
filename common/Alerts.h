#pragma once
// The alerts of the application's windows, each built in one place: the failure alert, the alert
// of the missing driver, the notice, and the questions before files or bookmarks in the handset
// are replaced and before unsent changes are discarded.
#include <QCoreApplication>
#include <QMessageBox>
#include <QString>
#include <exception>
#include <functional>
#include <string>

class QObject;
class QWidget;

// Every alert is opened on its window and returns at once; an answer comes later through the
// callback, run in receiver's context (nothing runs once receiver has gone).
class Alerts {
    Q_DECLARE_TR_FUNCTIONS(Alerts)
public:
    // Window-modal, critical, one "OK" button; nothing waits for it. message is the action's
    // message, already translated; reason says what went wrong; details, when there are any, are
    // shown on request ("Show Details...").
    static void showFailure(QWidget* window, const QString& message, const QString& reason,
                            const QString& details = {});
    // What a failure alert says of a failure: the phone library's message through the string
    // table, with the system's reason on a line of its own when the failure carries one; another
    // exception's own text; "An unexpected error occurred." for anything that is no exception.
    static QString failureReason(const std::exception& failure);
    static QString failureReason(const std::exception_ptr& failure);
    // The failure alert's details: when the handset could not be opened at devicePath, what this
    // computer shows of it (its USB device, ttys, permissions, the programs in the way); empty
    // for every other failure.
    static QString failureDetails(const std::exception_ptr& failure,
                                  const std::string& devicePath);

    // Application-modal, critical, one "Quit" button, naming the driver (its readable name with
    // its version) in both texts. ended runs however the alert goes away.
    static void showDriverMissing(QWidget* window, const QString& driverName, QObject* receiver,
                                  std::function<void()> ended);

    // Window-modal, informational, "Replace" then "Cancel". answered gets whether "Replace" was
    // chosen (Escape and closing count as "Cancel"), once the alert has gone.
    static void askToReplace(QWidget* window, QObject* receiver,
                             std::function<void(bool replace)> answered);

    // Window-modal, informational, "Replace" then "Don't Replace": the handset holds other files
    // under the names of files of a backup (names, as shown, each named in the alert). answered
    // gets whether "Replace" was chosen (Escape and closing count as "Don't Replace"), once the
    // alert has gone.
    static void askToReplaceFromBackup(QWidget* window, const QStringList& names,
                                       QObject* receiver,
                                       std::function<void(bool replace)> answered);
    // Window-modal, warning, "Replace Bookmarks" then "Leave Them", "Leave Them" the default: the
    // handset's bookmarks are to be replaced with the count bookmarks of a backup. answered gets
    // whether "Replace Bookmarks" was chosen, once the alert has gone.
    static void askToRestoreBookmarks(QWidget* window, int count, QObject* receiver,
                                      std::function<void(bool replace)> answered);

    // Window-modal, informational, one "OK" button; nothing waits for it. details, when there are
    // many, can be unfolded below the texts.
    static void showNotice(QWidget* window, const QString& message, const QString& informativeText,
                           const QString& details = {});

    // Window-modal, warning, "Replace" then "Cancel": the handset's bookmarks are to be replaced
    // with count bookmarks. answered gets whether "Replace" was chosen, once the alert has gone.
    static void askToReplaceBookmarks(QWidget* window, int count, QObject* receiver,
                                      std::function<void(bool replace)> answered);
    // Window-modal, warning, "Discard" then "Cancel", Cancel the default: changes not written to
    // the handset would be lost. answered gets whether "Discard" was chosen, once the alert has
    // gone.
    static void askToDiscardChanges(QWidget* window, QObject* receiver,
                                    std::function<void(bool discard)> answered);
    // Window-modal, warning, "Import" then "Cancel", Cancel the default: the bookmarks of the file
    // (fileName, as shown) would take the place of a list with changes not written to the
    // handset. answered gets whether "Import" was chosen, once the alert has gone.
    static void askToImportOverChanges(QWidget* window, const QString& fileName, QObject* receiver,
                                       std::function<void(bool import)> answered);
    // Window-modal, warning, "Write Without Them" then "Cancel", Cancel the default: writing
    // replaces the handset's bookmarks with the written ones of this window, and the bookmarks
    // outside its folders 0 to 19 (described in outside, one an item) would be erased from it.
    // answered gets whether "Write Without Them" was chosen, once the alert has gone.
    static void askToWriteWithoutOutsideBookmarks(QWidget* window, int written,
                                                  const QStringList& outside, QObject* receiver,
                                                  std::function<void(bool write)> answered);
    // Window-modal over the progress sheet of a copy into the handset, warning, "Stop and Quit"
    // then "Keep Copying" (the default): quitting now leaves the file under way (fileName)
    // incomplete in the handset. answered gets whether "Stop and Quit" was chosen, once the
    // question has gone, also when it was closed without an answer. The question is returned so
    // that it can follow the copy to its next file (setFileLeftIncomplete) or be withdrawn.
    static QMessageBox* askToStopCopyAndQuit(QWidget* sheet, const QString& fileName,
                                             QObject* receiver,
                                             std::function<void(bool stop)> answered);
    static void setFileLeftIncomplete(QMessageBox* question, const QString& fileName);
    // The failure alert of a bookmark write, saying what the handset holds now: its earlier list
    // when the write failed before anything was sent (started false), else possibly only part of
    // it. "Read Again" runs readAgain once the alert has gone; "OK" nothing.
    static void showBookmarkWriteFailure(QWidget* window, const QString& message,
                                         const QString& reason, const QString& details,
                                         bool started, QObject* receiver,
                                         std::function<void()> readAgain);

private:
    // A window-modal question with an accepting and a cancelling button; Escape and closing count
    // as the cancelling one. answered gets whether it was accepted, once the alert has gone.
    // rejectText: empty for "Cancel".
    static QMessageBox* ask(QWidget* window, const char* objectName, QMessageBox::Icon icon,
                            const QString& message, const QString& informativeText,
                            const QString& acceptText, QObject* receiver,
                            std::function<void(bool accepted)> answered,
                            bool acceptIsDefault = true, const QString& details = {},
                            const QString& rejectText = {});
};
