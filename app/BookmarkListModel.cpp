// The folders and bookmarks of the bookmarks window, their order, and their drags.
#include "BookmarkListModel.h"

#include <QApplication>
#include <QBrush>
#include <QIcon>
#include <QMimeData>
#include <QPalette>
#include <QStyle>
#include <algorithm>
#include <array>

#include "LibraryText.h"

namespace {

// A folder's row has no parent; a bookmark's row carries its folder + 1 in the index.
constexpr quintptr kFolderRow = 0;

// A missing name or URL gives a null string, which displays and compares as an empty one.
QString text(const std::optional<std::string>& value) {
    return value ? QString::fromStdString(*value) : QString();
}

}  // namespace

// Even an empty list has the handset's folders, and keyOf() and keyAt() count on their entries
// being there.
BookmarkListModel::BookmarkListModel(QObject* parent) : QAbstractItemModel(parent) {
    setBookmarks({});
}

// ---------------------------------------------------------------------------------------------
// The folders

std::optional<BookmarkListModel::Key> BookmarkListModel::keyOf(std::int32_t folder) const {
    // A key is a position in folders_. Folder n of the handset's sits at position n; the others
    // follow in the order they were first met, so they have to be searched for.
    if (airh::isHandsetFolder(folder)) return Key(folder);
    for (Key key = airh::kBookmarkFolderCount; key < folders_.size(); ++key)
        if (folders_[key].number == folder) return key;
    return std::nullopt;
}

// A new folder starts hidden and goes to the end, so the keys given out before stay right; indexes
// carry them. Growing the vector can move its elements, so take references into folders_ after
// this call.
BookmarkListModel::Key BookmarkListModel::addFolder(std::int32_t folder) {
    if (const std::optional<Key> key = keyOf(folder)) return *key;
    folders_.push_back({folder, {}, false});
    return folders_.size() - 1;
}

// The keys in the order of the top-level rows: the handset's folders, then the shown others by
// number. If folder 25 came first (key 20) and 22 after it (key 21), row 20 is key 21 and row 21
// is key 20.
std::vector<BookmarkListModel::Key> BookmarkListModel::shownKeys() const {
    std::vector<Key> keys;
    for (Key key = 0; key < Key(airh::kBookmarkFolderCount); ++key) keys.push_back(key);
    std::vector<Key> others;
    for (Key key = airh::kBookmarkFolderCount; key < folders_.size(); ++key)
        if (folders_[key].shown) others.push_back(key);
    std::sort(others.begin(), others.end(),
              [this](Key a, Key b) { return folders_[a].number < folders_[b].number; });
    keys.insert(keys.end(), others.begin(), others.end());
    return keys;
}

// A key that is not shown gives the number of rows, which is one past the last. folderIndex() and
// hideIfEmpty() test shown before they ask.
int BookmarkListModel::rowOf(Key key) const {
    const std::vector<Key> keys = shownKeys();
    return int(std::find(keys.begin(), keys.end(), key) - keys.begin());
}

std::optional<BookmarkListModel::Key> BookmarkListModel::keyAt(int row) const {
    if (row < 0) return std::nullopt;
    // Row and key are the same for the handset's folders, so the list of keys need not be built.
    if (row < airh::kBookmarkFolderCount) return Key(row);
    const std::vector<Key> keys = shownKeys();
    if (row >= int(keys.size())) return std::nullopt;
    return keys[std::size_t(row)];
}

// Call it before a bookmark is put into the folder, since rows cannot be announced under a folder
// that has no row yet.
void BookmarkListModel::showFolder(Key key) {
    if (folders_[key].shown) return;
    // Its row among the shown ones, by number.
    int row = airh::kBookmarkFolderCount;
    // With 22 and 30 shown, folder 25 passes over 22 alone and gets row 21.
    for (Key other = airh::kBookmarkFolderCount; other < folders_.size(); ++other)
        if (folders_[other].shown && folders_[other].number < folders_[key].number) ++row;
    beginInsertRows({}, row, row);
    // rowCount() counts the shown folders, so the flag has to change between the begin and end
    // calls.
    folders_[key].shown = true;
    endInsertRows();
}

