#pragma once

#include "Dialect.h"

namespace Sql {

// The statements behind the reports' nine result sets. Each set comes in three
// forms: every row (Whole), the first rows (First: LIMIT ?1) and the rows after
// a given row (After: the row's sort values and ID as ?1 ... ?n, the limit
// last). Every order ends on the table's ID, so that rows with equal sort
// values still have one place and a read in slices meets every row once.
enum class ReportStatement
{
    OpenTickets,
    OpenTicketsFirst,
    OpenTicketsAfter,
    ClosedTickets,
    ClosedTicketsFirst,
    ClosedTicketsAfter,
    OpenByDept,
    OpenByDeptFirst,
    OpenByDeptAfter,
    OpenByTech,
    OpenByTechFirst,
    OpenByTechAfter,
    OpenByPriority,
    OpenByPriorityFirst,
    OpenByPriorityAfter,
    ClosedByDept,
    ClosedByDeptFirst,
    ClosedByDeptAfter,
    ClosedByTech,
    ClosedByTechFirst,
    ClosedByTechAfter,
    DeptList,
    DeptListFirst,
    DeptListAfter,
    // The key as ?1; First and After take it as ?1 too.
    TicketOpen,
    TicketOpenFirst,
    TicketOpenAfter,
    // The report connection reads only.
    ReadOnly,
    // The page cache, in KiB as %1: large while a read in slices goes on, the
    // engine's default again after it.
    CacheSize,
    // Gives back the memory of the pages a finished read kept.
    ReleaseCache,
    // Of a set grouped by name, the first name after ?1 in the set's order
    // (one row, or none), sought in its index.
    ClosedByDeptNextName,
    ClosedByTechNextName,
    OpenByDeptNextName,
    OpenByTechNextName,
    // The file's sets grouped by name as the connection's NAMES collation
    // orders them, not through the name keys (Whole, First, After): read
    // while another tool has left a key missing.
    OpenByDeptByCollation,
    OpenByDeptByCollationFirst,
    OpenByDeptByCollationAfter,
    OpenByTechByCollation,
    OpenByTechByCollationFirst,
    OpenByTechByCollationAfter,
    ClosedByDeptByCollation,
    ClosedByDeptByCollationFirst,
    ClosedByDeptByCollationAfter,
    ClosedByTechByCollation,
    ClosedByTechByCollationFirst,
    ClosedByTechByCollationAfter,
};

namespace sqlite {
TESSALY_EXPORT const std::vector<QString>& reports();
}
namespace postgres {
TESSALY_EXPORT const std::vector<QString>& reports();
}

inline const QString& sql(SqlDialect dialect, ReportStatement id)
{
    return choose(dialect, id, &sqlite::reports, &postgres::reports);
}

} // namespace Sql
