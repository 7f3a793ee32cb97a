/*
 * Writes and reads the tickets' history. Before a write, the caller takes the row with ticketRow;
 * recordOpened, recordChanges, recordDeleted and recordRename then compare it with what was
 * written and insert one entry. Each entry's detail is a compact JSON array of [name, before,
 * after] triples, stamped with the clock's time and the operator name kept in a process-wide slot.
 * On the reading side, entries turns a recordset back into Entry values by parsing that JSON,
 * describe renders one as text, and rowAtDeletion rebuilds a deleted ticket from its newest
 * deletion entry.
 */
#include "History.h"

#include "Clock.h"
#include "DbConnection.h"
#include "Storage.h"
#include "sql/HistoryStatements.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <algorithm>

namespace History {

namespace {

using Sql::HistoryStatement;

// Picks the statement's text for the connection's dialect, so the same calls serve both engines.
const QString& sql(DbConnection& db, HistoryStatement id)
{
    return Sql::sql(db.dialect(), id);
}

// A function-local static: empty until setOperatorName runs, then read by every insert.
QString& operatorSlot()
{
    static QString name;
    return name;
}

// The same pattern Entry::changedAt documents, so the text read back sorts and shows as written.
QString nowText()
{
    return Clock::current().now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Null and invalid values both become a null QVariant. Everything else is converted by
// Storage::toStorage and taken as text, so comparisons and the JSON both see the stored form
// rather than the bound type.
QVariant storedText(const QVariant& value)
{
    if (value.isNull() || !value.isValid())
        return QVariant();
    return Storage::toStorage(value).toString();
}

// A value left empty and none at all read alike to an operator.
bool same(const QVariant& a, const QVariant& b)
{
    // Both sides pass through storedText and then toString, so a null turns into an empty string.
    // same(QVariant(), "") is therefore true.
    return storedText(a).toString() == storedText(b).toString();
}

// Columns that every write sets for itself and that say nothing of their own.
bool bookkeeping(const QString& column)
{
    return column == QLatin1String("ModDate") || column == QLatin1String("TicketID");
}

// A null stays a JSON null, so detail keeps "none" apart from an empty string; variant maps it
// back to a null QVariant.
QJsonValue json(const QVariant& value)
{
    const QVariant text = storedText(value);
    return text.isNull() ? QJsonValue(QJsonValue::Null) : QJsonValue(text.toString());
}

QVariant variant(const QJsonValue& value)
{
    return value.isString() ? QVariant(value.toString()) : QVariant();
}

// A technician change gives [["Tech","Ann","Bob"]]; an opening gives items such as
// ["Caller",null,"Ann"].
QString detail(const QList<Field>& fields)
{
    QJsonArray list;
    for (const Field& f : fields)
        list.append(QJsonArray{f.name, json(f.before), json(f.after)});
    return QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact));
}

// Text that is not a JSON array parses to an empty array and gives no fields. A short item reads
// as an empty name or null values, because out-of-range at() returns an undefined value.
QList<Field> fieldsOf(const QString& detailText)
{
    QList<Field> fields;
    const QJsonArray list = QJsonDocument::fromJson(detailText.toUtf8()).array();
    for (const QJsonValue item : list) {
        const QJsonArray f = item.toArray();
        fields << Field{f.at(0).toString(), variant(f.at(1)), variant(f.at(2))};
    }
    return fields;
}

// The values in the order the Insert statement binds them: ticket key, time, operator, action,
// detail.
QVariantList insertValues(const QString& key, const char* action, const QList<Field>& fields)
{
    return {key, nowText(), operatorName(), QString::fromLatin1(action), detail(fields)};
}

void insert(DbConnection& db, const QString& key, const char* action, const QList<Field>& fields)
{
    db.execute(sql(db, HistoryStatement::Insert), insertValues(key, action, fields));
}

} // namespace

void setOperatorName(const QString& name)
{
    operatorSlot() = name;
}

QString operatorName()
{
    return operatorSlot();
}

