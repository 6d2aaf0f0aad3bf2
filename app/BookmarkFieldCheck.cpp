// The checks of a bookmark's name and URL fields.
#include "BookmarkFieldCheck.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QStyle>

#include "AirHBookmark.h"
#include "BookmarkFaults.h"
#include "LibraryText.h"

namespace {

using airh::BookmarkFault;

// A bookmark that holds the text in the field's place, and a value in the other place that the
// handset takes, so that the faults found are the field's own.
AirHBookmark holding(BookmarkFieldCheck::Field field, const QString& text) {
    AirHBookmark bookmark;
    const bool name = field == BookmarkFieldCheck::Field::Name;
    bookmark.setBookmarkName(name ? text.toStdString() : std::string());
    bookmark.setLocation(name ? std::string("http://") : text.toStdString());
    return bookmark;
}

bool concerns(BookmarkFieldCheck::Field field, BookmarkFault fault) {
    const bool name = field == BookmarkFieldCheck::Field::Name;
    switch (fault) {
    case BookmarkFault::NameNotEncodable: return name;
    case BookmarkFault::URLTooLong:
    case BookmarkFault::URLNotEncodable:
    case BookmarkFault::URLNotWebPage: return !name;
    // Name and URL together too long for a frame: either field can make them shorter.
    case BookmarkFault::TooLong: return true;
    // Not a field's: the dialog keeps the number and the folder to what the handset takes.
    case BookmarkFault::NumberOutOfRange:
    case BookmarkFault::FolderOutOfRange:
    case BookmarkFault::NumberTaken: return false;
    }
    return false;
}

}  // namespace

BookmarkFieldCheck::BookmarkFieldCheck(Field field, QLineEdit* lineEdit)
    : QObject(lineEdit),
      field_(field),
      marker_(lineEdit->addAction(
          QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning),
          QLineEdit::TrailingPosition)) {
    marker_->setObjectName(QStringLiteral("refusalMarker"));
    connect(lineEdit, &QLineEdit::textChanged, this, &BookmarkFieldCheck::check);
    check(lineEdit->text());
}

QString BookmarkFieldCheck::refusal(Field field, const QString& text) {
    // The same rules as the checks before a write, so that a text taken here is never refused
    // there.
    const std::optional<BookmarkFault> fault = airh::bookmarkFault(holding(field, text));
    if (!fault || !concerns(field, *fault)) return {};
    return localizedLibraryText(airh::bookmarkFaultText(*fault));
}

void BookmarkFieldCheck::check(const QString& text) {
    refusal_ = refusal(field_, text);
    QString shown = text.isEmpty() ? QString() : refusal_;
    marker_->setVisible(!shown.isEmpty());
    marker_->setToolTip(shown);
    if (shown == shown_) return;
    shown_ = std::move(shown);
    emit changed(shown_);
}
