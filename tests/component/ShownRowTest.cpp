#include "ShownRow.h"

#include "ComponentFixture.h"
#include "History.h"

#include <QRegularExpression>
#include <functional>

// Two desks on one database, each writing a ticket as its window showed it.
class ShownRowTest : public BothEngines
{
protected:
    Jobs other;

    // The ticket's row as a window shows it: read from the database now.
    static Jobs::Shown shown(Jobs& desk, const QString& key)
    {
        Jobs::Shown row;
        const Jobs::List list = desk.LoadTicket(key);
        EXPECT_TRUE(list && list->rowCount() == 1);
        if (!list || list->rowCount() != 1)
            return row;
        for (int c = 0; c < list->columnCount(); ++c)
            row.insert(list->columns().at(c), list->at(0, c));
        return row;
    }

    QString text(const QString& key, const QString& column) const
    {
        return ticketValue(key, column).toString();
    }

    // Desk B changes the technician and the telephone number of the ticket.
    void otherDeskChanges(const QString& key)
    {
        QStringList change = ticketText(key, QStringLiteral("Carla Caller"));
        change[3] = QStringLiteral("613-555-0777");
        change[6] = QStringLiteral("Brian Bauer");
        History::setOperatorName(QStringLiteral("Brian at desk B"));
        const bool saved = other.UpDateTicket(change, shown(other, key));
        History::setOperatorName(QString());
        ASSERT_TRUE(saved);
    }

    void otherDeskCloses(const QString& key)
    {
        QStringList text{key, QStringLiteral("Rebooted"), QStringLiteral("Brian Bauer")};
        QList<QDateTime> dates{QDateTime(QDate(2026, 12, 17), QTime(0, 0)),
                               QDateTime(QDate(1899, 12, 30), QTime(10, 42, 0))};
        ASSERT_TRUE(other.CloseTicket(text, dates, shown(other, key)));
    }

    int refusals() const
    {
        int n = 0;
        for (const MsgBox& box : msgs.boxes())
            n += box.text.contains(QRegularExpression(
                     QStringLiteral("at another desk( by [^\\n]*)? since you opened it")))
                     ? 1
                     : 0;
        return n;
    }
};

ON_BOTH_ENGINES(ShownRowTest);

namespace {

QStringList deskText(const QString& key)
{
    return {key,
            QStringLiteral("Carla Caller"),
            QStringLiteral("Accounting"),
            QStringLiteral("613-555-0199"),
            QStringLiteral("77"),
            QStringLiteral("caller@example.com"),
            QStringLiteral("Anna Abbott"),
            QStringLiteral("Monitor flickers"),
            QStringLiteral("Main Campus"),
            QStringLiteral("HIGH")};
}

// One write of desk A's window, given the row as it showed it.
struct Operation
{
    const char* name;
    std::function<bool(Jobs&, const QString&, const Jobs::Shown&)> run;
};

const Operation kOperations[] = {
    {"UpDateTicket",
     [](Jobs& desk, const QString& key, const Jobs::Shown& shown) {
         QStringList text = deskText(key);
         return desk.UpDateTicket(text, shown);
     }},
    {"CloseTicket",
     [](Jobs& desk, const QString& key, const Jobs::Shown& shown) {
         QStringList text{key, QStringLiteral("Replaced the cable"), QStringLiteral("Anna Abbott")};
         QList<QDateTime> dates{QDateTime(QDate(2026, 12, 18), QTime(0, 0)),
                                QDateTime(QDate(1899, 12, 30), QTime(9, 5, 0))};
         return desk.CloseTicket(text, dates, shown);
     }},
    {"DeleteTicket", [](Jobs& desk, const QString& key,
                        const Jobs::Shown& shown) { return desk.DeleteTicket(key, shown); }},
};

} // namespace

