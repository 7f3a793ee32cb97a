/*
 * Checks the statistics figures against tickets whose numbers are worked out by hand, and runs
 * each check on both engines. add() inserts a ticket straight into tblTickets with SQL, and
 * addDesk() puts nine tickets around the week of 2 June 2025. Each test then opens a connection
 * through Statistics::connect and compares the rows of activity, closeTimes, openAges or topTen
 * for a Period. The tests add their tickets before opening the connection. The last test checks
 * preset periods and their step sizes without a database.
 */
#include "Statistics.h"

#include "ComponentFixture.h"

#include <QDate>

// The statistics' figures, on a small desk whose numbers are worked out by
// hand. The week of Monday 2 June 2025 is the period; the times are those
// the tickets below give.
class StatisticsTest : public BothEngines
{
protected:
    using Period = Statistics::Period;

    // One ticket row as text. Dates and times are kept in separate fields, matching the
    // DateIn/TimeIn and DateOut/TimeOut columns.
    struct Ticket
    {
        const char* key;
        const char* dept;
        const char* priority;
        const char* status;
        const char* dateIn;
        const char* timeIn;
        const char* dateOut; // nullptr: none
        const char* timeOut;
        // The default caller lets most rows give only eight values; the callers set in the desk
        // create the ties that topTen must order.
        const char* caller = "Carl Caller";
    };

    // text() turns nullptr into a null QVariant, so a missing close date or time is stored as NULL
    // and not as an empty string. Tech and Location are the same for every row.
    void add(const Ticket& t)
    {
        const auto text = [](const char* value) {
            return value ? QVariant(QString::fromUtf8(value)) : QVariant();
        };
        inst.exec(QStringLiteral("INSERT INTO \"tblTickets\" (\"TicketID\", \"Caller\", \"Dept\", "
                                 "\"Tech\", \"Location\", \"Status\", \"Priority\", \"DateIn\", "
                                 "\"TimeIn\", \"DateOut\", \"TimeOut\") "
                                 "VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11)"),
                  {text(t.key), text(t.caller), text(t.dept), QStringLiteral("Anna Abbott"),
                   QStringLiteral("Main Campus"), text(t.status), text(t.priority), text(t.dateIn),
                   text(t.timeIn), text(t.dateOut), text(t.timeOut)});
    }

    // The desk of the hand-worked figures.
    void addDesk()
    {
        // The worked close times are T-1 0 h, T-2 26 h, T-3 48 h (4 June 08:00 to 6 June 08:00)
        // and T-4 96 h (30 May 16:00 to 3 June 16:00).
        const Ticket desk[] = {
            // closed the minute it was opened: 0 hours
            {"T-1", "Accounting", "HIGH", "CLOSED", "2025-06-02", "09:00:00", "2025-06-02",
             "09:00:00", "Zoe Zimmer"},
            // 26 hours; the department's name in other letter cases
            {"T-2", "accounting", "HIGH", "CLOSED", "2025-06-03", "10:00:00", "2025-06-04",
             "12:00:00", "zoe zimmer"},
            {"T-3", "ACCOUNTING", "HIGH", "CLOSED", "2025-06-04", "08:00:00", "2025-06-06",
             "08:00:00", "Al Adams"},
            // open across the period's start, closed in it: 96 hours
            {"T-4", "Billing", "LOW", "CLOSED", "2025-05-30", "16:00:00", "2025-06-03", "16:00:00"},
            // open across the period's start and still open
            {"T-5", "Billing", "MEDIUM", "OPEN", "2025-05-28", "12:00:00", nullptr, nullptr},
            // closed without a close time
            {"T-6", "Billing", "MEDIUM", "CLOSED", "2025-06-05", "11:00:00", "2025-06-05", nullptr,
             "Al Adams"},
            // closed before it was called
            {"T-7", "Zeta", "LOW", "CLOSED", "2025-06-06", "15:00:00", "2025-06-06", "14:00:00"},
            {"T-8", "Zeta", "HIGH", "OPEN", "2025-06-07", "23:30:00", nullptr, nullptr},
            // long before the period: in none of its figures
            {"T-9", "Billing", "HIGH", "CLOSED", "2025-05-01", "09:00:00", "2025-05-02",
             "09:00:00"},
        };
        // Tickets go in one at a time through add(), in table order.
        for (const Ticket& t : desk)
            add(t);
    }