// Takes away the row of a folder outside the handset's once its last bookmark has left. The folder
// itself stays in folders_, hidden, so that no key shifts and an undo can show it again under the
// same key.
void BookmarkListModel::hideIfEmpty(Key key) {
    Folder& folder = folders_[key];
    if (airh::isHandsetFolder(folder.number) || !folder.shown || !folder.entries.empty()) return;
    // The row is asked for while the folder is still shown, since rowOf() looks among the shown
    // ones.
    const int row = rowOf(key);
    beginRemoveRows({}, row, row);
    folder.shown = false;
    endRemoveRows();
}

// ---------------------------------------------------------------------------------------------
// The list

void BookmarkListModel::setBookmarks(const std::vector<AirHBookmark>& bookmarks) {
    // Replaces everything. Indexes and keys from before mean nothing afterwards, but the sort
    // column and order stay in force.
    beginResetModel();
    folders_.clear();
    for (std::int32_t folder = 0; folder < airh::kBookmarkFolderCount; ++folder)
        folders_.push_back({folder, {}, true});
    for (const AirHBookmark& bookmark : bookmarks) {
        // The reference is taken anew for each bookmark, because addFolder() may have moved the
        // folders.
        Folder& folder = folders_[addFolder(bookmark.folder())];
        folder.shown = true;
        Entry entry{newId(), bookmark};
        // Each bookmark goes straight to its sorted place, which keeps the folder in order for the
        // next search.
        folder.entries.insert(folder.entries.begin() + insertionRow(folder.entries, entry),
                              std::move(entry));
    }
    // Nothing is told bookmark by bookmark, since the end of the reset makes the views read it all
    // again.
    findFaults(false);
    endResetModel();
}

// Checks the whole list again after each change, because a fault can depend on other bookmarks.
// With tell set, the rows whose fault came, went or became another are announced.
void BookmarkListModel::findFaults(bool tell) {
    std::map<Id, airh::BookmarkFault> found;
    // The faults come by position in the list that was checked. bookmarks() is built from ids(),
    // so the same position in this list names the bookmark.
    const std::vector<Id> list = ids();
    for (const auto& [index, fault] : airh::findBookmarkFaults(bookmarks()).bookmarks)
        found.emplace(list[index], fault);
    // From here on found holds the faults as they were and faults_ those of now.
    std::swap(found, faults_);
    if (!tell) return;
    // Fixing one of two bookmarks that share a number clears the other's mark too.
    for (Id id : list) {
        const auto before = found.find(id);
        const auto now = faults_.find(id);
        // Unchanged means no fault before and now, or the same one both times.
        const bool same = (before == found.end()) == (now == faults_.end()) &&
                          (now == faults_.end() || now->second == before->second);
        if (same) continue;
        const QModelIndex row = indexOf(id);
        // The whole row is announced, as the icon is in the name column and the tooltip in each
        // column.
        emit dataChanged(row, row.siblingAtColumn(ColumnCount - 1));
    }
}

std::optional<airh::BookmarkFault> BookmarkListModel::faultOf(Id id) const {
    const auto fault = faults_.find(id);
    return fault == faults_.end() ? std::nullopt : std::optional(fault->second);
}

std::vector<AirHBookmark> BookmarkListModel::bookmarks() const {
    std::vector<AirHBookmark> list;
    // ids() lists bookmarks the folders hold, so the lookup finds each of them.
    for (Id id : ids()) list.push_back(*bookmark(id));
    return list;
}

