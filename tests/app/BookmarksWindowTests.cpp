// The bookmarks window against the emulated handset: opened from the main window, the handset's
// list read through the transaction frame, edited in place, in the dialog, by menu and by drag,
// undone, refused where the handset could not take it, imported from a browser's export,
// exported, written back and read again, and not closed on unsent changes without a question.
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLineEdit>
#include <QMimeData>
#include <QSignalSpy>
#include <QSpinBox>
#include <QToolTip>
#include <QTreeView>
#include <QUndoStack>
#include <algorithm>
#include <fstream>

#include "AppTestSupport.h"
#include "BookmarkDialog.h"
#include "BookmarkFaults.h"
#include "BookmarkFormats.h"
#include "BookmarkImport.h"
#include "BookmarkListModel.h"
#include "BookmarksWindow.h"
#include "Translations.h"

namespace {

using namespace airh;
using namespace airh::test;
using emu::StoredBookmark;
using Id = BookmarkListModel::Id;
namespace fs = std::filesystem;

// Japanese and ASCII names in three folders, stored out of number order in folder 4.
const std::vector<StoredBookmark> kHandsetBookmarks = {
    {"Search", "http://search.example.com/", 0, 0},
    {"天気 ①", "http://tenki.example.jp/", 3, 4},
    {"News", "http://news.example.com/", 1, 4},
    {"路線", "http://train.example.jp/", 0, 19},
};

std::vector<AirHBookmark> asBookmarks(const std::vector<StoredBookmark>& stored) {
    std::vector<AirHBookmark> list;
    for (const StoredBookmark& b : stored) list.push_back(bookmark(b.name, b.location, b.number, b.folder));
    return list;
}

// Types the text into the widget a character at a time, as key presses that carry it (QTest's own
// typing knows Latin-1 only).
void type(QWidget* widget, const QString& text) {
    for (QChar c : text) QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), {});
}

// Calls seen with every object that receives an event of the type, anywhere in the program, while
// it lives.
class EventRecorder : public QObject {
public:
    EventRecorder(QEvent::Type type, std::function<void(QObject*)> seen)
        : type_(type), seen_(std::move(seen)) {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~EventRecorder() override { QCoreApplication::instance()->removeEventFilter(this); }
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == type_) seen_(object);
        return false;
    }

private:
    QEvent::Type type_;
    std::function<void(QObject*)> seen_;
};

class BookmarksWindowTest : public AppTest {
protected:
    // The main window on the handset, and the bookmarks window opened from it, its list read.
    BookmarksWindow* openBookmarks(const std::vector<StoredBookmark>& stored = kHandsetBookmarks) {
        handset.emulator().setBookmarks(stored);
        if (!window) makeWindow(handset.devicePath());
        window->bookmarksAction()->trigger();
        BookmarksWindow* bookmarks = window->bookmarksWindow();
        EXPECT_NE(bookmarks, nullptr);
        if (!bookmarks) return nullptr;
        EXPECT_TRUE(waitForLogout(handset.emulator()));
        deliverQueued();
        return bookmarks;
    }
    BookmarkListModel& model() { return window->bookmarksWindow()->model(); }
    QTreeView* tree() { return window->bookmarksWindow()->treeView(); }
    Id idOf(const std::string& name) {
        for (Id id : model().ids())
            if (model().bookmark(id)->bookmarkName() == name) return id;
        ADD_FAILURE() << "no bookmark " << name;
        return 0;
    }
    void select(const std::vector<Id>& ids) {
        tree()->selectionModel()->clearSelection();
        for (Id id : ids)
            tree()->selectionModel()->select(model().indexOf(id), QItemSelectionModel::Select |
                                                                       QItemSelectionModel::Rows);
        // Current without changing the selection.
        tree()->selectionModel()->setCurrentIndex(model().indexOf(ids.front()),
                                                  QItemSelectionModel::NoUpdate);
    }
    // The dialog of the add and edit actions, waited for (bounded).
    BookmarkDialog* waitForBookmarkDialog() { return waitForDialog<BookmarkDialog>(); }
    // The file chooser of the import or export, waited for (bounded).
    QFileDialog* waitForChooser(const char* objectName) {
        return airh::test::waitForChooser(window.get(), objectName);
    }
    // The open editor of a row's column, started as a person would (F2 on the current row).
    QLineEdit* editInPlace(Id id, int column) {
        tree()->setCurrentIndex(model().indexOf(id, column));
        tree()->edit(model().indexOf(id, column));
        return tree()->viewport()->findChild<QLineEdit*>();
    }
    // A drag of the bookmarks dropped on a folder's row, as the window system delivers it.
    void dropOnFolder(const std::vector<Id>& ids, std::int32_t folder) {
        QModelIndexList dragged;
        for (Id id : ids) dragged << model().indexOf(id);
        std::unique_ptr<QMimeData> data(model().mimeData(dragged));
        const QPoint at = tree()->visualRect(model().folderIndex(folder)).center();
        QDragEnterEvent enter(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(tree()->viewport(), &enter);
        QDragMoveEvent move(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(tree()->viewport(), &move);
        EXPECT_TRUE(move.isAccepted());
        QDropEvent drop(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(tree()->viewport(), &drop);
    }

    EmulatorFixture handset;
};

TEST_F(BookmarksWindowTest, OpensOnceFromTheMainWindowAndShowsAllTwentyFoldersWithTheHandsetsList) {
    keychainHolds("1234");
    makeWindow(handset.devicePath());
    EXPECT_EQ(window->bookmarksAction()->shortcut(), QKeySequence("Ctrl+Shift+O"));
    EXPECT_TRUE(window->findChild<QToolBar*>()->actions().contains(window->bookmarksAction()));
    BookmarksWindow* bookmarks = openBookmarks();
    ASSERT_NE(bookmarks, nullptr);
    EXPECT_TRUE(bookmarks->isVisible());
    EXPECT_TRUE(bookmarks->isWindow());
    EXPECT_FALSE(bookmarks->isModal());

    // Every folder, the empty ones too, each bookmark under its own, in number order.
    ASSERT_EQ(model().rowCount(), 20);
    for (int folder = 0; folder < 20; ++folder)
        EXPECT_EQ(model().folderIndex(folder).data().toString(), QString("Folder %1").arg(folder));
    EXPECT_EQ(model().rowCount(model().folderIndex(1)), 0);
    const QModelIndex folder4 = model().folderIndex(4);
    ASSERT_EQ(model().rowCount(folder4), 2);
    EXPECT_EQ(model().index(0, BookmarkListModel::NameColumn, folder4).data().toString(), "News");
    EXPECT_EQ(model().index(1, BookmarkListModel::NameColumn, folder4).data().toString(), "天気 ①");
    EXPECT_EQ(model().index(1, BookmarkListModel::LocationColumn, folder4).data().toString(),
              "http://tenki.example.jp/");
    EXPECT_EQ(model().index(1, BookmarkListModel::NumberColumn, folder4).data().toInt(), 3);
    EXPECT_TRUE(tree()->isExpanded(folder4));
    EXPECT_EQ(model().bookmarks(),
              asBookmarks({kHandsetBookmarks[0], kHandsetBookmarks[2], kHandsetBookmarks[1],
                           kHandsetBookmarks[3]}));
    EXPECT_EQ(bookmarks->countLabel()->text(), "4 of 100 bookmarks");
    EXPECT_FALSE(bookmarks->hasUnsentChanges());

    // Sorted by number, descending too; the folders keep their order.
    tree()->header()->setSortIndicator(BookmarkListModel::NumberColumn, Qt::DescendingOrder);
    EXPECT_EQ(model().index(0, BookmarkListModel::NameColumn, folder4).data().toString(), "天気 ①");
    EXPECT_EQ(model().folderIndex(0).data().toString(), "Folder 0");

    // Through the main window's transaction frame: its progress sheet over this window.
    ASSERT_NE(window->progressController().progressSheet(), nullptr);
    EXPECT_EQ(window->progressController().progressSheet()->parentWidget(), bookmarks);
    EXPECT_EQ(passwordsTried(handset.emulator()), std::vector<std::string>{"1234"});

    // Asked again, the same window comes to the front; nothing is read again.
    handset.emulator().clearReceivedFrames();
    window->bookmarksAction()->trigger();
    deliverQueued();
    EXPECT_EQ(window->bookmarksWindow(), bookmarks);
    EXPECT_EQ(window->findChildren<BookmarksWindow*>().size(), 1);
    EXPECT_TRUE(handset.emulator().receivedFrames().empty());
}

TEST_F(BookmarksWindowTest, ReadsThroughThePasswordSheetAndShowsAFailureInTheAlert) {
    // No password yet: the sheet comes over the bookmarks window, and its confirmation reads.
    makeWindow(handset.devicePath());
    handset.emulator().setBookmarks(kHandsetBookmarks);
    window->bookmarksAction()->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return passwordSheetIsUp(); }, kGuiDeadlineMs));
    EXPECT_EQ(passwords().passwordSheet()->parentWidget(), window->bookmarksWindow());
    EXPECT_EQ(model().count(), 0);
    answerPasswordSheet("1234", false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model().count() == 4; }, kGuiDeadlineMs));

    // A handset that goes away: the failure alert on the bookmarks window, the list kept.
    emu::Faults faults = handset.emulator().faults();
    faults.hangUpAfterBytesSent = handset.emulator().bytesSent();
    handset.emulator().setFaults(faults);
    window->bookmarksWindow()->readAction()->trigger();
    QMessageBox* alert = waitForAlert("failureAlert");
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->parentWidget(), window->bookmarksWindow());
    EXPECT_EQ(alert->text(), "Couldn't get the bookmarks from the AIR-EDGE PHONE.");
    EXPECT_FALSE(alert->informativeText().isEmpty());
    EXPECT_EQ(model().count(), 4);
}

