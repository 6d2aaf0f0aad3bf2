// The folders and bookmarks of the bookmarks window, their order, and their drags.
#include "BookmarkListModel.h"

#include <QApplication>
#include <QBrush>
#include <QIcon>
#include <QMimeData>
#include <QPalette>
#include <QStyle>
#include <algorithm>

#include "BookmarkFaults.h"
#include "LibraryText.h"

namespace {

// A folder's row has no parent; a bookmark's row carries its folder + 1 in the index.
constexpr quintptr kFolderRow = 0;

QString text(const std::optional<std::string>& value) {
    return value ? QString::fromStdString(*value) : QString();
}

// What keeps the bookmark from the handset, in the user's language; empty when nothing does.
QString faultOf(const AirHBookmark& bookmark) {
    const std::optional<airh::BookmarkFault> fault = airh::bookmarkFault(bookmark);
    return fault ? localizedLibraryText(airh::bookmarkFaultText(*fault)) : QString();
}

}  // namespace

BookmarkListModel::BookmarkListModel(QObject* parent) : QAbstractItemModel(parent) {}

// ---------------------------------------------------------------------------------------------
// The list

void BookmarkListModel::setBookmarks(const std::vector<AirHBookmark>& bookmarks) {
    beginResetModel();
    for (Folder& folder : folders_) folder.clear();
    for (const AirHBookmark& bookmark : bookmarks) {
        Folder& folder = folders_.at(std::size_t(bookmark.folder()));
        Entry entry{newId(), bookmark};
        folder.insert(folder.begin() + insertionRow(folder, entry), std::move(entry));
    }
    endResetModel();
}

std::vector<AirHBookmark> BookmarkListModel::bookmarks() const {
    std::vector<AirHBookmark> list;
    for (Id id : ids()) list.push_back(*bookmark(id));
    return list;
}

std::vector<BookmarkListModel::Id> BookmarkListModel::ids() const {
    std::vector<Id> ids;
    for (const Folder& folder : folders_) {
        std::vector<const Entry*> entries;
        for (const Entry& entry : folder) entries.push_back(&entry);
        // By number whatever the shown order; bookmarks of the same number in the order they came.
        std::stable_sort(entries.begin(), entries.end(), [](const Entry* a, const Entry* b) {
            if (a->bookmark.number() != b->bookmark.number())
                return a->bookmark.number() < b->bookmark.number();
            return a->id < b->id;
        });
        for (const Entry* entry : entries) ids.push_back(entry->id);
    }
    return ids;
}

int BookmarkListModel::count() const {
    int count = 0;
    for (const Folder& folder : folders_) count += int(folder.size());
    return count;
}

std::optional<BookmarkListModel::Place> BookmarkListModel::find(Id id) const {
    for (std::int32_t folder = 0; folder < airh::kBookmarkFolderCount; ++folder) {
        const Folder& entries = folders_[std::size_t(folder)];
        for (int row = 0; row < int(entries.size()); ++row)
            if (entries[std::size_t(row)].id == id) return Place{folder, row};
    }
    return std::nullopt;
}

std::optional<AirHBookmark> BookmarkListModel::bookmark(Id id) const {
    const std::optional<Place> place = find(id);
    if (!place) return std::nullopt;
    return folders_[std::size_t(place->folder)][std::size_t(place->row)].bookmark;
}

void BookmarkListModel::setBookmark(Id id, const std::optional<AirHBookmark>& bookmark) {
    const std::optional<Place> place = find(id);
    if (!bookmark) {
        if (!place) return;
        beginRemoveRows(folderIndex(place->folder), place->row, place->row);
        Folder& folder = folders_[std::size_t(place->folder)];
        folder.erase(folder.begin() + place->row);
        endRemoveRows();
        return;
    }
    const std::int32_t to = bookmark->folder();
    Folder& destination = folders_.at(std::size_t(to));
    Entry entry{id, *bookmark};
    if (!place) {
        const int row = insertionRow(destination, entry);
        beginInsertRows(folderIndex(to), row, row);
        destination.insert(destination.begin() + row, std::move(entry));
        endInsertRows();
        return;
    }

    Folder& source = folders_[std::size_t(place->folder)];
    // Where it goes once it has left its place.
    Folder without = destination;
    if (place->folder == to) without.erase(without.begin() + place->row);
    const int row = insertionRow(without, entry);
    if (place->folder == to && row == place->row) {
        source[std::size_t(row)] = std::move(entry);
    } else {
        // Qt counts a move's destination among the rows as they are before it.
        const int destinationRow = place->folder == to && row > place->row ? row + 1 : row;
        beginMoveRows(folderIndex(place->folder), place->row, place->row, folderIndex(to),
                      destinationRow);
        source.erase(source.begin() + place->row);
        destination.insert(destination.begin() + row, std::move(entry));
        endMoveRows();
    }
    emit dataChanged(index(row, 0, folderIndex(to)), index(row, ColumnCount - 1, folderIndex(to)));
}