// The list folder by folder in row order, whatever column the user sorts by. Leaving out hidden
// folders loses nothing, since a folder is hidden only while it is empty.
std::vector<BookmarkListModel::Id> BookmarkListModel::ids() const {
    std::vector<Id> ids;
    for (Key key : shownKeys()) {
        // Pointers are sorted instead of the entries, so the order the views show is not touched.
        std::vector<const Entry*> entries;
        for (const Entry& entry : folders_[key].entries) entries.push_back(&entry);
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
    for (const Folder& folder : folders_) count += int(folder.entries.size());
    return count;
}

// Searches all folders, as nothing maps an id to its place. The result holds until the next change
// of the entries.
std::optional<BookmarkListModel::Place> BookmarkListModel::find(Id id) const {
    for (Key key = 0; key < folders_.size(); ++key) {
        const Entries& entries = folders_[key].entries;
        for (int row = 0; row < int(entries.size()); ++row)
            if (entries[std::size_t(row)].id == id) return Place{key, row};
    }
    return std::nullopt;
}

std::optional<AirHBookmark> BookmarkListModel::bookmark(Id id) const {
    const std::optional<Place> place = find(id);
    if (!place) return std::nullopt;
    return folders_[place->folder].entries[std::size_t(place->row)].bookmark;
}

// Removes, adds, replaces or moves one bookmark, depending on whether the id is in the list and a
// bookmark is given. The id is the caller's, so an undone deletion comes back under its old id.
// Removing an id that is not there does nothing.
void BookmarkListModel::setBookmark(Id id, const std::optional<AirHBookmark>& bookmark) {
    const std::optional<Place> place = find(id);
    if (!bookmark) {
        if (!place) return;
        beginRemoveRows(folderIndex(folders_[place->folder].number), place->row, place->row);
        Entries& entries = folders_[place->folder].entries;
        entries.erase(entries.begin() + place->row);
        endRemoveRows();
        // The folder's row goes in a removal of its own, begun after the bookmark's has ended;
        // Qt's begin and end calls must not be nested.
        hideIfEmpty(place->folder);
        findFaults(true);
        return;
    }
    const std::int32_t to = bookmark->folder();
    // The order of these steps matters: addFolder() may move the folders, so references come after
    // it, and showFolder() must have given the folder its row before folderIndex() can name it as
    // a parent.
    const Key destinationKey = addFolder(to);
    showFolder(destinationKey);
    Entries& destination = folders_[destinationKey].entries;
    Entry entry{id, *bookmark};
    if (!place) {
        // The place follows from the sort order, so an added bookmark does not simply go to the
        // end.
        const int row = insertionRow(destination, entry);
        beginInsertRows(folderIndex(to), row, row);
        destination.insert(destination.begin() + row, std::move(entry));
        endInsertRows();
        findFaults(true);
        return;
    }

    const bool sameFolder = place->folder == destinationKey;
    Entries& source = folders_[place->folder].entries;
    // Where it goes once it has left its place.
    Entries without = destination;
    // The search needs a sorted list, and the old entry still in it would also put the row one too
    // far for a move downwards.
    if (sameFolder) without.erase(without.begin() + place->row);
    const int row = insertionRow(without, entry);
    // An unchanged place is a replacement, not a move: beginMoveRows() refuses to move a row to
    // where it already is.
    if (sameFolder && row == place->row) {
        source[std::size_t(row)] = std::move(entry);
    } else {
        // Qt counts a move's destination among the rows as they are before it.
        const int destinationRow = sameFolder && row > place->row ? row + 1 : row;
        // With numbers 1, 2, 3, 4 and the first changed to 5, row is 3 among the remaining three,
        // and Qt is told 4, the end of the four rows as they still stand.
        beginMoveRows(folderIndex(folders_[place->folder].number), place->row, place->row,
                      folderIndex(to), destinationRow);
        // Within one folder source and destination are the same vector. Erasing first makes row,
        // which was counted without the old entry, the right place to insert.
        source.erase(source.begin() + place->row);
        destination.insert(destination.begin() + row, std::move(entry));
        endMoveRows();
    }
    findFaults(true);
    // The content changed as well as the place, and findFaults() announces only changes of fault.
    emit dataChanged(index(row, 0, folderIndex(to)), index(row, ColumnCount - 1, folderIndex(to)));
    // The folder left behind may lose its row now that the move has ended.
    if (!sameFolder) hideIfEmpty(place->folder);
}

std::optional<BookmarkListModel::Id> BookmarkListModel::holderOf(std::int32_t folder,
                                                                 std::int32_t number,
                                                                 std::optional<Id> except) const {
    // A folder the list has not met holds no number, so the number is free there.
    const std::optional<Key> key = keyOf(folder);
    if (!key) return std::nullopt;
    for (const Entry& entry : folders_[*key].entries)
        if (entry.bookmark.number() == number && entry.id != except) return entry.id;
    // With no id in except, no bookmark is passed over. Where several share the number, the loop
    // gives the first in the order shown.
    return std::nullopt;
}

// One above the highest number while that fits, otherwise the lowest gap. A folder with 0, 1 and 7
// gives 8; one with 0, 1 and 99 gives 2; an empty or unknown one gives 0.
std::int32_t BookmarkListModel::nextNumber(std::int32_t folder) const {
    std::array<bool, airh::kMaxBookmarkNumber + 1> taken{};
    std::int32_t highest = -1;
    if (const std::optional<Key> key = keyOf(folder))
        for (const Entry& entry : folders_[*key].entries) {
            const std::int32_t number = entry.bookmark.number();
            highest = std::max(highest, number);
            // Numbers out of range can come in with a list and must not index the array. One above
            // the maximum still counts as the highest and so sends the search to the gaps.
            if (number >= 0 && number <= airh::kMaxBookmarkNumber)
                taken[std::size_t(number)] = true;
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
    // Below zero puts a first, above zero b, and zero leaves it to the tie-breakers.
    int order = 0;
    switch (sortColumn_) {
    case NameColumn:
        // Names follow the order of the user's language, while URLs are compared character by
        // character.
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
    // The direction turns the chosen column around but not the tie-breakers: bookmarks of the same
    // name stay by rising number, then by id, in both directions. As ids differ, no two bookmarks
    // are equal and the order is definite.
    if (order != 0) return sortOrder_ == Qt::AscendingOrder ? order < 0 : order > 0;
    if (a.bookmark.number() != b.bookmark.number())
        return a.bookmark.number() < b.bookmark.number();
    return a.id < b.id;
}

int BookmarkListModel::insertionRow(const Entries& entries, const Entry& entry) const {
    // The binary search needs entries already sorted by before(). That holds because each
    // insertion goes through this method and sort() sorts every folder again.
    const auto at = std::upper_bound(entries.begin(), entries.end(), entry,
                                     [this](const Entry& a, const Entry& b) { return before(a, b); });
    return int(at - entries.begin());
}

void BookmarkListModel::sort(int column, Qt::SortOrder order) {
    // A column out of range, such as the -1 that stands for no sorting in Qt, leaves the order as
    // it is.
    if (column < 0 || column >= ColumnCount) return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList previous = persistentIndexList();
    std::vector<std::optional<Id>> movedIds;
    // The ids are noted before the sort, because an index names a row and after the sort that row
    // may hold another bookmark. Folder rows give no id.
    for (const QModelIndex& index : previous) movedIds.push_back(idAt(index));
    // before() reads these two, so they are set ahead of the sort and stay for later insertions.
    sortColumn_ = column;
    sortOrder_ = order;
    for (Folder& folder : folders_)
        std::stable_sort(folder.entries.begin(), folder.entries.end(),
                         [this](const Entry& a, const Entry& b) { return before(a, b); });
    // Each persistent index follows its bookmark to the new row, which keeps selection and current
    // item on it. Folder rows do not move and keep theirs.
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
        return row < rowCount() ? createIndex(row, column, kFolderRow) : QModelIndex();
    // A bookmark has no rows under it.
    if (parent.internalId() != kFolderRow) return {};
    const std::optional<Key> key = keyAt(parent.row());
    if (!key || row >= int(folders_[*key].entries.size())) return {};
    // The index carries the folder's key and not its row, since the row shifts when other folders
    // are shown or hidden. The added 1 keeps 0 free for folder rows: a bookmark in folder 3
    // carries 4.
    return createIndex(row, column, quintptr(*key) + 1);
}

QModelIndex BookmarkListModel::parent(const QModelIndex& child) const {
    if (!child.isValid() || child.internalId() == kFolderRow) return {};
    // The folder's row is worked out at each call, as the key in the index says nothing of where
    // the folder is shown. By Qt's custom the parent is in column 0.
    return createIndex(rowOf(Key(child.internalId() - 1)), 0, kFolderRow);
}

int BookmarkListModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid()) return int(shownKeys().size());
    // Rows hang under a folder's first column; bookmarks and the other columns have none.
    if (parent.internalId() != kFolderRow || parent.column() != 0) return 0;
    const std::optional<Key> key = keyAt(parent.row());
    return key ? int(folders_[*key].entries.size()) : 0;
}

int BookmarkListModel::columnCount(const QModelIndex&) const { return ColumnCount; }

// Gives an invalid index for an unknown or hidden folder. Qt reads that as the top level, so show
// the folder before using the result as a parent.
QModelIndex BookmarkListModel::folderIndex(std::int32_t folder) const {
    const std::optional<Key> key = keyOf(folder);
    if (!key || !folders_[*key].shown) return {};
    return index(rowOf(*key), 0);
}

std::optional<std::int32_t> BookmarkListModel::folderAt(const QModelIndex& index) const {
    if (!index.isValid() || index.model() != this) return std::nullopt;
    // A bookmark's row answers with the folder it is in, so a drop on a bookmark counts as one
    // into its folder.
    if (index.internalId() != kFolderRow) return folders_[Key(index.internalId() - 1)].number;
    const std::optional<Key> key = keyAt(index.row());
    return key ? std::optional(folders_[*key].number) : std::nullopt;
}

// The index must be a current one, as its key and row are used directly to reach the entry.
std::optional<BookmarkListModel::Id> BookmarkListModel::idAt(const QModelIndex& index) const {
    if (!index.isValid() || index.model() != this || index.internalId() == kFolderRow)
        return std::nullopt;
    return folders_[Key(index.internalId() - 1)].entries[std::size_t(index.row())].id;
}

// The index is made from the bookmark's present place, so ask again after a change instead of
// keeping it.
QModelIndex BookmarkListModel::indexOf(Id id, int column) const {
    const std::optional<Place> place = find(id);
    return place ? index(place->row, column, folderIndex(folders_[place->folder].number))
                 : QModelIndex();
}

QVariant BookmarkListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    if (index.internalId() == kFolderRow) {
        const std::optional<Key> key = keyAt(index.row());
        // A folder's row has content in its first column alone.
        if (index.column() != NameColumn || !key) return {};
        const Folder& folder = folders_[*key];
        // Folders outside the handset's get a warning icon and a tooltip that says what to do with
        // their bookmarks.
        const bool handsets = airh::isHandsetFolder(folder.number);
        switch (role) {
        case Qt::DisplayRole: return tr("Folder %1").arg(folder.number);
        case Qt::DecorationRole:
            return QApplication::style()->standardIcon(handsets ? QStyle::SP_DirIcon
                                                                : QStyle::SP_MessageBoxWarning);
        case Qt::ToolTipRole:
            if (!handsets)
                return tr("The AIR-EDGE PHONE holds these bookmarks outside its folders 0 to 19. "
                          "Writing can't keep them there: move them into one of the folders 0 to "
                          "19 to keep them.");
            return tr("Bookmarks: %1").arg(folder.entries.size());
        default: return {};
        }
    }
    const AirHBookmark& bookmark = folders_[Key(index.internalId() - 1)]
                                       .entries[std::size_t(index.row())]
                                       .bookmark;
    switch (role) {
    // Display and editing share one value, so the editor starts from the stored text, and the
    // delegate can compare against it to tell whether the user changed anything.
    case Qt::DisplayRole:
    case Qt::EditRole:
        switch (index.column()) {
        case NameColumn: return text(bookmark.bookmarkName());
        case LocationColumn: return text(bookmark.location());
        default: return bookmark.number();
        }
    case Qt::ToolTipRole:
        // The reason for a fault takes precedence over the URL as the tooltip, in whichever column
        // the pointer is.
        if (const auto fault = faultOf(*idAt(index)))
            return localizedLibraryText(airh::bookmarkFaultText(*fault));
        return index.column() == LocationColumn ? text(bookmark.location()) : QVariant();
    case Qt::DecorationRole:
        // A bookmark the handset cannot take is marked, so that the user finds what to fix.
        if (index.column() == NameColumn && faultOf(*idAt(index)))
            return QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
        return {};
    case Qt::TextAlignmentRole:
        if (index.column() == NumberColumn) return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    default: return {};
    }
}

