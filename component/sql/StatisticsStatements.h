#pragma once

#include "Dialect.h"

namespace Sql {

// The statistics window's figures. Every period is ?1 first day, ?2 last day
// (ISO dates, both days in). A closed ticket's times can be used when it has
// both dates and both times and was closed no earlier than it was called;
// durations are whole seconds. %1 in a text is the column a figure is grouped
// by, one of the ticket columns the caller names (never typed text).
enum class StatisticsStatement
{
    // Per call day of the period: the calls, and of them those that count in
    // the backlog (open, or closed with usable times).
    OpenedPerDay,
    // Per close day of the period: the closes, and of them the usable ones.
    ClosedPerDay,
    // Tickets open at the start of the period: called before it, still open
    // or closed (usable) on its first day or later.
    OpenBefore,
    // Closed tickets without usable times called by the period's end: left
    // out of the backlog.
    BacklogLeftOut,
    // Of the tickets closed in the period with usable times: the group (%1)
    // and the seconds from call to close, one row each.
    CloseSeconds,
    // Closed tickets of the period (by close day, or by call day without one)
    // whose times cannot be used.
    CloseTimesLeftOut,
    // The open tickets counted by age at ?1 (an ISO date and time): band 0
    // under a day, 1 under 3 days, 2 under 7, 3 under 30, 4 older; -1 a call
    // without a usable time or after ?1.
    OpenAges,
    // The calls of the period counted by the value of %1, as stored.
    CallsByName,
};

namespace sqlite {
TESSALY_EXPORT const std::vector<QString>& statistics();
}
namespace postgres {
TESSALY_EXPORT const std::vector<QString>& statistics();
}

inline const QString& sql(SqlDialect dialect, StatisticsStatement id)
{
    return choose(dialect, id, &sqlite::statistics, &postgres::statistics);
}

} // namespace Sql
