// The editors of a bookmark's name and URL in the list.
#include "BookmarkItemDelegate.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QToolTip>

#include "BookmarkFieldCheck.h"
#include "BookmarkListModel.h"

namespace {

BookmarkFieldCheck* checkOf(QObject* editor) {
    auto* field = qobject_cast<QLineEdit*>(editor);
    return field ? field->findChild<BookmarkFieldCheck*>() : nullptr;
}

// The reason right under the field, where the typing is.
void showUnder(QLineEdit* field, const QString& reason) {
    if (reason.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(field->mapToGlobal(QPoint(0, field->height())), reason, field);
}

}  // namespace

QWidget* BookmarkItemDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                            const QModelIndex& index) const {
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    auto* field = qobject_cast<QLineEdit*>(editor);
    if (!field) return editor;
    auto* check = new BookmarkFieldCheck(index.column() == BookmarkListModel::LocationColumn
                                             ? BookmarkFieldCheck::Field::Location
                                             : BookmarkFieldCheck::Field::Name,
                                         field);
    connect(check, &BookmarkFieldCheck::changed, this, &BookmarkItemDelegate::refusalChanged);
    connect(check, &BookmarkFieldCheck::changed, field,
            [field](const QString& reason) { showUnder(field, reason); });
    return editor;
}

bool BookmarkItemDelegate::eventFilter(QObject* object, QEvent* event) {
    // Enter and Tab would end the edit: not while the text is one the handset cannot take (an
    // empty URL too, which the field does not mark).
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        BookmarkFieldCheck* check = checkOf(object);
        if (check && !check->isAcceptable() &&
            (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab ||
             key == Qt::Key_Backtab)) {
            showUnder(static_cast<QLineEdit*>(object), check->refusal());
            emit refusalChanged(check->refusal());
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

void BookmarkItemDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                        const QModelIndex& index) const {
    if (BookmarkFieldCheck* check = checkOf(editor); check && !check->isAcceptable()) {
        // Left as it came (an imported text to fix), nothing was lost.
        if (static_cast<QLineEdit*>(editor)->text() != index.data(Qt::EditRole).toString())
            emit editNotKept(check->refusal());
        return;
    }
    QStyledItemDelegate::setModelData(editor, model, index);
}

void BookmarkItemDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const {
    if (checkOf(editor)) {
        QToolTip::hideText();
        emit refusalChanged(QString());
    }
    QStyledItemDelegate::destroyEditor(editor, index);
}
