// The bookmarks window's widgets and actions: reading, editing, importing, exporting, writing.
#include "BookmarksWindow.h"

#include <utility>

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QSettings>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QTreeView>
#include <QUndoStack>
#include <algorithm>
#include <memory>
#include <set>

#include "AirHPhone.h"
#include "AirHPhoneException.h"
#include "Alerts.h"
#include "BookmarkChange.h"
#include "BookmarkDialog.h"
#include "BookmarkFaults.h"
#include "BookmarkImport.h"
#include "BookmarkItemDelegate.h"
#include "LibraryText.h"
#include "ProgressController.h"
#include "TransactionRunner.h"

namespace {

// An alert names at most this many bookmarks or folders of a kind; the rest are counted, and all
// are listed in the alert's details.
constexpr int kNamedInAlert = 10;
// How long the status line says that an edit in place was not kept.
constexpr int kNotKeptShownMs = 8000;

// A missing value and an empty one both come out as an empty QString, so callers need one
// isEmpty() test before they fall back on another text, such as the URL for a bookmark without a
// name.
QString text(const std::optional<std::string>& value) {
    return value ? QString::fromStdString(*value) : QString();
}

// The first items one a line, then how many more.
QString namedLines(const QStringList& items) {
    // With 12 items the first 10 are listed and a last line says "and 2 more"; with 10 or fewer
    // there is no such line. mid() copes with a list shorter than the limit.
    QStringList shown = items.mid(0, kNamedInAlert);
    if (items.size() > kNamedInAlert)
        shown << BookmarksWindow::tr("and %1 more").arg(items.size() - kNamedInAlert);
    // The result starts with a line break, so a caller can put it straight after its heading.
    return QStringLiteral("\n") + shown.join(QLatin1Char('\n'));
}

// One path in the two forms needed here: shown is the bare file name for messages, local the whole
// path in the file system's 8-bit encoding, as the library's file functions take it. The two are
// not interchangeable: a message built from local would show the whole path, and shown has lost
// its folder.
struct FileName {
    QString shown;
    std::string local;
};

FileName fileName(const QString& path) {
    return {QFileInfo(path).fileName(), QFile::encodeName(path).toStdString()};
}

// A note of the status line that a narrow window shortens with an ellipsis instead of cutting it
// off; the whole text is its tooltip.
class NoteLabel : public QLabel {
public:
    using QLabel::QLabel;
    // A plain label asks for room for its whole text, which would keep the window from being made
    // narrower than the note. A minimum width of 0 lets the layout squeeze the label, and
    // paintEvent then shortens what is drawn; the height stays the label's own.
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

protected:
    // The shortening happens on each painting, from the width the label has at that moment, so
    // text() keeps the whole note and widening the window brings the rest back.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QRect area = contentsRect();
        style()->drawItemText(&painter, area, int(alignment()), palette(), isEnabled(),
                              fontMetrics().elidedText(text(), Qt::ElideRight, area.width()),
                              foregroundRole());
    }
};

}  // namespace

