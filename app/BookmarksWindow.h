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

class AirHPhone;
class BookmarkChange;
class PasswordController;
class ProgressController;
class QLabel;
class QMenu;
class QTreeView;
class QUndoStack;
class TransactionRunner;

// The handset's 20 folders and their bookmarks in one tree, edited in place or in a small dialog,
// moved between folders by dragging or from a menu, every change undoable. Reading and writing go
// through the same transaction frame as the file list (password sheet, progress sheet, failure
// alert). Writing replaces the handset's whole list after a confirmation and reads it back, so
// that the window shows what the handset holds; until then the changes are unsent, and closing
// the window asks whether to discard them. Bookmarks the handset holds outside its folders 0 to
// 19 are shown in folders of their own; a write cannot keep them, and the question before it
// says so. A failed write says what the handset holds now and offers to read it again. The list
// never holds more than the handset keeps unless an import brought them: then the bookmarks to
// fix are marked and writing is refused until they are.
class BookmarksWindow : public QMainWindow {
    Q_OBJECT
public:
    // The action messages of the failure alert.
    static constexpr char kReadBookmarksFailure[] =
        QT_TRANSLATE_NOOP("BookmarksWindow", "Couldn't get the bookmarks from the AIR-EDGE PHONE.");
    static constexpr char kWriteBookmarksFailure[] = QT_TRANSLATE_NOOP(
        "BookmarksWindow", "Couldn't put the bookmarks into the AIR-EDGE PHONE.");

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
    // stayed behind and what must be fixed before writing.
    void importFile(const QString& path);
    void exportFile(const QString& path, airh::BookmarkFormat format);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void makeActions();
    void readFromHandset();
    // Writes the list's bookmarks in the handset's folders (the question was asked).
    void writeToHandset(const std::vector<AirHBookmark>& written);
    void showHandsetList(const std::vector<AirHBookmark>& bookmarks);
    void openDialog(std::optional<BookmarkListModel::Id> id, const AirHBookmark& bookmark);
    // Onto the undo stack when it changed anything.
    void push(std::unique_ptr<BookmarkChange> change);
    void updateActions();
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
    // The user chose to discard the unsent changes: the next close goes through.
    bool discardConfirmed_ = false;
    std::function<void()> afterClose_;  // closeThen's continuation while its question is open
};
