// What each column of the list shows and sorts by.
#include "FileListModel.h"

#include <QDateTime>
#include <QLocale>
#include <QPainter>
#include <QPixmap>
#include <algorithm>
#include <chrono>

#include "LocalizeTransformer.h"

namespace {

// An absent value becomes a null QString, not an empty QVariant, so a nameless file still shows as
// blank text and compares as a string when sorting.
QString text(const std::optional<std::string>& value) {
    return value ? QString::fromStdString(*value) : QString();
}

// An absent date gives an invalid QVariant, which the sort role has to replace. The cast drops
// anything finer than a millisecond, and the result is right only if the date's clock counts from
// 1970 UTC, as fromMSecsSinceEpoch does.
QVariant dateValue(const std::optional<AirHFile::Date>& date) {
    if (!date) return {};
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(date->time_since_epoch()).count();
    return QDateTime::fromMSecsSinceEpoch(ms);
}

QString typeText(const std::optional<std::string>& type) {
    const std::optional<QString> value =
        type ? std::optional<QString>(QString::fromStdString(*type)) : std::nullopt;
    // The transformer is looked up by name at each call and is asked even when the type is absent,
    // so it may supply text for that case. With none registered under the name, the raw type
    // shows.
    if (auto transformer =
            ValueTransformer::valueTransformerForName(FileListModel::kTypeTransformerName)) {
        return transformer->transformedValue(value).value_or(QString());
    }
    return value.value_or(QString());
}

// The mark of a file only the handset holds: a filled dot in a warm colour, drawn here so that it
// is the same under every icon theme (or none). Without the dot, the room it takes, so that the
// names of marked and unmarked files stand in one column.
QIcon backupMark(bool dot) {
    QIcon icon;
    for (int size : {16, 32}) {
        QPixmap pixmap(size, size);
        // A new QPixmap holds undefined pixels; this fill clears them and is all that the dotless
        // variant consists of.
        pixmap.fill(Qt::transparent);
        if (dot) {
            QPainter painter(&pixmap);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(0xE0, 0x7B, 0x00));
            // The margin scales with the pixmap, so the dot keeps its proportions: at 16 pixels it
            // is 3.52, leaving a dot 8.96 wide; at 32 it is 7.04, leaving 17.92.
            const qreal margin = size * 0.22;
            painter.drawEllipse(QRectF(margin, margin, size - 2 * margin, size - 2 * margin));
        }
        icon.addPixmap(pixmap);
    }
    return icon;
}

}  // namespace

// Both icons are painted once here and shared by all rows. Painting pixmaps needs a running
// QGuiApplication, so the model can't be made before it.
FileListModel::FileListModel(QObject* parent)
    : QAbstractTableModel(parent),
      notInLastBackupMark_(backupMark(true)),
      inLastBackupRoom_(backupMark(false)) {}

void FileListModel::setContent(std::vector<AirHFile> files) {
    beginResetModel();
    files_ = std::move(files);
    // The marks are rebuilt inside the reset, because views read rows again as soon as it ends and
    // data() indexes the marks by row.
    markFiles();
    endResetModel();
    emit contentChanged();
}

void FileListModel::setLastBackup(std::shared_ptr<const airh::BackupManifest> manifest) {
    lastBackup_ = std::move(manifest);
    markFiles();
    // An empty list has no last row to name: the range would end at row -1. Only the icon and
    // tooltip depend on the manifest, so no other role is announced.
    if (!files_.empty())
        emit dataChanged(index(0, kNameColumn), index(int(files_.size()) - 1, kNameColumn),
                         {Qt::DecorationRole, Qt::ToolTipRole});
}

// Keeps one mark per file, in row order. Without a manifest all marks are false, meaning unknown,
// so the count is 0 and no tooltip appears.
void FileListModel::markFiles() {
    notInLastBackup_.assign(files_.size(), false);
    if (!lastBackup_) return;
    for (std::size_t row = 0; row < files_.size(); ++row)
        notInLastBackup_[row] = !lastBackup_->holds(files_[row]);
}

std::size_t FileListModel::countNotInLastBackup() const {
    return std::size_t(std::count(notInLastBackup_.begin(), notInLastBackup_.end(), true));
}

int FileListModel::columnWithIdentifier(const QString& identifier) const {
    for (int column = 0; column < kColumnCount; ++column)
        if (headerData(column, Qt::Horizontal, kColumnIdentifierRole).toString() == identifier)
            return column;
    return -1;
}

int FileListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(files_.size());
}

int FileListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant FileListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= int(files_.size())) return {};
    const AirHFile& file = files_[std::size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case kNameColumn: return text(file.fileName());
        case kTypeColumn: return typeText(file.fileType());
        case kSizeColumn: return QLocale().toString(file.fileSize());
        // The date column's delegate formats the date; an absent date shows nothing.
        case kDateColumn: return dateValue(file.fileDate());
        }
        break;
    case kSortRole:
        switch (index.column()) {
        case kNameColumn: return text(file.fileName());
        case kTypeColumn: return typeText(file.fileType());
        // The bare number is returned so that 900 sorts before 1000; as text, 1000 would come
        // first.
        case kSizeColumn: return file.fileSize();
        // An absent date sorts as an invalid QDateTime, before every date; an empty QVariant
        // would not compare with dates at all and leave the order undefined.
        case kDateColumn: {
            const QVariant date = dateValue(file.fileDate());
            return date.isValid() ? date : QVariant(QDateTime());
        }
        }
        break;
    case Qt::TextAlignmentRole:
        if (index.column() == kSizeColumn) return int(Qt::AlignRight | Qt::AlignVCenter);
        break;
    case Qt::DecorationRole:
        // Without a manifest there is no icon at all, so names are not indented for a mark that
        // can't appear.
        if (index.column() == kNameColumn && lastBackup_)
            return notInLastBackup_[std::size_t(index.row())] ? notInLastBackupMark_
                                                              : inLastBackupRoom_;
        break;
    case Qt::ToolTipRole:
        if (index.column() == kNameColumn && notInLastBackup_[std::size_t(index.row())])
            return tr("Not in the last backup");
        break;
    }
    return {};
}

QVariant FileListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal) return {};
    // Identifiers stay untranslated, unlike the titles below, so columnWithIdentifier finds a
    // column in any language.
    if (role == kColumnIdentifierRole) {
        switch (section) {
        case kNameColumn: return QStringLiteral("Name");
        case kTypeColumn: return QStringLiteral("Type");
        case kSizeColumn: return QStringLiteral("Size");
        case kDateColumn: return QStringLiteral("Date");
        }
    }
    if (role == Qt::DisplayRole) {
        switch (section) {
        case kNameColumn: return tr("Name");
        case kTypeColumn: return tr("Type");
        case kSizeColumn: return tr("Size");
        case kDateColumn: return tr("Date");
        }
    }
    if (role == Qt::TextAlignmentRole && section == kSizeColumn)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}