BookmarksWindow::BookmarksWindow(ProgressController& progressController,
                                 PasswordController& passwordController,
                                 std::function<void(AirHPhone&)> configurePhone, QWidget* parent)
    : QMainWindow(parent, Qt::Window),
      model_(new BookmarkListModel(this)),
      treeView_(new QTreeView(this)),
      undoStack_(new QUndoStack(this)),
      transactionRunner_(new TransactionRunner(this, progressController, passwordController,
                                               std::move(configurePhone), this)) {
    setObjectName(QStringLiteral("bookmarksWindow"));
    // Marked while it holds changes not written to the handset.
    setWindowTitle(tr("Bookmarks") + QStringLiteral("[*]"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(760, 520);
    // On a first start nothing is stored; restoreGeometry then refuses the empty array and the
    // size set just before stays in force.
    restoreGeometry(QSettings().value(QLatin1String(kGeometryKey)).toByteArray());

    // The order matters. connectList needs the selection model that makeTree brings about by
    // giving the view its model, and it connects signals to updateActions, which uses the labels
    // and actions made in between.
    makeTree();
    makeStatusLine();
    makeActions();
    connectList();
    // Nothing has signalled a change yet, so the actions, the window's mark and the status line
    // get their first state here.
    updateActions();
}

BookmarksWindow::~BookmarksWindow() {
    QSettings().setValue(QLatin1String(kGeometryKey), saveGeometry());
    // The stack goes with the window's children, after the list, and tells of its clean state as
    // it goes: nothing here may hear that.
    disconnect(undoStack_, nullptr, this, nullptr);
}

void BookmarksWindow::makeTree() {
    treeView_->setObjectName(QStringLiteral("bookmarkTree"));
    treeView_->setModel(model_);
    auto* delegate = new BookmarkItemDelegate(treeView_);
    treeView_->setItemDelegate(delegate);
    treeView_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    treeView_->setSelectionBehavior(QAbstractItemView::SelectRows);
    // A double click is left out of the ways to edit in place because it activates the row, which
    // opens the dialog; with both, one gesture would start two edits.
    treeView_->setEditTriggers(QAbstractItemView::EditKeyPressed |
                               QAbstractItemView::SelectedClicked);
    treeView_->setDragEnabled(true);
    treeView_->setAcceptDrops(true);
    treeView_->setDropIndicatorShown(true);
    // Drags and drops both run through the model, which offers only move actions. Its dropMimeData
    // emits a request and returns false, so the view takes no rows away itself and the move
    // happens as an undoable change.
    treeView_->setDragDropMode(QAbstractItemView::DragDrop);
    treeView_->setDefaultDropAction(Qt::MoveAction);
    treeView_->setUniformRowHeights(true);
    // Switching sorting on sorts at once by whatever column and order the header indicates, so the
    // number order is asked for afterwards. It is also the order the model starts with.
    treeView_->setSortingEnabled(true);
    treeView_->sortByColumn(BookmarkListModel::NumberColumn, Qt::AscendingOrder);
    // The number column is the last one and would take up the spare width by default. That goes to
    // the URL instead: in a view 760 pixels wide, the name's 260 and the number's 80 leave it
    // about 420.
    treeView_->header()->setStretchLastSection(false);
    treeView_->header()->setSectionResizeMode(BookmarkListModel::LocationColumn,
                                              QHeaderView::Stretch);
    treeView_->setColumnWidth(BookmarkListModel::NameColumn, 260);
    treeView_->header()->resizeSection(BookmarkListModel::NumberColumn, 80);
    treeView_->expandAll();
    setCentralWidget(treeView_);

    // Why the text being typed in place cannot be taken, while it cannot; and an edit that was
    // not kept.
    connect(delegate, &BookmarkItemDelegate::refusalChanged, this, &BookmarksWindow::showRefusal);
    connect(delegate, &BookmarkItemDelegate::editNotKept, this, [this](const QString& refusal) {
        // The refusal shown while typing is forgotten first. Otherwise a later showRefusal with an
        // empty text could still take the message for its own, and the change handler in
        // connectList would spare this notice as if typing were still going on.
        shownRefusal_.clear();
        statusBar()->showMessage(tr("The edit was not kept: %1").arg(refusal), kNotKeptShownMs);
    });
    // Enter (and a double click) on a bookmark opens its dialog.
    connect(treeView_, &QAbstractItemView::activated, this, [this](const QModelIndex& index) {
        // A folder's row has no id, so activating one opens nothing here. The bookmark can be
        // dereferenced without a test because idAt has just named it from the same list.
        if (const std::optional<BookmarkListModel::Id> id = model_->idAt(index))
            openDialog(*id, *model_->bookmark(*id));
    });
}

void BookmarksWindow::makeStatusLine() {
    listNote_ = new NoteLabel(this);
    listNote_->setObjectName(QStringLiteral("bookmarkNote"));
    // A widget added this way is covered while the status bar shows a temporary message, whereas
    // the count, added as a permanent one, stays visible beside it. The stretch of 1 gives the
    // note the width the count does not need.
    statusBar()->addWidget(listNote_, 1);
    countLabel_ = new QLabel(this);
    countLabel_->setObjectName(QStringLiteral("bookmarkCount"));
    statusBar()->addPermanentWidget(countLabel_);
}

void BookmarksWindow::connectList() {
    // Every folder open, also once bookmarks come into it.
    connect(model_, &QAbstractItemModel::modelReset, treeView_, &QTreeView::expandAll);
    // The parent of inserted rows is the folder the bookmarks came into. For a folder's own new
    // row the parent is invalid, and expanding that does nothing.
    connect(model_, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex& parent) { treeView_->expand(parent); });
    connect(model_, &QAbstractItemModel::rowsMoved, this,
            [this](const QModelIndex&, int, int, const QModelIndex& destination) {
                treeView_->expand(destination);
            });
    // Undo and redo change the list without passing through this window's own methods. Following
    // the model's signals keeps the count, the note and the actions right for those changes as
    // well.
    connect(model_, &QAbstractItemModel::modelReset, this, &BookmarksWindow::updateActions);
    connect(model_, &QAbstractItemModel::layoutChanged, this, &BookmarksWindow::updateActions);
    connect(model_, &QAbstractItemModel::rowsInserted, this, &BookmarksWindow::updateActions);
    connect(model_, &QAbstractItemModel::rowsRemoved, this, &BookmarksWindow::updateActions);
    connect(model_, &QAbstractItemModel::dataChanged, this, &BookmarksWindow::updateActions);
    connect(treeView_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &BookmarksWindow::updateActions);

    // Edits in place and drops, made undoable.
    connect(model_, &BookmarkListModel::editRequested, this,
            [this](BookmarkListModel::Id id, const AirHBookmark& changed) {
                // The model has only asked for the edit and still holds the old bookmark. Once the
                // change is pushed the list shows the new text, and the edit is one step of the
                // undo stack.
                auto change = std::make_unique<BookmarkChange>(*model_, tr("Edit Bookmark"));
                change->set(id, changed);
                push(std::move(change));
            });
    connect(model_, &BookmarkListModel::moveRequested, this,
            [this](const std::vector<BookmarkListModel::Id>& ids, std::int32_t folder) {
                // moveBookmarks works on the selection, so the selection is first made to be just
                // the dragged bookmarks. They also stay selected for the user to see where they
                // went.
                treeView_->selectionModel()->clearSelection();
                for (BookmarkListModel::Id id : ids)
                    treeView_->selectionModel()->select(
                        model_->indexOf(id), QItemSelectionModel::Select | QItemSelectionModel::Rows);
                moveBookmarks(folder);
            });
    connect(undoStack_, &QUndoStack::cleanChanged, this, &BookmarksWindow::updateActions);
    // What the status line said of the list before a change (an import's or an export's count,
    // an edit not kept) no longer holds after it.
    connect(undoStack_, &QUndoStack::indexChanged, this, [this] {
        // A refusal on show belongs to a text still being typed in place, which a change elsewhere
        // in the list does not settle; it stays until the delegate withdraws it. Because this runs
        // on each push, a message about a change has to be shown after the push, as
        // replaceWithImport does.
        if (shownRefusal_.isEmpty()) statusBar()->clearMessage();
    });
}

void BookmarksWindow::makeActions() {
    // The three steps that make actions and the move menu come first, since makeMenusAndToolBar
    // only hands the finished pointers to the menus, the toolbar and the tree.
    makeHandsetAndFileActions();
    makeEditActions();
    makeMoveMenu();
    makeMenusAndToolBar();
}

void BookmarksWindow::makeHandsetAndFileActions() {
    QStyle* look = style();
    // The desktop theme's icon is used where there is one; the style's standard icon stands in on
    // platforms whose theme lacks the name.
    readAction_ = new QAction(QIcon::fromTheme(QStringLiteral("view-refresh"),
                                               look->standardIcon(QStyle::SP_BrowserReload)),
                              tr("&Read from Handset"), this);
    // The toolbar shows this shorter text, while the menus keep the full one with its mnemonic.
    readAction_->setIconText(tr("Read"));
    readAction_->setToolTip(tr("Read the bookmarks from the AIR-EDGE PHONE again"));
    readAction_->setShortcut(QKeySequence::Refresh);
    connect(readAction_, &QAction::triggered, this, &BookmarksWindow::readBookmarks);

    writeAction_ = new QAction(QIcon::fromTheme(QStringLiteral("document-send"),
                                                look->standardIcon(QStyle::SP_ArrowUp)),
                               tr("&Write to Handset..."), this);
    writeAction_->setIconText(tr("Write"));
    writeAction_->setToolTip(tr("Replace the bookmarks in the AIR-EDGE PHONE with this list"));
    writeAction_->setShortcut(QKeySequence::Save);
    connect(writeAction_, &QAction::triggered, this, &BookmarksWindow::writeBookmarks);

    importAction_ = new QAction(QIcon::fromTheme(QStringLiteral("document-open"),
                                                 look->standardIcon(QStyle::SP_DialogOpenButton)),
                                tr("&Import..."), this);
    importAction_->setToolTip(
        tr("Replace this list with the bookmarks of a file (a browser's export, JSON or a "
           "property list)"));
    importAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_I));
    connect(importAction_, &QAction::triggered, this, &BookmarksWindow::importBookmarks);

    exportAction_ = new QAction(QIcon::fromTheme(QStringLiteral("document-save-as"),
                                                 look->standardIcon(QStyle::SP_DialogSaveButton)),
                                tr("&Export..."), this);
    exportAction_->setToolTip(tr("Save this list in a file for a browser, as JSON or as a "
                                 "property list"));
    exportAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E));
    connect(exportAction_, &QAction::triggered, this, &BookmarksWindow::exportBookmarks);

    closeAction_ = new QAction(tr("&Close"), this);
    closeAction_->setShortcut(QKeySequence::Close);
    connect(closeAction_, &QAction::triggered, this, &QWidget::close);
}

