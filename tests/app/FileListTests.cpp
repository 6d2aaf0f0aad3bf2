// The list: what each column shows (absent values as nothing, types through the string table,
// dates in the locale's short format, following locale changes), its arrangement, and the column
// layout kept across runs.
#include <QDateTime>
#include <QHeaderView>
#include <QSortFilterProxyModel>
#include <QStyledItemDelegate>
#include <QTranslator>

#include "AppTestSupport.h"
#include "FileListModel.h"
#include "LocalizeTransformer.h"

namespace {

using namespace airh;
using namespace airh::test;

// Puts records straight into the directory controller and reads them back through the table's
// arranged model and column delegates, so the checks see the text a user would. No handset takes
// part: the windows are made on a device path that does not exist. Columns are found by identifier
// in the file list model, and that number is then used on the arranged model and the header. The
// string table and the default locale belong to the whole process, so each is put back once a test
// has changed it.
constexpr auto& record = airh::test::fileRecord;

// A string table with a single entry, installed for the lifetime of the object.
class OneEntryTranslator : public QTranslator {
public:
    OneEntryTranslator(const char* context, const char* key, QString translation)
        : context_(context), key_(key), translation_(std::move(translation)) {
        // The members are already set when the body runs, so the table can answer from the moment
        // it is installed.
        QCoreApplication::installTranslator(this);
    }
    ~OneEntryTranslator() override { QCoreApplication::removeTranslator(this); }
    // No file is loaded, so the base class would call this table empty and installTranslator()
    // would not announce a language change.
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* source, const char*, int) const override {
        // A null string means "no entry": Qt goes on to the next translator and at last falls back
        // to the source text. An empty but non-null string would count as a translation.
        return context_ == context && key_ == source ? translation_ : QString();
    }

private:
    QByteArray context_, key_;
    QString translation_;
};

class FileListTest : public AppTest {
protected:
    void SetUp() override {
        makeWindow("/nonexistent/device");
        // Registered by hand because these tests do not call launch(), after which the transformer
        // is expected to be in place.
        ValueTransformer::setValueTransformer(std::make_shared<LocalizeTransformer>(),
                                              LocalizeTransformer::kName);
    }
    // Keeps the American or German default of the locale test from reaching the tests that run
    // after it.
    void TearDown() override { QLocale::setDefault(QLocale::system()); }

    // The row counts in the arranged order, so after a sort row 0 is the top line. The column
    // number comes from the source model, which works as long as the arranged model keeps the
    // columns as they are.
    QString shown(int row, const char* columnIdentifier) {
        const int column = window->tableView()->fileListModel()->columnWithIdentifier(columnIdentifier);
        const QModelIndex index = window->tableView()->arrangedModel()->index(row, column);
        const QVariant value = index.data(Qt::DisplayRole);
        // A column with its own delegate gets its final text there, so the model's value alone
        // would not be what is displayed. The cast is unchecked: a delegate set on a column must
        // be a QStyledItemDelegate.
        return window->tableView()->itemDelegateForColumn(column)
                   ? static_cast<QStyledItemDelegate*>(
                         window->tableView()->itemDelegateForColumn(column))
                         ->displayText(value, QLocale())
                   : value.toString();
    }
    QHeaderView* header() { return window->tableView()->horizontalHeader(); }
};

TEST_F(FileListTest, EachColumnShowsItsFieldAndAbsentValuesShowNothing) {
    const auto date = localTime(2006, 1, 31, 18, 45);
    directory().setContent({record("photo.jpg", "jpeg", 20480, date),
                            record(std::nullopt, std::nullopt, 0, std::nullopt)});
    // Worked out with the current locale rather than written as a literal, so the test holds on a
    // machine with any locale.
    const QString expectedDate =
        QLocale().toString(QDateTime(QDate(2006, 1, 31), QTime(18, 45)), QLocale::ShortFormat);

    EXPECT_EQ(shown(0, "Name"), "photo.jpg");
    EXPECT_EQ(shown(0, "Type"), "jpeg");
    EXPECT_EQ(shown(0, "Size"), QLocale().toString(20480));
    EXPECT_EQ(shown(0, "Date"), expectedDate);
    for (const char* column : {"Name", "Type", "Date"}) {
        SCOPED_TRACE(column);
        EXPECT_EQ(shown(1, column), "");
    }
    // A size has no absent state in these records: 0 is a value and shows as a digit, unlike the
    // three blank columns above.
    EXPECT_EQ(shown(1, "Size"), "0");
}

TEST_F(FileListTest, TheTypeColumnShowsTheStringTablesTextForTheTypeName) {
    OneEntryTranslator japanese("LocalizeTransformer", "jpeg", QString::fromUtf8("JPEG画像"));
    directory().setContent({record("a.jpg", "jpeg", 1, std::nullopt),
                            record("b.xyz", "unheard-of", 1, std::nullopt)});
    EXPECT_EQ(shown(0, "Type"), QString::fromUtf8("JPEG画像"));
    EXPECT_EQ(shown(1, "Type"), "unheard-of");  // no entry: the key itself

    LocalizeTransformer transformer;
    EXPECT_EQ(transformer.transformedValue(std::nullopt), std::nullopt);
    EXPECT_FALSE(LocalizeTransformer::allowsReverseTransformation());
}

