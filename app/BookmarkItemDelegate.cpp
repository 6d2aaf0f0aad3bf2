// The editors of a bookmark's name and URL in the list.
#include "BookmarkItemDelegate.h"

#include <QLineEdit>
#include <QToolTip>

#include "BookmarkListModel.h"
#include "BookmarkTextValidator.h"

QWidget* BookmarkItemDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                            const QModelIndex& index) const {
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    auto* field = qobject_cast<QLineEdit*>(editor);
    if (!field) return editor;
    auto* validator = new BookmarkTextValidator(index.column() == BookmarkListModel::LocationColumn
                                                    ? BookmarkTextValidator::Field::Location
                                                    : BookmarkTextValidator::Field::Name,
                                                field);
    connect(validator, &BookmarkTextValidator::refused, this, &BookmarkItemDelegate::refused);
    // The reason right under the field, where the typing is; the window keeps it in its status bar.
    connect(validator, &BookmarkTextValidator::refused, field, [field](const QString& message) {
        QToolTip::showText(field->mapToGlobal(QPoint(0, field->height())), message, field);
    });
    return editor;
}

void BookmarkItemDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                        const QModelIndex& index) const {
    // A text on its way to being taken (cut down from one refused before) is not one yet.
    if (auto* field = qobject_cast<QLineEdit*>(editor); field && !field->hasAcceptableInput())
        return;
    QStyledItemDelegate::setModelData(editor, model, index);
}