// Only the first row is read. The ID column is dropped, so the Row holds the other columns in the
// order the statement returns them.
std::optional<Row> ticketRow(DbConnection& db, const QString& key)
{
    const DbResult result = db.execute(sql(db, HistoryStatement::TicketRow), {key});
    if (result.rows.isEmpty())
        return std::nullopt;
    Row row;
    const QVariantList& values = result.rows.constFirst();
    for (int c = 0; c < result.columns.size(); ++c)
        if (result.columns.at(c) != QLatin1String("ID"))
            row.append({result.columns.at(c), values.value(c)});
    return row;
}

// Empty values are left out and every kept field has a null before. An entry is inserted even when
// no field qualifies, so each opening is recorded.
void recordOpened(DbConnection& db, const QString& key, const Row& given)
{
    QList<Field> fields;
    for (const auto& [name, value] : given)
        if (!bookkeeping(name) && !storedText(value).toString().isEmpty())
            fields << Field{name, QVariant(), storedText(value)};
    insert(db, key, Opened, fields);
}

void recordChanges(DbConnection& db, const QString& key, const char* action,
                   const std::optional<Row>& before, const Row& written)
{
    // Without a row read before the write, nothing can be compared and nothing is recorded.
    if (!before)
        return;
    // On a closing, the four named columns are listed even when unchanged, so an entry with Tech
    // "Ann" -> "Ann" shows who closed the ticket.
    const bool closing = qstrcmp(action, Closed) == 0;
    QList<Field> fields;
    // In the table's column order, whatever order the write bound them in.
    for (const auto& column : *before) {
        const QString& name = column.first;
        const QVariant& old = column.second;
        if (bookkeeping(name))
            continue;
        // Linear search per column; a column the write did not set records nothing, even if its
        // value differs.
        const auto set = std::find_if(written.cbegin(), written.cend(),
                                      [&](const auto& w) { return w.first == name; });
        if (set == written.cend())
            continue;
        const QVariant& value = set->second;
        const bool named =
            closing && (name == QLatin1String("Solution") || name == QLatin1String("Tech") ||
                        name == QLatin1String("DateOut") || name == QLatin1String("TimeOut"));
        if (named || !same(old, value))
            fields << Field{name, storedText(old), storedText(value)};
    }
    // No entry at all when no field qualifies.
    if (!fields.isEmpty())
        insert(db, key, action, fields);
}

// Pairs only up to the shorter list. Columns {Tech, Status} with values {Bob, Closed, key} give
// two pairs, and the trailing key is dropped.
Row written(const QStringList& columns, const QVariantList& values)
{
    Row row;
    for (qsizetype i = 0; i < columns.size() && i < values.size(); ++i)
        row.append({columns.at(i), values.at(i)});
    return row;
}

void recordDeleted(DbConnection& db, const QString& key)
{
    // A ticket already gone gives no entry.
    if (const std::optional<Row> row = ticketRow(db, key))
        recordDeleted(db, key, *row);
}

void recordDeleted(DbConnection& db, const QString& key, const Row& row)
{
    QList<Field> fields;
    for (const auto& [name, value] : row)
        if (name != QLatin1String("TicketID"))
            fields << Field{name, storedText(value), QVariant()};
    insert(db, key, Deleted, fields);
}

void recordRename(DbConnection& db, const QString& column, const QVariant& from, const QVariant& to)
{
    // Compared as stored text, so renaming to the same text, or from null to empty, records
    // nothing.
    if (same(from, to))
        return;
    // The column name is placed into the statement's text by arg, not bound. Each returned row
    // holds the ticket key at index 0 and its current value at 1, which is why this must run
    // before the rename.
    const DbResult tickets =
        db.execute(sql(db, HistoryStatement::OpenTicketsNamed).arg(column), {from});
    if (tickets.rows.isEmpty())
        return;
    QList<QVariantList> writes;
    for (const QVariantList& ticket : tickets.rows)
        writes << insertValues(ticket.value(0).toString(), Renamed,
                               {Field{column, storedText(ticket.value(1)), storedText(to)}});
    // All entries go in as one batch; with no matching open ticket the early return above skips
    // it.
    db.executeMany(sql(db, HistoryStatement::Insert), writes);
}

