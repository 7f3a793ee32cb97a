#pragma once

#include "Dialect.h"

#include <optional>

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

// How the rows of a grouping set come: by name (NAMES), or by the text as
// stored, greatest first.
enum class Grouping
{
    None,
    ByName,
    ByTextDescending
};

// A result set as the reports know it by name, and its statements.
struct ReportSet
{
    const char* name;
    ReportStatement whole; // followed by its First and After forms
    int keys;              // sort values after a row, its ID included
    bool takesValue;
    const char* groupColumn;
    const char* orderColumn;
    bool descending;
    Grouping grouping;
    // Grouping by name: the next name after one, sought in the set's index.
    std::optional<ReportStatement> nextName = {};
    // Grouping by name on the file: the forms ordered by the connection's
    // collation, for a run that meets a name key missing.
    std::optional<ReportStatement> byCollation = {};
};

// The nine sets. A new report's set is a row here beside its statements; its
// definition (app/reports/definitions) names it as its command.
inline constexpr ReportSet ReportSets[] = {
    {"cmdOpenTickets", ReportStatement::OpenTickets, 2, false, "", "", false, Grouping::None},
    {"cmdClosedTickets", ReportStatement::ClosedTickets, 2, false, "", "", false, Grouping::None},
    {"cmdOpenTicketsByDept_Grouping", ReportStatement::OpenByDept, 3, false, "Dept", "DateIn", true,
     Grouping::ByName, ReportStatement::OpenByDeptNextName, ReportStatement::OpenByDeptByCollation},
    {"cmdOpenTicketsByTech_Grouping", ReportStatement::OpenByTech, 3, false, "Tech", "DateIn", true,
     Grouping::ByName, ReportStatement::OpenByTechNextName, ReportStatement::OpenByTechByCollation},
    {"cmdOpenTicketsByPriority_Grouping", ReportStatement::OpenByPriority, 3, false, "Priority",
     "DateIn", true, Grouping::ByTextDescending},
    {"cmdClosedDept_Grouping", ReportStatement::ClosedByDept, 3, false, "Dept", "DateOut", false,
     Grouping::ByName, ReportStatement::ClosedByDeptNextName,
     ReportStatement::ClosedByDeptByCollation},
    {"cmdClosedTech_Grouping", ReportStatement::ClosedByTech, 3, false, "Tech", "DateOut", false,
     Grouping::ByName, ReportStatement::ClosedByTechNextName,
     ReportStatement::ClosedByTechByCollation},
    {"cmdDeptList", ReportStatement::DeptList, 2, false, "", "", false, Grouping::None},
    {"cmdTicketOpen", ReportStatement::TicketOpen, 1, true, "", "", false, Grouping::None},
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
