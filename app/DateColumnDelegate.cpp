// The date column's text for a date in the locale's short date-and-time format.
#include "DateColumnDelegate.h"

#include <QDateTime>

DateColumnDelegate::DateColumnDelegate(const QLocale& locale, QObject* parent)
    : QStyledItemDelegate(parent),
      locale_(locale),
      format_(locale.dateTimeFormat(QLocale::ShortFormat)) {}

QString DateColumnDelegate::displayText(const QVariant& value, const QLocale& viewLocale) const {
    if (value.metaType().id() != QMetaType::QDateTime)
        return QStyledItemDelegate::displayText(value, viewLocale);
    const QDateTime date = value.toDateTime();
    return date.isValid() ? locale_.toString(date, format_) : QString();
}
