#include "sql/ReportStatements.h"

// The closed tickets as the report indexes hold them. Their condition is
// written apart from the plain Status = 'CLOSED' of the other reads, so that
// those keep reading the table in its own order rather than through an index.
// The open tickets' grouping reports read their slices the same way
// (Status = 'OPEN' COLLATE BINARY), through the open tickets' report indexes.
// clang-format off
#define CLOSED_FROM(keys) "SELECT *," keys " FROM tblTickets WHERE Status = 'CLOSED' COLLATE BINARY"
#define OR_FROM(keys) " UNION ALL " CLOSED_FROM(keys)

// A slice after the last row read, as ranges of the report's index, one part
// each, merged in order: no single range starts after a row, and none at a
// null (nulls sort first). After the row ?1 close date, ?2 ID:
#define CLOSED_AFTER_DATE(keys)                                                   \
    CLOSED_FROM(keys) " AND (DateOut,ID) > (?1,?2)"                               \
    OR_FROM(keys) " AND ?1 IS NULL AND (DateOut IS NOT NULL OR ID > ?2)"          \
    " ORDER BY DateOut,ID LIMIT ?3"
// After the row ?1 name in column c, ?2 close date, ?3 ID: later names, the
// same name after the date, the same name after a null date, and after a null name.
#define CLOSED_AFTER_NAME(keys, c)                                                \
    CLOSED_FROM(keys) " AND " c " COLLATE NAMES > ?1"                             \
    OR_FROM(keys) " AND " c " COLLATE NAMES = ?1 AND (DateOut,ID) > (?2,?3)"      \
    OR_FROM(keys) " AND " c " COLLATE NAMES = ?1 AND ?2 IS NULL"                  \
        " AND (DateOut IS NOT NULL OR ID > ?3)"                                   \
    OR_FROM(keys) " AND ?1 IS NULL AND (" c " IS NOT NULL OR (DateOut,ID) > (?2,?3)" \
        " OR (?2 IS NULL AND (DateOut IS NOT NULL OR ID > ?3)))"                  \
    " ORDER BY " c " COLLATE NAMES,DateOut,ID LIMIT ?4"
// clang-format on

