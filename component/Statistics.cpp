/*
 * Computes the statistics window's figures from the engine's per-day and per-row results. Each
 * public read binds the period as ISO text, runs its statements inside one read transaction, and
 * does the grouping, bucketing and sorting in C++ after the commit. The Groups helper merges names
 * that differ only in letter case, and percentile turns sorted close times into medians and 90th
 * percentiles. Day, week and month steps come from stepStart and nextStep, and stepFor chooses
 * among them by the period's length.
 */
#include "Statistics.h"

#include "AppError.h"
#include "DbConnection.h"
#include "NameOrder.h"
#include "ReportData.h"
#include "Transaction.h"
#include "sql/StatisticsStatements.h"

#include <QHash>
#include <algorithm>
#include <cmath>

namespace Statistics {

namespace {

using Sql::StatisticsStatement;

// The returned name is put into the statement text with arg(), so it must be one of these fixed
// column names. An out-of-range enum value falls back to Priority.
QString column(Group by)
{
    switch (by) {
    case Group::Priority:
        return QStringLiteral("Priority");
    case Group::Technician:
        return QStringLiteral("Tech");
    case Group::Department:
        return QStringLiteral("Dept");
    case Group::Location:
        return QStringLiteral("Location");
    case Group::Caller:
        return QStringLiteral("Caller");
    }
    return QStringLiteral("Priority");
}

QString text(const QDate& date)
{
    return date.toString(Qt::ISODate);
}

QVariantList periodParams(const Period& period)
{
    // Period::isValid also fails when either day is invalid, so a half-set period is refused here
    // with code 5 before any statement runs.
    if (!period.isValid())
        throw AppError(5, QStringLiteral("The period's first day must not be after its last."));
    return {text(period.from), text(period.to)};
}

// A day as the engine hands it back: typed, or the stored text.
QDate dayOf(const QVariant& value)
{
    if (value.typeId() == QMetaType::QDate)
        return value.toDate();
    return QDate::fromString(value.toString(), Qt::ISODate);
}

// A statement that returns no row counts as 0; otherwise the first column of the first row is the
// count.
qint64 count(DbConnection& db, StatisticsStatement id, const QVariantList& params)
{
    const DbResult result = db.execute(Sql::sql(db.dialect(), id), params);
    return result.rows.isEmpty() ? 0 : result.rows.first().value(0).toLongLong();
}

// Case-insensitive groups of stored names, as the grouped reports make them;
// each keeps the spelling first in the name order.
template <typename Value> struct Groups
{
    struct Entry
    {
        QString name;
        Value value{};
    };
    QHash<QString, qsizetype> index;
    QHash<QString, qsizetype> spellings; // each stored spelling met, to its group
    QList<Entry> entries;

    // The returned reference is used before the next call, because appending to entries can move
    // the stored values.
    Value& at(const QVariant& stored)
    {
        const QString name = stored.toString();
        // Most rows repeat a spelling already met: no folding for them.
        const auto seen = spellings.constFind(name);
        if (seen != spellings.constEnd())
            return entries[*seen].value;
        // For a spelling not met before, the case-folded key finds its group. If the spelling
        // sorts earlier in name order, it replaces the shown name; then the spelling is remembered
        // for later rows.
        const QString key = name.toCaseFolded();
        auto it = index.constFind(key);
        if (it == index.constEnd()) {
            it = index.insert(key, entries.size());
            entries.append({name, {}});
        } else if (compareNames(name, entries[*it].name) < 0) {
            entries[*it].name = name;
        }
        spellings.insert(name, *it);
        return entries[*it].value;
    }
};

// Lower ranks are more urgent: HIGH is 0, MEDIUM is 1, LOW is 2, matched in any letter case. Any
// other value ranks 3, after LOW.
int priorityRank(const QString& priority)
{
    static const QStringList order{QStringLiteral("HIGH"), QStringLiteral("MEDIUM"),
                                   QStringLiteral("LOW")};
    const qsizetype at = order.indexOf(priority.toUpper());
    return at < 0 ? static_cast<int>(order.size()) : static_cast<int>(at);
}

QDate stepStart(Step step, const QDate& day)
{
    switch (step) {
    case Step::Day:
        return day;
    case Step::Week:
        // dayOfWeek is 1 for Monday, so a Wednesday (3) moves back 2 days to its Monday.
        return day.addDays(1 - day.dayOfWeek());
    case Step::Month:
        return QDate(day.year(), day.month(), 1);
    }
    return day;
}

QDate nextStep(Step step, const QDate& start)
{
    switch (step) {
    case Step::Day:
        return start.addDays(1);
    case Step::Week:
        return start.addDays(7);
    case Step::Month:
        return start.addMonths(1);
    }
    return start.addDays(1);
}

} // namespace

Period preset(Preset which, const QDate& today)
{
    switch (which) {
    case Preset::ThisWeek:
        // Monday of the current week through today; on a Monday the period is that one day.
        return {today.addDays(1 - today.dayOfWeek()), today};
    case Preset::LastFourWeeks:
        // Today minus 27 days plus today gives 28 days.
        return {today.addDays(-27), today};
    case Preset::ThisQuarter:
        // Maps month 5 to (4/3)*3+1 = 4, the quarter's first month.
        return {QDate(today.year(), (today.month() - 1) / 3 * 3 + 1, 1), today};
    case Preset::LastTwelveMonths:
        return {today.addMonths(-12).addDays(1), today};
    }
    return {today, today};
}

Step stepFor(const Period& period)
{
    // Both ends count, so a period from a day to the same day is 1 day. Up to 31 days is stepped
    // by day, 32 to 182 days by week, and longer periods by month.
    const qint64 days = period.from.daysTo(period.to) + 1;
    if (days <= 31)
        return Step::Day;
    if (days <= qint64(26) * 7)
        return Step::Week;
    return Step::Month;
}

Activity activity(DbConnection& db, const Period& period)
{
    const QVariantList params = periodParams(period);
    Activity out;
    out.step = stepFor(period);

    // All four reads share one snapshot, so the opening backlog, the per-day changes and the
    // left-out count agree.
    Transaction read(db, Transaction::Kind::Read);
    // Per day: calls, closes, and the change of the backlog.
    QHash<QDate, StepRow> days;
    QHash<QDate, qint64> change;
    for (const QVariantList& row :
         db.execute(Sql::sql(db.dialect(), StatisticsStatement::OpenedPerDay), params).rows) {
        const QDate day = dayOf(row.value(0));
        days[day].opened += row.value(1).toLongLong();
        change[day] += row.value(2).toLongLong();
    }
    for (const QVariantList& row :
         db.execute(Sql::sql(db.dialect(), StatisticsStatement::ClosedPerDay), params).rows) {
        const QDate day = dayOf(row.value(0));
        days[day].closed += row.value(1).toLongLong();
        change[day] -= row.value(2).toLongLong();
    }
    // The backlog before the period uses only the first day as its parameter. The walk below adds
    // each day's change to it to get the open count at each step's end.
    qint64 open = count(db, StatisticsStatement::OpenBefore, {params.first()});
    out.leftOut = count(db, StatisticsStatement::BacklogLeftOut, params);
    read.commit();

    // The first step starts at period.from but ends where its aligned step ends. For example, from
    // the 15th with monthly steps, the first row runs from the 15th to that month's last day, and
    // the next row starts on the 1st. The last row is cut at period.to.
    for (QDate start = period.from; start <= period.to;) {
        StepRow step;
        step.first = start;
        const QDate next = nextStep(out.step, stepStart(out.step, start));
        step.last = std::min(next.addDays(-1), period.to);
        for (QDate day = step.first; day <= step.last; day = day.addDays(1)) {
            const auto it = days.constFind(day);
            if (it != days.constEnd()) {
                step.opened += it->opened;
                step.closed += it->closed;
            }
            // Days with no calls or closes have no entry; change.value gives 0 for them.
            open += change.value(day);
        }
        step.openAtEnd = open;
        out.rows.append(step);
        start = next;
    }
    return out;
}

double percentile(const QList<qint64>& sorted, double p)
{
    if (sorted.isEmpty())
        return 0;
    // With sorted {10,20,30,40} and p 0.9, position is 2.7, so the result is 30 + (40-30)*0.7 =
    // 37. A single value is its own percentile because above is clamped to the last index.
    const double position = p * static_cast<double>(sorted.size() - 1);
    const auto below = static_cast<qsizetype>(std::floor(position));
    const qsizetype above = std::min(below + 1, sorted.size() - 1);
    const double fraction = position - static_cast<double>(below);
    return static_cast<double>(sorted[below]) +
           (static_cast<double>(sorted[above] - sorted[below])) * fraction;
}

CloseTimes closeTimes(DbConnection& db, const Period& period, Group by)
{
    const QVariantList params = periodParams(period);
    CloseTimes out;
    Groups<QList<qint64>> groups;
    {
        Transaction read(db, Transaction::Kind::Read);
        const DbResult result = db.execute(
            Sql::sql(db.dialect(), StatisticsStatement::CloseSeconds).arg(column(by)), params);
        for (const QVariantList& row : result.rows)
            groups.at(row.value(0)).append(row.value(1).toLongLong());
        out.leftOut = count(db, StatisticsStatement::CloseTimesLeftOut, params);
        read.commit();
    }
    // Each group's seconds are sorted before the percentiles are taken, then turned into hours by
    // dividing by 3600.
    for (auto& entry : groups.entries) {
        std::sort(entry.value.begin(), entry.value.end());
        out.rows.append({entry.name, entry.value.size(), percentile(entry.value, 0.5) / 3600.0,
                         percentile(entry.value, 0.9) / 3600.0});
    }
    // When grouping by priority, the known priorities come first in urgency order, and unknown
    // ones after them in name order. Every other grouping is ordered by name only.
    std::sort(out.rows.begin(), out.rows.end(), [by](const CloseTimeRow& a, const CloseTimeRow& b) {
        if (by == Group::Priority && priorityRank(a.group) != priorityRank(b.group))
            return priorityRank(a.group) < priorityRank(b.group);
        return nameLess(a.group, b.group);
    });
    return out;
}

QString ageBandName(int band)
{
    static const char* const names[Ages::Bands] = {"< 1 day", "1-3 days", "3-7 days", "7-30 days",
                                                   "30+ days"};
    return band >= 0 && band < Ages::Bands ? QString::fromLatin1(names[band]) : QString();
}

Ages openAges(DbConnection& db, const QDateTime& now)
{
    Ages out;
    Transaction read(db, Transaction::Kind::Read);
    // now is passed in the stored date-time text form, so the statement can compare it with the
    // stored call times.
    const DbResult result = db.execute(Sql::sql(db.dialect(), StatisticsStatement::OpenAges),
                                       {now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))});
    read.commit();
    for (const QVariantList& row : result.rows) {
        const qint64 band = row.value(0).toLongLong();
        const qint64 tickets = row.value(1).toLongLong();
        // The statement numbers the bands. A band number outside 0 to 4 has its tickets counted as
        // left out rather than dropped.
        if (band >= 0 && band < Ages::Bands)
            out.tickets[band] += tickets;
        else
            out.leftOut += tickets;
    }
    return out;
}

QList<NameCount> topTen(DbConnection& db, const Period& period, Group by)
{
    const QVariantList params = periodParams(period);
    Groups<qint64> groups;
    Transaction read(db, Transaction::Kind::Read);
    const DbResult result = db.execute(
        Sql::sql(db.dialect(), StatisticsStatement::CallsByName).arg(column(by)), params);
    read.commit();
    for (const QVariantList& row : result.rows)
        groups.at(row.value(0)) += row.value(1).toLongLong();
    QList<NameCount> out;
    for (const auto& entry : groups.entries)
        out.append({entry.name, entry.value});
    // Most calls first; equal counts fall back to name order so the cut at ten is repeatable.
    std::sort(out.begin(), out.end(), [](const NameCount& a, const NameCount& b) {
        return a.calls != b.calls ? a.calls > b.calls : nameLess(a.name, b.name);
    });
    if (out.size() > 10)
        out.resize(10);
    return out;
}

std::unique_ptr<DbConnection> connect(const QString& programFolder)
{
    auto db = ReportData::connect(programFolder);
    // A read scans the tickets more than once: the pages of the first scan
    // serve the next (memory taken as pages are read, given back at close).
    ReportData::keepPages(*db);
    return db;
}

} // namespace Statistics
