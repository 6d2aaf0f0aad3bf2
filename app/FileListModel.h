#pragma once
// The list's records as a table model: one row per file, the columns Name, Type, Size, Date.
#include <QAbstractTableModel>
#include <QIcon>
#include <memory>
#include <vector>

#include "AirHFile.h"
#include "BackupManifest.h"

// The records of the list (the content), one row each, in the order the handset sent them. The
// list shows them through a sort proxy, whose order is the arranged order. Given the manifest of
// the last backup, the name of each file that backup does not hold (new, or changed since) has a
// mark and a tool tip saying so.
class FileListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { kNameColumn, kTypeColumn, kSizeColumn, kDateColumn, kColumnCount };
    // headerData: the column's fixed identifier ("Name", "Type", "Size", "Date"), which finds a
    // column whatever its title or position.
    static constexpr int kColumnIdentifierRole = Qt::UserRole + 1;
    // data: the raw value to sort by (text, size as a number, date as QDateTime).
    static constexpr int kSortRole = Qt::UserRole + 2;
    // The value transformer the type column is shown through.
    static constexpr char kTypeTransformerName[] = "LocalizeTransformer";

    explicit FileListModel(QObject* parent = nullptr);

    void setContent(std::vector<AirHFile> files);
    const std::vector<AirHFile>& content() const { return files_; }
    // The last backup the files are marked against; none: no marks.
    void setLastBackup(std::shared_ptr<const airh::BackupManifest> manifest);
    // How many files of the content the last backup does not hold (0 without one).
    std::size_t countNotInLastBackup() const;
    // The column whose identifier is given, or -1.
    int columnWithIdentifier(const QString& identifier) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

signals:
    void contentChanged();

private:
    void markFiles();

    std::vector<AirHFile> files_;
    std::shared_ptr<const airh::BackupManifest> lastBackup_;
    std::vector<bool> notInLastBackup_;  // one a file, worked out when either changes
    QIcon notInLastBackupMark_;
    QIcon inLastBackupRoom_;
};
