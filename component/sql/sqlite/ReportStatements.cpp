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

// The sets grouped by name, in the order of the names' sort keys: the
// ticket's row of tblTicketOrder read first, through its index.
#define TICKETS "t.ID,t.TicketID,t.Caller,t.Dept,t.Phone1,t.Ext1,t.Email,t.DateIn,t.TimeIn," \
    "t.Tech,t.Problem,t.Location,t.Status,t.Priority,t.Solution,t.DateOut,t.TimeOut,t.ModDate"
#define ORDERED(keys, status) "SELECT " TICKETS keys " FROM tblTicketOrder o CROSS JOIN " \
    "tblTickets t ON t.ID = o.ID WHERE o.Status = '" status "' COLLATE BINARY"
#define OPEN_BY_NAME_KEYS(k) ",o." k " AS SortKey1,o.DateIn AS SortKey2,o.ID AS SortKey3"
#define OPEN_BY_NAME_FIRST(k) ORDERED(OPEN_BY_NAME_KEYS(k), "OPEN")                        \
    " ORDER BY o." k ",o.DateIn DESC,o.ID DESC LIMIT ?1"
// After the row ?1 key, ?2 call date, ?3 ID (a filled key is never null).
#define OPEN_BY_NAME_AFTER(k) ORDERED(OPEN_BY_NAME_KEYS(k), "OPEN")                        \
    " AND (o." k " > ?1 OR (o." k " = ?1 AND (o.DateIn < ?2 OR (o.DateIn IS NULL AND ?2 IS " \
    "NOT NULL) OR (o.DateIn IS ?2 AND o.ID < ?3))))"                                       \
    " ORDER BY o." k ",o.DateIn DESC,o.ID DESC LIMIT ?4"
#define CLOSED_BY_NAME_KEYS(k) ",o." k " AS SortKey1,o.DateOut AS SortKey2,o.ID AS SortKey3"
#define CLOSED_BY_NAME_FIRST(k) ORDERED(CLOSED_BY_NAME_KEYS(k), "CLOSED")                  \
    " ORDER BY o." k ",o.DateOut,o.ID LIMIT ?1"
// Ranges of the index merged in order: later keys, the same key after the
// date, the same key after a null date.
#define CLOSED_BY_NAME_AFTER(k)                                                            \
    ORDERED(CLOSED_BY_NAME_KEYS(k), "CLOSED") " AND o." k " > ?1"                           \
    " UNION ALL " ORDERED(CLOSED_BY_NAME_KEYS(k), "CLOSED") " AND o." k " = ?1"             \
        " AND (o.DateOut,o.ID) > (?2,?3)"                                                  \
    " UNION ALL " ORDERED(CLOSED_BY_NAME_KEYS(k), "CLOSED") " AND o." k " = ?1"             \
        " AND ?2 IS NULL AND (o.DateOut IS NOT NULL OR o.ID > ?3)"                         \
    " ORDER BY SortKey1,SortKey2,SortKey3 LIMIT ?4"
#define NEXT_NAME(c, k, status) "SELECT t." c " FROM tblTicketOrder o CROSS JOIN tblTickets t " \
    "ON t.ID = o.ID WHERE o.Status = '" status "' COLLATE BINARY AND o." k " > ?1 ORDER BY o." \
    k " LIMIT 1"
// Read whole, a set is cheapest scanned in the table's order and sorted by the
// collation: the name indexes' order would visit the table's pages at random.
#define WHOLE_OPENBYDEPT "SELECT * FROM tblTickets WHERE Status = 'OPEN' ORDER BY Dept COLLATE NAMES,DateIn DESC,ID DESC"
#define WHOLE_OPENBYTECH "SELECT * FROM tblTickets WHERE Status = 'OPEN' ORDER BY Tech COLLATE NAMES,DateIn DESC,ID DESC"
#define WHOLE_CLOSEDBYDEPT "SELECT * FROM tblTickets WHERE Status = 'CLOSED' ORDER BY Dept COLLATE NAMES,DateOut,ID"
#define WHOLE_CLOSEDBYTECH "SELECT * FROM tblTickets WHERE Status = 'CLOSED' ORDER BY Tech COLLATE NAMES,DateOut,ID"
// clang-format on