void BookmarksWindow::makeEditActions() {
    QStyle* look = style();
    // The stack itself keeps the text and the enabled state of its two actions up to date, so
    // updateActions does not touch them.
    undoAction_ = undoStack_->createUndoAction(this);
    undoAction_->setShortcut(QKeySequence::Undo);
    undoAction_->setIcon(QIcon::fromTheme(QStringLiteral("edit-undo")));
    redoAction_ = undoStack_->createRedoAction(this);
    redoAction_->setShortcut(QKeySequence::Redo);
    redoAction_->setIcon(QIcon::fromTheme(QStringLiteral("edit-redo")));

    addAction_ = new QAction(QIcon::fromTheme(QStringLiteral("list-add"),
                                              look->standardIcon(QStyle::SP_FileDialogNewFolder)),
                             tr("&Add Bookmark..."), this);
    addAction_->setIconText(tr("Add"));
    addAction_->setShortcut(QKeySequence::New);
    connect(addAction_, &QAction::triggered, this, &BookmarksWindow::addBookmark);

    editAction_ = new QAction(QIcon::fromTheme(QStringLiteral("document-edit"),
                                               look->standardIcon(QStyle::SP_FileDialogDetailedView)),
                              tr("&Edit Bookmark..."), this);
    editAction_->setIconText(tr("Edit"));
    editAction_->setToolTip(tr("Change the name, URL, folder or number of the selected bookmark"));
    editAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    connect(editAction_, &QAction::triggered, this, &BookmarksWindow::editBookmark);

    deleteAction_ = new QAction(QIcon::fromTheme(QStringLiteral("edit-delete"),
                                                 look->standardIcon(QStyle::SP_TrashIcon)),
                                tr("&Delete"), this);
    deleteAction_->setIconText(tr("Delete"));
    deleteAction_->setToolTip(tr("Delete the selected bookmarks from this list"));
    deleteAction_->setShortcut(QKeySequence::Delete);
    connect(deleteAction_, &QAction::triggered, this, &BookmarksWindow::deleteBookmarks);
}

void BookmarksWindow::makeMoveMenu() {
    moveMenu_ = new QMenu(tr("&Move to Folder"), this);
    moveMenu_->setObjectName(QStringLiteral("moveMenu"));
    // One item a folder, in folder order (updateMoveMenu leaves out the selection's own).
    for (std::int32_t folder = 0; folder < airh::kBookmarkFolderCount; ++folder) {
        // An item's position in the menu is its folder's number, and updateMoveMenu relies on
        // that: the item at position 7 stands for Folder 7. Another action or a separator put
        // before or between them would shift the numbers.
        QAction* to = moveMenu_->addAction(BookmarkListModel::tr("Folder %1").arg(folder));
        connect(to, &QAction::triggered, this, [this, folder] { moveBookmarks(folder); });
    }
}

void BookmarksWindow::makeMenusAndToolBar() {
    QMenu* file = menuBar()->addMenu(tr("&File"));
    file->addAction(readAction_);
    file->addAction(writeAction_);
    file->addSeparator();
    file->addAction(importAction_);
    file->addAction(exportAction_);
    file->addSeparator();
    file->addAction(closeAction_);
    QMenu* edit = menuBar()->addMenu(tr("&Edit"));
    edit->addAction(undoAction_);
    edit->addAction(redoAction_);
    edit->addSeparator();
    edit->addAction(addAction_);
    edit->addAction(editAction_);
    edit->addAction(deleteAction_);
    edit->addMenu(moveMenu_);

    QToolBar* tools = addToolBar(tr("Toolbar"));
    tools->setObjectName(QStringLiteral("bookmarkToolBar"));
    tools->setMovable(false);
    tools->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    tools->addAction(readAction_);
    tools->addAction(writeAction_);
    tools->addSeparator();
    tools->addAction(addAction_);
    tools->addAction(editAction_);
    tools->addAction(deleteAction_);

    // The view builds its context menu from the actions added to it. They are the same objects as
    // in the menu bar, so enabling or disabling one in updateActions takes effect in both places.
    treeView_->setContextMenuPolicy(Qt::ActionsContextMenu);
    treeView_->addAction(addAction_);
    treeView_->addAction(editAction_);
    treeView_->addAction(deleteAction_);
    treeView_->addAction(moveMenu_->menuAction());
}

