#include "ReportValues.h"

#include <QDateTime>
#include <QLocale>

namespace report {

namespace {

QDateTime toDateTime(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QDateTime:
        return value.toDateTime();
    case QMetaType::QDate:
        return QDateTime(value.toDate(), QTime(0, 0));
    case QMetaType::QTime:
        return QDateTime(QDate(1899, 12, 30), value.toTime());
    default:
        // A text stays a text: the rows come with their dates and times typed.
        return {};
    }
}

} // namespace

QString formatValue(const QVariant& value, ValueFormat format, const QString& pattern)
{
    if (value.isNull())
        return {};
    if (format == ValueFormat::Text)
        return pattern.isEmpty() ? value.toString() : pattern.arg(value.toString());
    const QDateTime moment = toDateTime(value);
    if (!moment.isValid())
        return value.toString();
    // Fixed patterns, not the system's forms: the C locale keeps digits plain.
    const QLocale c = QLocale::c();
    switch (format) {
    case ValueFormat::Date:
        return c.toString(moment.date(), pattern);
    case ValueFormat::Time:
        return c.toString(moment.time(), pattern);
    default:
        return c.toString(moment, pattern);
    }
}

} // namespace report