    // A fresh connection for each test, opened through Statistics' own connect on the installation
    // folder.
    std::unique_ptr<DbConnection> connection() { return Statistics::connect(inst.folder()); }

    // Monday to Sunday with both ends included: seven days.
    static Period week() { return {QDate(2025, 6, 2), QDate(2025, 6, 8)}; }
};

TEST_P(StatisticsTest, CallsClosesAndBacklogPerDay)
{
    addDesk();
    auto db = connection();
    // A seven-day period is cut into Day steps.
    const Statistics::Activity activity = Statistics::activity(*db, week());
    EXPECT_EQ(activity.step, Statistics::Step::Day);
    // Day by day from Monday: calls, closes, open at the day's end (T-4 and
    // T-5 open at the start; T-6 and T-7 have no usable times).
    const qint64 expected[7][3] = {{1, 1, 2}, {1, 1, 2}, {1, 1, 2}, {1, 1, 2},
                                   {1, 2, 1}, {1, 0, 2}, {0, 0, 2}};
    // Trace: Monday opens and closes T-1 and ends with T-4 and T-5 open; Tuesday opens T-2 and
    // closes T-4; Friday ends with only T-5 open once T-3 closes; Saturday opens T-8.
    ASSERT_EQ(activity.rows.size(), 7);
    for (int d = 0; d < 7; ++d) {
        const Statistics::StepRow& row = activity.rows[d];
        EXPECT_EQ(row.first, week().from.addDays(d));
        EXPECT_EQ(row.last, row.first);
        EXPECT_EQ(row.opened, expected[d][0]) << d;
        EXPECT_EQ(row.closed, expected[d][1]) << d;
        EXPECT_EQ(row.openAtEnd, expected[d][2]) << d;
    }
    // T-6 and T-7, the tickets whose times cannot be placed.
    EXPECT_EQ(activity.leftOut, 2);
}

TEST_P(StatisticsTest, StepsAreCutToThePeriod)
{
    addDesk();
    auto db = connection();
    // Wednesday 28 May to Sunday 13 July, in weeks from Monday.
    const Statistics::Activity weeks =
        Statistics::activity(*db, {QDate(2025, 5, 28), QDate(2025, 7, 13)});
    // Wednesday 28 May to Sunday 13 July is 47 days, which takes Week steps.
    EXPECT_EQ(weeks.step, Statistics::Step::Week);
    ASSERT_EQ(weeks.rows.size(), 7);
    // The first step is cut at the period's start and runs Wednesday to Sunday. The later ones run
    // Monday to Sunday, giving seven rows that end on 13 July.
    EXPECT_EQ(weeks.rows[0].first, QDate(2025, 5, 28));
    EXPECT_EQ(weeks.rows[0].last, QDate(2025, 6, 1));
    EXPECT_EQ(weeks.rows[0].opened, 2); // T-4, T-5
    EXPECT_EQ(weeks.rows[0].openAtEnd, 2);
    EXPECT_EQ(weeks.rows[1].first, QDate(2025, 6, 2));
    // Opened that week: T-1, T-2, T-3, T-6, T-7 and T-8. Left open at its end: T-5 and T-8.
    EXPECT_EQ(weeks.rows[1].opened, 6);
    EXPECT_EQ(weeks.rows[1].closed, 6);
    EXPECT_EQ(weeks.rows[1].openAtEnd, 2);
    EXPECT_EQ(weeks.rows.last().last, QDate(2025, 7, 13));

    const Statistics::Activity months =
        Statistics::activity(*db, {QDate(2024, 12, 15), QDate(2025, 6, 30)});
    // 15 December 2024 to 30 June 2025 takes Month steps: December, cut to start on the 15th,
    // through June makes seven rows.
    EXPECT_EQ(months.step, Statistics::Step::Month);
    ASSERT_EQ(months.rows.size(), 7);
    EXPECT_EQ(months.rows[0].first, QDate(2024, 12, 15));
    EXPECT_EQ(months.rows[0].last, QDate(2024, 12, 31));
    // May: T-9 opens and closes, and T-4 and T-5 are still open at the month's end.
    EXPECT_EQ(months.rows[5].opened, 3); // May: T-4, T-5, T-9
    EXPECT_EQ(months.rows[5].closed, 1);
    EXPECT_EQ(months.rows[5].openAtEnd, 2);
    EXPECT_EQ(months.rows[6].opened, 6);
    EXPECT_EQ(months.rows[6].openAtEnd, 2);
}

