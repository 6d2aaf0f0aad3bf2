// The list's model, sorting, column layout and date column.
#include "FileListView.h"

#include <QHeaderView>
#include <QLocale>
#include <QSortFilterProxyModel>

#include "DateColumnDelegate.h"
#include "FileListModel.h"

FileListView::FileListView(QWidget* parent)
    : QTableView(parent),
      fileListModel_(new FileListModel(this)),
      arrangedModel_(new QSortFilterProxyModel(this)) {
    arrangedModel_->setSourceModel(fileListModel_);
    arrangedModel_->setSortRole(FileListModel::kSortRole);
    arrangedModel_->setSortLocaleAware(true);
    arrangedModel_->setSortCaseSensitivity(Qt::CaseInsensitive);

    setModel(arrangedModel_);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setShowGrid(false);
    setAlternatingRowColors(true);
    setWordWrap(false);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    setSortingEnabled(true);

    QHeaderView* header = horizontalHeader();
    header->setSectionsMovable(true);
    header->setHighlightSections(false);
    header->setSortIndicatorClearable(true);
    header->setStretchLastSection(true);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Sensible widths until the user's own layout is restored.
    header->resizeSection(FileListModel::kNameColumn, 260);
    header->resizeSection(FileListModel::kTypeColumn, 110);
    header->resizeSection(FileListModel::kSizeColumn, 90);
    header->resizeSection(FileListModel::kDateColumn, 170);
    header->setSortIndicator(-1, Qt::AscendingOrder);  // the handset's own order
    const QByteArray layout = settings_.value(kColumnLayoutKey).toByteArray();
    if (!layout.isEmpty()) header->restoreState(layout);
    sortByColumn(header->sortIndicatorSection(), header->sortIndicatorOrder());
    // Kept as it changes, so the layout survives however the run ends. QSettings writes the file
    // in the background, not at every step of a drag.
    connect(header, &QHeaderView::sectionMoved, this, &FileListView::saveColumnLayout);
    connect(header, &QHeaderView::sectionResized, this, &FileListView::saveColumnLayout);
    connect(header, &QHeaderView::sortIndicatorChanged, this, &FileListView::saveColumnLayout);

    setupDateFormatter();
}

FileListView::~FileListView() {
    saveColumnLayout();
    settings_.sync();
}

void FileListView::saveColumnLayout() {
    settings_.setValue(kColumnLayoutKey, horizontalHeader()->saveState());
}

void FileListView::setupDateFormatter() {
    const int column = fileListModel_->columnWithIdentifier(QStringLiteral("Date"));
    if (column < 0) return;
    // The default locale is the system's unless the program has set one.
    QAbstractItemDelegate* previous = itemDelegateForColumn(column);
    setItemDelegateForColumn(column, new DateColumnDelegate(QLocale(), this));
    delete previous;
    viewport()->update();
}
