#pragma once
// Whether the handset can take what a bookmark's name or URL field holds, said beside the field.
#include <QObject>
#include <QString>

class QAction;
class QLineEdit;

// The field takes any text, so that one the handset cannot take can still be typed on, pasted
// over or cut down to one it can. While it holds such a text, the field is marked (a warning at
// its end whose tooltip is the reason) and changed() tells the reason. A field left empty is not
// marked, though an empty URL is not acceptable: a bookmark needs one.
class BookmarkFieldCheck : public QObject {
    Q_OBJECT
public:
    enum class Field { Name, Location };

    // Checks lineEdit's text from now on, and becomes its child.
    BookmarkFieldCheck(Field field, QLineEdit* lineEdit);

    // Why the handset cannot take the text now, in the user's language; empty when it can.
    const QString& refusal() const { return refusal_; }
    // The reason the field shows now: the refusal, unless the field is empty.
    const QString& shownRefusal() const { return shown_; }
    bool isAcceptable() const { return refusal_.isEmpty(); }
    // The warning at the field's end; visible while the field is marked.
    QAction* marker() const { return marker_; }

    // Why the handset cannot take the text as the field's value; empty when it can.
    static QString refusal(Field field, const QString& text);

signals:
    // The reason the field shows changed; empty once the text is taken, or the field empty.
    void changed(const QString& shownRefusal);

private:
    void check(const QString& text);

    Field field_;
    QAction* marker_;
    QString refusal_;
    QString shown_;
};