TEST_P(StatisticsTest, AnEmptyPeriodHasNothing)
{
    addDesk();
    auto db = connection();
    const Period empty{QDate(2024, 1, 1), QDate(2024, 1, 7)};
    const Statistics::Activity activity = Statistics::activity(*db, empty);
    // Rows come from the period's steps and not from the data, so an empty week still has seven
    // rows, all zero.
    ASSERT_EQ(activity.rows.size(), 7);
    for (const Statistics::StepRow& row : activity.rows) {
        EXPECT_EQ(row.opened, 0);
        EXPECT_EQ(row.closed, 0);
        EXPECT_EQ(row.openAtEnd, 0);
    }
    EXPECT_EQ(activity.leftOut, 0);
    const Statistics::CloseTimes times = Statistics::closeTimes(*db, empty);
    EXPECT_TRUE(times.rows.isEmpty());
    EXPECT_EQ(times.leftOut, 0);
    // With no tickets in the period, closeTimes and topTen return no rows.
    EXPECT_TRUE(Statistics::topTen(*db, empty, Statistics::Group::Department).isEmpty());
}

TEST_P(StatisticsTest, TimeToCloseLeavesOutUnusableTimesAndCountsThem)
{
    addDesk();
    auto db = connection();
    const Statistics::CloseTimes byPriority = Statistics::closeTimes(*db, week());
    ASSERT_EQ(byPriority.rows.size(), 2);
    // HIGH: 0, 26 and 48 hours; LOW: 96 (T-7's is not usable).
    EXPECT_EQ(byPriority.rows[0].group, QStringLiteral("HIGH"));
    // Sorted hours are 0, 26 and 48. The median is 26. The 90th percentile sits at position 0.9 ×
    // 2 = 1.8, so it is 26 + 0.8 × (48 − 26).
    EXPECT_EQ(byPriority.rows[0].tickets, 3);
    EXPECT_DOUBLE_EQ(byPriority.rows[0].medianHours, 26.0);
    EXPECT_NEAR(byPriority.rows[0].p90Hours, 26.0 + 22.0 * 0.8, 1e-9);
    EXPECT_EQ(byPriority.rows[1].group, QStringLiteral("LOW"));
    EXPECT_EQ(byPriority.rows[1].tickets, 1);
    EXPECT_DOUBLE_EQ(byPriority.rows[1].medianHours, 96.0);
    EXPECT_DOUBLE_EQ(byPriority.rows[1].p90Hours, 96.0);
    // T-6 has no close time and T-7 closes before it opens; both are counted here and not timed.
    EXPECT_EQ(byPriority.leftOut, 2); // T-6, T-7

    // Three spellings of one department are one group, named as the name
    // order puts them first.
    const Statistics::CloseTimes byDept =
        Statistics::closeTimes(*db, week(), Statistics::Group::Department);
    // Zeta has no row: T-7's time cannot be used and T-8 is still open.
    ASSERT_EQ(byDept.rows.size(), 2);
    // "ACCOUNTING" comes first because upper-case letters sort before lower-case ones.
    EXPECT_EQ(byDept.rows[0].group, QStringLiteral("ACCOUNTING"));
    EXPECT_EQ(byDept.rows[0].tickets, 3);
    EXPECT_EQ(byDept.rows[1].group, QStringLiteral("Billing"));
    // Billing's only usable time is T-4; T-5 is still open and T-6 has no close time.
    EXPECT_DOUBLE_EQ(byDept.rows[1].medianHours, 96.0);
    EXPECT_EQ(byDept.leftOut, 2);
}