// Desk B changed the ticket after desk A showed it: every write of desk A is
// refused, nothing of it written, and the box names the fields B changed.
TEST_P(ShownRowTest, AWriteOfATicketChangedMeanwhileIsRefusedNamingTheFields)
{
    for (const Operation& op : kOperations) {
        SCOPED_TRACE(op.name);
        msgs.clear();
        const QString key = addTicket(QStringLiteral("Carla Caller"));
        const Jobs::Shown seen = shown(jobs, key);
        otherDeskChanges(key);
        const QString modDate = text(key, QStringLiteral("ModDate"));

        msgs.answer(MsgAnswer::Yes); // the delete's question
        EXPECT_FALSE(op.run(jobs, key, seen));

        ASSERT_NE(jobs.lastFailure(), nullptr);
        EXPECT_EQ(jobs.lastFailure()->number(), AppError::ChangedMeanwhile);
        EXPECT_EQ(text(key, QStringLiteral("Tech")), QStringLiteral("Brian Bauer"));
        EXPECT_EQ(text(key, QStringLiteral("Phone1")), QStringLiteral("613-555-0777"));
        EXPECT_EQ(text(key, QStringLiteral("Ext1")), QStringLiteral("42"));
        EXPECT_EQ(text(key, QStringLiteral("Status")), QStringLiteral("OPEN"));
        EXPECT_EQ(text(key, QStringLiteral("ModDate")), modDate);
        ASSERT_EQ(refusals(), 1);
        const QString said = msgs.last().text;
        // Who, from the history: the operator's name, and on the server the
        // database user of the session that wrote it.
        const QRegularExpression expected(
            QStringLiteral("^%1 was changed at another desk by Brian at desk B( \\([a-z_]+\\))? "
                           "since you opened it \\(at %2: Telephone, Technician\\)\\. Your "
                           "changes are still in the window; select the ticket again to see it "
                           "as it is now\\.$")
                .arg(key, modDate.left(16).replace(QLatin1Char('T'), QLatin1Char(' '))));
        EXPECT_TRUE(expected.match(said).hasMatch()) << said.toStdString();
        EXPECT_EQ(msgs.last().icon, MsgIcon::Exclamation);
        EXPECT_EQ(errorBoxes(), 0);
    }
}

// Desk B closed the ticket after desk A showed it: A's update does not open
// it again, A's close does not close it twice, A's delete keeps it.
TEST_P(ShownRowTest, ATicketClosedMeanwhileIsNeverReopenedNorWrittenAgain)
{
    for (const Operation& op : kOperations) {
        SCOPED_TRACE(op.name);
        msgs.clear();
        const QString key = addTicket(QStringLiteral("Carla Caller"));
        const Jobs::Shown seen = shown(jobs, key);
        otherDeskCloses(key);

        msgs.answer(MsgAnswer::Yes);
        EXPECT_FALSE(op.run(jobs, key, seen));

        ASSERT_NE(jobs.lastFailure(), nullptr);
        EXPECT_EQ(jobs.lastFailure()->number(), AppError::ChangedMeanwhile);
        EXPECT_EQ(text(key, QStringLiteral("Status")), QStringLiteral("CLOSED"));
        EXPECT_EQ(text(key, QStringLiteral("Solution")), QStringLiteral("Rebooted"));
        EXPECT_EQ(text(key, QStringLiteral("Ext1")), QStringLiteral("42"));
        ASSERT_EQ(refusals(), 1);
        // On the server the history names the session's database user.
        const QRegularExpression expected(
            QStringLiteral("^%1 was closed at another desk( by [a-z_]+)? since you opened it "
                           "\\(at 2026-12-17 10:42\\)\\.")
                .arg(key));
        EXPECT_TRUE(expected.match(msgs.last().text).hasMatch()) << msgs.last().text.toStdString();
    }
}