TEST_F(BookmarksWindowTest, EditsInPlaceByMenuAndByDragAreUndoneStepByStep) {
    keychainHolds("1234");
    BookmarksWindow* bookmarks = openBookmarks();
    ASSERT_NE(bookmarks, nullptr);
    const std::vector<AirHBookmark> read = model().bookmarks();

    // The name in place.
    QLineEdit* editor = editInPlace(idOf("Search"), BookmarkListModel::NameColumn);
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    type(editor, "検索");
    EXPECT_EQ(editor->text(), "検索");
    QTest::keyClick(editor, Qt::Key_Return);
    deliverQueued();  // the view commits an edit from the event loop
    EXPECT_EQ(model().bookmark(idOf("検索"))->location(), "http://search.example.com/");
    EXPECT_TRUE(bookmarks->hasUnsentChanges());
    EXPECT_TRUE(bookmarks->isWindowModified());

    // Deleted, then moved by the menu to the end of folder 4 (after number 3).
    select({idOf("路線")});
    bookmarks->deleteAction()->trigger();
    EXPECT_EQ(model().count(), 3);
    select({idOf("検索")});
    QAction* toFolder4 = bookmarks->moveMenu()->actions().at(4);
    EXPECT_EQ(toFolder4->text(), "Folder 4");
    toFolder4->trigger();
    EXPECT_EQ(*model().bookmark(idOf("検索")),
              bookmark("検索", "http://search.example.com/", 4, 4));

    // Two dragged onto folder 7: in list order, numbered on from 0.
    dropOnFolder({idOf("天気 ①"), idOf("News")}, 7);
    EXPECT_EQ(*model().bookmark(idOf("News")), bookmark("News", "http://news.example.com/", 0, 7));
    EXPECT_EQ(*model().bookmark(idOf("天気 ①")), bookmark("天気 ①", "http://tenki.example.jp/", 1, 7));
    EXPECT_EQ(model().rowCount(model().folderIndex(4)), 1);

    QUndoStack& undo = bookmarks->undoStack();
    EXPECT_EQ(undo.count(), 4);
    EXPECT_EQ(undo.undoText(), "Move to Folder 7");
    undo.undo();
    EXPECT_EQ(model().bookmark(idOf("News"))->folder(), 4);
    undo.undo();
    EXPECT_EQ(model().bookmark(idOf("検索"))->folder(), 0);
    undo.undo();
    EXPECT_EQ(model().count(), 4);
    EXPECT_EQ(undo.undoText(), "Edit Bookmark");
    bookmarks->undoAction()->trigger();
    EXPECT_EQ(model().bookmarks(), read);
    EXPECT_FALSE(bookmarks->hasUnsentChanges());
    bookmarks->redoAction()->trigger();
    EXPECT_EQ(model().bookmark(idOf("検索"))->number(), 0);
    EXPECT_TRUE(bookmarks->hasUnsentChanges());
}

