#pragma once
// Editing a bookmark's name or URL in place, in the bookmarks window's list.
#include <QStyledItemDelegate>

// The editor of a name or URL keeps, as it is typed, to what the handset can take
// (BookmarkTextValidator); why an edit did not go in shows under the field and comes out of
// refused, and a text the handset does not take is never handed to the list.
class BookmarkItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;

signals:
    void refused(const QString& message) const;
};