// Nothing changed since the window showed the ticket: each write applies as
// it did before, also when columns the window showed are null.
TEST_P(ShownRowTest, AnUnchangedTicketIsWrittenAsBefore)
{
    const QString key = addTicket(QStringLiteral("Carla Caller"));
    ASSERT_TRUE(kOperations[0].run(jobs, key, shown(jobs, key)));
    EXPECT_EQ(text(key, QStringLiteral("Ext1")), QStringLiteral("77"));
    EXPECT_FALSE(ticketValue(key, QStringLiteral("ModDate")).isNull());

    ASSERT_TRUE(kOperations[1].run(jobs, key, shown(jobs, key)));
    EXPECT_EQ(text(key, QStringLiteral("Status")), QStringLiteral("CLOSED"));

    // A row put in by another tool, most of its columns null.
    const QString bare = QStringLiteral("T-900");
    inst.insert(QStringLiteral("tblTickets"), {"TicketID", "Caller", "Status"},
                {bare, QStringLiteral("Bare"), QStringLiteral("OPEN")});
    ASSERT_TRUE(shown(jobs, bare).value(QStringLiteral("Email")).isNull());
    ASSERT_TRUE(kOperations[0].run(jobs, bare, shown(jobs, bare)));
    EXPECT_EQ(text(bare, QStringLiteral("Ext1")), QStringLiteral("77"));
    msgs.answer(MsgAnswer::Yes);
    ASSERT_TRUE(kOperations[2].run(jobs, key, shown(jobs, key)));
    EXPECT_TRUE(ticketValue(key, QStringLiteral("TicketID")).isNull());
    EXPECT_EQ(refusals(), 0);
    EXPECT_EQ(errorBoxes(), 0);
}

// Desk B deleted the ticket: A's writes fail with 3021 as they did.
TEST_P(ShownRowTest, ATicketGoneMeanwhileFailsAsNotFound)
{
    for (const Operation& op : kOperations) {
        SCOPED_TRACE(op.name);
        msgs.clear();
        const QString key = addTicket(QStringLiteral("Carla Caller"));
        const Jobs::Shown seen = shown(jobs, key);
        msgs.answer(MsgAnswer::Yes);
        ASSERT_TRUE(other.DeleteTicket(key, shown(other, key)));

        EXPECT_FALSE(op.run(jobs, key, seen));
        ASSERT_NE(jobs.lastFailure(), nullptr);
        EXPECT_EQ(jobs.lastFailure()->number(), AppError::NoCurrentRecord);
        EXPECT_EQ(refusals(), 0);
        EXPECT_TRUE(ticketValue(key, QStringLiteral("TicketID")).isNull());
    }
}

// A window that hands over a row without a column the write compares is a
// bad argument: nothing is written.
TEST_P(ShownRowTest, AShownRowWithoutACompareColumnWritesNothing)
{
    const QString key = addTicket(QStringLiteral("Carla Caller"));
    Jobs::Shown seen = shown(jobs, key);
    seen.remove(QStringLiteral("Priority"));
    EXPECT_THROW(kOperations[0].run(jobs, key, seen), AppError);
    EXPECT_EQ(text(key, QStringLiteral("Ext1")), QStringLiteral("42"));
}

// The refusal names the stored date and time to the minute, however it is kept.
TEST(ShownRowWhen, NamesTheStoredDateAndTimeToTheMinute)
{
    const struct
    {
        QVariant stored;
        const char* shown;
    } cases[] = {
        {QStringLiteral("2026-12-17 10:42:31"), "2026-12-17 10:42"},
        {QStringLiteral("2026-12-17T10:42:31.000"), "2026-12-17 10:42"},
        {QStringLiteral("2026-12-18 00:43:03.930249+00"), "2026-12-18 00:43"},
        {QDateTime(QDate(2026, 12, 17), QTime(10, 42, 59)), "2026-12-17 10:42"},
        {QStringLiteral("yesterday"), "yesterday"},
        {QVariant(), ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ShownRow::whenText(c.stored), QString::fromLatin1(c.shown))
            << c.stored.toString().toStdString();
}