std::int32_t BookmarkListModel::nextNumber(std::int32_t folder) const {
    std::array<bool, airh::kMaxBookmarkNumber + 1> taken{};
    std::int32_t highest = -1;
    for (const Entry& entry : folders_.at(std::size_t(folder))) {
        const std::int32_t number = entry.bookmark.number();
        highest = std::max(highest, number);
        if (number >= 0 && number <= airh::kMaxBookmarkNumber) taken[std::size_t(number)] = true;
    }
    if (highest < airh::kMaxBookmarkNumber) return highest + 1;
    for (std::int32_t number = 0; number <= airh::kMaxBookmarkNumber; ++number)
        if (!taken[std::size_t(number)]) return number;
    // A folder of more than 100 (possible only before the list is cut down to the handset's
    // limit): a number the checks will name.
    return highest + 1;
}

// ---------------------------------------------------------------------------------------------
// Order

bool BookmarkListModel::before(const Entry& a, const Entry& b) const {
    int order = 0;
    switch (sortColumn_) {
    case NameColumn:
        order = QString::localeAwareCompare(text(a.bookmark.bookmarkName()),
                                            text(b.bookmark.bookmarkName()));
        break;
    case LocationColumn:
        order = text(a.bookmark.location()).compare(text(b.bookmark.location()));
        break;
    default:
        order = a.bookmark.number() < b.bookmark.number()   ? -1
                : a.bookmark.number() > b.bookmark.number() ? 1
                                                            : 0;
        break;
    }
    if (order != 0) return sortOrder_ == Qt::AscendingOrder ? order < 0 : order > 0;
    if (a.bookmark.number() != b.bookmark.number())
        return a.bookmark.number() < b.bookmark.number();
    return a.id < b.id;
}

int BookmarkListModel::insertionRow(const Folder& folder, const Entry& entry) const {
    const auto at = std::upper_bound(folder.begin(), folder.end(), entry,
                                     [this](const Entry& a, const Entry& b) { return before(a, b); });
    return int(at - folder.begin());
}

void BookmarkListModel::sort(int column, Qt::SortOrder order) {
    if (column < 0 || column >= ColumnCount) return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList previous = persistentIndexList();
    std::vector<std::optional<Id>> movedIds;
    for (const QModelIndex& index : previous) movedIds.push_back(idAt(index));
    sortColumn_ = column;
    sortOrder_ = order;
    for (Folder& folder : folders_)
        std::stable_sort(folder.begin(), folder.end(),
                         [this](const Entry& a, const Entry& b) { return before(a, b); });
    QModelIndexList moved;
    for (int i = 0; i < previous.size(); ++i)
        moved << (movedIds[std::size_t(i)]
                      ? indexOf(*movedIds[std::size_t(i)], previous[i].column())
                      : previous[i]);
    changePersistentIndexList(previous, moved);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// ---------------------------------------------------------------------------------------------
// Rows

QModelIndex BookmarkListModel::index(int row, int column, const QModelIndex& parent) const {
    if (column < 0 || column >= ColumnCount || row < 0) return {};
    if (!parent.isValid())
        return row < airh::kBookmarkFolderCount ? createIndex(row, column, kFolderRow)
                                                : QModelIndex();
    if (parent.internalId() != kFolderRow) return {};
    if (row >= int(folders_[std::size_t(parent.row())].size())) return {};
    return createIndex(row, column, quintptr(parent.row()) + 1);
}

QModelIndex BookmarkListModel::parent(const QModelIndex& child) const {
    if (!child.isValid() || child.internalId() == kFolderRow) return {};
    return createIndex(int(child.internalId() - 1), 0, kFolderRow);
}

int BookmarkListModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid()) return airh::kBookmarkFolderCount;
    if (parent.internalId() != kFolderRow || parent.column() != 0) return 0;
    return int(folders_[std::size_t(parent.row())].size());
}

int BookmarkListModel::columnCount(const QModelIndex&) const { return ColumnCount; }

QModelIndex BookmarkListModel::folderIndex(std::int32_t folder) const {
    return index(folder, 0);
}

