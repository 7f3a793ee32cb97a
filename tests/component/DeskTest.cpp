#include "ComponentFixture.h"

#include <functional>

// Two desks on one database: two Jobs objects, each with its own connection,
// as two programs have.
class DeskTest : public BothEngines
{
protected:
    Jobs other;

    QString nextKey(Jobs& desk)
    {
        auto highest = desk.FetchTicketID();
        return QStringLiteral("T-%1").arg(
            highest ? highest->value(QStringLiteral("NewTicketID")).toLongLong() + 1 : 0);
    }

    int tickets() const
    {
        return inst.scalar(QStringLiteral("SELECT COUNT(*) FROM \"tblTickets\"")).toInt();
    }
};

namespace {

struct DeleteKind
{
    const char* function;
    std::function<QString(TestInstallation&)> add;
    bool (Jobs::*remove)(const QString&);
    const char* count; // rows of the key
};

const DeleteKind kKinds[] = {
    {"DeleteOpenTicket", [](TestInstallation& i) { return i.addTicket(QStringLiteral("a")); },
     &Jobs::DeleteOpenTicket, "SELECT COUNT(*) FROM \"tblTickets\" WHERE \"TicketID\" = $1"},
    {"DeleteClosedTicket",
     [](TestInstallation& i) { return i.addTicket(QStringLiteral("a"), QStringLiteral("CLOSED")); },
     &Jobs::DeleteClosedTicket, "SELECT COUNT(*) FROM \"tblTickets\" WHERE \"TicketID\" = $1"},
    {"DeleteTech",
     [](TestInstallation& i) { return i.addTechnician(QStringLiteral("A"), QStringLiteral("B")); },
     &Jobs::DeleteTech, "SELECT COUNT(*) FROM \"tblTechs\" WHERE \"TechID\" = $1"},
    {"DeleteLocation", [](TestInstallation& i) { return i.addLocation(QStringLiteral("Annex")); },
     &Jobs::DeleteLocation, "SELECT COUNT(*) FROM \"tblLocations\" WHERE \"LocationID\" = $1"},
};

} // namespace

ON_BOTH_ENGINES(DeskTest);

// While one desk's operator looks at the delete question, the other desk
// writes at once: nothing is locked while the box is open. (Were the lock
// held, the other write would wait out the busy time and then fail.)
TEST_P(DeskTest, AnotherDeskWritesWhileTheDeleteQuestionIsOpen)
{
    for (const DeleteKind& kind : kKinds) {
        SCOPED_TRACE(kind.function);
        const QString key = kind.add(inst);
        msgs.clear();
        bool otherSaved = false;
        QString otherFailure;
        msgs.whileShown([&](const MsgBox& box) {
            if (box.title != QLatin1String("** WARNING **"))
                return;
            QStringList text = ticketText(nextKey(other), QStringLiteral("Other desk"));
            QList<QDateTime> dates = callTime();
            try {
                otherSaved = other.AddTicket(text, dates);
            } catch (const AppError& e) {
                otherFailure = e.description();
            }
        });
        msgs.answer(MsgAnswer::Yes);
        const int before = tickets();
        EXPECT_TRUE((jobs.*kind.remove)(key));
        msgs.whileShown({});
        EXPECT_TRUE(otherSaved) << otherFailure;
        EXPECT_EQ(msgs.texts().size(), 1) << msgs.texts().join(QLatin1Char('\n'));
        EXPECT_EQ(inst.scalar(QLatin1String(kind.count), {key}).toInt(), 0);
        const bool ticket = QByteArray(kind.function).endsWith("Ticket");
        EXPECT_EQ(tickets(), before + 1 - (ticket ? 1 : 0));
    }
}

