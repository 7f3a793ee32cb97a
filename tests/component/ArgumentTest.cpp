/*
 * Runs each Jobs operation on both engines with text or date lists that are too short, and checks
 * that each throws AppError number 9, shows no message box, and leaves the tickets and the
 * technician, department, location and config tables as they were. The second test checks the date
 * range: years 1 and 9999 are stored, while years outside them are refused with one error box, and
 * closing a ticket with such a date leaves it open.
 */
#include "ComponentFixture.h"

#include <functional>

namespace {

struct ShortCase
{
    const char* operation;
    std::function<bool(Jobs&)> run;
};

// Gives n distinct texts, v0 to v(n-1); for example, texts(3) is v0, v1, v2.
QStringList texts(int n)
{
    QStringList t;
    for (int i = 0; i < n; ++i)
        t << QStringLiteral("v%1").arg(i);
    return t;
}

// Binds a Jobs operation that takes only a text list; shortBy1<&Jobs::AddDept>(8) passes 7 texts,
// one fewer than the 8 positions it reads.
template <bool (Jobs::*Op)(QStringList&)> std::function<bool(Jobs&)> shortBy1(int read)
{
    return [read](Jobs& j) {
        QStringList t = texts(read - 1);
        return (j.*Op)(t);
    };
}

// Two full dates, so that in the text cases only the text list is short.
QList<QDateTime> twoDates()
{
    return {QDateTime(QDate(2025, 6, 2), QTime(0, 0)), QDateTime(QDate(1899, 12, 30), QTime(9, 0))};
}

} // namespace

// Each operation with an array one shorter than the positions it reads.
TEST_P(BothEngines, ArraysShorterThanThePositionsReadFailBeforeTheTransaction)
{
    const ShortCase cases[] = {
        {"AddTicket texts",
         [](Jobs& j) {
             // 9 texts where AddTicket reads 10, as the dates case beside it shows.
             QStringList t = texts(9);
             QList<QDateTime> d = twoDates();
             return j.AddTicket(t, d);
         }},
        {"AddTicket dates",
         [](Jobs& j) {
             QStringList t = texts(10);
             QList<QDateTime> d{QDateTime(QDate(2025, 6, 2), QTime(0, 0))};
             return j.AddTicket(t, d);
         }},
        {"CloseTicket texts",
         [](Jobs& j) {
             QStringList t = texts(2);
             QList<QDateTime> d = twoDates();
             return j.CloseTicket(t, d);
         }},
        {"CloseTicket dates",
         [](Jobs& j) {
             QStringList t{QStringLiteral("T-1"), QStringLiteral("fixed"), QStringLiteral("x")};
             // An empty date list, with a full text list.
             QList<QDateTime> d;
             return j.CloseTicket(t, d);
         }},
        {"UpDateTicket", shortBy1<&Jobs::UpDateTicket>(10)},
        {"UpdateConfig", shortBy1<&Jobs::UpdateConfig>(9)},
        {"AddDept", shortBy1<&Jobs::AddDept>(8)},
        {"UpdateDept", shortBy1<&Jobs::UpdateDept>(9)},
        {"AddLocation", shortBy1<&Jobs::AddLocation>(12)},
        {"UpdateLocation", shortBy1<&Jobs::UpdateLocation>(13)},
        {"AddTech", shortBy1<&Jobs::AddTech>(9)},
        {"UpdateTech", shortBy1<&Jobs::UpdateTech>(10)},
    };
    // One stored ticket, so the snapshot has a row whose survival can be compared afterwards.
    inst.addTicket(QStringLiteral("Open one"));
    const QString tickets = QStringLiteral("SELECT * FROM \"tblTickets\" ORDER BY \"ID\"");
    const QList<QVariantList> before = inst.query(tickets);
    for (const ShortCase& c : cases) {
        SCOPED_TRACE(c.operation);
        // Returning at all, true or false, counts as a miss; only the thrown AppError passes.
        try {
            c.run(jobs);
            ADD_FAILURE() << "no failure";
        } catch (const AppError& e) {
            EXPECT_EQ(e.number(), 9);
        }
    }
    // The short lists surface only as the exception, never as a box.
    EXPECT_TRUE(msgs.boxes().isEmpty());
    EXPECT_EQ(inst.query(tickets), before);
    // Each Add and Update case for these tables must leave them empty.
    for (const char* table : {"tblTechs", "tblDepts", "tblLocations", "tblConfig"})
        EXPECT_EQ(
            inst.scalar(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(QLatin1String(table)))
                .toInt(),
            0)
            << table;
}

TEST_P(BothEngines, DatesOutsideYearsOneTo9999AreRefusedWithTheErrorBox)
{
    const struct
    {
        QDate date;
        bool stored;
    } cases[] = {
        {QDate(1, 1, 1), true},       {QDate(9999, 12, 31), true}, {QDate(10000, 1, 1), false},
        {QDate(123456, 3, 4), false}, {QDate(-1, 5, 5), false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.date.year());
        msgs.clear();
        // Keys T-1 to T-5, one per case, so a refused ticket can be checked for absence by its ID.
        const QString key = QStringLiteral("T-%1").arg(++n);
        QStringList text = ticketText(key, QStringLiteral("Caller"));
        QList<QDateTime> dates{QDateTime(c.date, QTime(0, 0)),
                               QDateTime(QDate(1899, 12, 30), QTime(10, 15))};
        EXPECT_EQ(jobs.AddTicket(text, dates), c.stored);
        EXPECT_EQ(errorBoxes(), c.stored ? 0 : 1);
        if (c.stored)
            EXPECT_EQ(ticketValue(key, QStringLiteral("DateIn")).toDate(), c.date);
        else
            EXPECT_FALSE(ticketValue(key, QStringLiteral("ID")).isValid());
    }
    // Closing with such a date leaves the ticket open and untouched.
    msgs.clear();
    // T-1 is the year-1 ticket that the first case stored.
    QStringList close{QStringLiteral("T-1"), QStringLiteral("Fixed"), QStringLiteral("Anna")};
    QList<QDateTime> dates{QDateTime(QDate(10000, 1, 1), QTime(0, 0)),
                           QDateTime(QDate(1899, 12, 30), QTime(10, 15))};
    EXPECT_FALSE(jobs.CloseTicket(close, dates));
    EXPECT_EQ(errorBoxes(), 1);
    EXPECT_EQ(jobs.strFunction, QStringLiteral("CloseTicket"));
    EXPECT_EQ(ticketValue(QStringLiteral("T-1"), QStringLiteral("Status")).toString(),
              QStringLiteral("OPEN"));
}
