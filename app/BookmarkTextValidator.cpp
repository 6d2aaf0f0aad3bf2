// The checks of a bookmark's name and URL as they are typed.
#include "BookmarkTextValidator.h"

#include <QLineEdit>

#include "AirHBookmark.h"
#include "BookmarkFaults.h"
#include "LibraryText.h"
#include "ShiftJISCodec.h"

BookmarkTextValidator::BookmarkTextValidator(Field field, QLineEdit* lineEdit)
    : QValidator(lineEdit), field_(field), lineEdit_(lineEdit) {
    lineEdit->setValidator(this);
}

QString BookmarkTextValidator::refusal(Field field, const QString& text) {
    const std::string utf8 = text.toStdString();
    if (field == Field::Location) {
        AirHBookmarkError error;
        // The record's own check, whose message comes through the string table.
        if (!AirHBookmark::validateLocation(utf8, &error))
            return QString::fromStdString(error.localizedDescription);
    }
    if (!airh::ShiftJISCodec::encode(utf8))
        return localizedLibraryText(field == Field::Location ? airh::msg::kURLNotEncodable
                                                             : airh::msg::kNameNotEncodable);
    return {};
}

QValidator::State BookmarkTextValidator::validate(QString& input, int&) const {
    const QString message = refusal(field_, input);
    if (message.isEmpty()) return Acceptable;
    emit refused(message);
    // The field still shows the text before the edit. One refused already may shrink on its way
    // to a text that is taken, though it is not taken yet.
    const QString previous = lineEdit_ ? lineEdit_->text() : QString();
    if (input.size() < previous.size() && !refusal(field_, previous).isEmpty()) return Intermediate;
    return Invalid;
}