TEST_P(StatisticsTest, OneTicketIsItsOwnMedianAndPercentile)
{
    // 23:45 to 00:15 the next day: half an hour across midnight.
    add({"T-1", "Accounting", "MEDIUM", "CLOSED", "2025-06-02", "23:45:00", "2025-06-03",
         "00:15:00"});
    auto db = connection();
    const Statistics::CloseTimes times = Statistics::closeTimes(*db, week());
    ASSERT_EQ(times.rows.size(), 1);
    EXPECT_DOUBLE_EQ(times.rows[0].medianHours, 0.5);
    EXPECT_DOUBLE_EQ(times.rows[0].p90Hours, 0.5);
    EXPECT_EQ(times.leftOut, 0);
    const Statistics::Activity activity = Statistics::activity(*db, week());
    // Opened Monday and still open at Monday's end; closed early Tuesday, so Tuesday ends with
    // nothing open.
    EXPECT_EQ(activity.rows[0].openAtEnd, 1);
    EXPECT_EQ(activity.rows[1].openAtEnd, 0);
}

TEST_P(StatisticsTest, OpenTicketsByAgeNow)
{
    // Ages at noon on 8 June: each band's lower edge belongs to it.
    const Ticket open[] = {
        {"T-1", "A", "HIGH", "OPEN", "2025-06-08", "11:59:00", nullptr, nullptr}, // under a day
        {"T-2", "A", "HIGH", "OPEN", "2025-06-07", "12:00:00", nullptr, nullptr}, // 1 day
        {"T-3", "A", "HIGH", "OPEN", "2025-06-05", "12:00:01", nullptr, nullptr}, // 1 to 3
        {"T-4", "A", "HIGH", "OPEN", "2025-06-05", "12:00:00", nullptr, nullptr}, // 3 days
        {"T-5", "A", "HIGH", "OPEN", "2025-05-09", "12:00:00", nullptr, nullptr}, // 30 days
        {"T-6", "A", "HIGH", "OPEN", "2025-06-09", "08:00:00", nullptr, nullptr}, // after now
        {"T-7", "A", "HIGH", "OPEN", "2025-06-01", nullptr, nullptr, nullptr},    // no time
        {"T-8", "A", "HIGH", "CLOSED", "2025-06-01", "08:00:00", "2025-06-02", "08:00:00"},
    };
    for (const Ticket& t : open)
        add(t);
    auto db = connection();
    const Statistics::Ages ages =
        Statistics::openAges(*db, QDateTime(QDate(2025, 6, 8), QTime(12, 0)));
    // T-1 is one minute old and goes in band 0. T-2, at exactly one day, and T-3, one second short
    // of three days, go in band 1. T-4, at exactly three days, goes in band 2. T-5, at thirty
    // days, goes in band 4.
    const qint64 expected[Statistics::Ages::Bands] = {1, 2, 1, 0, 1};
    for (int band = 0; band < Statistics::Ages::Bands; ++band)
        EXPECT_EQ(ages.tickets[band], expected[band])
            << Statistics::ageBandName(band).toStdString();
    // T-6 opens after the given moment and T-7 has no time. The closed T-8 is in no band.
    EXPECT_EQ(ages.leftOut, 2);
}

