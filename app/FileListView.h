#pragma once
// The window's list of the handset's files: its model, sorting, column layout and date column.
#include <QSettings>
#include <QTableView>

class FileListModel;
class QSortFilterProxyModel;

// The records' model shown through a sort proxy, whose order is the list's arranged order (the
// handset's own until the user sorts a column). Rows are selected whole, several at once. The
// column order, widths and sorting are kept in the settings under "FileDirectory" as they change
// and restored when the list is made; the date column shows the locale's short date-and-time
// format.
class FileListView : public QTableView {
    Q_OBJECT
public:
    static constexpr char kColumnLayoutKey[] = "FileDirectory";

    explicit FileListView(QWidget* parent = nullptr);
    ~FileListView() override;  // saves the column layout

    FileListModel* fileListModel() const { return fileListModel_; }
    QSortFilterProxyModel* arrangedModel() const { return arrangedModel_; }

    // Gives the date column a formatter for the current default locale; the window calls it again
    // when the locale changes.
    void setupDateFormatter();

private:
    void saveColumnLayout();

    QSettings settings_;
    FileListModel* fileListModel_;
    QSortFilterProxyModel* arrangedModel_;
};