// ---------------------------------------------------------------------------------------------
// The state of the list and of the actions

bool BookmarksWindow::hasUnsentChanges() const { return !undoStack_->isClean(); }

// Folder rows in the selection are passed over, so the result can be empty although something is
// selected. The ids come in the selection's order, which need not be the list's; moveBookmarks
// puts them in list order where that matters.
std::vector<BookmarkListModel::Id> BookmarksWindow::selectedIds() const {
    std::vector<BookmarkListModel::Id> ids;
    for (const QModelIndex& index : treeView_->selectionModel()->selectedRows())
        if (const auto id = model_->idAt(index)) ids.push_back(*id);
    return ids;
}

// This goes by the current row, not the selection: a folder's row gives that folder and a
// bookmark's row the one it lies in. Without a current row, or in a folder outside the handset's,
// the answer is Folder 0.
std::int32_t BookmarksWindow::selectedFolder() const {
    // Nothing is added outside the handset's folders.
    const std::int32_t folder = model_->folderAt(treeView_->currentIndex()).value_or(0);
    return airh::isHandsetFolder(folder) ? folder : 0;
}

void BookmarksWindow::updateActions() {
    const int count = model_->count();
    // The test is for "at least", not "equal", because a list that was read or imported is put in
    // the model whole, even when it holds more than the limit. Such a list can still be edited and
    // cut down; only adding is barred.
    const bool full = count >= int(airh::kMaxBookmarks);
    addAction_->setEnabled(!full);
    addAction_->setToolTip(full ? tr("The AIR-EDGE PHONE keeps at most %1 bookmarks.")
                                      .arg(airh::kMaxBookmarks)
                                : tr("Add a bookmark to the selected folder"));
    const std::size_t selected = selectedIds().size();
    editAction_->setEnabled(selected == 1);
    deleteAction_->setEnabled(selected > 0);
    moveMenu_->setEnabled(selected > 0);
    updateMoveMenu();
    setWindowModified(hasUnsentChanges());
    updateStatusLine();
}

void BookmarksWindow::updateStatusLine() {
    const int count = model_->count();
    // The order of the cases counts. Reading comes before everything else, and "not read" is said
    // only of an untouched empty list: after an import and the deletion of everything, the changes
    // still on the undo stack make it say "0 of" the limit instead.
    if (reading_)
        countLabel_->setText(tr("Reading from the AIR-EDGE PHONE..."));
    else if (!listRead_ && count == 0 && !hasUnsentChanges())
        countLabel_->setText(tr("Not read from the AIR-EDGE PHONE"));
    else
        countLabel_->setText(tr("%1 of %2 bookmarks").arg(count).arg(airh::kMaxBookmarks));

    // Said while the list holds them, however they came or went.
    const auto bookmarks = model_->bookmarks();
    const auto outside =
        std::count_if(bookmarks.begin(), bookmarks.end(),
                      [](const AirHBookmark& b) { return !airh::isHandsetFolder(b.folder()); });
    const QString note =
        outside > 0 ? tr("After Folder 19: %1 bookmarks outside the handset's folders. Move them "
                         "to keep them.")
                          .arg(outside)
                    : QString();
    listNote_->setText(note);
    listNote_->setToolTip(note);
}

void BookmarksWindow::updateMoveMenu() {
    // A selection that lies in one folder does not move there.
    std::set<std::int32_t> folders;
    for (BookmarkListModel::Id id : selectedIds()) folders.insert(model_->bookmark(id)->folder());
    const QList<QAction*> items = moveMenu_->actions();
    // With bookmarks of Folder 3 alone selected, the set is {3} and item 3 is hidden. With some of
    // Folder 3 and some of Folder 5 its size is 2 and every item shows, since each target moves at
    // least one of them. For a folder outside the handset's no position matches, so nothing is
    // hidden.
    for (std::int32_t folder = 0; folder < int(items.size()); ++folder)
        items[folder]->setVisible(folders.size() != 1 || *folders.begin() != folder);
}

void BookmarksWindow::showRefusal(const QString& refusal) {
    if (refusal.isEmpty()) {
        // The message is taken down only if it is still the refusal put up earlier. Another
        // message may have replaced it in the meantime, and clearing that would lose something the
        // user has not read.
        if (!shownRefusal_.isEmpty() && statusBar()->currentMessage() == shownRefusal_)
            statusBar()->clearMessage();
    } else {
        statusBar()->showMessage(refusal);
    }
    shownRefusal_ = refusal;
}

// Takes the change over. An empty one is dropped here, as it would add an undo step that does
// nothing and mark the window as modified; callers therefore need no test of their own.
// QUndoStack::push owns the command from then on, hence release(), and runs its redo at once.
void BookmarksWindow::push(std::unique_ptr<BookmarkChange> change) {
    if (change->isEmpty()) return;
    undoStack_->push(change.release());
}

// Names a bookmark in the alerts. One without a name is shown by its URL, and the folder and
// number tell apart bookmarks that share a name.
QString BookmarksWindow::describe(const AirHBookmark& bookmark) const {
    const QString name = text(bookmark.bookmarkName());
    return tr("%1 (Folder %2, number %3)")
        .arg(name.isEmpty() ? text(bookmark.location()) : name)
        .arg(bookmark.folder())
        .arg(bookmark.number());
}