TEST_F(BookmarksWindowTest, TheDialogTakesAnyTextMarksWhatTheHandsetCannotTakeAndHoldsOK) {
    keychainHolds("1234");
    BookmarksWindow* bookmarks = openBookmarks();
    ASSERT_NE(bookmarks, nullptr);
    const std::string url256 = "http://example.com/" + std::string(237, 'a');
    const std::string url300 = "http://example.com/" + std::string(281, 'b');

    select({idOf("News")});
    bookmarks->editAction()->trigger();
    BookmarkDialog* dialog = waitForBookmarkDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->nameField()->text(), "News");
    EXPECT_EQ(dialog->folderField()->currentIndex(), 4);
    EXPECT_EQ(dialog->numberField()->maximum(), 99);
    QLineEdit* url = dialog->locationField();
    QPushButton* ok = dialog->buttons()->button(QDialogButtonBox::Ok);
    auto marked = [](QLineEdit* field) {
        return field->findChild<QAction*>("refusalMarker")->isVisible();
    };

    // A paste over the limit goes in whole, marked, with the record's message, and OK waits.
    url->selectAll();
    url->insert(QString::fromStdString(url300));
    EXPECT_EQ(url->text().toStdString(), url300);
    EXPECT_TRUE(marked(url));
    EXPECT_EQ(dialog->locationRefusal()->text(), msg::kURLTooLong);
    EXPECT_FALSE(ok->isEnabled());
    // Backspace cuts it down, and at 256 bytes the mark and the reason go.
    QTest::keyClick(url, Qt::Key_End);
    for (std::size_t i = url256.size(); i < url300.size(); ++i) {
        EXPECT_FALSE(ok->isEnabled()) << url->text().size();
        QTest::keyClick(url, Qt::Key_Backspace);
    }
    EXPECT_EQ(url->text().toStdString(), "http://example.com/" + std::string(237, 'b'));
    EXPECT_FALSE(marked(url));
    EXPECT_TRUE(dialog->locationRefusal()->text().isEmpty());
    EXPECT_TRUE(ok->isEnabled());
    // One character typed past the limit goes in too, marked.
    QTest::keyClicks(url, "x");
    EXPECT_EQ(url->text().size(), 257);
    EXPECT_TRUE(marked(url));
    EXPECT_FALSE(ok->isEnabled());

    struct Case {
        const char* what;
        QLineEdit* field;
        QString text;
        QString refusal;  // shown under the field; empty: taken, or empty and not marked
        bool acceptable;
    };
    url->setText(QString::fromStdString(url256));
    // Each row changes one field; the other holds what the handset takes.
    const Case cases[] = {
        {"a name Shift_JIS cannot carry", dialog->nameField(), "News ☕", msg::kNameNotEncodable,
         false},
        {"a Japanese name", dialog->nameField(), "ニュース ①", "", true},
        {"no name", dialog->nameField(), "", "", true},
        {"the name again", dialog->nameField(), "News", "", true},
        // Bytes, not characters: 7 + 2 × 125 is one too many.
        {"double-byte characters over 256 bytes", url, "http://" + QString("あ").repeated(125),
         msg::kURLTooLong, false},
        {"double-byte characters of 255 bytes", url, "http://" + QString("あ").repeated(124), "",
         true},
        // The handset's browser opens web pages only, as the import of a browser's file keeps to.
        {"an ftp URL", url, "ftp://files.example.com/", msg::kURLNotWebPage, false},
        {"a web address without its scheme", url, "www.example.com", msg::kURLNotWebPage, false},
        {"a scheme in capitals", url, "HTTPS://SHOUT.EXAMPLE/", "", true},
        {"no URL at all: not marked, but no bookmark", url, "", "", false},
        {"a plain URL", url, QString::fromStdString(url256), "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.field->setText(c.text);
        EXPECT_EQ(marked(c.field), !c.refusal.isEmpty());
        QLabel* reason = c.field == url ? dialog->locationRefusal() : dialog->nameRefusal();
        EXPECT_EQ(reason->text(), c.refusal);
        EXPECT_EQ(ok->isEnabled(), c.acceptable);
        // The dialog grows with a reason of two lines: none of it is cut off.
        deliverQueued();
        EXPECT_GE(reason->height(), reason->heightForWidth(reason->width()));
    }
    ok->click();
    EXPECT_EQ(*model().bookmark(idOf("News")), bookmark("News", url256, 1, 4));
}

TEST_F(BookmarksWindowTest, AnEditInPlaceThatTheHandsetCannotTakeStaysOpenWithTheReason) {
    keychainHolds("1234");
    BookmarksWindow* bookmarks = openBookmarks();
    ASSERT_NE(bookmarks, nullptr);
    const Id news = idOf("News");

    // A character Shift_JIS cannot carry goes into the field, which says why it cannot stay.
    QLineEdit* editor = editInPlace(news, BookmarkListModel::NameColumn);
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_End);
    type(editor, "☕");
    EXPECT_EQ(editor->text(), "News☕");
    EXPECT_TRUE(editor->findChild<QAction*>("refusalMarker")->isVisible());
    EXPECT_EQ(QToolTip::text(), msg::kNameNotEncodable);
    EXPECT_EQ(bookmarks->statusBar()->currentMessage(), msg::kNameNotEncodable);
    // Enter does not end the edit while it cannot be taken.
    QTest::keyClick(editor, Qt::Key_Return);
    deliverQueued();
    EXPECT_EQ(tree()->viewport()->findChild<QLineEdit*>(), editor);
    EXPECT_EQ(model().bookmark(news)->bookmarkName(), "News");
    // Cut back, the reason goes from the status line; Enter takes the edit.
    QTest::keyClick(editor, Qt::Key_Backspace);
    EXPECT_TRUE(bookmarks->statusBar()->currentMessage().isEmpty());
    type(editor, "!");
    QTest::keyClick(editor, Qt::Key_Return);
    deliverQueued();
    EXPECT_EQ(model().bookmark(news)->bookmarkName(), "News!");

    // An edit left by moving elsewhere on a text it cannot take keeps the bookmark as it was, and
    // the status line says so.
    editor = editInPlace(news, BookmarkListModel::LocationColumn);
    ASSERT_NE(editor, nullptr);
    editor->setText("ftp://files.example.com/");
    EXPECT_EQ(bookmarks->statusBar()->currentMessage(), msg::kURLNotWebPage);
    tree()->setCurrentIndex(model().indexOf(idOf("Search")));
    tree()->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tree()->viewport()->findChild<QLineEdit*>(); },
                                kGuiDeadlineMs));
    deliverQueued();
    EXPECT_EQ(model().bookmark(news)->location(), "http://news.example.com/");
    EXPECT_EQ(bookmarks->statusBar()->currentMessage(),
              QString("The edit was not kept: ") + msg::kURLNotWebPage);
    // The next change makes that note stale.
    bookmarks->undoAction()->trigger();
    EXPECT_TRUE(bookmarks->statusBar()->currentMessage().isEmpty());
}

TEST_F(BookmarksWindowTest, AddingStopsAtAHundredBookmarksAndSaysWhy) {
    keychainHolds("1234");
    std::vector<StoredBookmark> hundred;
    for (int i = 0; i < 99; ++i)
        hundred.push_back({"Site " + std::to_string(i), "http://s" + std::to_string(i) + "/", i / 20,
                           i % 20});
    BookmarksWindow* bookmarks = openBookmarks(hundred);
    ASSERT_NE(bookmarks, nullptr);
    ASSERT_TRUE(bookmarks->addAction()->isEnabled());

    // The 100th through the dialog, into the selected folder after its last number.
    tree()->setCurrentIndex(model().folderIndex(19));
    bookmarks->addAction()->trigger();
    BookmarkDialog* dialog = waitForBookmarkDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->buttons()->button(QDialogButtonBox::Ok)->isEnabled());  // no URL yet
    QTest::keyClicks(dialog->nameField(), "Last");
    QTest::keyClicks(dialog->locationField(), "http://last.example/");
    dialog->buttons()->button(QDialogButtonBox::Ok)->click();
    EXPECT_EQ(*model().bookmark(idOf("Last")), bookmark("Last", "http://last.example/", 4, 19));

    EXPECT_EQ(model().count(), 100);
    EXPECT_FALSE(bookmarks->addAction()->isEnabled());
    EXPECT_EQ(bookmarks->addAction()->toolTip(), "The AIR-EDGE PHONE keeps at most 100 bookmarks.");
    bookmarks->undoAction()->trigger();
    EXPECT_TRUE(bookmarks->addAction()->isEnabled());
}

