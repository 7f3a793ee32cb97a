/*
 * Converts between Qt date and time values and the text forms the database stores: "yyyy-MM-dd"
 * for DateIn/DateOut, "HH:mm:ss" for TimeIn/TimeOut, and "yyyy-MM-dd HH:mm:ss" for
 * AddDate/ModDate. formOf picks the form from the column name, in any letter case. The fixed-width
 * parsers are templates, so the same code reads a QString's UTF-16 units and raw UTF-8 bytes. Text
 * that does not match its form is passed through unchanged rather than dropped. readKey pulls the
 * database key from the [Database] section of the settings file.
 */
#include "Storage.h"

#include "AppError.h"
#include "Hardening.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QTime>
#include <algorithm>
#include <cctype>

namespace Storage {

namespace {
const QString DateTimeForm = QStringLiteral("yyyy-MM-dd HH:mm:ss");

bool named(const QString& column, std::initializer_list<const char*> names)
{
    for (const char* n : names)
        if (column.compare(QLatin1String(n), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}
} // namespace

namespace {
// The stored forms hold four-digit years; any other year would be stored as
// empty text, so it is refused.
QDate storable(const QDate& date)
{
    // Only valid dates are checked; an invalid date passes through and is stored as null by the
    // caller.
    if (date.isValid() && (date.year() < 1 || date.year() > 9999))
        throw AppError(5, QStringLiteral("The date %1 is outside the years 1 to 9999.")
                              .arg(date.toString(QStringLiteral("yyyy-MM-dd"))));
    return date;
}
} // namespace

QVariant toStorage(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QDate:
        // An invalid date, time or date-time is stored as a null value rather than as empty text.
        return storable(value.toDate()).isValid() ? QVariant(value.toDate().toString(Qt::ISODate))
                                                  : QVariant();
    case QMetaType::QTime:
        return value.toTime().isValid() ? QVariant(value.toTime().toString(Qt::ISODate))
                                        : QVariant();
    case QMetaType::QDateTime:
        // A date-time whose date is out of range throws here, even though only the validity check
        // below decides the stored value.
        storable(value.toDateTime().date());
        return value.toDateTime().isValid() ? QVariant(value.toDateTime().toString(DateTimeForm))
                                            : QVariant();
    default:
        return value;
    }
}

Form formOf(const QString& column)
{
    if (named(column, {"DateIn", "DateOut"}))
        return Form::Date;
    if (named(column, {"TimeIn", "TimeOut"}))
        return Form::Time;
    if (named(column, {"AddDate", "ModDate"}))
        return Form::DateTime;
    return Form::Plain;
}

namespace {

char16_t unit(QChar c)
{
    return c.unicode();
}
char16_t unit(char c)
{
    return static_cast<unsigned char>(c);
}

// Reads the fixed-width digits of the stored forms; -1 when one is no digit.
template <typename Char> int digits(const Char* text, int count)
{
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const char16_t c = unit(text[i]);
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

template <typename Char> QDate parseDate(const Char* t)
{
    if (unit(t[4]) != u'-' || unit(t[7]) != u'-')
        return {};
    const int y = digits(t, 4), m = digits(t + 5, 2), d = digits(t + 8, 2);
    // Impossible values such as month 13 give an invalid QDate, which parse turns into an invalid
    // QVariant.
    return y < 0 || m < 0 || d < 0 ? QDate() : QDate(y, m, d);
}

template <typename Char> QTime parseTime(const Char* t)
{
    if (unit(t[2]) != u':' || unit(t[5]) != u':')
        return {};
    // A -1 from digits makes QTime invalid, so no separate check is needed.
    return QTime(digits(t, 2), digits(t + 3, 2), digits(t + 6, 2));
}

// The value of a stored form; an invalid QVariant when the text is not in it.
template <typename Char> QVariant parse(Form form, const Char* text, qsizetype size)
{
    switch (form) {
    case Form::Date: {
        // The size is checked before parseDate indexes up to position 9, so shorter text is never
        // read past its end.
        const QDate d = size == 10 ? parseDate(text) : QDate();
        return d.isValid() ? QVariant(d) : QVariant();
    }
    case Form::Time: {
        const QTime t = size == 8 ? parseTime(text) : QTime();
        return t.isValid() ? QVariant(t) : QVariant();
    }
    case Form::DateTime: {
        // The date-time form needs exactly 19 characters with a space at index 10; the time starts
        // at index 11.
        const QDate d = size == 19 && unit(text[10]) == u' ' ? parseDate(text) : QDate();
        const QTime t = d.isValid() ? parseTime(text + 11) : QTime();
        return t.isValid() ? QVariant(QDateTime(d, t)) : QVariant();
    }
    default:
        return {};
    }
}

QVariant convert(Form form, const QVariant& stored)
{
    if (form == Form::Plain || stored.typeId() != QMetaType::QString)
        return stored;
    const auto* text = static_cast<const QString*>(stored.constData());
    QVariant value = parse(form, text->constData(), text->size());
    // Text that does not parse is returned as stored, so a malformed cell still shows its text.
    return value.isValid() ? value : stored;
}

} // namespace

QVariant fromStoredText(Form form, const char* utf8, qsizetype size)
{
    return parse(form, utf8, size);
}

// A value in its column's form is added as a typed date, time or date-time. Anything else,
// including text that fails to parse, is added as text.
void appendText(const char* utf8, qsizetype size, Form form, Recordset::Builder& out)
{
    if (form != Form::Plain) {
        const QVariant value = parse(form, utf8, size);
        switch (value.typeId()) {
        case QMetaType::QDate:
            return out.addDate(*static_cast<const QDate*>(value.constData()));
        case QMetaType::QTime:
            return out.addTime(*static_cast<const QTime*>(value.constData()));
        case QMetaType::QDateTime:
            return out.addDateTime(*static_cast<const QDateTime*>(value.constData()));
        default:
            break;
        }
    }
    out.addText(utf8, size);
}

QVariant fromStorage(const QString& column, const QVariant& stored)
{
    return convert(formOf(column), stored);
}

void fromStorage(DbResult& result)
{
    // The form is worked out once per column, and columns in plain form are skipped entirely.
    for (int c = 0; c < result.columns.size(); ++c) {
        const Form form = formOf(result.columns[c]);
        if (form == Form::Plain)
            continue;
        for (QVariantList& row : result.rows)
            if (row[c].typeId() == QMetaType::QString)
                row[c] = convert(form, row[c]);
    }
}

QVariant fromOtherForm(const QVariant& text)
{
    if (text.typeId() != QMetaType::QString)
        return text;
    const QString trimmed = text.toString().trimmed();
    if (trimmed.isEmpty())
        return text;
    // Tried in order: ISO date-time, the stored date-time form, ISO date, then a time with seconds
    // and one without. Blank text and anything matching none of them comes back unchanged.
    QDateTime moment = QDateTime::fromString(trimmed, Qt::ISODate);
    if (!moment.isValid())
        moment = QDateTime::fromString(trimmed, DateTimeForm);
    if (moment.isValid())
        return moment;
    const QDate date = QDate::fromString(trimmed, Qt::ISODate);
    if (date.isValid())
        return date;
    QTime time = QTime::fromString(trimmed, QStringLiteral("HH:mm:ss"));
    if (!time.isValid())
        time = QTime::fromString(trimmed, QStringLiteral("HH:mm"));
    return time.isValid() ? QVariant(time) : text;
}

void fromOtherForms(DbResult& result)
{
    for (int c = 0; c < result.columns.size(); ++c) {
        if (formOf(result.columns[c]) == Form::Plain)
            continue;
        for (QVariantList& row : result.rows) {
            if (row[c].typeId() == QMetaType::QString)
                row[c] = fromOtherForm(row[c]);
        }
    }
}

QByteArray readKey(const QString& settingsPath)
{
    // Unbuffered and read whole, so that no copy of the key stays behind in a
    // buffer; every copy made while reading is wiped.
    QFile file(settingsPath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return {};
    // At most 64 KiB of the file is read; a file that cannot be opened yields an empty key.
    QByteArray content = file.read(qint64(64) * 1024);
    file.close();
    QByteArray key;
    bool inDatabase = false;
    qsizetype start = 0;
    // The loop ends at the first Password setting in the [Database] section. A well-formed key
    // stops it by being non-empty, and a malformed one is wiped and stops it by moving start to
    // the end.
    while (start < content.size() && key.isEmpty()) {
        qsizetype end = content.indexOf('\n', start);
        if (end < 0)
            end = content.size();
        QByteArray line = content.mid(start, end - start).trimmed();
        start = end + 1;
        if (line.startsWith('[')) {
            // Section names are compared in any letter case. Any other section header turns
            // matching off until [Database] appears again.
            inDatabase = line.compare("[Database]", Qt::CaseInsensitive) == 0;
        } else if (const qsizetype eq = line.indexOf('=');
                   inDatabase && eq >= 0 && line.left(eq).trimmed().toLower() == "password") {
            key = line.mid(eq + 1).trimmed();
            // The key must be exactly 64 hexadecimal digits after trimming; anything else leaves
            // the returned key empty.
            const bool wellFormed =
                key.size() == 64 && std::all_of(key.begin(), key.end(), [](char c) {
                    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
                });
            if (!wellFormed) {
                Hardening::wipe(key);
                start = content.size(); // the first Password setting counts
            }
        }
        Hardening::wipe(line);
    }
    Hardening::wipe(content);
    return key;
}

} // namespace Storage