// An empty result means that the library finds nothing against these bookmarks as a list. Faults
// can depend on the other bookmarks, such as a number used twice in a folder, so callers pass just
// the list they mean to have judged.
QStringList BookmarksWindow::faultLines(const std::vector<AirHBookmark>& bookmarks) const {
    const airh::BookmarkListFaults faults = airh::findBookmarkFaults(bookmarks);
    QStringList lines;
    // Too long a list is the fault of no single bookmark, so it gets a line of its own ahead of
    // the others.
    if (faults.tooMany)
        lines << localizedLibraryText(airh::msg::kTooManyBookmarks) + QLatin1Char(' ') +
                     tr("This list holds %1.").arg(bookmarks.size());
    // The index is a position in the vector given to findBookmarkFaults, so it must be looked up
    // in that same vector.
    for (const auto& [index, fault] : faults.bookmarks)
        lines << describe(bookmarks[index]) + QStringLiteral(": ") +
                     localizedLibraryText(airh::bookmarkFaultText(fault));
    return lines;
}

// ---------------------------------------------------------------------------------------------
// The handset

void BookmarksWindow::readBookmarks() {
    // A successful read replaces the list and empties the undo stack, so unsent changes could not
    // be brought back afterwards. That is why the question comes before the reading starts.
    if (!hasUnsentChanges()) {
        readFromHandset();
        return;
    }
    Alerts::askToDiscardChanges(this, this, [this](bool discard) {
        if (discard) readFromHandset();
    });
}

void BookmarksWindow::readFromHandset() {
    // The operation fills this vector and finish shows it. Each holds a share, so it lives as long
    // as either callback does.
    auto bookmarks = std::make_shared<std::vector<AirHBookmark>>();
    // finish writes to this local variable through a reference, so it must be called before run
    // returns. The value stays false if finish is not called, and the reading state then ends
    // below.
    bool waitsForPassword = false;
    setReading(true);
    transactionRunner_->run({
        .failureMessage = tr(kReadBookmarksFailure),
        .operation = [bookmarks](AirHPhone& phone, const std::string& password,
                                 ProgressProtocol& progress) {
            return phone.readBookmarks(*bookmarks, password, progress);
        },
        // Without a password the list stays as it is; the sheet's confirmation reads again.
        .finish =
            [this, bookmarks, &waitsForPassword](bool done) {
                if (done) showHandsetList(*bookmarks);
                // While a password is awaited the status line goes on saying that the list is
                // being read. Either repeat starts the reading anew, with a flag of its own, or
                // abandoned ends the state.
                waitsForPassword = !done;
            },
        .repeat = [this] { readFromHandset(); },
        .progressDescription = ProgressController::describeBookmarkReading(),
        .abandoned = [this] { setReading(false); },
    });
    if (!waitsForPassword) setReading(false);
}

void BookmarksWindow::setReading(bool reading) {
    reading_ = reading;
    updateStatusLine();
}

// setBookmarks gives every bookmark a new id, while the changes on the undo stack name the old
// ones. The stack therefore has to be emptied whenever the list is replaced this way, or an undo
// would work on ids that the list no longer has.
void BookmarksWindow::showHandsetList(const std::vector<AirHBookmark>& bookmarks) {
    // All of them, those outside the handset's folders too: a write would erase them, so the user
    // sees them and can keep them by moving them into a folder.
    model_->setBookmarks(bookmarks);
    listRead_ = true;
    // What the handset holds is the starting point of the changes; nothing said of the list
    // before holds any more.
    undoStack_->clear();
    // A stack that was already empty reports no change when cleared, so the handler in connectList
    // cannot be relied on to remove an old message, and it would spare a refusal anyway.
    statusBar()->clearMessage();
    // The model's reset has already run updateActions, but at a time when the stack still held the
    // old changes. Only now do the window's mark and the count agree with the new list.
    updateActions();
}

void BookmarksWindow::writeBookmarks() {
    // Those outside the handset's folders cannot be written; the rest must be writable as they
    // stand.
    std::vector<AirHBookmark> written;
    QStringList outside;
    for (const AirHBookmark& bookmark : model_->bookmarks()) {
        if (airh::isHandsetFolder(bookmark.folder()))
            written.push_back(bookmark);
        else
            outside << describe(bookmark);
    }
    // Only the bookmarks that would be written are checked, so one outside the handset's folders
    // does not block the write by its folder. The check comes before the questions, so that the
    // user is not asked to confirm a write that cannot start.
    if (const QStringList faults = faultLines(written); !faults.isEmpty()) {
        Alerts::showFailure(this, tr(kWriteBookmarksFailure),
                            tr("Fix these bookmarks first:") + namedLines(faults));
        return;
    }
    // The callback holds its own copy of the checked bookmarks. What is written is thus the list
    // the question was about, even if the answer comes after this method has returned.
    auto write = [this, written](bool replace) {
        if (replace) writeToHandset(written);
    };
    if (!outside.isEmpty()) {
        // One question, which says what the write would erase.
        Alerts::askToWriteWithoutOutsideBookmarks(this, int(written.size()), outside, this, write);
        return;
    }
    Alerts::askToReplaceBookmarks(this, int(written.size()), this, write);
}

namespace {

// Whether a failed write may have changed the handset's list. Only the failures that come before
// the write's first request leave it as it was for sure: the list refused before the line is
// opened, the line not opened, or the handset not at its top screen. Any other may have come
// after the handset had begun to take the new list.
bool writeMayHaveBegun(const std::exception_ptr& failure) {
    using Kind = AirHPhoneException::Kind;
    // An exception_ptr does not reveal its type, so the failure is thrown again here just to be
    // caught by type.
    try {
        std::rethrow_exception(failure);
    } catch (const AirHPhoneException& phoneFailure) {
        switch (phoneFailure.kind()) {
        case Kind::NotConnected:
        case Kind::CannotOpenPort:
        case Kind::CannotSetOptions:
        case Kind::NotTopScreen:
        case Kind::TooManyBookmarks:
        case Kind::URLTooLong:
        case Kind::BookmarkNumberOutOfRange:
        case Kind::BookmarkTooLong:
            return false;
        // A kind that is not named above counts as one that may have changed the handset. A new
        // kind of failure should join the list only if it is certain to come before the first
        // request of the write.
        default:
            return true;
        }
    } catch (...) {
        // A failure of any other type says nothing about how far the write had come, so the
        // cautious answer is given.
        return true;
    }
}

}  // namespace