TEST_F(BookmarksWindowTest, ImportsABrowsersExportSayingWhatStaysBehindAndWhatToFix) {
    keychainHolds("1234");
    BookmarksWindow* bookmarks = openBookmarks();
    ASSERT_NE(bookmarks, nullptr);
    const std::vector<AirHBookmark> read = model().bookmarks();

    bookmarks->importAction()->trigger();
    QFileDialog* chooser = waitForChooser("importChooser");
    ASSERT_NE(chooser, nullptr);
    chooser->selectFile(QString::fromStdString(bookmarkFixture("firefox.html").string()));
    static_cast<QDialog*>(chooser)->accept();
    QMessageBox* notice = waitForAlert("noticeAlert");
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->text(), "Bookmarks imported from \u201c" "firefox.html\u201d: 5.");
    EXPECT_TRUE(notice->informativeText().contains("Local notes (file:///home/user/notes.html)"))
        << notice->informativeText().toStdString();
    EXPECT_TRUE(notice->informativeText().contains("Recent Tags"));
    notice->close();
    // By folder and number, as the handset is given them.
    EXPECT_EQ(model().bookmarks(),
              (std::vector<AirHBookmark>{
                  bookmark("Getting Started", "https://www.example.org/start", 0, 0),
                  bookmark("Menu again", "http://menu.example.org/", 1, 0),
                  bookmark("PHS - Encyclopedia", "https://encyclopedia.example.org/wiki/PHS", 0, 1),
                  bookmark("Tips", "https://www.example.org/tips", 1, 1),
                  bookmark("Upper-case scheme", "HTTPS://SHOUT.EXAMPLE.NET/", 0, 2)}));
    EXPECT_EQ(bookmarks->undoStack().undoText(), "Import Bookmarks");
    bookmarks->undoAction()->trigger();
    EXPECT_EQ(model().bookmarks(), read);

    // A name the handset cannot take: imported, marked, named, and not written until fixed.
    bookmarks->importFile(QString::fromStdString(bookmarkFixture("japanese.html").string()));
    notice = waitForAlert("noticeAlert");
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->informativeText().contains(
        QString("カフェ ☕ 銀座 (Folder 1, number 0): ") + msg::kNameNotEncodable))
        << notice->informativeText().toStdString();
    notice->close();
    const QModelIndex cafe = model().indexOf(idOf("カフェ ☕ 銀座"));
    EXPECT_FALSE(cafe.data(Qt::DecorationRole).isNull());
    EXPECT_EQ(cafe.data(Qt::ToolTipRole).toString(), msg::kNameNotEncodable);
    EXPECT_TRUE(model().indexOf(idOf("本屋 〜 新宿")).data(Qt::DecorationRole).isNull());

    handset.emulator().clearReceivedFrames();
    bookmarks->writeAction()->trigger();
    QMessageBox* refusal = waitForAlert("failureAlert");
    ASSERT_NE(refusal, nullptr);
    EXPECT_EQ(refusal->text(), "Couldn't put the bookmarks into the AIR-EDGE PHONE.");
    EXPECT_TRUE(refusal->informativeText().contains("カフェ ☕ 銀座"));
    refusal->close();
    EXPECT_TRUE(handset.emulator().receivedFrames().empty());
    EXPECT_EQ(window->findChild<QMessageBox*>("replaceBookmarksAlert"), nullptr);

    // A file that is no bookmark file: the failure alert, the list as it was.
    const std::vector<AirHBookmark> before = model().bookmarks();
    const fs::path broken = scratch.path() / "broken.html";
    std::ofstream(broken) << "<html>not bookmarks</html>";
    bookmarks->importFile(QString::fromStdString(broken.string()));
    QMessageBox* failure = waitForAlert("failureAlert");
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(failure->text(), "Couldn't import the bookmarks from \u201c" "broken.html\u201d.");
    EXPECT_TRUE(failure->informativeText().contains("NETSCAPE-Bookmark-file-1"));
    failure->close();
    // Nor is a file whose name says no format.
    const fs::path unnamed = scratch.path() / "bookmarks";
    fs::copy_file(bookmarkFixture("firefox.html"), unnamed);
    bookmarks->importFile(QString::fromStdString(unnamed.string()));
    failure = waitForAlert("failureAlert");
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(failure->informativeText(), "The file name must end in .html, .htm, .json or .plist.");
    EXPECT_EQ(model().bookmarks(), before);
}

TEST_F(BookmarksWindowTest, ExportsTheListInEachFormat) {
    keychainHolds("1234");
    BookmarksWindow* bookmarks = openBookmarks();
    ASSERT_NE(bookmarks, nullptr);
    const std::vector<AirHBookmark> shown = model().bookmarks();

    bookmarks->exportAction()->trigger();
    QFileDialog* chooser = waitForChooser("exportChooser");
    ASSERT_NE(chooser, nullptr);
    const fs::path html = scratch.path() / "bookmarks.html";
    chooser->setDirectory(QString::fromStdString(scratch.path().string()));
    chooser->selectFile(QString::fromStdString(html.string()));
    static_cast<QDialog*>(chooser)->accept();
    ASSERT_TRUE(QTest::qWaitFor([&] { return fs::exists(html); }, kGuiDeadlineMs));
    EXPECT_EQ(importBookmarksFile(html).bookmarks, shown);

    for (const char* name : {"list.json", "list.plist"}) {
        SCOPED_TRACE(name);
        const fs::path path = scratch.path() / name;
        bookmarks->exportFile(QString::fromStdString(path.string()), *bookmarkFormatForPath(name));
        EXPECT_EQ(EmulatorFixture::readFile(path), formatBookmarks(shown, *bookmarkFormatForPath(name)));
    }
}

TEST_F(BookmarksWindowTest, WritesAfterAConfirmationAndThenShowsWhatTheHandsetHolds) {
    keychainHolds("1234");
    BookmarksWindow* bookmarks = openBookmarks();
    ASSERT_NE(bookmarks, nullptr);
    select({idOf("路線")});
    bookmarks->deleteAction()->trigger();
    const std::vector<AirHBookmark> edited = model().bookmarks();

    // Cancelled: nothing is sent.
    handset.emulator().clearReceivedFrames();
    bookmarks->writeAction()->trigger();
    QMessageBox* question = waitForAlert("replaceBookmarksAlert");
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->text(), "Are you sure you want to replace the bookmarks in the AIR-EDGE PHONE?");
    EXPECT_EQ(question->informativeText(),
              "All the bookmarks in the AIR-EDGE PHONE will be replaced with the bookmarks of this "
              "window (3 in all).");
    buttonWithText(question, "Cancel")->click();
    deliverQueued();
    EXPECT_TRUE(handset.emulator().receivedFrames().empty());
    EXPECT_TRUE(bookmarks->hasUnsentChanges());

    // Replaced: written, then read back into the window, which has nothing unsent.
    bookmarks->writeAction()->trigger();
    question = waitForAlert("replaceBookmarksAlert");
    ASSERT_NE(question, nullptr);
    buttonWithText(question, "Replace")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !bookmarks->hasUnsentChanges(); }, kGuiDeadlineMs));
    EXPECT_EQ(asBookmarks(handset.emulator().bookmarks()), edited);
    EXPECT_EQ(model().bookmarks(), edited);
    EXPECT_EQ(bookmarks->undoStack().count(), 0);
    // The write and then a second transaction that read the list back.
    std::vector<std::uint16_t> requests;
    for (const emu::Frame& frame : handset.emulator().receivedFrames())
        if (frame.subCommand() == wire::kSubBookmarkWrite || frame.subCommand() == wire::kSubBookmarkCount)
            requests.push_back(frame.subCommand());
    EXPECT_EQ(requests, (std::vector<std::uint16_t>{wire::kSubBookmarkWrite, wire::kSubBookmarkWrite,
                                                    wire::kSubBookmarkWrite, wire::kSubBookmarkCount}));
}

