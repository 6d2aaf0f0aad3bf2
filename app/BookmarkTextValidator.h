#pragma once
// Keeps a bookmark's name or URL to what the handset can take, as it is typed.
#include <QPointer>
#include <QValidator>

class QLineEdit;

// Refuses an edit that would make the text one the handset cannot take: a URL over 256 bytes in
// Shift_JIS (with the bookmark record's own message), or a character that Shift_JIS cannot
// carry, which would reach the handset as an empty text. The refused keystroke or paste does not
// go in, and refused tells why, so that the field can say so beside it. A text that is refused
// already (an imported bookmark's) can still be cut down to one that is taken.
class BookmarkTextValidator : public QValidator {
    Q_OBJECT
public:
    enum class Field { Name, Location };

    // Becomes lineEdit's validator.
    BookmarkTextValidator(Field field, QLineEdit* lineEdit);

    State validate(QString& input, int& position) const override;

    // Why the handset cannot take the text, in the user's language; empty when it can.
    static QString refusal(Field field, const QString& text);

signals:
    void refused(const QString& message) const;

private:
    Field field_;
    QPointer<QLineEdit> lineEdit_;
};
