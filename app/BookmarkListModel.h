#pragma once
// The bookmarks window's list: the handset's 20 folders, each with its bookmarks.
#include <QAbstractItemModel>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "AirHBookmark.h"
#include "BookmarkFaults.h"
#include "BookmarkLimits.h"

// A tree of two levels: the handset's folders 0 to 19 (always all of them, empty ones included)
// and under each its bookmarks, with their name, URL and number. A handset can also hold
// bookmarks in other folders, which its browser does not show and a write cannot keep: each such
// folder follows Folder 19, marked, while it holds bookmarks, so that the user sees them and can
// move them into one of the handset's folders; nothing can be dropped into it. A bookmark the
// handset cannot take as the list stands (its own fault, or a number another bookmark of its
// folder has) is marked with the reason, and the mark goes once it is fixed. Every bookmark has
// an id that stays the same while it is edited or moved, by which the undo stack names it. The
// model only shows the list and carries it out of changes made through setBookmark: an edit in
// place and a drop are requests (editRequested, moveRequested) for the window to make, undoably.
class BookmarkListModel : public QAbstractItemModel {
    Q_OBJECT
public:
    using Id = std::uint64_t;
    enum Column { NameColumn, LocationColumn, NumberColumn, ColumnCount };
    // The drag of bookmarks within the window: their ids.
    static constexpr char kMimeType[] = "application/x-ah-k3001v-bookmark-ids";

    explicit BookmarkListModel(QObject* parent = nullptr);

    // The whole list at once; every bookmark gets a new id.
    void setBookmarks(const std::vector<AirHBookmark>& bookmarks);
    // Folder by folder, each in number order: the order in which the handset is given them. The
    // folders outside the handset's come last, in number order.
    std::vector<AirHBookmark> bookmarks() const;
    int count() const;

    // Ids in the order of bookmarks().
    std::vector<Id> ids() const;
    std::optional<AirHBookmark> bookmark(Id id) const;
    // Sets the bookmark under id, adding it or moving it into its folder; none removes it. A
    // folder outside the handset's comes and goes with its bookmarks.
    void setBookmark(Id id, const std::optional<AirHBookmark>& bookmark);
    Id newId() { return nextId_++; }

    // The bookmark a row shows (any column); none for a folder's row.
    std::optional<Id> idAt(const QModelIndex& index) const;
    QModelIndex indexOf(Id id, int column = NameColumn) const;
    // The folder's row; none for a folder outside the handset's that holds no bookmark.
    QModelIndex folderIndex(std::int32_t folder) const;
    // The folder a row shows or lies in; none for an invalid index.
    std::optional<std::int32_t> folderAt(const QModelIndex& index) const;
    // The number for a bookmark added to the end of a folder: one past the highest there; the
    // lowest free one once 99 is taken.
    std::int32_t nextNumber(std::int32_t folder) const;
    // The other bookmark that has the number in the folder; none when it is free there but for
    // except.
    std::optional<Id> holderOf(std::int32_t folder, std::int32_t number,
                               std::optional<Id> except = std::nullopt) const;
    // Why the handset cannot take the bookmark as the list stands; none when it can.
    std::optional<airh::BookmarkFault> faultOf(Id id) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // An edit of a name or URL in place: emits editRequested and changes nothing itself.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    // Each folder's bookmarks by the column, folders staying in their order.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override { return Qt::MoveAction; }
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    // A drop of bookmarks on a folder or on a bookmark in it: emits moveRequested and returns
    // false, so that the view removes nothing itself.
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;

signals:
    void editRequested(BookmarkListModel::Id id, const AirHBookmark& changed);
    void moveRequested(const std::vector<BookmarkListModel::Id>& ids, std::int32_t folder);

private:
    struct Entry {
        Id id;
        AirHBookmark bookmark;
    };
    using Entries = std::vector<Entry>;
    struct Folder {
        std::int32_t number;
        Entries entries;
        // The handset's folders always; another while it holds bookmarks.
        bool shown;
    };
    // A folder's place in folders_: the handset's folders are keys 0 to 19, the others follow in
    // the order in which the list first had them. Keys stay until the next setBookmarks, so a
    // bookmark's row carries its folder's key.
    using Key = std::size_t;
    struct Place {
        Key folder;
        int row;
    };

    std::optional<Place> find(Id id) const;
    std::optional<Key> keyOf(std::int32_t folder) const;
    // The folder's key, made (not shown) when the list has not had it yet.
    Key addFolder(std::int32_t folder);
    // The shown folders, in row order.
    std::vector<Key> shownKeys() const;
    int rowOf(Key key) const;
    std::optional<Key> keyAt(int row) const;
    void showFolder(Key key);
    // A folder outside the handset's goes once it holds nothing.
    void hideIfEmpty(Key key);
    // Whether a comes before b in the shown order: by the sort column, then number, then id.
    bool before(const Entry& a, const Entry& b) const;
    int insertionRow(const Entries& entries, const Entry& entry) const;
    std::vector<Id> droppedIds(const QMimeData* data) const;
    // The faults found anew after a change; the rows whose mark changed are told.
    void findFaults(bool tell);

    std::vector<Folder> folders_;
    std::map<Id, airh::BookmarkFault> faults_;
    Id nextId_ = 1;
    int sortColumn_ = NumberColumn;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
};