TEST_F(BookmarksWindowTest, BookmarksOutsideTheHandsetsFoldersAreShownAndAWriteAsksBeforeErasingThem) {
    keychainHolds("1234");
    std::vector<StoredBookmark> stored = kHandsetBookmarks;
    stored.push_back({"Old", "http://old.example.com/", 2, 42});
    stored.push_back({"Older", "http://older.example.com/", 0, 25});
    BookmarksWindow* bookmarks = openBookmarks(stored);
    ASSERT_NE(bookmarks, nullptr);

    // After Folder 19, in number order, marked, with their bookmarks in view.
    ASSERT_EQ(model().rowCount(), 22);
    EXPECT_EQ(model().index(20, 0).data().toString(), "Folder 25");
    EXPECT_EQ(model().index(21, 0).data().toString(), "Folder 42");
    EXPECT_TRUE(model().index(21, 0).data(Qt::ToolTipRole).toString().contains("outside"));
    EXPECT_EQ(model().rowCount(model().folderIndex(42)), 1);
    EXPECT_TRUE(tree()->isExpanded(model().folderIndex(42)));
    EXPECT_TRUE(tree()->visualRect(model().indexOf(idOf("Old"))).isValid());
    EXPECT_EQ(bookmarks->countLabel()->text(), "6 of 100 bookmarks");
    const QString note =
        "After Folder 19: 2 bookmarks outside the handset's folders. Move them to keep them.";
    EXPECT_EQ(bookmarks->listNote()->text(), note);
    // Whole beside the count at the window's first size.
    EXPECT_LE(bookmarks->listNote()->fontMetrics().horizontalAdvance(note),
              bookmarks->listNote()->contentsRect().width());
    EXPECT_FALSE(bookmarks->hasUnsentChanges());
    // Nothing goes into them: not by a drag, not by the menu, not by Add.
    std::unique_ptr<QMimeData> dragged(model().mimeData({model().indexOf(idOf("News"))}));
    EXPECT_FALSE(model().canDropMimeData(dragged.get(), Qt::MoveAction, -1, 0,
                                         model().folderIndex(25)));
    for (QAction* to : bookmarks->moveMenu()->actions()) EXPECT_NE(to->text(), "Folder 25");

    // The dialog keeps its folder when another is not chosen.
    select({idOf("Old")});
    bookmarks->editAction()->trigger();
    BookmarkDialog* dialog = waitForBookmarkDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->findChild<QComboBox*>("folderField")->currentText(), "Folder 42");
    dialog->findChild<QLineEdit*>("nameField")->setText("Oldest");
    dialog->accept();
    deliverQueued();
    EXPECT_EQ(model().bookmark(idOf("Oldest"))->folder(), 42);

    // A write names what it would erase, and Cancel, the default, sends nothing.
    handset.emulator().clearReceivedFrames();
    bookmarks->writeAction()->trigger();
    QMessageBox* question = waitForAlert("outsideFoldersAlert");
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(window->findChild<QMessageBox*>("replaceBookmarksAlert"), nullptr);
    EXPECT_TRUE(question->informativeText().contains("Oldest (Folder 42, number 2)"));
    EXPECT_TRUE(question->informativeText().contains("Older (Folder 25, number 0)"));
    EXPECT_TRUE(question->informativeText().contains("the 4 of this window"));
    EXPECT_EQ(question->defaultButton()->text(), "Cancel");
    QTest::keyClick(question, Qt::Key_Return);
    deliverQueued();
    EXPECT_TRUE(handset.emulator().receivedFrames().empty());
    EXPECT_EQ(handset.emulator().bookmarks(), stored);

    // One moved into a handset's folder: its own folder goes, and comes back with the undo; the
    // note counts what is left outside.
    select({idOf("Oldest")});
    bookmarks->moveMenu()->actions().at(3)->trigger();
    EXPECT_EQ(model().rowCount(), 21);
    EXPECT_FALSE(model().folderIndex(42).isValid());
    EXPECT_TRUE(bookmarks->listNote()->text().startsWith("After Folder 19: 1 bookmarks"));
    bookmarks->undoAction()->trigger();
    ASSERT_EQ(model().rowCount(), 22);
    EXPECT_EQ(model().folderAt(model().indexOf(idOf("Oldest"))), 42);
    EXPECT_EQ(bookmarks->listNote()->text(), note);
    bookmarks->redoAction()->trigger();
    EXPECT_EQ(*model().bookmark(idOf("Oldest")), bookmark("Oldest", "http://old.example.com/", 0, 3));

    // Written without the other one: the handset holds what the window showed in its folders.
    bookmarks->writeAction()->trigger();
    question = waitForAlert("outsideFoldersAlert");
    ASSERT_NE(question, nullptr);
    EXPECT_FALSE(question->informativeText().contains("Oldest"));
    buttonWithText(question, "Write Without Them")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !bookmarks->hasUnsentChanges(); }, kGuiDeadlineMs));
    ASSERT_TRUE(waitForLogout(handset.emulator()));
    deliverQueued();
    EXPECT_EQ(model().rowCount(), 20);
    EXPECT_EQ(model().count(), 5);
    EXPECT_TRUE(bookmarks->listNote()->text().isEmpty());
    EXPECT_EQ(asBookmarks(handset.emulator().bookmarks()), model().bookmarks());
}

