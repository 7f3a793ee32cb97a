#pragma once

#include "TessalyExport.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <memory>

class DbConnection;

// The figures of the statistics window, computed by the engine (counts and
// durations in SQL of each dialect) and put together here, alike on both
// engines. Names that differ only in letter case are one group, as the
// grouped reports group them, shown in the spelling that comes first in the
// name order; no name and an empty one are one group too. Each read runs in
// one snapshot, so its figures agree with each other; a failure is thrown as
// AppError.
namespace Statistics {

// Both days belong to the period.
struct Period
{
    QDate from;
    QDate to;
    bool isValid() const { return from.isValid() && to.isValid() && from <= to; }
};

// The period presets, as of `today`: this week from its Monday, the last 4
// weeks (28 days), this quarter from its first day, the last 12 months.
enum class Preset
{
    ThisWeek,
    LastFourWeeks,
    ThisQuarter,
    LastTwelveMonths,
};
TESSALY_EXPORT Period preset(Preset which, const QDate& today);

// What a period is counted per: days up to 31 days, weeks (from Monday) up
// to 26 weeks, months beyond.
enum class Step
{
    Day,
    Week,
    Month,
};
TESSALY_EXPORT Step stepFor(const Period& period);

// The tickets' column a figure is grouped by.
enum class Group
{
    Priority,
    Technician,
    Department,
    Location,
    Caller,
};

// Charts 1 and 2: per step of the period (the first and last cut to the
// period), the calls and closes in it and the tickets open at its end.
struct StepRow
{
    QDate first;
    QDate last;
    qint64 opened = 0;
    qint64 closed = 0;
    qint64 openAtEnd = 0;
};
struct Activity
{
    Step step = Step::Day;
    QList<StepRow> rows;
    // Closed tickets whose times cannot be used, kept out of the backlog.
    qint64 leftOut = 0;
};
TESSALY_EXPORT Activity activity(DbConnection& db, const Period& period);

// Chart 3: time from call to close of the tickets closed in the period, per
// group, in hours: the median and the 90th percentile (linear between the
// nearest ranks). Priorities come most urgent first, names in name order.
struct CloseTimeRow
{
    QString group;
    qint64 tickets = 0;
    double medianHours = 0;
    double p90Hours = 0;
};
struct CloseTimes
{
    QList<CloseTimeRow> rows;
    // Closed in the period but without usable times (no close time, a close
    // before the call): not in the rows.
    qint64 leftOut = 0;
};
TESSALY_EXPORT CloseTimes closeTimes(DbConnection& db, const Period& period,
                                     Group by = Group::Priority);

// Chart 4: the open tickets by their age at `now`, in five bands.
struct Ages
{
    static constexpr int Bands = 5;
    qint64 tickets[Bands] = {};
    // Open tickets without a usable call time, or called after `now`.
    qint64 leftOut = 0;
};
TESSALY_EXPORT QString ageBandName(int band);
TESSALY_EXPORT Ages openAges(DbConnection& db, const QDateTime& now);

// Chart 5: the ten names (department, location or caller) with the most calls
// in the period, most first, equal counts in name order.
struct NameCount
{
    QString name;
    qint64 calls = 0;
};
TESSALY_EXPORT QList<NameCount> topTen(DbConnection& db, const Period& period, Group by);

// The percentile p (0 to 1) of sorted values, linear between nearest ranks.
TESSALY_EXPORT double percentile(const QList<qint64>& sorted, double p);

// The connection the figures are read on: the reports' read-only one.
TESSALY_EXPORT std::unique_ptr<DbConnection> connect(const QString& programFolder);

} // namespace Statistics
