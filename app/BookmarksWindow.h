#pragma once
// The bookmarks window: the handset's browser bookmarks, read, edited, imported, exported and
// written back.
#include <QMainWindow>
#include <cstdint>
#include <functional>
#include <vector>

#include "AirHBookmark.h"
#include "BookmarkFormats.h"
#include "BookmarkListModel.h"

namespace airh {
struct BookmarkImport;
}
class AirHPhone;
class BookmarkChange;
class PasswordController;
class ProgressController;
class QFileDialog;
class QLabel;
class QMenu;
class QTreeView;
class QUndoStack;
class TransactionRunner;

// The handset's 20 folders and their bookmarks in one tree, edited in place or in a small dialog
// (Enter or a double click opens it on a bookmark), moved between folders by dragging or from a
// menu, every change undoable. Reading and writing go through the same transaction frame as the
// file list (password sheet, progress sheet, failure alert); while a read is under way the window
// says so. Writing replaces the handset's whole list after a confirmation and reads it back, so
// that the window shows what the handset holds; until then the changes are unsent, and closing
// the window, reading again or importing over them asks first. Bookmarks the handset holds
// outside its folders 0 to 19 are shown in folders of their own, and the status line says so
// while there are any; a write cannot keep them, and the question before it says so. A failed
// write says what the handset holds now and offers to read it again. The list never holds what
// the handset cannot take unless an import or the handset brought it: then the bookmarks to fix
// are marked and writing is refused until they are. The window's size and the folder of its last
// file choice are kept for the next time.
class BookmarksWindow : public QMainWindow {
    Q_OBJECT
public:
    // The action messages of the failure alert.
    static constexpr char kReadBookmarksFailure[] =
        QT_TRANSLATE_NOOP("BookmarksWindow", "Couldn't get the bookmarks from the AIR-EDGE PHONE.");
    static constexpr char kWriteBookmarksFailure[] = QT_TRANSLATE_NOOP(
        "BookmarksWindow", "Couldn't put the bookmarks into the AIR-EDGE PHONE.");
    // Where the window keeps its size and the folder of its file choosers.
    static constexpr char kGeometryKey[] = "BookmarksWindow/Geometry";
    static constexpr char kFileFolderKey[] = "BookmarksWindow/FileFolder";

    // configurePhone sets each new phone object up, as for the file list.
    BookmarksWindow(ProgressController& progressController, PasswordController& passwordController,
                    std::function<void(AirHPhone&)> configurePhone, QWidget* parent = nullptr);
    ~BookmarksWindow() override;

    BookmarkListModel& model() const { return *model_; }
    QTreeView* treeView() const { return treeView_; }
    QUndoStack& undoStack() const { return *undoStack_; }
    QAction* readAction() const { return readAction_; }
    QAction* writeAction() const { return writeAction_; }
    QAction* addAction() const { return addAction_; }
    QAction* editAction() const { return editAction_; }
    QAction* deleteAction() const { return deleteAction_; }
    QAction* importAction() const { return importAction_; }
    QAction* exportAction() const { return exportAction_; }
    QAction* undoAction() const { return undoAction_; }
    QAction* redoAction() const { return redoAction_; }
    QMenu* moveMenu() const { return moveMenu_; }
    QLabel* countLabel() const { return countLabel_; }
    // The standing note of the status line: the bookmarks outside the handset's folders.
    QLabel* listNote() const { return listNote_; }

    // Changes made since the list was read from or written to the handset.
    bool hasUnsentChanges() const;

    // Closes the window, asking first when that would discard changes, and calls closed once it
    // has closed (at once, or after the user chose to discard); never when the user kept it.
    void closeThen(std::function<void()> closed);

public slots:
    // Reads the handset's bookmarks into the list; asks first when that would discard changes.
    void readBookmarks();
    // Replaces the handset's bookmarks with the list, after a confirmation, and reads them back.
    // A list the handset cannot take is refused first, naming the bookmarks to fix.
    void writeBookmarks();
    // The dialog for a new bookmark at the end of the selected folder.
    void addBookmark();
    // The dialog for the selected bookmark.
    void editBookmark();
    void deleteBookmarks();
    // The selected bookmarks to the end of the folder.
    void moveBookmarks(std::int32_t folder);
    // A file chooser, then importFile or exportFile.
    void importBookmarks();
    void exportBookmarks();
    // Replaces the list with a bookmark file's, as one undoable change, telling in one alert what
    // stayed behind and what must be fixed before writing; asks first when the list has unsent
    // changes.
    void importFile(const QString& path);
    void exportFile(const QString& path, airh::BookmarkFormat format);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Building the window.
    void makeTree();
    void makeStatusLine();
    void makeActions();
    void makeHandsetAndFileActions();
    void makeEditActions();
    void makeMoveMenu();
    void makeMenusAndToolBar();
    void connectList();

    // The handset.
    void readFromHandset();
    void setReading(bool reading);
    // Writes the list's bookmarks in the handset's folders (the question was asked).
    void writeToHandset(const std::vector<AirHBookmark>& written);
    void showHandsetList(const std::vector<AirHBookmark>& bookmarks);

    // Editing.
    void openDialog(std::optional<BookmarkListModel::Id> id, const AirHBookmark& bookmark);
    // Onto the undo stack when it changed anything.
    void push(std::unique_ptr<BookmarkChange> change);

    // Files.
    // A chooser in the folder of the last file chosen, which it remembers in its turn.
    QFileDialog* makeChooser(const QString& title, const char* objectName);
    void replaceWithImport(const QString& shownName, const airh::BookmarkImport& imported);
    void tellOfImport(const QString& shownName, const airh::BookmarkImport& imported);

    // The state of the list and of the actions.
    void updateActions();
    void updateStatusLine();
    void updateMoveMenu();
    // What the status line's message said of an edit in place, while it still applies.
    void showRefusal(const QString& refusal);
    std::vector<BookmarkListModel::Id> selectedIds() const;
    std::int32_t selectedFolder() const;
    // "Name (Folder 3, number 5)" for lists of bookmarks in alerts.
    QString describe(const AirHBookmark& bookmark) const;
    // The bookmarks of the list the handset cannot take, each with why; empty when none.
    QStringList faultLines(const std::vector<AirHBookmark>& bookmarks) const;

    BookmarkListModel* model_;
    QTreeView* treeView_;
    QUndoStack* undoStack_;
    TransactionRunner* transactionRunner_;
    QLabel* countLabel_;
    QLabel* listNote_;
    QAction* readAction_;
    QAction* writeAction_;
    QAction* addAction_;
    QAction* editAction_;
    QAction* deleteAction_;
    QAction* importAction_;
    QAction* exportAction_;
    QAction* undoAction_;
    QAction* redoAction_;
    QAction* closeAction_;
    QMenu* moveMenu_;
    // A read of the handset's list is under way (its password sheet included).
    bool reading_ = false;
    // A list has been read from the handset since the window opened.
    bool listRead_ = false;
    // The status line's message is the refusal of the edit in place under way.
    QString shownRefusal_;
    // The user chose to discard the unsent changes: the next close goes through.
    bool discardConfirmed_ = false;
    std::function<void()> afterClose_;  // closeThen's continuation while its question is open
};