TEST_F(BookmarksWindowTest, AFailedWriteSaysWhatTheHandsetHoldsAndOffersToReadItAgain) {
    struct Case {
        const char* name;
        emu::Faults faults;
        bool begun;
    };
    emu::Faults notAtTopScreen;
    notAtTopScreen.topScreenFailures = 1000;
    emu::Faults refusedBookmark;
    refusedBookmark.bookmarkReplyCode = '9';
    const Case cases[] = {
        {"failed before anything was sent", notAtTopScreen, false},
        {"failed after the handset took the first bookmark's request", refusedBookmark, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window.reset();
        keychainHolds("1234");
        BookmarksWindow* bookmarks = openBookmarks();
        ASSERT_NE(bookmarks, nullptr);
        select({idOf("News")});
        bookmarks->deleteAction()->trigger();
        handset.emulator().setFaults(c.faults);

        bookmarks->writeAction()->trigger();
        QMessageBox* question = waitForAlert("replaceBookmarksAlert");
        ASSERT_NE(question, nullptr);
        buttonWithText(question, "Replace")->click();
        QMessageBox* alert = waitForAlert("failureAlert");
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->parentWidget(), bookmarks);
        EXPECT_EQ(alert->text(), "Couldn't put the bookmarks into the AIR-EDGE PHONE.");
        const QString holds = alert->informativeText().section("\n\n", 1);
        ASSERT_NE(alert->defaultButton(), nullptr);
        QAbstractButton* readAgain = buttonWithText(alert, "Read Again");
        ASSERT_NE(readAgain, nullptr);
        if (c.begun) {
            EXPECT_EQ(holds, "The writing had begun: the AIR-EDGE PHONE may now hold only some of "
                             "the bookmarks, or none. Read its list again to see what it holds.");
            EXPECT_EQ(alert->defaultButton()->text(), "Read Again");
            EXPECT_NE(asBookmarks(handset.emulator().bookmarks()), asBookmarks(kHandsetBookmarks));
        } else {
            EXPECT_EQ(holds, "Nothing was written: the AIR-EDGE PHONE still holds the bookmarks it "
                             "had before.");
            EXPECT_EQ(alert->defaultButton()->text(), "OK");
            EXPECT_EQ(handset.emulator().bookmarks(), kHandsetBookmarks);
        }
        // The window keeps its unsent list.
        EXPECT_TRUE(bookmarks->hasUnsentChanges());
        EXPECT_EQ(model().count(), 3);

        // Read again (which would discard the changes: asked first) shows what the handset holds.
        handset.emulator().setFaults({});
        const std::vector<StoredBookmark> held = handset.emulator().bookmarks();
        readAgain->click();
        QMessageBox* discard = waitForAlert("discardAlert");
        ASSERT_NE(discard, nullptr);
        buttonWithText(discard, "Discard")->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !bookmarks->hasUnsentChanges(); }, kGuiDeadlineMs));
        ASSERT_TRUE(waitForLogout(handset.emulator()));
        deliverQueued();
        std::vector<AirHBookmark> expected = asBookmarks(held);
        std::stable_sort(expected.begin(), expected.end(), [](const AirHBookmark& a, const AirHBookmark& b) {
            return a.folder() != b.folder() ? a.folder() < b.folder() : a.number() < b.number();
        });
        EXPECT_EQ(model().bookmarks(), expected);
    }
}

TEST_F(BookmarksWindowTest, ClosingWithUnsentChangesAsksWhetherToDiscardThem) {
    keychainHolds("1234");
    BookmarksWindow* bookmarks = openBookmarks();
    ASSERT_NE(bookmarks, nullptr);
    QPointer<BookmarksWindow> watched = bookmarks;
    select({idOf("News")});
    bookmarks->deleteAction()->trigger();

    // Kept open on Cancel, also when the main window is closed.
    EXPECT_FALSE(window->close());
    QMessageBox* question = waitForAlert("discardAlert");
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->text(), "Do you want to discard the changes to the bookmarks?");
    // Return keeps them: Cancel is the default.
    EXPECT_EQ(question->defaultButton(), buttonWithText(question, "Cancel"));
    QTest::keyClick(question, Qt::Key_Return);
    deliverQueued();
    EXPECT_TRUE(watched && watched->isVisible());
    EXPECT_TRUE(window->isVisible());

    // Reading again would discard them too.
    bookmarks->readAction()->trigger();
    question = waitForAlert("discardAlert");
    ASSERT_NE(question, nullptr);
    buttonWithText(question, "Cancel")->click();
    deliverQueued();
    EXPECT_EQ(model().count(), 3);

    // Quitting from the main window: once the changes are discarded, both windows close.
    EXPECT_FALSE(window->close());
    question = waitForAlert("discardAlert");
    ASSERT_NE(question, nullptr);
    buttonWithText(question, "Discard")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return watched.isNull(); }, kGuiDeadlineMs));
    EXPECT_EQ(window->bookmarksWindow(), nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window->isVisible(); }, kGuiDeadlineMs));
}

TEST_F(BookmarksWindowTest, TwoBookmarksOfAFolderCannotShareANumber) {
    keychainHolds("1234");
    BookmarksWindow* bookmarks = openBookmarks();
    ASSERT_NE(bookmarks, nullptr);

    // The dialog refuses a number the folder has, naming who has it.
    select({idOf("News")});
    bookmarks->editAction()->trigger();
    BookmarkDialog* dialog = waitForBookmarkDialog();
    ASSERT_NE(dialog, nullptr);
    QPushButton* ok = dialog->buttons()->button(QDialogButtonBox::Ok);
    EXPECT_TRUE(dialog->numberRefusal()->text().isEmpty());  // its own number is no clash
    dialog->numberField()->setValue(3);
    EXPECT_EQ(dialog->numberRefusal()->text(), "\u201c天気 ①\u201d in this folder has this number.");
    EXPECT_FALSE(ok->isEnabled());
    dialog->numberField()->setValue(0);
    EXPECT_TRUE(ok->isEnabled());
    // Into a folder where the number is taken, it goes to that folder's end, as a move would.
    dialog->folderField()->setCurrentIndex(0);
    EXPECT_EQ(dialog->numberField()->value(), 1);
    EXPECT_TRUE(dialog->numberRefusal()->text().isEmpty());
    ok->click();
    EXPECT_EQ(*model().bookmark(idOf("News")), bookmark("News", "http://news.example.com/", 1, 0));

    // A file of ours with two under one number, and a URL the handset cannot open: taken in,
    // marked, named, and not written.
    const fs::path file = scratch.path() / "clash.json";
    std::ofstream(file) << R"([{"name": "A", "location": "http://a/", "number": 2},
                               {"name": "B", "location": "http://b/", "number": 2},
                               {"name": "C", "location": "ftp://c/", "number": 3}])";
    bookmarks->importFile(QString::fromStdString(file.string()));
    QMessageBox* question = waitForAlert("importOverChangesAlert");  // over the edit above
    ASSERT_NE(question, nullptr);
    buttonWithText(question, "Import")->click();
    QMessageBox* notice = waitForAlert("noticeAlert");
    ASSERT_NE(notice, nullptr);
    for (const QString& line : {QString("A (Folder 0, number 2): ") + msg::kBookmarkNumberTaken,
                                QString("B (Folder 0, number 2): ") + msg::kBookmarkNumberTaken,
                                QString("C (Folder 0, number 3): ") + msg::kURLNotWebPage})
        EXPECT_TRUE(notice->informativeText().contains(line)) << line.toStdString();
    notice->close();
    const auto mark = [&](const char* name) {
        const QModelIndex row = model().indexOf(idOf(name));
        return row.data(Qt::DecorationRole).isNull() ? QString()
                                                    : row.data(Qt::ToolTipRole).toString();
    };
    EXPECT_EQ(mark("A"), msg::kBookmarkNumberTaken);
    EXPECT_EQ(mark("B"), msg::kBookmarkNumberTaken);
    EXPECT_EQ(mark("C"), msg::kURLNotWebPage);

    handset.emulator().clearReceivedFrames();
    bookmarks->writeAction()->trigger();
    QMessageBox* refusal = waitForAlert("failureAlert");
    ASSERT_NE(refusal, nullptr);
    EXPECT_TRUE(refusal->informativeText().contains("B (Folder 0, number 2)"));
    refusal->close();
    EXPECT_TRUE(handset.emulator().receivedFrames().empty());

    // One of the two renumbered: the other's mark goes with it.
    QSignalSpy repainted(&model(), &QAbstractItemModel::dataChanged);
    select({idOf("B")});
    bookmarks->editAction()->trigger();
    dialog = waitForBookmarkDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->numberField()->setValue(5);
    dialog->buttons()->button(QDialogButtonBox::Ok)->click();
    EXPECT_TRUE(mark("A").isEmpty());
    EXPECT_TRUE(mark("B").isEmpty());
    const QModelIndex a = model().indexOf(idOf("A"));
    EXPECT_TRUE(std::any_of(repainted.begin(), repainted.end(), [&](const QList<QVariant>& args) {
        return args[0].toModelIndex().parent() == a.parent() &&
               args[0].toModelIndex().row() <= a.row() && args[1].toModelIndex().row() >= a.row();
    }));
}

