#include "sql/ReportStatements.h"

// As on the embedded engine: names in the NAMES order (the function
// corvane_names gives it), other texts byte by byte (COLLATE "C"), nulls
// first in an ascending order and last in a descending one; a slice goes on
// after the sort values and ID of the last row it read. Parameters are typed
// where they stand, since a null alone says nothing of its type.
#define NAME(v) "corvane_names(" v ") COLLATE \"C\""
#define TEXT_C(c) c " COLLATE \"C\""

// After the row whose value of `c` (ascending, by NAMES) was `p`; `rest`
// orders the rows of an equal value.
#define NAME_AFTER(c, p, rest)                                                                     \
    "((" c " IS NOT NULL AND (" p                                                                  \
    "::text IS NULL OR " NAME(c) " > " NAME(p "::text") ")) OR (" c " IS NOT DISTINCT FROM " p     \
                                                        "::text AND " rest "))"
// After `p` in an ascending (ASC) or descending (DESC) byte-wise text order.
#define ASC_AFTER(c, p, rest)                                                                      \
    "(" TEXT_C(c) " > " p "::text OR (" p "::text IS NULL AND " c " IS NOT NULL) OR (" c           \
                  " IS NOT DISTINCT FROM " p "::text AND " rest "))"
#define DESC_AFTER(c, p, rest)                                                                     \
    "(" TEXT_C(c) " < " p "::text OR (" c " IS NULL AND " p "::text IS NOT NULL) OR (" c           \
                  " IS NOT DISTINCT FROM " p "::text AND " rest "))"

// Where a slice of the closed tickets begins in its report's index: after the
// last row read, as one row comparison the index can seek to. The server plans
// each statement with its values, so the comparison stays only when the last
// row's sort values are not null (a null starts no range; the slice then reads
// the index from its start, the condition before it choosing the rows).
// clang-format off
#define SEEK_AFTER(keys, values, nullable) "(ROW(" keys ") > ROW(" values ") OR " nullable ")"
#define CLOSED_DATE_AFTER                                                                           \
    "SELECT *,\"DateOut\" AS \"SortKey1\",\"ID\" AS \"SortKey2\" FROM \"tblTickets\" "               \
    "WHERE \"Status\" = 'CLOSED' AND " ASC_AFTER("\"DateOut\"", "$1", "\"ID\" > $2::bigint")         \
    " AND " SEEK_AFTER(TEXT_C("\"DateOut\"") ",\"ID\"", "$1::text,$2::bigint", "$1::text IS NULL")  \
    " ORDER BY " DATE_OUT_ASC ",\"ID\" LIMIT $3"
// After the row $1 name in column c, $2 close date, $3 ID.
#define CLOSED_NAME_AFTER(c)                                                                        \
    CLOSED_BY_KEYS(c) " AND "                                                                      \
    NAME_AFTER(c, "$1", ASC_AFTER("\"DateOut\"", "$2", "\"ID\" > $3::bigint"))                     \
    " AND " SEEK_AFTER(NAME(c) "," TEXT_C("\"DateOut\"") ",\"ID\"",                                 \
                       NAME("$1::text") ",$2::text,$3::bigint",                                    \
                       "$1::text IS NULL OR $2::text IS NULL")                                     \
    CLOSED_BY(c) " LIMIT $4"
// clang-format on

#define OPEN "SELECT * FROM \"tblTickets\" WHERE \"Status\" = 'OPEN'"
#define CLOSED "SELECT * FROM \"tblTickets\" WHERE \"Status\" = 'CLOSED'"
#define DATE_IN_DESC TEXT_C("\"DateIn\"") " DESC NULLS LAST"
#define DATE_OUT_ASC TEXT_C("\"DateOut\"") " NULLS FIRST"
#define BY_NAME(c) NAME(c) " NULLS FIRST"

#define OPEN_BY(c) " ORDER BY " BY_NAME(c) "," DATE_IN_DESC ",\"ID\" DESC"
#define OPEN_BY_KEYS(c)                                                                            \
    "SELECT *," c " AS \"SortKey1\",\"DateIn\" AS \"SortKey2\",\"ID\" AS \"SortKey3\" FROM "       \
    "\"tblTickets\" WHERE \"Status\" = 'OPEN'"
#define CLOSED_BY(c) " ORDER BY " BY_NAME(c) "," DATE_OUT_ASC ",\"ID\""
#define CLOSED_BY_KEYS(c)                                                                          \
    "SELECT *," c " AS \"SortKey1\",\"DateOut\" AS \"SortKey2\",\"ID\" AS \"SortKey3\" FROM "      \
    "\"tblTickets\" WHERE \"Status\" = 'CLOSED'"

