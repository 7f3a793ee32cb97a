#pragma once

#include "Dialect.h"

namespace Sql {

// The tickets' history: one row per write of a ticket (when, who, what),
// only ever added to.
enum class HistoryStatement
{
    // The table and its index by ticket (schema version 6).
    CreateTable,
    CreateTicketIndex,
    TableName,
    // On a server: the database user of the session, set by the server on
    // every row whatever the INSERT gave.
    CreateUserFunction,
    CreateUserTrigger,
    // One ticket's row as it stands, by key.
    TicketRow,
    // ?1 key, ?2 when, ?3 operator, ?4 what happened, ?5 the fields (JSON).
    Insert,
    // The open tickets whose column %1 holds ?1: key and that value.
    OpenTicketsNamed,
    // A ticket's entries, newest first; the same, the newest one alone.
    TicketHistory,
    LastEntry,
    // On a server: the history's rights for a desk role %1 (add and read,
    // never change or remove), and the roles that write tickets today.
    GrantRows,
    GrantSequence,
    TicketWriters,
};

namespace sqlite {
TESSALY_EXPORT const std::vector<QString>& history();
}
namespace postgres {
TESSALY_EXPORT const std::vector<QString>& history();
}

inline const QString& sql(SqlDialect dialect, HistoryStatement id)
{
    return choose(dialect, id, &sqlite::history, &postgres::history);
}

} // namespace Sql