TEST_F(BookmarksWindowTest, EnterOpensABookmarkAndMoveToFolderLeavesOutItsOwnFolder) {
    keychainHolds("1234");
    BookmarksWindow* bookmarks = openBookmarks();
    ASSERT_NE(bookmarks, nullptr);

    // Enter on a folder's row opens nothing; on a bookmark's, its dialog.
    tree()->setFocus();
    tree()->setCurrentIndex(model().folderIndex(4));
    QTest::keyClick(tree(), Qt::Key_Return);
    deliverQueued();
    EXPECT_TRUE(visibleDialogs<BookmarkDialog>().isEmpty());
    select({idOf("News")});
    QTest::keyClick(tree(), Qt::Key_Return);
    BookmarkDialog* dialog = waitForBookmarkDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "Edit Bookmark");
    EXPECT_EQ(dialog->nameField()->text(), "News");
    dialog->reject();
    deliverQueued();

    // The menu offers every folder but the one the selection lies in.
    auto offered = [&] {
        std::vector<int> folders;
        const QList<QAction*> items = bookmarks->moveMenu()->actions();
        for (int folder = 0; folder < int(items.size()); ++folder)
            if (items[folder]->isVisible()) folders.push_back(folder);
        return folders;
    };
    std::vector<int> allBut4;
    for (int folder = 0; folder < 20; ++folder)
        if (folder != 4) allBut4.push_back(folder);
    select({idOf("News"), idOf("天気 ①")});
    EXPECT_EQ(offered(), allBut4);
    select({idOf("News"), idOf("Search")});  // folders 4 and 0: each can go to the other's
    EXPECT_EQ(offered().size(), 20u);
}

TEST_F(BookmarksWindowTest, TheStatusLineSaysWhatHoldsNowAndNothingStale) {
    // While the first read waits for its password and runs, the window says it is reading.
    makeWindow(handset.devicePath());
    handset.emulator().setBookmarks(kHandsetBookmarks);
    window->bookmarksAction()->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return passwordSheetIsUp(); }, kGuiDeadlineMs));
    BookmarksWindow* bookmarks = window->bookmarksWindow();
    EXPECT_EQ(bookmarks->countLabel()->text(), "Reading from the AIR-EDGE PHONE...");
    QTest::mouseClick(passwords().passwordSheet()->findChild<QPushButton*>("cancelButton"),
                      Qt::LeftButton);
    deliverQueued();
    EXPECT_EQ(bookmarks->countLabel()->text(), "Not read from the AIR-EDGE PHONE");

    // What the label says while the progress sheet is up (the window is drawn then).
    QString whileShown;
    EventRecorder onShow(QEvent::Show, [&](QObject* object) {
        if (object->objectName() == "progressSheet") whileShown = bookmarks->countLabel()->text();
    });
    bookmarks->readAction()->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return passwordSheetIsUp(); }, kGuiDeadlineMs));
    answerPasswordSheet("1234", false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model().count() == 4; }, kGuiDeadlineMs));
    EXPECT_EQ(whileShown, "Reading from the AIR-EDGE PHONE...");
    EXPECT_EQ(bookmarks->countLabel()->text(), "4 of 100 bookmarks");
    ASSERT_TRUE(waitForLogout(handset.emulator()));
    deliverQueued();

    // An import's count holds until the list changes; an export's too.
    const fs::path plain = scratch.path() / "plain.json";
    std::ofstream(plain) << R"([{"name": "A", "location": "http://a/"}])";
    bookmarks->importFile(QString::fromStdString(plain.string()));
    EXPECT_EQ(bookmarks->statusBar()->currentMessage(),
              "Bookmarks imported from \u201cplain.json\u201d: 1.");
    bookmarks->undoAction()->trigger();
    EXPECT_TRUE(bookmarks->statusBar()->currentMessage().isEmpty());
    bookmarks->exportFile(QString::fromStdString((scratch.path() / "out.json").string()),
                          BookmarkFormat::Json);
    EXPECT_EQ(bookmarks->statusBar()->currentMessage(),
              "Bookmarks exported to \u201cout.json\u201d: 4.");
    select({idOf("Search")});
    bookmarks->deleteAction()->trigger();
    EXPECT_TRUE(bookmarks->statusBar()->currentMessage().isEmpty());
}

TEST_F(BookmarksWindowTest, AnImportOverUnsentChangesAsksFirst) {
    keychainHolds("1234");
    BookmarksWindow* bookmarks = openBookmarks();
    ASSERT_NE(bookmarks, nullptr);
    select({idOf("News")});
    bookmarks->deleteAction()->trigger();
    const std::vector<AirHBookmark> edited = model().bookmarks();
    const QString path = QString::fromStdString(bookmarkFixture("firefox.html").string());

    // Return keeps the list: Cancel is the default.
    bookmarks->importFile(path);
    QMessageBox* question = waitForAlert("importOverChangesAlert");
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->text(),
              "Replace this list, with its changes, by the bookmarks of \u201c" "firefox.html\u201d?");
    EXPECT_EQ(question->defaultButton(), buttonWithText(question, "Cancel"));
    QTest::keyClick(question, Qt::Key_Return);
    deliverQueued();
    EXPECT_EQ(model().bookmarks(), edited);

    // Imported; the undo brings the changes back.
    bookmarks->importFile(path);
    question = waitForAlert("importOverChangesAlert");
    ASSERT_NE(question, nullptr);
    buttonWithText(question, "Import")->click();
    QMessageBox* notice = waitForAlert("noticeAlert");
    ASSERT_NE(notice, nullptr);
    notice->close();
    EXPECT_EQ(model().count(), 5);
    bookmarks->undoAction()->trigger();
    EXPECT_EQ(model().bookmarks(), edited);
    EXPECT_TRUE(bookmarks->hasUnsentChanges());

    // With nothing unsent there is nothing to ask.
    bookmarks->undoAction()->trigger();
    ASSERT_FALSE(bookmarks->hasUnsentChanges());
    bookmarks->importFile(path);
    notice = waitForAlert("noticeAlert");
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(window->findChild<QMessageBox*>("importOverChangesAlert"), nullptr);
}