namespace Sql::postgres {

const std::vector<QString>& reports()
{
    using S = ReportStatement;
    static const std::vector<QString> texts = textTable<S>({
        {S::OpenTickets, OPEN " ORDER BY " DATE_IN_DESC ",\"ID\" DESC"},
        {S::OpenTicketsFirst,
         "SELECT *,\"DateIn\" AS \"SortKey1\",\"ID\" AS \"SortKey2\" FROM \"tblTickets\" WHERE "
         "\"Status\" = 'OPEN' ORDER BY " DATE_IN_DESC ",\"ID\" DESC LIMIT $1"},
        {S::OpenTicketsAfter,
         "SELECT *,\"DateIn\" AS \"SortKey1\",\"ID\" AS \"SortKey2\" FROM \"tblTickets\" WHERE "
         "\"Status\" = 'OPEN' AND " DESC_AFTER("\"DateIn\"", "$1",
                                               "\"ID\" < $2::bigint") " ORDER BY " DATE_IN_DESC
                                                                      ",\"ID\" DESC LIMIT $3"},
        {S::ClosedTickets, CLOSED " ORDER BY " DATE_OUT_ASC ",\"ID\""},
        {S::ClosedTicketsFirst,
         "SELECT *,\"DateOut\" AS \"SortKey1\",\"ID\" AS \"SortKey2\" FROM \"tblTickets\" WHERE "
         "\"Status\" = 'CLOSED' ORDER BY " DATE_OUT_ASC ",\"ID\" LIMIT $1"},
        {S::ClosedTicketsAfter, CLOSED_DATE_AFTER},
        {S::OpenByDept, OPEN OPEN_BY("\"Dept\"")},
        {S::OpenByDeptFirst, OPEN_BY_KEYS("\"Dept\"") OPEN_BY("\"Dept\"") " LIMIT $1"},
        {S::OpenByDeptAfter,
         OPEN_BY_KEYS("\"Dept\"") " AND " NAME_AFTER(
             "\"Dept\"", "$1", DESC_AFTER("\"DateIn\"", "$2", "\"ID\" < $3::bigint"))
             OPEN_BY("\"Dept\"") " LIMIT $4"},
        {S::OpenByTech, OPEN OPEN_BY("\"Tech\"")},
        {S::OpenByTechFirst, OPEN_BY_KEYS("\"Tech\"") OPEN_BY("\"Tech\"") " LIMIT $1"},
        {S::OpenByTechAfter,
         OPEN_BY_KEYS("\"Tech\"") " AND " NAME_AFTER(
             "\"Tech\"", "$1", DESC_AFTER("\"DateIn\"", "$2", "\"ID\" < $3::bigint"))
             OPEN_BY("\"Tech\"") " LIMIT $4"},
        {S::OpenByPriority,
         OPEN " ORDER BY " TEXT_C("\"Priority\"") " DESC NULLS LAST," DATE_IN_DESC ",\"ID\" DESC"},
        {S::OpenByPriorityFirst, OPEN_BY_KEYS("\"Priority\"") " ORDER BY " TEXT_C(
                                     "\"Priority\"") " DESC NULLS "
                                                     "LAST," DATE_IN_DESC ",\"ID\" DESC LIMIT $1"},
        {S::OpenByPriorityAfter,
         OPEN_BY_KEYS("\"Priority\"") " AND " DESC_AFTER(
             "\"Priority\"", "$1",
             DESC_AFTER(
                 "\"DateIn\"", "$2",
                 "\"ID\" < $3::bigint")) " ORDER BY " TEXT_C("\"Priority\"") " DESC NULLS "
                                                                             "LAST," DATE_IN_DESC
                                                                             ",\"ID\" DESC LIMIT "
                                                                             "$4"},
        {S::ClosedByDept, CLOSED CLOSED_BY("\"Dept\"")},
        {S::ClosedByDeptFirst, CLOSED_BY_KEYS("\"Dept\"") CLOSED_BY("\"Dept\"") " LIMIT $1"},
        {S::ClosedByDeptAfter, CLOSED_NAME_AFTER("\"Dept\"")},
        {S::ClosedByTech, CLOSED CLOSED_BY("\"Tech\"")},
        {S::ClosedByTechFirst, CLOSED_BY_KEYS("\"Tech\"") CLOSED_BY("\"Tech\"") " LIMIT $1"},
        {S::ClosedByTechAfter, CLOSED_NAME_AFTER("\"Tech\"")},
        {S::DeptList, "SELECT * FROM \"tblDepts\" ORDER BY " BY_NAME("\"Dept\"") ",\"ID\""},
        {S::DeptListFirst, "SELECT *,\"Dept\" AS \"SortKey1\",\"ID\" AS \"SortKey2\" FROM "
                           "\"tblDepts\" ORDER BY " BY_NAME("\"Dept\"") ",\"ID\" LIMIT $1"},
        {S::DeptListAfter,
         "SELECT *,\"Dept\" AS \"SortKey1\",\"ID\" AS \"SortKey2\" FROM \"tblDepts\" "
         "WHERE " NAME_AFTER("\"Dept\"", "$1", "\"ID\" > $2::bigint") " ORDER BY " BY_NAME(
             "\"Dept\"") ",\"ID\" LIMIT $3"},
        {S::TicketOpen,
         "SELECT * FROM \"tblTickets\" WHERE \"TicketID\" = $1::text ORDER BY \"ID\""},
        {S::TicketOpenFirst, "SELECT *,\"ID\" AS \"SortKey1\" FROM \"tblTickets\" WHERE "
                             "\"TicketID\" = $1::text ORDER BY \"ID\" LIMIT $2"},
        {S::TicketOpenAfter, "SELECT *,\"ID\" AS \"SortKey1\" FROM \"tblTickets\" WHERE "
                             "\"TicketID\" = $1::text AND \"ID\" > $2::bigint ORDER BY \"ID\" "
                             "LIMIT $3"},
        // Every transaction the report connection begins reads only; the
        // server keeps its own cache, so there is none to give back.
        {S::ReadOnly, "SET default_transaction_read_only = on"},
    });
    return texts;
}

} // namespace Sql::postgres
