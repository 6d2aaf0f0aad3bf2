#pragma once
// Editing a bookmark's name or URL in place, in the bookmarks window's list.
#include <QStyledItemDelegate>

// The editor of a name or URL takes any text, and says (BookmarkFieldCheck) while the handset
// cannot take it: marked, with the reason under the field and out of refusalChanged. Enter does
// not end such an edit; an edit ended otherwise (by leaving the field) leaves the bookmark as it
// was, and editNotKept says so. A text the handset does not take never reaches the list.
class BookmarkItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override;

signals:
    // Why the handset cannot take the text in the editor; empty once it can, and when the editor
    // goes.
    void refusalChanged(const QString& refusal) const;
    // An edit ended on a text the handset cannot take; the bookmark kept its own.
    void editNotKept(const QString& refusal) const;

protected:
    bool eventFilter(QObject* object, QEvent* event) override;
};