// The row was there when looked up but another desk deleted it while the
// question was open: Yes then gets the not-found box, and nothing is reported
// as deleted. No writes nothing, whatever happened meanwhile.
TEST_P(DeskTest, ARowGoneWhileTheQuestionIsOpenIsReportedNotFound)
{
    for (const DeleteKind& kind : kKinds) {
        SCOPED_TRACE(kind.function);
        const QString key = kind.add(inst);
        const QString count = QLatin1String(kind.count);
        const QString deletion =
            QString(count).replace(QStringLiteral("SELECT COUNT(*)"), QStringLiteral("DELETE"));
        msgs.clear();
        msgs.whileShown([&](const MsgBox& box) {
            if (box.title == QLatin1String("** WARNING **"))
                inst.exec(deletion, {key});
        });
        msgs.answer(MsgAnswer::Yes);
        EXPECT_FALSE((jobs.*kind.remove)(key));
        msgs.whileShown({});
        ASSERT_EQ(msgs.boxes().size(), 2);
        EXPECT_EQ(msgs.boxes()[0].title, QStringLiteral("** WARNING **"));
        EXPECT_EQ(msgs.last().text,
                  QStringLiteral("The record was not found. It may have been deleted already."));
        EXPECT_EQ(msgs.last().title, QStringLiteral("CV2"));
        EXPECT_EQ(jobs.strFunction, QLatin1String(kind.function));
        EXPECT_FALSE(jobs.conDataBase->inTransaction());
    }
}

// Both desks opened the new-ticket window together and were shown the same
// key; both saves succeed, the second under the next free key, which its
// caller's array then holds.
TEST_P(DeskTest, TwoDesksSavingTheSameNextKeyBothSaveUnderDistinctKeys)
{
    addTicket(QStringLiteral("Earlier"));
    const QString shown = nextKey(jobs);
    ASSERT_EQ(nextKey(other), shown);

    QStringList first = ticketText(shown, QStringLiteral("First desk"));
    QStringList second = ticketText(shown, QStringLiteral("Second desk"));
    QList<QDateTime> dates = callTime();
    msgs.clear();
    EXPECT_TRUE(jobs.AddTicket(first, dates));
    EXPECT_TRUE(other.AddTicket(second, dates));
    EXPECT_TRUE(msgs.boxes().isEmpty());

    EXPECT_EQ(first[0], shown);
    EXPECT_NE(second[0], shown);
    EXPECT_EQ(second[0], QStringLiteral("T-3"));
    EXPECT_EQ(ticketValue(shown, QStringLiteral("Caller")).toString(),
              QStringLiteral("First desk"));
    EXPECT_EQ(ticketValue(second[0], QStringLiteral("Caller")).toString(),
              QStringLiteral("Second desk"));
    EXPECT_EQ(tickets(), 3);
    EXPECT_EQ(nextKey(jobs), QStringLiteral("T-4"));
}

// Keys need not follow the record numbers (a key typed into an older file):
// the next free key is searched on past every key that is taken.
TEST_P(DeskTest, TheNextFreeKeySkipsKeysTakenOutOfTurn)
{
    inst.addTicket(QStringLiteral("One")); // T-1, record 1
    inst.exec(QStringLiteral(
        "INSERT INTO \"tblTickets\" (\"TicketID\", \"Status\") VALUES ('T-3', 'OPEN')"));
    inst.exec(QStringLiteral(
        "INSERT INTO \"tblTickets\" (\"TicketID\", \"Status\") VALUES ('T-4', 'OPEN')"));
    QStringList text = ticketText(QStringLiteral("T-1"), QStringLiteral("Late"));
    QList<QDateTime> dates = callTime();
    EXPECT_TRUE(jobs.AddTicket(text, dates));
    EXPECT_EQ(text[0], QStringLiteral("T-5"));
    EXPECT_EQ(ticketValue(QStringLiteral("T-5"), QStringLiteral("Caller")).toString(),
              QStringLiteral("Late"));
}

// A save that fails leaves the caller's key as it was.
TEST_P(DeskTest, AFailedSaveKeepsTheKeyGiven)
{
    inst.addTicket(QStringLiteral("One"));
    inst.refuse(QStringLiteral("INSERT"), QStringLiteral("tblTickets"),
                QStringLiteral("refused by test"));
    QStringList text = ticketText(QStringLiteral("T-1"), QStringLiteral("Late"));
    QList<QDateTime> dates = callTime();
    EXPECT_FALSE(jobs.AddTicket(text, dates));
    EXPECT_EQ(text[0], QStringLiteral("T-1"));
    EXPECT_EQ(tickets(), 1);
}