TEST_P(StatisticsTest, TopTenCountsNamesRegardlessOfCase)
{
    addDesk();
    auto db = connection();
    // Counts calls opened in the period: Accounting's three spellings, Zeta's T-7 and T-8, and
    // Billing's T-6 only, since T-4 and T-5 opened before the week.
    const QList<Statistics::NameCount> depts =
        Statistics::topTen(*db, week(), Statistics::Group::Department);
    ASSERT_EQ(depts.size(), 3);
    EXPECT_EQ(depts[0].name, QStringLiteral("ACCOUNTING"));
    EXPECT_EQ(depts[0].calls, 3);
    EXPECT_EQ(depts[1].name, QStringLiteral("Zeta"));
    EXPECT_EQ(depts[1].calls, 2);
    EXPECT_EQ(depts[2].name, QStringLiteral("Billing"));
    EXPECT_EQ(depts[2].calls, 1);

    // Equal counts come in name order.
    const QList<Statistics::NameCount> callers =
        Statistics::topTen(*db, week(), Statistics::Group::Caller);
    ASSERT_EQ(callers.size(), 3);
    // Each caller has two calls: Al Adams has T-3 and T-6, the default caller has T-7 and T-8, and
    // Zoe Zimmer has T-1 and T-2 in both letter cases.
    EXPECT_EQ(callers[0].name, QStringLiteral("Al Adams"));
    EXPECT_EQ(callers[0].calls, 2);
    EXPECT_EQ(callers[1].name, QStringLiteral("Carl Caller"));
    EXPECT_EQ(callers[1].calls, 2);
    EXPECT_EQ(callers[2].name, QStringLiteral("Zoe Zimmer"));
    EXPECT_EQ(callers[2].calls, 2);

    // Only the ten with the most calls.
    for (int i = 0; i < 12; ++i)
        add({qPrintable(QStringLiteral("T-%1").arg(100 + i)),
             qPrintable(QStringLiteral("Dept %1").arg(i, 2, 10, QLatin1Char('0'))), "LOW", "OPEN",
             "2025-06-08", "08:00:00", nullptr, nullptr});
    // Twelve new departments with one call each bring the total to fifteen groups, of which only
    // ten are kept.
    EXPECT_EQ(Statistics::topTen(*db, week(), Statistics::Group::Department).size(), 10);
}

TEST_P(StatisticsTest, AReversedPeriodIsRefused)
{
    auto db = connection();
    // A period whose end comes before its start is refused with AppError.
    EXPECT_THROW(Statistics::activity(*db, {QDate(2025, 6, 8), QDate(2025, 6, 2)}), AppError);
}

ON_BOTH_ENGINES(StatisticsTest);

TEST(StatisticsPeriod, PresetsAndSteps)
{
    using Statistics::Preset;
    // Thursday 14 August 2025 is the day each preset period ends on.
    const QDate thursday(2025, 8, 14);
    struct Case
    {
        Preset preset;
        QDate from;
        Statistics::Step step;
    };
    // This week starts on Monday 11 August. Four weeks back starts on 18 July. The quarter starts
    // on 1 July. Twelve months back starts on 15 August 2024.
    const Case cases[] = {
        {Preset::ThisWeek, QDate(2025, 8, 11), Statistics::Step::Day},
        {Preset::LastFourWeeks, QDate(2025, 7, 18), Statistics::Step::Day},
        {Preset::ThisQuarter, QDate(2025, 7, 1), Statistics::Step::Week},
        {Preset::LastTwelveMonths, QDate(2024, 8, 15), Statistics::Step::Month},
    };
    for (const Case& c : cases) {
        const Statistics::Period period = Statistics::preset(c.preset, thursday);
        EXPECT_EQ(period.from, c.from);
        EXPECT_EQ(period.to, thursday);
        EXPECT_EQ(Statistics::stepFor(period), c.step);
    }
}