namespace Sql::sqlite {

// Names sort in the NAMES order, the order a person expects: through the sort
// keys of tblTicketOrder, or (the ByCollation forms and the department list)
// by the connection's collation NAMES. A slice goes on after the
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
        {S::OpenByDeptByCollationFirst,
         "SELECT *,Dept AS SortKey1,DateIn AS SortKey2,ID AS SortKey3 FROM tblTickets "
         "WHERE Status = 'OPEN' COLLATE BINARY ORDER BY Dept COLLATE NAMES,DateIn DESC,ID DESC "
         "LIMIT ?1"},
        {S::OpenByDeptByCollationAfter,
         "SELECT *,Dept AS SortKey1,DateIn AS SortKey2,ID AS SortKey3 FROM tblTickets "
         "WHERE Status = 'OPEN' COLLATE BINARY AND (Dept COLLATE NAMES > ?1 OR (?1 IS NULL AND "
         "Dept IS NOT NULL) "
         "OR (Dept IS ?1 AND (DateIn < ?2 OR (DateIn IS NULL AND ?2 IS NOT NULL) "
         "OR (DateIn IS ?2 AND ID < ?3)))) "
         "ORDER BY Dept COLLATE NAMES,DateIn DESC,ID DESC LIMIT ?4"},
        {S::OpenByTechByCollationFirst,
         "SELECT *,Tech AS SortKey1,DateIn AS SortKey2,ID AS SortKey3 FROM tblTickets "
         "WHERE Status = 'OPEN' COLLATE BINARY ORDER BY Tech COLLATE NAMES,DateIn DESC,ID DESC "
         "LIMIT ?1"},
        {S::OpenByTechByCollationAfter,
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
        {S::ClosedByDeptByCollationFirst,
         CLOSED_FROM(
             "Dept AS SortKey1,DateOut AS SortKey2,ID AS SortKey3") " ORDER BY Dept COLLATE "
                                                                    "NAMES,DateOut,ID LIMIT ?1"},
        {S::ClosedByDeptByCollationAfter,
         CLOSED_AFTER_NAME("Dept AS SortKey1,DateOut AS SortKey2,ID AS SortKey3", "Dept")},
        {S::ClosedByTechByCollationFirst,
         CLOSED_FROM(
             "Tech AS SortKey1,DateOut AS SortKey2,ID AS SortKey3") " ORDER BY Tech COLLATE "
                                                                    "NAMES,DateOut,ID LIMIT ?1"},
        {S::ClosedByTechByCollationAfter,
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
        {S::OpenByDeptNextName, NEXT_NAME("Dept", "DeptKey", "OPEN")},
        {S::OpenByTechNextName, NEXT_NAME("Tech", "TechKey", "OPEN")},
        {S::ClosedByDeptNextName, NEXT_NAME("Dept", "DeptKey", "CLOSED")},
        {S::ClosedByTechNextName, NEXT_NAME("Tech", "TechKey", "CLOSED")},
        {S::OpenByDept, WHOLE_OPENBYDEPT},
        {S::OpenByDeptByCollation, WHOLE_OPENBYDEPT},
        {S::OpenByDeptFirst, OPEN_BY_NAME_FIRST("DeptKey")},
        {S::OpenByDeptAfter, OPEN_BY_NAME_AFTER("DeptKey")},
        {S::OpenByTech, WHOLE_OPENBYTECH},
        {S::OpenByTechByCollation, WHOLE_OPENBYTECH},
        {S::OpenByTechFirst, OPEN_BY_NAME_FIRST("TechKey")},
        {S::OpenByTechAfter, OPEN_BY_NAME_AFTER("TechKey")},
        {S::ClosedByDept, WHOLE_CLOSEDBYDEPT},
        {S::ClosedByDeptByCollation, WHOLE_CLOSEDBYDEPT},
        {S::ClosedByDeptFirst, CLOSED_BY_NAME_FIRST("DeptKey")},
        {S::ClosedByDeptAfter, CLOSED_BY_NAME_AFTER("DeptKey")},
        {S::ClosedByTech, WHOLE_CLOSEDBYTECH},
        {S::ClosedByTechByCollation, WHOLE_CLOSEDBYTECH},
        {S::ClosedByTechFirst, CLOSED_BY_NAME_FIRST("TechKey")},
        {S::ClosedByTechAfter, CLOSED_BY_NAME_AFTER("TechKey")},
    });
    return texts;
}

} // namespace Sql::sqlite