QVariant BookmarkListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // There is no text for the vertical header or for roles other than display.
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
    if (index.internalId() == kFolderRow) {
        // Nothing goes into a folder the handset's browser does not have.
        const std::optional<std::int32_t> folder = folderAt(index);
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable |
               (folder && airh::isHandsetFolder(*folder) ? Qt::ItemIsDropEnabled : Qt::NoItemFlags);
    }
    // Bookmarks accept drops too, standing in for their folder; canDropMimeData() still turns down
    // those in a folder outside the handset's.
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled |
                          Qt::ItemIsDropEnabled;
    if (index.column() != NumberColumn) flags |= Qt::ItemIsEditable;
    return flags;
}

// Changes nothing in the list itself: it sends the bookmark as it would become through
// editRequested(), and the entry stays as it is until setBookmark() is called.
bool BookmarkListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    const std::optional<Id> id = idAt(index);
    if (!id || role != Qt::EditRole || index.column() == NumberColumn) return false;
    AirHBookmark changed = *bookmark(*id);
    const std::string newText = value.toString().toStdString();
    if (index.column() == NameColumn) {
        // An edit that ends on the same text asks for no change.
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

// A selected row comes as one index per column, so an id already listed is skipped. Bookmarks 4
// and 9 give the text 4,9; folder rows add nothing.
QMimeData* BookmarkListModel::mimeData(const QModelIndexList& indexes) const {
    QStringList ids;
    for (const QModelIndex& index : indexes)
        if (const std::optional<Id> id = idAt(index); id && !ids.contains(QString::number(*id)))
            ids << QString::number(*id);
    // With no data Qt's views start no drag, so a folder cannot be dragged.
    if (ids.isEmpty()) return nullptr;
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(kMimeType), ids.join(QLatin1Char(',')).toLatin1());
    return data;
}

// Reads back what mimeData() wrote, in the same order. One entry that is not a number or not in
// the list empties the whole result, so a drop is taken completely or not at all. Data without
// this type ends the same way, as its empty text is no number.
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

// The row and column of the drop are ignored, since the place within a folder comes from the sort
// order. A drop beside the rows has no folder and is turned down.
bool BookmarkListModel::canDropMimeData(const QMimeData* data, Qt::DropAction action, int, int,
                                        const QModelIndex& parent) const {
    const std::optional<std::int32_t> folder = folderAt(parent);
    return action == Qt::MoveAction && folder && airh::isHandsetFolder(*folder) &&
           !droppedIds(data).empty();
}

bool BookmarkListModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row,
                                     int column, const QModelIndex& parent) {
    if (!canDropMimeData(data, action, row, column, parent)) return false;
    // canDropMimeData() has just made sure that there are ids and a folder, so the folder can be
    // read without another test.
    emit moveRequested(droppedIds(data), *folderAt(parent));
    // The move is only asked for by the signal. False tells the view that the drop was not carried
    // out, so it does not remove the dragged rows itself, as it would after an accepted move.
    return false;
}
