#pragma once

#include "Recordset.h"
#include "TessalyExport.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <vector>

class DbConnection;

// A record as a window showed it, column name to the value as read. A write
// handed one acts only on a row that still holds those values; the columns a
// table's writes compare are listed here, in the order their statements bind
// them after the key.
namespace ShownRow {

struct Column
{
    const char* name;
    const char* caption; // as the windows label the field
};

enum class Table
{
    Tickets,
    Techs,
    Depts,
    Locations,
    Config,
};

TESSALY_EXPORT const std::vector<Column>& compared(Table table);

// The shown values in the order of compared(table); a column the window did not
// have is a bad argument, raised before anything is written.
QVariantList values(Table table, const QVariantMap& shown);

// The captions of the compared columns whose value in `now` (the first row)
// differs from the shown one.
QStringList differing(Table table, const QVariantMap& shown, const Recordset& now);

// Who last changed the record (closed it, when `closed`), as its history tells:
// the operator's name, and on the server the session's database user; empty
// where no entry of that kind is the newest (a record of another table, a
// change another tool made).
QString lastChangedBy(DbConnection& db, Table table, const QString& key, bool closed);

// The refusal's text: what was shown is no longer so, since when, which
// fields, that the typed input is kept, and how to see the record as it is.
QString changedText(const QString& subject, const QString& when, const QStringList& fields,
                    const QString& who, const QString& seeAgain);
QString closedText(const QString& key, const QString& when, const QString& who);

// A stored date and time as the message names it, to the minute.
TESSALY_EXPORT QString whenText(const QVariant& value);
// A stored date and a stored time of day, as one.
QString whenText(const QVariant& date, const QVariant& time);

} // namespace ShownRow