namespace Sql::sqlite {

// Names sort by NAMES, the order a person expects. A slice goes on after the
// last row it read: after its sort values, or at equal values after its ID.
// SQLite puts nulls first in an ascending order and last in a descending one,
// so "after" says where a null stands; the sort values are read back raw
// (SortKey1 ...) so that they bind exactly as stored.
const std::vector<QString>& reports()
{
    using S = ReportStatement;
    static const std::vector<QString> texts = textTable<S>({
        {S::OpenTickets,
         "SELECT * FROM tblTickets WHERE Status = 'OPEN' ORDER BY DateIn DESC,ID DESC"},
        {S::OpenTicketsFirst,
         "SELECT *,DateIn AS SortKey1,ID AS SortKey2 FROM tblTickets WHERE Status = 'OPEN' "
         "ORDER BY DateIn DESC,ID DESC LIMIT ?1"},
        {S::OpenTicketsAfter,
         "SELECT *,DateIn AS SortKey1,ID AS SortKey2 FROM tblTickets WHERE Status = 'OPEN' AND "
         "(DateIn < ?1 OR (DateIn IS NULL AND ?1 IS NOT NULL) OR (DateIn IS ?1 AND ID < ?2)) "
         "ORDER BY DateIn DESC,ID DESC LIMIT ?3"},
        {S::ClosedTickets, "SELECT * FROM tblTickets WHERE Status = 'CLOSED' ORDER BY DateOut,ID"},
        {S::ClosedTicketsFirst,
         CLOSED_FROM("DateOut AS SortKey1,ID AS SortKey2") " ORDER BY DateOut,ID LIMIT ?1"},
        {S::ClosedTicketsAfter, CLOSED_AFTER_DATE("DateOut AS SortKey1,ID AS SortKey2")},
        {S::OpenByDept, "SELECT * FROM tblTickets WHERE Status = 'OPEN' "
                        "ORDER BY Dept COLLATE NAMES,DateIn DESC,ID DESC"},
        {S::OpenByDeptFirst,
         "SELECT *,Dept AS SortKey1,DateIn AS SortKey2,ID AS SortKey3 FROM tblTickets "
         "WHERE Status = 'OPEN' COLLATE BINARY ORDER BY Dept COLLATE NAMES,DateIn DESC,ID DESC "
         "LIMIT ?1"},
        {S::OpenByDeptAfter,
         "SELECT *,Dept AS SortKey1,DateIn AS SortKey2,ID AS SortKey3 FROM tblTickets "
         "WHERE Status = 'OPEN' COLLATE BINARY AND (Dept COLLATE NAMES > ?1 OR (?1 IS NULL AND "
         "Dept IS NOT NULL) "
         "OR (Dept IS ?1 AND (DateIn < ?2 OR (DateIn IS NULL AND ?2 IS NOT NULL) "
         "OR (DateIn IS ?2 AND ID < ?3)))) "
         "ORDER BY Dept COLLATE NAMES,DateIn DESC,ID DESC LIMIT ?4"},
        {S::OpenByTech, "SELECT * FROM tblTickets WHERE Status = 'OPEN' "
                        "ORDER BY Tech COLLATE NAMES,DateIn DESC,ID DESC"},
        {S::OpenByTechFirst,
         "SELECT *,Tech AS SortKey1,DateIn AS SortKey2,ID AS SortKey3 FROM tblTickets "
         "WHERE Status = 'OPEN' COLLATE BINARY ORDER BY Tech COLLATE NAMES,DateIn DESC,ID DESC "
         "LIMIT ?1"},
        {S::OpenByTechAfter,
         "SELECT *,Tech AS SortKey1,DateIn AS SortKey2,ID AS SortKey3 FROM tblTickets "
         "WHERE Status = 'OPEN' COLLATE BINARY AND (Tech COLLATE NAMES > ?1 OR (?1 IS NULL AND "
         "Tech IS NOT NULL) "
         "OR (Tech IS ?1 AND (DateIn < ?2 OR (DateIn IS NULL AND ?2 IS NOT NULL) "
         "OR (DateIn IS ?2 AND ID < ?3)))) "
         "ORDER BY Tech COLLATE NAMES,DateIn DESC,ID DESC LIMIT ?4"},
        {S::OpenByPriority, "SELECT * FROM tblTickets WHERE Status = 'OPEN' "
                            "ORDER BY Priority DESC,DateIn DESC,ID DESC"},
        {S::OpenByPriorityFirst,
         "SELECT *,Priority AS SortKey1,DateIn AS SortKey2,ID AS SortKey3 FROM tblTickets "
         "WHERE Status = 'OPEN' COLLATE BINARY ORDER BY Priority DESC,DateIn DESC,ID DESC LIMIT "
         "?1"},
        {S::OpenByPriorityAfter,
         "SELECT *,Priority AS SortKey1,DateIn AS SortKey2,ID AS SortKey3 FROM tblTickets "
         "WHERE Status = 'OPEN' COLLATE BINARY AND (Priority < ?1 OR (Priority IS NULL AND ?1 IS "
         "NOT NULL) "
         "OR (Priority IS ?1 AND (DateIn < ?2 OR (DateIn IS NULL AND ?2 IS NOT NULL) "
         "OR (DateIn IS ?2 AND ID < ?3)))) "
         "ORDER BY Priority DESC,DateIn DESC,ID DESC LIMIT ?4"},
        {S::ClosedByDept, "SELECT * FROM tblTickets WHERE Status = 'CLOSED' "
                          "ORDER BY Dept COLLATE NAMES,DateOut,ID"},
        {S::ClosedByDeptFirst,
         CLOSED_FROM(
             "Dept AS SortKey1,DateOut AS SortKey2,ID AS SortKey3") " ORDER BY Dept COLLATE "
                                                                    "NAMES,DateOut,ID LIMIT ?1"},
        {S::ClosedByDeptAfter,
         CLOSED_AFTER_NAME("Dept AS SortKey1,DateOut AS SortKey2,ID AS SortKey3", "Dept")},
        {S::ClosedByTech, "SELECT * FROM tblTickets WHERE Status = 'CLOSED' "
                          "ORDER BY Tech COLLATE NAMES,DateOut,ID"},
        {S::ClosedByTechFirst,
         CLOSED_FROM(
             "Tech AS SortKey1,DateOut AS SortKey2,ID AS SortKey3") " ORDER BY Tech COLLATE "
                                                                    "NAMES,DateOut,ID LIMIT ?1"},
        {S::ClosedByTechAfter,
         CLOSED_AFTER_NAME("Tech AS SortKey1,DateOut AS SortKey2,ID AS SortKey3", "Tech")},
        {S::DeptList, "SELECT * FROM tblDepts ORDER BY Dept COLLATE NAMES,ID"},
        {S::DeptListFirst, "SELECT *,Dept AS SortKey1,ID AS SortKey2 FROM tblDepts "
                           "ORDER BY Dept COLLATE NAMES,ID LIMIT ?1"},
        {S::DeptListAfter,
         "SELECT *,Dept AS SortKey1,ID AS SortKey2 FROM tblDepts WHERE Dept COLLATE NAMES > ?1 "
         "OR (?1 IS NULL AND Dept IS NOT NULL) OR (Dept IS ?1 AND ID > ?2) "
         "ORDER BY Dept COLLATE NAMES,ID LIMIT ?3"},
        {S::TicketOpen, "SELECT * FROM tblTickets WHERE TicketID = ?1 ORDER BY ID"},
        {S::TicketOpenFirst, "SELECT *,ID AS SortKey1 FROM tblTickets WHERE TicketID = ?1 "
                             "ORDER BY ID LIMIT ?2"},
        {S::TicketOpenAfter, "SELECT *,ID AS SortKey1 FROM tblTickets WHERE TicketID = ?1 "
                             "AND ID > ?2 ORDER BY ID LIMIT ?3"},
        {S::ReadOnly, "PRAGMA query_only = ON"},
        {S::CacheSize, "PRAGMA cache_size = -%1"},
        {S::ReleaseCache, "PRAGMA shrink_memory"},
        {S::OpenByDeptNextName,
         "SELECT Dept FROM tblTickets WHERE Status = 'OPEN' COLLATE BINARY AND "
         "Dept COLLATE NAMES > ?1 ORDER BY Dept COLLATE NAMES LIMIT 1"},
        {S::OpenByTechNextName,
         "SELECT Tech FROM tblTickets WHERE Status = 'OPEN' COLLATE BINARY AND "
         "Tech COLLATE NAMES > ?1 ORDER BY Tech COLLATE NAMES LIMIT 1"},
        {S::ClosedByDeptNextName,
         "SELECT Dept FROM tblTickets WHERE Status = 'CLOSED' COLLATE BINARY AND "
         "Dept COLLATE NAMES > ?1 ORDER BY Dept COLLATE NAMES LIMIT 1"},
        {S::ClosedByTechNextName,
         "SELECT Tech FROM tblTickets WHERE Status = 'CLOSED' COLLATE BINARY AND "
         "Tech COLLATE NAMES > ?1 ORDER BY Tech COLLATE NAMES LIMIT 1"},
    });
    return texts;
}

} // namespace Sql::sqlite
