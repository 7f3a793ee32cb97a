#pragma once

#include "Recordset.h"
#include "TessalyExport.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>
#include <utility>

class DbConnection;

// The tickets' history: every write of a ticket adds, in its own
// transaction, one entry saying when, who and what (each field's value
// before and after). Entries are only ever added: nothing of the program
// changes or removes them, and on a server a desk role may not.
namespace History {

// What an entry records.
inline constexpr const char* Opened = "opened";
inline constexpr const char* Changed = "changed";
inline constexpr const char* Closed = "closed";
inline constexpr const char* Deleted = "deleted";
// A technician, department or location renamed, carried into the ticket.
inline constexpr const char* Renamed = "renamed";

struct Field
{
    QString name;
    QVariant before; // null where the ticket had none (opened)
    QVariant after;  // null where it has none now (deleted)
};

struct Entry
{
    qint64 id = 0;
    QString ticket;
    QString changedAt; // yyyy-MM-dd HH:mm:ss
    QString operatorName;
    QString databaseUser; // the server's session user; empty on the file
    QString action;
    QList<Field> fields;
};

// A ticket's row: its columns (ID aside) and stored values, in table order.
using Row = QList<std::pair<QString, QVariant>>;

// The operator this program's writes are recorded under; the program sets it
// at start from the login.
TESSALY_EXPORT void setOperatorName(const QString& name);
TESSALY_EXPORT QString operatorName();

// ---- inside a ticket write's transaction

// The ticket's row as it stands in the transaction; none when it is gone.
TESSALY_EXPORT std::optional<Row> ticketRow(DbConnection& db, const QString& key);
// The ticket just added, with the values it was given: `given` holds the
// columns its insert set with the values bound (the row holds nothing else).
void recordOpened(DbConnection& db, const QString& key, const Row& given);
// The fields whose `written` value differs from the row `before` the write;
// nothing when none does. A closing also names its solution, technician and
// time. `written` holds the columns the write set, with the values bound.
void recordChanges(DbConnection& db, const QString& key, const char* action,
                   const std::optional<Row>& before, const Row& written);
// The columns a write set paired with the values it bound (as many as there
// are columns; the rest, such as the key of its WHERE, left out).
TESSALY_EXPORT Row written(const QStringList& columns, const QVariantList& values);
// The whole row, read before it is deleted.
void recordDeleted(DbConnection& db, const QString& key);
// The same with the row as it was read before the delete.
void recordDeleted(DbConnection& db, const QString& key, const Row& row);
// One entry per open ticket whose `column` holds `from`, before the rename
// carries `to` into it.
void recordRename(DbConnection& db, const QString& column, const QVariant& from,
                  const QVariant& to);

// ---- reading

// The entries of a list read by Jobs::LoadTicketHistory, in its order.
TESSALY_EXPORT QList<Entry> entries(const Recordset& list);
// What happened, in words: "Opened", "Changed", "Closed", ...
TESSALY_EXPORT QString actionText(const QString& action);
// The field's name as the windows label it ("Technician", "Problem").
TESSALY_EXPORT QString fieldText(const QString& name);
// An entry as plain text: a heading line (when, who, what), then one line a
// field ("Technician: Ann -> Bob").
TESSALY_EXPORT QString describe(const Entry& entry);
// The ticket as it was when deleted, from its history (newest first); none
// when the history holds no deletion.
TESSALY_EXPORT std::optional<Row> rowAtDeletion(const QList<Entry>& newestFirst);

} // namespace History
