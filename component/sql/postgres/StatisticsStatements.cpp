/*
 * Builds the server's ticket statistics: tickets opened and closed per day in a period, the
 * backlog open before a day, closed tickets left out for unusable times, close durations and open
 * ages in seconds, and calls per name. $1 and $2 are the period's first and last days as texts; %1
 * stands where a column name goes.
 */
#include "sql/StatisticsStatements.h"

// As on the file: ISO texts compared byte by byte (COLLATE "C", as the date
// indexes hold them), durations from the texts cast to timestamps. A text that
// is no date makes the cast, and so the read, fail rather than count wrong.
// clang-format off
#define CALLED "(\"DateIn\" || ' ' || \"TimeIn\")"
// CALLED and CLOSED join a date text and a time text with a space; a null in either part makes the
// whole null.
#define CLOSED "(\"DateOut\" || ' ' || \"TimeOut\")"
// A null on either side gives false rather than null, so NOT USABLE counts a closed ticket that
// lacks a time as left out instead of dropping it from the count.
#define USABLE "COALESCE(" CLOSED " COLLATE \"C\" >= " CALLED ", false)"
#define SECONDS "CAST(round(EXTRACT(EPOCH FROM (CAST(" CLOSED " AS timestamp) - CAST(" CALLED \
    " AS timestamp)))) AS bigint)"
// BETWEEN keeps both ends: IN_PERIOD("DateIn") tests DateIn from $1 through $2 inclusive.
#define IN_PERIOD(c) "\"" c "\" COLLATE \"C\" BETWEEN $1::text AND $2::text"
// clang-format on

namespace Sql::postgres {

const std::vector<QString>& statistics()
{
    using S = StatisticsStatement;
    // In OpenAges an age under 86400 seconds (a day) is band 0, under 259200 (three days) 1, under
    // 604800 (a week) 2, under 2592000 (thirty days) 3, and older 4; a null or negative age is -1.
    static const std::vector<QString> texts = textTable<S>({
        {S::OpenedPerDay,
         "SELECT \"DateIn\" AS \"Day\", COUNT(*) AS \"Calls\", "
         "SUM(CASE WHEN \"Status\" = 'CLOSED' AND NOT " USABLE " THEN 0 ELSE 1 END) AS "
         "\"Counted\" FROM \"tblTickets\" WHERE " IN_PERIOD("DateIn") " GROUP BY \"DateIn\""},
        {S::ClosedPerDay,
         "SELECT \"DateOut\" AS \"Day\", COUNT(*) AS \"Closes\", "
         "SUM(CASE WHEN " USABLE " THEN 1 ELSE 0 END) AS \"Counted\" FROM \"tblTickets\" "
         "WHERE \"Status\" = 'CLOSED' AND " IN_PERIOD("DateOut") " GROUP BY \"DateOut\""},
        {S::OpenBefore,
         "SELECT COUNT(*) FROM \"tblTickets\" WHERE \"DateIn\" COLLATE \"C\" < $1::text AND "
         "(\"Status\" = 'OPEN' OR (\"Status\" = 'CLOSED' AND \"DateOut\" COLLATE \"C\" >= "
         "$1::text AND " USABLE "))"},
        {S::BacklogLeftOut,
         "SELECT COUNT(*) FROM \"tblTickets\" WHERE \"Status\" = 'CLOSED' AND NOT " USABLE
         " AND (\"DateIn\" COLLATE \"C\" <= $2::text OR \"DateIn\" IS NULL) AND $1::text IS NOT "
         "NULL"},
        {S::CloseSeconds,
         "SELECT \"%1\" AS \"Name\", " SECONDS " AS \"Seconds\" FROM \"tblTickets\" "
         "WHERE \"Status\" = 'CLOSED' AND " IN_PERIOD("DateOut") " AND " USABLE},
        {S::CloseTimesLeftOut,
         "SELECT COUNT(*) FROM \"tblTickets\" WHERE \"Status\" = 'CLOSED' AND NOT " USABLE
         " AND (" IN_PERIOD("DateOut") " OR (\"DateOut\" IS NULL AND " IN_PERIOD("DateIn") "))"},
        {S::OpenAges,
         "SELECT CASE WHEN \"Age\" IS NULL OR \"Age\" < 0 THEN -1 WHEN \"Age\" < 86400 THEN 0 "
         "WHEN \"Age\" < 259200 THEN 1 WHEN \"Age\" < 604800 THEN 2 WHEN \"Age\" < 2592000 THEN 3 "
         "ELSE 4 END AS \"Band\", COUNT(*) AS \"Tickets\" FROM (SELECT CAST(round(EXTRACT(EPOCH "
         "FROM (CAST($1::text AS timestamp) - CAST(" CALLED " AS timestamp)))) AS bigint) AS "
         "\"Age\" FROM \"tblTickets\" WHERE \"Status\" = 'OPEN') a GROUP BY 1"},
        {S::CallsByName,
         "SELECT \"%1\" AS \"Name\", COUNT(*) AS \"Calls\" FROM \"tblTickets\" WHERE " IN_PERIOD(
             "DateIn") " GROUP BY \"%1\""},
    });
    return texts;
}

} // namespace Sql::postgres
