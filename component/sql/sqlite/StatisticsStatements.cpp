/*
 * Holds the SQLite statements behind the ticket statistics: calls and closes per day, the backlog
 * at a day's start, close durations, the ages of open tickets and calls per name. A closed ticket
 * whose close time is missing or earlier than its call is left out of the counted figures and
 * durations, and the LeftOut queries count such tickets.
 */
#include "sql/StatisticsStatements.h"

// Dates and times are ISO text, so a call and a close compare as text and
// julianday reads them. A comparison with a null is null, hence COALESCE.
// clang-format off
#define CALLED "DateIn || ' ' || TimeIn"
// Null when either part is null, since || with a null gives null.
#define CLOSED "DateOut || ' ' || TimeOut"
// 1 when the close is not earlier than the call, 0 when it is earlier or either text is null. For
// example, a call at 09:00 and a close at 08:00 on the same day compare as text to 0.
#define USABLE "COALESCE(" CLOSED " >= " CALLED ", 0)"
// Whole seconds between call and close: julianday counts days, so a gap of 1.5 days becomes
// 129600.
#define SECONDS "CAST(ROUND((julianday(" CLOSED ") - julianday(" CALLED ")) * 86400.0) AS INTEGER)"
// clang-format on

namespace Sql::sqlite {

const std::vector<QString>& statistics()
{
    using S = StatisticsStatement;
    // OpenAges bands ages in seconds. Under 86400 (one day) is band 0, under three days 1, under
    // seven days 2, under thirty days 3, and older 4. A missing call time, or one after ?1, gives
    // -1. The %1 in CloseSeconds and CallsByName is a column the caller names, by which rows are
    // labelled or grouped.
    static const std::vector<QString> texts = textTable<S>({
        {S::OpenedPerDay,
         "SELECT DateIn AS Day, COUNT(*) AS Calls, "
         "SUM(CASE WHEN Status = 'CLOSED' AND NOT " USABLE " THEN 0 ELSE 1 END) AS Counted "
         "FROM tblTickets WHERE DateIn BETWEEN ?1 AND ?2 GROUP BY DateIn"},
        {S::ClosedPerDay,
         "SELECT DateOut AS Day, COUNT(*) AS Closes, SUM(" USABLE ") AS Counted "
         "FROM tblTickets WHERE Status = 'CLOSED' AND DateOut BETWEEN ?1 AND ?2 GROUP BY DateOut"},
        {S::OpenBefore, "SELECT COUNT(*) FROM tblTickets WHERE DateIn < ?1 AND (Status = 'OPEN' OR "
                        "(Status = 'CLOSED' AND DateOut >= ?1 AND " USABLE "))"},
        {S::BacklogLeftOut,
         "SELECT COUNT(*) FROM tblTickets WHERE Status = 'CLOSED' AND NOT " USABLE
         " AND (DateIn <= ?2 OR DateIn IS NULL)"},
        {S::CloseSeconds, "SELECT %1 AS Name, " SECONDS " AS Seconds FROM tblTickets "
                          "WHERE Status = 'CLOSED' AND DateOut BETWEEN ?1 AND ?2 AND " USABLE},
        {S::CloseTimesLeftOut,
         "SELECT COUNT(*) FROM tblTickets WHERE Status = 'CLOSED' AND NOT " USABLE
         " AND (DateOut BETWEEN ?1 AND ?2 OR (DateOut IS NULL AND DateIn BETWEEN ?1 AND ?2))"},
        {S::OpenAges,
         "SELECT CASE WHEN Age IS NULL OR Age < 0 THEN -1 WHEN Age < 86400 THEN 0 "
         "WHEN Age < 259200 THEN 1 WHEN Age < 604800 THEN 2 WHEN Age < 2592000 THEN 3 ELSE 4 END "
         "AS Band, COUNT(*) AS Tickets FROM (SELECT CAST(ROUND((julianday(?1) - julianday(" CALLED
         ")) * 86400.0) AS INTEGER) AS Age FROM tblTickets WHERE Status = 'OPEN') GROUP BY Band"},
        {S::CallsByName,
         "SELECT %1 AS Name, COUNT(*) AS Calls FROM tblTickets WHERE DateIn BETWEEN ?1 AND ?2 "
         "GROUP BY %1"},
    });
    return texts;
}

} // namespace Sql::sqlite
