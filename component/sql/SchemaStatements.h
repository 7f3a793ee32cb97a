#pragma once

#include "Dialect.h"

namespace Sql {

// The tables, their versions and the steps between versions. %1, %2, %3 are
// table or column names filled in by the caller, never values.
enum class SchemaStatement
{
    // The four record tables as the latest version has them; %1 the name, so
    // that an upgrade can build a table under another name.
    CreateTickets,
    CreateTechs,
    CreateDepts,
    CreateLocations,
    CreateConfig,
    CreateOpenTicketsIndex,
    // The definition of the table named by the parameter (no row when none).
    TableDefinition,
    // One row when a table of the name given exists.
    TableExists,
    // The columns of table %1, one a row, the name in the second column.
    TableColumns,
    DropTable,
    DropTableIfExists,
    // Rows of %3 copied into %1, columns %2, in record-number order.
    CopyRows,
    RenameTable,
    // The open-ticket index's forerunner and its planner statistic.
    DropStatusIndex,
    StatisticsTable,
    DropStatusStatistic,
    ReadVersion,
    // %1 the version number.
    WriteVersion,
    // The closed tickets in the order of each report that reads them in
    // slices: by close date, and by department or technician name (NAMES;
    // on the file the name's sort key) then close date.
    CreateClosedByDateIndex,
    CreateClosedByDeptIndex,
    CreateClosedByTechIndex,
    // The open tickets in the order of the reports that group them (schema
    // version 4): by department or technician name (NAMES), or by priority,
    // greatest first; then newest call first.
    CreateOpenByDeptIndex,
    CreateOpenByTechIndex,
    CreateOpenByPriorityIndex,
    // The file's name order (schema version 5): per ticket its report
    // columns and the sort keys of its department and technician
    // (NameOrder::sortKey), kept by plain triggers, so that the indexes need
    // no collation of the program's own. A trigger nulls a key whose name
    // changed; the component fills the missing ones.
    CreateTicketOrder,
    TicketOrderTableName,
    CreateTicketOrderMissingIndex,
    CreateTicketOrderInsertTrigger,
    CreateTicketOrderUpdateTrigger,
    CreateTicketOrderDeleteTrigger,
    // %1 the name of an index that may not be there.
    DropIndexIfExists,
    // Every ticket into the order table, keys missing.
    CopyTicketOrder,
    // Whether a key is missing (one row or none).
    TicketOrderKeysMissing,
    // The rows missing a key after ID ?1, in ID order, %1 at most: ID, then
    // the ticket's Dept and Tech (null for a row whose ticket is gone).
    TicketOrderMissingRows,
    // ?1 the ID, ?2 and ?3 the keys of its department and technician.
    WriteTicketOrderKeys,
    // A row whose ticket is gone (a REPLACE by another tool fires no delete trigger).
    DeleteTicketOrderRow,
    // Taken by an upgrade of a server's schema before it reads the version,
    // so that two upgrades at once take turns.
    LockForUpgrade,
    // Not a statement: one past the last, for the checks that walk the group.
    End,
};

// The reports' indexes, as both engines lay them and their upgrades make them.
inline constexpr SchemaStatement ReportIndexes[] = {
    SchemaStatement::CreateClosedByDateIndex, SchemaStatement::CreateClosedByDeptIndex,
    SchemaStatement::CreateClosedByTechIndex, SchemaStatement::CreateOpenByDeptIndex,
    SchemaStatement::CreateOpenByTechIndex,   SchemaStatement::CreateOpenByPriorityIndex,
};

namespace sqlite {
TESSALY_EXPORT const std::vector<QString>& schema();
}
namespace postgres {
TESSALY_EXPORT const std::vector<QString>& schema();
}

inline const QString& sql(SqlDialect dialect, SchemaStatement id)
{
    return choose(dialect, id, &sqlite::schema, &postgres::schema);
}

} // namespace Sql