TEST_F(FileListTest, TheDateColumnFollowsALocaleChange) {
    const QDateTime when(QDate(2006, 1, 31), QTime(18, 45));
    directory().setContent(
        {record("a", "text", 1, AirHFile::Date(std::chrono::milliseconds(when.toMSecsSinceEpoch())))});
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QEvent change(QEvent::LocaleChange);
    // sendEvent() delivers before it returns and leaves ownership with the caller, so the text can
    // be checked at once and the same event sent again below.
    QCoreApplication::sendEvent(window.get(), &change);
    const QString american = QLocale(QLocale::English, QLocale::UnitedStates)
                                 .toString(when, QLocale::ShortFormat);
    EXPECT_EQ(shown(0, "Date"), american);

    // Until the change is announced the formatter keeps the format it was made with.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(shown(0, "Date"), american);
    QCoreApplication::sendEvent(window.get(), &change);
    const QString german =
        QLocale(QLocale::German, QLocale::Germany).toString(when, QLocale::ShortFormat);
    EXPECT_EQ(shown(0, "Date"), german);
    // Without a difference between the two formats, the check that the old one is kept would prove
    // nothing.
    EXPECT_NE(german, american);
}

TEST_F(FileListTest, TheListKeepsTheHandsetsOrderUntilTheUserSortsAColumn) {
    // The order b, c, a matches none of the sorted results below, so a sort that did nothing would
    // fail. Neighbouring cases differ too, so each sort has to replace the one before.
    directory().setContent({record("b.txt", "text", 300, localTime(2006, 3, 1, 0, 0)),
                            record("c.txt", "text", 20, std::nullopt),
                            record("a.txt", "text", 1000, localTime(2005, 1, 1, 0, 0))});
    EXPECT_EQ(names(), (std::vector<std::string>{"b.txt", "c.txt", "a.txt"}));

    struct Case {
        const char* column;
        Qt::SortOrder order;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"Name", Qt::AscendingOrder, {"a.txt", "b.txt", "c.txt"}},
        // Sizes as numbers, not as text ("1000" < "20" < "300").
        {"Size", Qt::AscendingOrder, {"c.txt", "b.txt", "a.txt"}},
        {"Size", Qt::DescendingOrder, {"a.txt", "b.txt", "c.txt"}},
        // An absent date sorts before every date.
        {"Date", Qt::AscendingOrder, {"c.txt", "a.txt", "b.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.column) + (c.order == Qt::AscendingOrder ? " up" : " down"));
        window->tableView()->sortByColumn(window->tableView()->fileListModel()->columnWithIdentifier(c.column),
                                          c.order);
        EXPECT_EQ(names(), c.expected);
    }
}

TEST_F(FileListTest, RowsAreSelectedWholeAndSeveralAtOnce) {
    QTableView* table = window->tableView();
    EXPECT_EQ(table->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(table->selectionMode(), QAbstractItemView::ExtendedSelection);
}

TEST_F(FileListTest, TheColumnLayoutIsSavedUnderFileDirectoryAndRestored) {
    // These are logical indexes, which stay the same when sections are moved, so they still name
    // the same columns in the second window.
    const int type = window->tableView()->fileListModel()->columnWithIdentifier("Type");
    const int date = window->tableView()->fileListModel()->columnWithIdentifier("Date");
    // moveSection() takes visual positions, hence the conversion; resizeSection() takes the
    // logical index.
    header()->moveSection(header()->visualIndex(date), 0);
    header()->resizeSection(type, 231);
    window->tableView()->sortByColumn(type, Qt::DescendingOrder);
    // The layout has to be in the settings by the time the window is gone; the second window can
    // only get it from there.
    window.reset();
    EXPECT_FALSE(QSettings().value("FileDirectory").toByteArray().isEmpty());

    makeWindow("/nonexistent/device");
    EXPECT_EQ(header()->visualIndex(date), 0);
    EXPECT_EQ(header()->sectionSize(type), 231);
    EXPECT_EQ(header()->sortIndicatorSection(), type);
    EXPECT_EQ(header()->sortIndicatorOrder(), Qt::DescendingOrder);
}

TEST_F(FileListTest, TheStatusLineCountsTheFiles) {
    // findChild() without a name returns the first label it meets, so this relies on the count
    // coming before any other label in the status bar.
    QLabel* status = window->statusBar()->findChild<QLabel*>();
    ASSERT_NE(status, nullptr);
    struct Case {
        std::size_t count;
        QString text;
    };
    for (const Case& c : {Case{0, "0 files"}, Case{1, "1 file"}, Case{3, "3 files"}}) {
        // Default-made records are enough, since only their number matters. The text is expected
        // to follow within setContent(), with no events run in between.
        directory().setContent(std::vector<AirHFile>(c.count));
        EXPECT_EQ(status->text(), c.text);
    }
}

}  // namespace
