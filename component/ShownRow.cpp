/*
 * Compares a row a window shows with the row as stored now, and words the messages that tell a
 * desk its row was changed or closed elsewhere. compared gives each table's checked columns with
 * their captions. values and differing walk those columns in that order over the shown map.
 * lastChangedBy reads the ticket history for who made the change. whenText turns stored dates and
 * times into minute text, and changedText and closedText put these pieces into one sentence.
 */
#include "ShownRow.h"

#include "AppError.h"
#include "DbConnection.h"
#include "sql/HistoryStatements.h"

#include <QDateTime>
#include <QRegularExpression>

namespace ShownRow {

// Each table's list is built once as a function static, and its order is the order of values' list
// and of differing's captions; Config also comes back for any value the switch does not name.
const std::vector<Column>& compared(Table table)
{
    static const std::vector<Column> tickets = {
        {"Caller", "Caller"},     {"Dept", "Department"},   {"Phone1", "Telephone"},
        {"Ext1", "Ext"},          {"Email", "Email"},       {"Tech", "Technician"},
        {"Problem", "Problem"},   {"Location", "Location"}, {"Status", "Status"},
        {"Priority", "Priority"},
    };
    static const std::vector<Column> techs = {
        {"FName", "First Name"},  {"LName", "Last Name"},  {"Tech", "Technician"},
        {"Location", "Location"}, {"Phone1", "Telephone"}, {"Ext1", "Ext"},
        {"Email", "Email"},       {"Dept", "Department"},
    };
    static const std::vector<Column> depts = {
        {"Dept", "Department"},   {"DeptNo", "Department No"},
        {"Location", "Location"}, {"Phone1", "Telephone"},
        {"Ext1", "Ext"},          {"Email", "Email"},
        {"Contact", "Contact"},
    };
    static const std::vector<Column> locations = {
        {"Location", "Location"}, {"Add1", "Address"}, {"Add2", "Address 2"},   {"City", "City"},
        {"State", "State"},       {"Zip", "Zip"},      {"Phone1", "Telephone"}, {"Ext1", "Ext"},
        {"Contact", "Contact"},   {"Email", "Email"},  {"URL", "Web Site"},
    };
    static const std::vector<Column> config = {
        {"Company", "Company"},  {"Add1", "Address"}, {"Add2", "Address 2"},
        {"City", "City"},        {"State", "State"},  {"Zip", "Zip"},
        {"Phone1", "Telephone"}, {"Email", "Email"},  {"URL", "Web Site"},
    };
    switch (table) {
    case Table::Tickets:
        return tickets;
    case Table::Techs:
        return techs;
    case Table::Depts:
        return depts;
    case Table::Locations:
        return locations;
    case Table::Config:
        break;
    }
    return config;
}

namespace {

// Values compare as stored text: a date or number read back compares as the
// engine keeps it, and an empty text is not a null.
bool same(const QVariant& a, const QVariant& b)
{
    // Null equals only null, so a null beside an empty text counts as a change even though both
    // show as blank.
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    return a.toString() == b.toString();
}

} // namespace

// Every compared column must be in the shown map; the first one missing throws ItemNotFound with
// its name, so a partial map gives no list at all.
QVariantList values(Table table, const QVariantMap& shown)
{
    QVariantList list;
    for (const Column& column : compared(table)) {
        const auto it = shown.constFind(QString::fromLatin1(column.name));
        if (it == shown.constEnd())
            throw AppError(AppError::ItemNotFound,
                           QStringLiteral("Item not found in this collection: %1")
                               .arg(QString::fromLatin1(column.name)));
        list << *it;
    }
    return list;
}

// Only row 0 of now is read. A column that now lacks, or that shown lacks, reads as null. For
// example, shown Status "Open" against a row with no Status column puts "Status" in the captions.
QStringList differing(Table table, const QVariantMap& shown, const Recordset& now)
{
    QStringList captions;
    for (const Column& column : compared(table)) {
        const int at = now.columnIndex(QString::fromLatin1(column.name));
        const QVariant current = at < 0 ? QVariant() : now.at(0, at);
        if (!same(shown.value(QString::fromLatin1(column.name)), current))
            captions << QString::fromLatin1(column.caption);
    }
    return captions;
}

QString lastChangedBy(DbConnection& db, Table table, const QString& key, bool closed)
{
    // Only tickets keep a history of who wrote them.
    if (table != Table::Tickets)
        return QString();
    // key is the only bound value, and the first row returned is taken as the newest entry; its
    // columns are found by name, and an empty result means no name is known.
    const DbResult last =
        db.execute(Sql::sql(db.dialect(), Sql::HistoryStatement::LastEntry), {key});
    if (last.rows.isEmpty())
        return QString();
    const QVariantList& row = last.rows.constFirst();
    // A change another tool made leaves no entry: the newest one must be of
    // the kind that was met, or it names someone else's earlier write.
    const QString action = row.value(last.columns.indexOf(QLatin1String("Action"))).toString();
    if (closed ? action != QLatin1String("closed")
               : action != QLatin1String("changed") && action != QLatin1String("renamed"))
        return QString();
    // For example, Operator "Front" with DbUser "helpdesk" gives "Front (helpdesk)", an empty
    // Operator gives "helpdesk" alone, and an empty or equal user gives just the name.
    QString name = row.value(last.columns.indexOf(QLatin1String("Operator"))).toString();
    const QString user = row.value(last.columns.indexOf(QLatin1String("DbUser"))).toString();
    // On the server the session's own user stands beside the name a desk gave.
    if (user.isEmpty() || user == name)
        return name;
    return name.isEmpty() ? user : QStringLiteral("%1 (%2)").arg(name, user);
}

QString whenText(const QVariant& value)
{
    if (value.isNull())
        return QString();
    // A QDateTime prints to the minute; any other non-null value is matched as text, and text that
    // does not begin with a date and a time comes back whole.
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    // A text as stored: to the minute whatever follows (seconds, a fraction,
    // a zone another tool wrote).
    static const QRegularExpression minute(
        QStringLiteral("^(\\d{4}-\\d{2}-\\d{2})[ T](\\d{2}:\\d{2})"));
    const QString text = value.toString();
    const QRegularExpressionMatch match = minute.match(text);
    return match.hasMatch() ? match.captured(1) + QLatin1Char(' ') + match.captured(2) : text;
}

QString whenText(const QVariant& date, const QVariant& time)
{
    // A day that is not a QDate is cut to the first ten characters of the one-value whenText,
    // which keeps only the date part of a matched text.
    QString day = date.typeId() == QMetaType::QDate ? date.toDate().toString(Qt::ISODate)
                                                    : whenText(date).left(10);
    QString minute;
    if (time.typeId() == QMetaType::QTime)
        minute = time.toTime().toString(QStringLiteral("HH:mm"));
    else if (time.typeId() == QMetaType::QDateTime)
        minute = time.toDateTime().time().toString(QStringLiteral("HH:mm"));
    else if (!time.isNull()) {
        // A time kept as text, with or without the day before it.
        const QString text = time.toString();
        // At least two characters must come before the first colon, and five are taken from two
        // before it. So "09:05:30" gives "09:05", while "9:05" gives no minute; trimmed then drops
        // the lone space.
        const qsizetype colon = text.indexOf(QLatin1Char(':'));
        if (colon >= 2)
            minute = text.mid(colon - 2, 5);
    }
    return (day + QLatin1Char(' ') + minute).trimmed();
}

namespace {

QString byWhom(const QString& who)
{
    return who.isEmpty() ? QString() : QStringLiteral(" by %1").arg(who);
}

// The %1 is the instruction each message ends with, telling the user how to see the row as it is
// now.
const QString Kept = QStringLiteral("Your changes are still in the window; %1");

} // namespace

QString changedText(const QString& subject, const QString& when, const QStringList& fields,
                    const QString& who, const QString& seeAgain)
{
    // detail joins the time and the changed captions. For example, no time with fields Status and
    // Technician gives " (Status, Technician)", and with neither the brackets vanish.
    QString detail = when.isEmpty() ? QString() : QStringLiteral("at %1").arg(when);
    if (!fields.isEmpty())
        detail += (detail.isEmpty() ? QString() : QStringLiteral(": ")) +
                  fields.join(QStringLiteral(", "));
    return QStringLiteral("%1 was changed at another desk%2 since you opened it%3. ")
               .arg(subject, byWhom(who),
                    detail.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(detail)) +
           Kept.arg(seeAgain);
}

QString closedText(const QString& key, const QString& when, const QString& who)
{
    // A close lists no fields, only the time, and always ends with the instruction to select the
    // ticket again.
    return QStringLiteral("%1 was closed at another desk%2 since you opened it%3. ")
               .arg(key, byWhom(who),
                    when.isEmpty() ? QString() : QStringLiteral(" (at %1)").arg(when)) +
           Kept.arg(QStringLiteral("select the ticket again to see it as it is now."));
}

} // namespace ShownRow