std::optional<std::int32_t> BookmarkListModel::folderAt(const QModelIndex& index) const {
    if (!index.isValid() || index.model() != this) return std::nullopt;
    return index.internalId() == kFolderRow ? index.row() : std::int32_t(index.internalId() - 1);
}

std::optional<BookmarkListModel::Id> BookmarkListModel::idAt(const QModelIndex& index) const {
    if (!index.isValid() || index.model() != this || index.internalId() == kFolderRow)
        return std::nullopt;
    return folders_[std::size_t(index.internalId() - 1)][std::size_t(index.row())].id;
}

QModelIndex BookmarkListModel::indexOf(Id id, int column) const {
    const std::optional<Place> place = find(id);
    return place ? index(place->row, column, folderIndex(place->folder)) : QModelIndex();
}

QVariant BookmarkListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    if (index.internalId() == kFolderRow) {
        if (index.column() != NameColumn) return {};
        const int count = int(folders_[std::size_t(index.row())].size());
        switch (role) {
        case Qt::DisplayRole: return tr("Folder %1").arg(index.row());
        case Qt::DecorationRole: return QApplication::style()->standardIcon(QStyle::SP_DirIcon);
        case Qt::ToolTipRole: return tr("Bookmarks: %1").arg(count);
        default: return {};
        }
    }
    const AirHBookmark& bookmark =
        folders_[std::size_t(index.internalId() - 1)][std::size_t(index.row())].bookmark;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        switch (index.column()) {
        case NameColumn: return text(bookmark.bookmarkName());
        case LocationColumn: return text(bookmark.location());
        default: return bookmark.number();
        }
    case Qt::ToolTipRole: {
        const QString fault = faultOf(bookmark);
        if (!fault.isEmpty()) return fault;
        return index.column() == LocationColumn ? text(bookmark.location()) : QVariant();
    }
    case Qt::DecorationRole:
        // A bookmark the handset cannot take is marked, so that the user finds what to fix.
        if (index.column() == NameColumn && !faultOf(bookmark).isEmpty())
            return QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
        return {};
    case Qt::TextAlignmentRole:
        if (index.column() == NumberColumn) return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    default: return {};
    }
}

QVariant BookmarkListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    switch (section) {
    case NameColumn: return tr("Name");
    case LocationColumn: return tr("URL");
    case NumberColumn: return tr("Number");
    default: return {};
    }
}

Qt::ItemFlags BookmarkListModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    if (index.internalId() == kFolderRow)
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDropEnabled;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled |
                          Qt::ItemIsDropEnabled;
    if (index.column() != NumberColumn) flags |= Qt::ItemIsEditable;
    return flags;
}

bool BookmarkListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    const std::optional<Id> id = idAt(index);
    if (!id || role != Qt::EditRole || index.column() == NumberColumn) return false;
    AirHBookmark changed = *bookmark(*id);
    const std::string newText = value.toString().toStdString();
    if (index.column() == NameColumn) {
        if (changed.bookmarkName() == newText) return false;
        changed.setBookmarkName(newText);
    } else {
        if (changed.location() == newText) return false;
        changed.setLocation(newText);
    }
    emit editRequested(*id, changed);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Drags within the window

QStringList BookmarkListModel::mimeTypes() const { return {QString::fromLatin1(kMimeType)}; }

QMimeData* BookmarkListModel::mimeData(const QModelIndexList& indexes) const {
    QStringList ids;
    for (const QModelIndex& index : indexes)
        if (const std::optional<Id> id = idAt(index); id && !ids.contains(QString::number(*id)))
            ids << QString::number(*id);
    if (ids.isEmpty()) return nullptr;
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(kMimeType), ids.join(QLatin1Char(',')).toLatin1());
    return data;
}

std::vector<BookmarkListModel::Id> BookmarkListModel::droppedIds(const QMimeData* data) const {
    std::vector<Id> ids;
    if (!data) return ids;
    for (const QByteArray& text : data->data(QString::fromLatin1(kMimeType)).split(',')) {
        bool valid = false;
        const Id id = text.toULongLong(&valid);
        // Only bookmarks of this list; anything else is not a drag of ours.
        if (!valid || !find(id)) return {};
        ids.push_back(id);
    }
    return ids;
}

bool BookmarkListModel::canDropMimeData(const QMimeData* data, Qt::DropAction action, int, int,
                                        const QModelIndex& parent) const {
    return action == Qt::MoveAction && folderAt(parent) && !droppedIds(data).empty();
}

bool BookmarkListModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row,
                                     int column, const QModelIndex& parent) {
    if (!canDropMimeData(data, action, row, column, parent)) return false;
    emit moveRequested(droppedIds(data), *folderAt(parent));
    return false;
}