void BookmarksWindow::writeToHandset(const std::vector<AirHBookmark>& written) {
    // The operation works on this shared copy, while repeat keeps the list as it was confirmed. A
    // second attempt after the password is entered thus writes the same bookmarks without going
    // back to the model.
    auto bookmarks = std::make_shared<std::vector<AirHBookmark>>(written);
    TransactionRunner::Transaction transaction{
        .failureMessage = tr(kWriteBookmarksFailure),
        .operation = [bookmarks](AirHPhone& phone, const std::string& password,
                                 ProgressProtocol& progress) {
            return phone.writeBookmarks(*bookmarks, password, progress);
        },
        .repeat = [this, written] { writeToHandset(written); },  // no second question
        .progressDescription = ProgressController::describeBookmarkWriting(),
    };
    // The alert says what the handset holds now, and offers to read it.
    transaction.showFailure = [this](const std::exception_ptr& failure, const QString& details) {
        // The reading offered goes through readBookmarks and not readFromHandset: after a failed
        // write the changes are still unsent, and the user is asked before a read discards them.
        Alerts::showBookmarkWriteFailure(this, tr(kWriteBookmarksFailure),
                                         Alerts::failureReason(failure), details,
                                         writeMayHaveBegun(failure), this,
                                         [this] { readBookmarks(); });
    };
    // On failure, or while a password is awaited, the stack is left as it is, so the window still
    // counts the changes as unsent.
    if (!transactionRunner_->run(transaction)) return;
    // The handset holds the list now, whether or not the reading back works.
    undoStack_->setClean();
    // If this reading succeeds, the list is replaced by what the handset returns and the undo
    // steps go. If it fails, the window keeps its list and its undo steps, and undoing one marks
    // the window as changed again.
    readFromHandset();
}

// ---------------------------------------------------------------------------------------------
// Editing

