#pragma once
// How the list's date column writes a date: the locale's short date-and-time format.
#include <QLocale>
#include <QStyledItemDelegate>

// The date column's formatter: the locale's short date-and-time format, fixed when it is made.
// A change of locale makes a new one.
class DateColumnDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit DateColumnDelegate(const QLocale& locale, QObject* parent = nullptr);
    // An absent or invalid date is shown as nothing.
    QString displayText(const QVariant& value, const QLocale& viewLocale) const override;

private:
    QLocale locale_;
    QString format_;
};