QList<Entry> entries(const Recordset& list)
{
    // Column positions are looked up once by name, so the list's column order does not matter.
    const auto column = [&](const char* name) { return list.columnIndex(QLatin1String(name)); };
    const int id = column("ID"), ticket = column("TicketID"), at = column("ChangedAt"),
              who = column("Operator"), user = column("DbUser"), action = column("Action"),
              detailColumn = column("Detail");
    QList<Entry> out;
    for (int r = 0; r < list.rowCount(); ++r) {
        Entry e;
        e.id = list.at(r, id).toLongLong();
        e.ticket = list.at(r, ticket).toString();
        e.changedAt = list.at(r, at).toString();
        e.operatorName = list.at(r, who).toString();
        e.databaseUser = list.at(r, user).toString();
        e.action = list.at(r, action).toString();
        e.fields = fieldsOf(list.at(r, detailColumn).toString());
        out << e;
    }
    return out;
}

QString actionText(const QString& action)
{
    if (action == QLatin1String(Opened))
        return QStringLiteral("Opened");
    if (action == QLatin1String(Changed))
        return QStringLiteral("Changed");
    if (action == QLatin1String(Closed))
        return QStringLiteral("Closed");
    if (action == QLatin1String(Deleted))
        return QStringLiteral("Deleted");
    if (action == QLatin1String(Renamed))
        return QStringLiteral("Renamed");
    // An action not listed above is shown as stored.
    return action;
}

QString fieldText(const QString& name)
{
    static const std::pair<const char*, const char*> labels[] = {
        {"Caller", "Caller"},        {"Dept", "Department"},   {"Phone1", "Phone"},
        {"Ext1", "Extension"},       {"Email", "E-mail"},      {"DateIn", "Call date"},
        {"TimeIn", "Call time"},     {"Tech", "Technician"},   {"Problem", "Problem"},
        {"Location", "Location"},    {"Status", "Status"},     {"Priority", "Priority"},
        {"Solution", "Solution"},    {"DateOut", "Closed on"}, {"TimeOut", "Closed at"},
        {"ModDate", "Last changed"}, {"TicketID", "Ticket"},
    };
    // Linear scan of the table; a column without a label keeps its own name.
    for (const auto& [column, label] : labels)
        if (name == QLatin1String(column))
            return QString::fromLatin1(label);
    return name;
}

QString describe(const Entry& entry)
{
    // When the database user is set, it is appended, as in "(no name) [user]".
    QString who = entry.operatorName.isEmpty() ? QStringLiteral("(no name)") : entry.operatorName;
    if (!entry.databaseUser.isEmpty())
        who += QStringLiteral(" [%1]").arg(entry.databaseUser);
    QString text = QStringLiteral("%1  %2  %3").arg(entry.changedAt, actionText(entry.action), who);
    const auto shown = [](const QVariant& v) {
        return v.isNull() ? QStringLiteral("(none)") : QStringLiteral("\"%1\"").arg(v.toString());
    };
    for (const Field& f : entry.fields) {
        text += QStringLiteral("\n    %1: ").arg(fieldText(f.name));
        // Openings show only the new value and deletions only the old one; other actions show old
        // -> new. A null is printed as (none) and any other value in quotes.
        if (entry.action == QLatin1String(Opened))
            text += shown(f.after);
        else if (entry.action == QLatin1String(Deleted))
            text += shown(f.before);
        else
            text += shown(f.before) + QStringLiteral(" -> ") + shown(f.after);
    }
    return text;
}

std::optional<Row> rowAtDeletion(const QList<Entry>& newestFirst)
{
    // The first deletion in the list is taken; with newest-first order, that is the latest one.
    for (const Entry& e : newestFirst) {
        if (e.action != QLatin1String(Deleted))
            continue;
        // TicketID comes first from the entry's key, because recordDeleted left it out of the
        // fields; the other columns take their stored-text before values.
        Row row{{QStringLiteral("TicketID"), e.ticket}};
        for (const Field& f : e.fields)
            row.append({f.name, f.before});
        return row;
    }
    return std::nullopt;
}

} // namespace History