void BookmarksWindow::openDialog(std::optional<BookmarkListModel::Id> id,
                                 const AirHBookmark& bookmark) {
    BookmarkDialog::Neighbours neighbours{
        .holder = [this, id](std::int32_t folder,
                             std::int32_t number) -> std::optional<QString> {
            // The bookmark being edited is left out of the search, or its own number would be
            // reported as taken. When one is added, id is none and every bookmark counts. The
            // model is asked at each call, so the answer fits the list as it is then.
            const std::optional<BookmarkListModel::Id> holder = model_->holderOf(folder, number, id);
            if (!holder) return std::nullopt;
            const AirHBookmark other = *model_->bookmark(*holder);
            const QString name = text(other.bookmarkName());
            return name.isEmpty() ? text(other.location()) : name;
        },
        .nextNumber = [this](std::int32_t folder) { return model_->nextNumber(folder); },
    };
    auto* dialog = new BookmarkDialog(bookmark, std::move(neighbours), this);
    dialog->setWindowTitle(id ? tr("Edit Bookmark") : tr("Add Bookmark"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The list is touched only when the dialog is accepted; cancelling leaves neither a change nor
    // an undo step. The id is captured by value because this runs long after openDialog has
    // returned.
    connect(dialog, &QDialog::accepted, this, [this, dialog, id] {
        const AirHBookmark changed = dialog->bookmark();
        // Accepting without having altered anything adds no undo step, so the window is not marked
        // as changed.
        if (id && model_->bookmark(*id) == changed) return;
        auto change =
            std::make_unique<BookmarkChange>(*model_, id ? tr("Edit Bookmark") : tr("Add Bookmark"));
        // A new bookmark gets its id only now, so a cancelled dialog uses none up.
        const BookmarkListModel::Id target = id ? *id : model_->newId();
        change->set(target, changed);
        push(std::move(change));
        // This has to follow the push: an added bookmark has no row before it, and an edited one
        // may have moved to another folder or place.
        treeView_->setCurrentIndex(model_->indexOf(target));
    });
    // open() returns at once and blocks only this window, which is why the result is handled in
    // the connection above and not after this line.
    dialog->open();
}

void BookmarksWindow::addBookmark() {
    if (model_->count() >= int(airh::kMaxBookmarks)) return;
    AirHBookmark bookmark;
    // The folder must be set first, as the next line reads it back to find the number. If the
    // folder's highest number is 7, the dialog proposes 8; once 99 is taken, it proposes the
    // lowest free one.
    bookmark.setFolder(selectedFolder());
    bookmark.setNumber(model_->nextNumber(bookmark.folder()));
    openDialog(std::nullopt, bookmark);
}

void BookmarksWindow::editBookmark() {
    const std::vector<BookmarkListModel::Id> ids = selectedIds();
    if (ids.size() != 1) return;
    openDialog(ids.front(), *model_->bookmark(ids.front()));
}

void BookmarksWindow::deleteBookmarks() {
    const std::vector<BookmarkListModel::Id> ids = selectedIds();
    // One change holds all the deletions, so a single undo brings the bookmarks back together.
    // With nothing selected no deletion is set, and push drops a change that is empty.
    auto change = std::make_unique<BookmarkChange>(*model_, tr("Delete Bookmarks"));
    for (BookmarkListModel::Id id : ids) change->set(id, std::nullopt);
    push(std::move(change));
}

void BookmarksWindow::moveBookmarks(std::int32_t folder) {
    auto change = std::make_unique<BookmarkChange>(
        *model_, tr("Move to %1").arg(BookmarkListModel::tr("Folder %1").arg(folder)));
    // In list order, each to the end of the folder after the one before.
    std::vector<BookmarkListModel::Id> moving;
    const std::vector<BookmarkListModel::Id> selected = selectedIds();
    // Going through the model's ids and keeping the selected ones gives list order, whatever order
    // the user clicked them in. The bookmarks therefore keep their sequence in the new folder.
    for (BookmarkListModel::Id id : model_->ids())
        if (std::find(selected.begin(), selected.end(), id) != selected.end()) moving.push_back(id);
    // nextNumber reads the model, so each bookmark's move has to reach the model before the next
    // one's number is asked for. With 7 as the folder's highest number, three moved bookmarks get
    // 8, 9 and 10; otherwise they would all get 8.
    for (BookmarkListModel::Id id : moving) {
        AirHBookmark moved = *model_->bookmark(id);
        // A bookmark already in the folder keeps its number. A selection that lies there entirely
        // sets nothing, so no undo step comes of it.
        if (moved.folder() == folder) continue;
        moved.setNumber(model_->nextNumber(folder));
        moved.setFolder(folder);
        change->set(id, moved);
    }
    push(std::move(change));
}

// ---------------------------------------------------------------------------------------------
// Files

QFileDialog* BookmarksWindow::makeChooser(const QString& title, const char* objectName) {
    // The chooser is made on the heap and deletes itself when closed, because the callers show it
    // with open(), which does not wait for the user.
    auto* chooser = new QFileDialog(this, title);
    chooser->setObjectName(QLatin1String(objectName));
    chooser->setAttribute(Qt::WA_DeleteOnClose);
    // Where the last file was chosen, import or export, as long as it is there.
    const QString folder = QSettings().value(QLatin1String(kFileFolderKey)).toString();
    if (!folder.isEmpty() && QFileInfo(folder).isDir()) chooser->setDirectory(folder);
    // Only a chosen file changes the remembered folder; a cancelled chooser leaves it alone. What
    // is kept is the folder and not the file, so import and export can share it.
    connect(chooser, &QFileDialog::fileSelected, this, [](const QString& path) {
        QSettings().setValue(QLatin1String(kFileFolderKey), QFileInfo(path).absolutePath());
    });
    return chooser;
}

void BookmarksWindow::importBookmarks() {
    QFileDialog* chooser = makeChooser(tr("Import Bookmarks"), "importChooser");
    chooser->setFileMode(QFileDialog::ExistingFile);
    chooser->setNameFilters({tr("Bookmark files (*.html *.htm *.json *.plist)"),
                             tr("All files (*)")});
    connect(chooser, &QFileDialog::fileSelected, this, &BookmarksWindow::importFile);
    chooser->open();
}

// The file is read and judged completely before the list is touched, so each failure below leaves
// the window as it was. Faults that can be mended in the window, such as a number used twice, do
// not refuse the file; tellOfImport names them afterwards.
void BookmarksWindow::importFile(const QString& path) {
    const FileName name = fileName(path);
    const QString failure = tr("Couldn't import the bookmarks from \u201c%1\u201d.").arg(name.shown);
    // The extension names the format (the chooser also offers files of any name).
    if (!airh::bookmarkFormatForPath(name.local)) {
        Alerts::showFailure(this, failure,
                            tr("The file name must end in .html, .htm, .json or .plist."));
        return;
    }
    airh::BookmarkImport imported;
    try {
        imported = airh::importBookmarksFile(name.local);
    } catch (const std::exception& error) {
        Alerts::showFailure(this, failure, Alerts::failureReason(error));
        return;
    }
    // A file's bookmark outside the handset's folders could never be written: the file is
    // refused, naming them.
    QStringList outside;
    for (const AirHBookmark& bookmark : imported.bookmarks)
        if (!airh::isHandsetFolder(bookmark.folder()))
            outside << describe(bookmark);
    if (!outside.isEmpty()) {
        Alerts::showFailure(
            this, failure,
            localizedLibraryText(airh::msg::kBookmarkFolderOutOfRange) + namedLines(outside));
        return;
    }
    // With no unsent changes there is no question, since the replacement can be undone like an
    // edit.
    if (!hasUnsentChanges()) {
        replaceWithImport(name.shown, imported);
        return;
    }
    // Undo would bring the changes back, but the import should not take their place unasked.
    Alerts::askToImportOverChanges(this, name.shown, this,
                                   [this, shown = name.shown, imported](bool import) {
                                       if (import) replaceWithImport(shown, imported);
                                   });
}

void BookmarksWindow::replaceWithImport(const QString& shownName,
                                        const airh::BookmarkImport& imported) {
    // The removal of the old list and the adding of the new one form one change, so a single undo
    // restores what was there. setBookmarks is not used, because its new ids would leave the
    // earlier undo steps without the bookmarks they name.
    auto change = std::make_unique<BookmarkChange>(*model_, tr("Import Bookmarks"));
    // ids() returns a list of its own, so the loop is not disturbed if the model changes while the
    // removals are being set.
    for (BookmarkListModel::Id id : model_->ids()) change->set(id, std::nullopt);
    for (const AirHBookmark& bookmark : imported.bookmarks) change->set(model_->newId(), bookmark);
    push(std::move(change));
    // This must come after the push, whose indexChanged clears the status line and would wipe out
    // the summary.
    tellOfImport(shownName, imported);
}

void BookmarksWindow::tellOfImport(const QString& shownName, const airh::BookmarkImport& imported) {
    // What stayed behind and what must be fixed, in one alert.
    QStringList notes;
    QStringList details;
    // Each kind of remark is gathered twice: shortened in notes for the alert's text, and in full
    // in details. A kind with no items leaves no trace, so an import without remarks ends with
    // notes empty.
    auto note = [&](const QString& heading, const QStringList& items) {
        if (items.isEmpty()) return;
        notes << heading + namedLines(items);
        details << heading + QLatin1Char('\n') + items.join(QLatin1Char('\n'));
    };
    QStringList skipped;
    // The URL is cut to 60 characters to keep a long one from swelling its line in the alert.
    for (const airh::SkippedBookmark& bookmark : imported.skipped)
        skipped << QStringLiteral("%1 (%2)").arg(text(bookmark.name), text(bookmark.location).left(60));
    note(tr("Left out, as the AIR-EDGE PHONE can't open them (only http: and https: web pages go "
            "in):"),
         skipped);
    QStringList merged;
    // A title that is none stands for the file's bookmarks that lie in no folder, which need a
    // description in place of a name.
    for (const std::optional<std::string>& title : imported.mergedFolders)
        merged << (title ? QString::fromStdString(*title) : tr("(the bookmarks outside every folder)"));
    // Folders are numbered from 0, so with 20 of them the last is Folder 19, the one that takes in
    // the surplus folders.
    note(tr("The AIR-EDGE PHONE has %1 folders; the bookmarks of these folders went into Folder "
            "%2 as well:")
             .arg(airh::kBookmarkFolderCount)
             .arg(airh::kBookmarkFolderCount - 1),
         merged);
    note(tr("Fix these bookmarks before writing them to the AIR-EDGE PHONE:"),
         faultLines(imported.bookmarks));
    const QString summary = tr("Bookmarks imported from \u201c%1\u201d: %2.")
                                .arg(shownName)
                                .arg(imported.bookmarks.size());
    if (notes.isEmpty()) {
        statusBar()->showMessage(summary);
        return;
    }
    // The details only when the notes had to leave something out.
    const QString allNotes = notes.join(QStringLiteral("\n\n"));
    const QString allDetails = details.join(QStringLiteral("\n\n"));
    Alerts::showNotice(this, summary, allNotes,
                       allDetails.count(QLatin1Char('\n')) > allNotes.count(QLatin1Char('\n'))
                           ? allDetails
                           : QString());
}

void BookmarksWindow::exportBookmarks() {
    QFileDialog* chooser = makeChooser(tr("Export Bookmarks"), "exportChooser");
    chooser->setAcceptMode(QFileDialog::AcceptSave);
    // filter serves both as the text shown and as the key by which the two handlers below find the
    // choice again. They compare it with what the chooser reports, so it must be given to the
    // chooser unaltered.
    struct Choice {
        QString filter;
        const char* suffix;
        airh::BookmarkFormat format;
    };
    // The first choice is the one the chooser starts with. The default suffix is taken from it,
    // and the proposed file name has to match it.
    const std::vector<Choice> choices = {
        {tr("Web page, for browsers (*.html)"), "html", airh::BookmarkFormat::Html},
        {tr("JSON (*.json)"), "json", airh::BookmarkFormat::Json},
        {tr("Property list (*.plist)"), "plist", airh::BookmarkFormat::Plist},
    };
    QStringList filters;
    for (const Choice& choice : choices) filters << choice.filter;
    chooser->setNameFilters(filters);
    chooser->setDefaultSuffix(QString::fromLatin1(choices.front().suffix));
    chooser->selectFile(QStringLiteral("bookmarks.html"));
    // The handler holds a copy of choices because it runs after this method has returned. It keeps
    // the suffix added to a bare name in step with the filter: with the JSON filter, "list"
    // becomes "list.json".
    connect(chooser, &QFileDialog::filterSelected, chooser, [chooser, choices](const QString& filter) {
        for (const Choice& choice : choices)
            if (choice.filter == filter) chooser->setDefaultSuffix(QString::fromLatin1(choice.suffix));
    });
    connect(chooser, &QFileDialog::fileSelected, this, [this, chooser, choices](const QString& path) {
        // The file's extension names the format; without one of ours, the chosen filter does.
        std::optional<airh::BookmarkFormat> format =
            airh::bookmarkFormatForPath(QFile::encodeName(path).toStdString());
        // A known extension wins over the filter, so "list.json" is written as JSON even under the
        // web page filter. "list.txt" says nothing about the format, and under the property list
        // filter it is written as a property list.
        for (const Choice& choice : choices)
            if (!format && choice.filter == chooser->selectedNameFilter()) format = choice.format;
        exportFile(path, format.value_or(airh::BookmarkFormat::Html));
    });
    chooser->open();
}

// The whole list is exported, including bookmarks outside the handset's folders, without the check
// for faults that a write makes. The undo stack's clean state is left alone: a saved file does not
// count as written to the handset, so the window stays marked.
void BookmarksWindow::exportFile(const QString& path, airh::BookmarkFormat format) {
    const FileName name = fileName(path);
    const std::vector<AirHBookmark> bookmarks = model_->bookmarks();
    try {
        // The chooser has asked before a file is replaced.
        airh::writeBookmarksFile(name.local, bookmarks, format, true);
    } catch (const std::exception& error) {
        Alerts::showFailure(this,
                            tr("Couldn't export the bookmarks to \u201c%1\u201d.").arg(name.shown),
                            Alerts::failureReason(error));
        return;
    }
    statusBar()->showMessage(
        tr("Bookmarks exported to \u201c%1\u201d: %2.").arg(name.shown).arg(bookmarks.size()));
}

// ---------------------------------------------------------------------------------------------
// Closing

void BookmarksWindow::closeThen(std::function<void()> closed) {
    // The callback has to be stored before close(), because closeEvent may run it within that very
    // call when there is nothing to ask. Otherwise it waits for the user's answer.
    afterClose_ = std::move(closed);
    close();
}

void BookmarksWindow::closeEvent(QCloseEvent* event) {
    if (hasUnsentChanges() && !discardConfirmed_) {
        // The question is answered later through a callback, while the event must be settled now.
        // So this attempt is turned down, and a yes closes the window by a second one.
        event->ignore();
        Alerts::askToDiscardChanges(this, this, [this](bool discard) {
            if (!discard) {
                // The user has chosen to stay, so what was to follow the closing is dropped;
                // otherwise an ordinary close much later would still set it off.
                afterClose_ = nullptr;
                return;
            }
            // The changes are still on the undo stack, so without this flag the second close()
            // would come back to the same question.
            discardConfirmed_ = true;
            close();
        });
        return;
    }
    QMainWindow::closeEvent(event);
    // The member is emptied before the callback runs, so it is called once even if it leads to
    // another close. The window still exists during the call, since Qt puts off the deletion asked
    // for by WA_DeleteOnClose until control is back in the event loop.
    if (auto closed = std::exchange(afterClose_, nullptr)) closed();
}