TEST_F(BookmarksWindowTest, TheWindowsSizeAndItsLastFolderAreKeptForTheNextTime) {
    keychainHolds("1234");
    BookmarksWindow* bookmarks = openBookmarks();
    ASSERT_NE(bookmarks, nullptr);
    EXPECT_EQ(bookmarks->size(), QSize(760, 520));  // the first time
    bookmarks->resize(700, 430);
    const fs::path folder = scratch.path() / "exports";
    fs::create_directories(folder);
    bookmarks->exportAction()->trigger();
    QFileDialog* chooser = waitForChooser("exportChooser");
    ASSERT_NE(chooser, nullptr);
    chooser->selectFile(QString::fromStdString((folder / "list.html").string()));
    static_cast<QDialog*>(chooser)->accept();
    ASSERT_TRUE(QTest::qWaitFor([&] { return fs::exists(folder / "list.html"); }, kGuiDeadlineMs));

    QPointer<BookmarksWindow> closing = bookmarks;
    bookmarks->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return closing.isNull(); }, kGuiDeadlineMs));
    bookmarks = openBookmarks();
    ASSERT_NE(bookmarks, nullptr);
    EXPECT_EQ(bookmarks->size(), QSize(700, 430));
    bookmarks->importAction()->trigger();
    chooser = waitForChooser("importChooser");
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(fs::path(chooser->directory().absolutePath().toStdString()), folder);
    chooser->reject();

    // A folder that has gone since: the chooser's own choice.
    fs::remove_all(folder);
    bookmarks->importAction()->trigger();
    chooser = waitForChooser("importChooser");
    ASSERT_NE(chooser, nullptr);
    EXPECT_NE(fs::path(chooser->directory().absolutePath().toStdString()), folder);
    chooser->reject();
}

TEST_F(BookmarksWindowTest, TheMainWindowLeavesTheKeyboardToThisWindowWhenTheHandsetComesBack) {
    keychainHolds("1234");
    const fs::path link = scratch.path() / "dev" / "cu.ah-k3001v.data";
    fs::create_directories(link.parent_path());
    emu::Options options;
    options.linkPath = link;
    EmulatorFixture linked(options);
    linked.putFile("a.txt", "a");
    linked.emulator().setBookmarks(kHandsetBookmarks);
    makeWindow(link.string());
    launch();
    ASSERT_TRUE(QTest::qWaitFor([&] { return names() == std::vector<std::string>{"a.txt"}; },
                                kGuiDeadlineMs));
    window->bookmarksAction()->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->bookmarksWindow() &&
                                             window->bookmarksWindow()->model().count() == 4; },
                                kGuiDeadlineMs));
    BookmarksWindow* bookmarks = window->bookmarksWindow();
    ASSERT_TRUE(waitForLogout(linked.emulator()));
    deliverQueued();
    bookmarks->activateWindow();  // the user works in it
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == bookmarks; },
                                kGuiDeadlineMs));

    // Pulled out and plugged in again while the user works here: the main window waits.
    linked.emulator().clearReceivedFrames();
    fs::remove(link);
    fs::create_symlink(linked.emulator().slavePath(), link);
    ASSERT_TRUE(QTest::qWaitFor([&] { return directory().arrivalPending(); }, kGuiDeadlineMs));
    for (int round = 0; round < 3; ++round) deliverQueued();
    EXPECT_TRUE(linked.emulator().receivedFrames().empty());
    EXPECT_EQ(QApplication::activeWindow(), bookmarks);
    EXPECT_EQ(window->progressController().progressSheet()->parentWidget(), bookmarks);

    // Back in the main window, its list is read.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !directory().arrivalPending(); }, kGuiDeadlineMs));
    ASSERT_TRUE(waitForLogout(linked.emulator()));
    EXPECT_FALSE(linked.emulator().receivedFrames().empty());
}

class JapaneseBookmarksWindowTest : public BookmarksWindowTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(installTranslations(*QCoreApplication::instance(),
                                        QLocale(QLocale::Japanese, QLocale::Japan)));
    }
    void TearDown() override { removeTranslations(); }
};

TEST_F(JapaneseBookmarksWindowTest, TheWindowItsDialogsAndQtsOwnChoosersSpeakJapanese) {
    keychainHolds("1234");
    handset.putFile("メモ.txt", "memo");
    BookmarksWindow* bookmarks = openBookmarks();
    ASSERT_NE(bookmarks, nullptr);
    EXPECT_EQ(window->bookmarksAction()->text(), "ブックマーク(&B)...");
    EXPECT_EQ(bookmarks->windowTitle(), "ブックマーク[*]");
    EXPECT_EQ(model().folderIndex(19).data().toString(), "フォルダ 19");
    EXPECT_EQ(bookmarks->writeAction()->text(), "AIR-EDGE PHONEに書き込む(&W)...");

    // The dialog: our texts, Qt's standard buttons, the record's refusal.
    select({idOf("News")});
    EXPECT_TRUE(bookmarks->editAction()->isEnabled());
    bookmarks->editAction()->trigger();
    BookmarkDialog* dialog = waitForBookmarkDialog();
    ASSERT_NE(dialog, nullptr) << visibleDialogs<QDialog>().size();
    EXPECT_EQ(dialog->buttons()->button(QDialogButtonBox::Cancel)->text(), "キャンセル");
    dialog->locationField()->setText(QString("a").repeated(256));
    QTest::keyClick(dialog->locationField(), Qt::Key_End);
    QTest::keyClicks(dialog->locationField(), "b");
    // The limit is of bytes, and the message says so.
    EXPECT_EQ(dialog->locationRefusal()->text(), "URLは256バイトを超えることはできません。");
    dialog->reject();

    // Qt's file choosers: the import's, and the main window's Copy to Folder.
    bookmarks->importAction()->trigger();
    QFileDialog* chooser = waitForChooser("importChooser");
    ASSERT_NE(chooser, nullptr);
    auto cancelled = [](QFileDialog* dialog) {
        for (QPushButton* button : dialog->findChildren<QPushButton*>())
            if (button->text() == "キャンセル") return true;
        return false;
    };
    EXPECT_TRUE(cancelled(chooser));
    // The Type column names a folder in Japanese too (Qt's own catalogue lacks that text).
    const fs::path folder = scratch.path() / "フォト";
    fs::create_directories(folder);
    chooser->setDirectory(QString::fromStdString(scratch.path().string()));
    auto* files = chooser->findChild<QFileSystemModel*>();
    ASSERT_NE(files, nullptr);
    const auto typeShown = [&] {
        return files->index(QString::fromStdString(folder.string())).siblingAtColumn(2).data().toString();
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return !typeShown().isEmpty(); }, kGuiDeadlineMs));
    EXPECT_EQ(typeShown(), "フォルダ");
    chooser->reject();
    directory().updateDirectory();
    window->tableView()->selectRow(0);
    window->copyToFolderAction()->trigger();
    chooser = waitForChooser("copyToFolderDialog");
    ASSERT_NE(chooser, nullptr);
    EXPECT_TRUE(cancelled(chooser));
    chooser->reject();
}

}  // namespace
