/*
 * Checks how the component writes and deletes tickets, technicians, departments and locations, on
 * both database engines. Each test writes through jobs, then reads the rows back through inst's
 * own queries, so it checks what was stored and not what the component reports. The message boxes
 * are caught by msgs or, for the deletions, by a local Observer installed as the message service.
 * The Observer lets a test look at the database while a question is still on screen.
 */
#include "ComponentFixture.h"
#include "DbConnection.h"
#include "FakeClock.h"

#include <functional>

TEST_P(BothEngines, AddTicketStoresTextsAsTypedAndLeavesPreparedTextsInTheArray)
{
    const struct
    {
        QString typed;
        QString stored;
        QString inArray;
    } cases[] = {
        {QStringLiteral("O'Neil"), QStringLiteral("O'Neil"), QStringLiteral("O''Neil")},
        {QStringLiteral("  padded  "), QStringLiteral("padded"), QStringLiteral("padded")},
        {QString::fromUtf8("nul\0in\0side", 11), QStringLiteral("nulinside"),
         QStringLiteral("nulinside")},
        {QStringLiteral("Zoë Weiß Ωμέγα 東京"), QStringLiteral("Zoë Weiß Ωμέγα 東京"),
         QStringLiteral("Zoë Weiß Ωμέγα 東京")},
        {QStringLiteral("''"), QStringLiteral("''"), QStringLiteral("''''")},
        {QString(5000, QLatin1Char('x')) + QStringLiteral("'end"),
         QString(5000, QLatin1Char('x')) + QStringLiteral("'end"),
         QString(5000, QLatin1Char('x')) + QStringLiteral("''end")},
    };
    // Keys are predicted as T-1, T-2 and so on, one per case in order, because each AddTicket here
    // is the only writer to the table.
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.left(40));
        const QString key = QStringLiteral("T-%1").arg(++n);
        // The same typed text goes in as both caller and problem, at text[1] and text[7], so one
        // case checks both fields.
        QStringList text = ticketText(key, c.typed, c.typed);
        QList<QDateTime> dates = callTime();
        // AddTicket rewrites the array it is handed: for "O'Neil" the array ends up holding
        // "O''Neil" while the table stores "O'Neil". Padding and NUL characters are dropped from
        // both.
        ASSERT_TRUE(jobs.AddTicket(text, dates));
        EXPECT_EQ(text[1], c.inArray);
        EXPECT_EQ(text[7], c.inArray);
        EXPECT_EQ(ticketValue(key, QStringLiteral("Caller")).toString(), c.stored);
        EXPECT_EQ(ticketValue(key, QStringLiteral("Problem")).toString(), c.stored);
    }
    // A newly added ticket is OPEN and has no ModDate until something changes it.
    EXPECT_EQ(ticketValue(QStringLiteral("T-1"), QStringLiteral("Status")).toString(),
              QStringLiteral("OPEN"));
    EXPECT_TRUE(ticketValue(QStringLiteral("T-1"), QStringLiteral("ModDate")).isNull());
    EXPECT_TRUE(msgs.boxes().isEmpty());
}

TEST_P(BothEngines, UpDateTicketRewritesAnOpenTicketButKeepsTheCallTime)
{
    const QString key = addTicket(QStringLiteral("Ada"));
    // One second of slack on each side, because the stored ModDate may be cut to whole seconds.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    QStringList text = ticketText(key, QStringLiteral("Ada King"), QStringLiteral("Screen dark"),
                                  QStringLiteral("Radiology"));
    // text[9] carries the priority.
    text[9] = QStringLiteral("LOW");
    ASSERT_TRUE(jobs.UpDateTicket(text));
    const QVariantList row =
        inst.query(QStringLiteral("SELECT \"Caller\", \"Dept\", \"Problem\", \"Priority\", "
                                  "\"DateIn\", \"TimeIn\", \"ModDate\", \"Status\" FROM "
                                  "\"tblTickets\""))
            .value(0);
    EXPECT_EQ(row.mid(0, 4), (QVariantList{"Ada King", "Radiology", "Screen dark", "LOW"}));
    // DateIn and TimeIn must still hold the ticket's original call time after the rewrite; only
    // ModDate moves.
    EXPECT_EQ(row[4], QVariant(QDate(2025, 6, 2)));
    EXPECT_EQ(row[5], QVariant(QTime(14, 35)));
    EXPECT_GE(row[6].toDateTime(), before);
    EXPECT_LE(row[6].toDateTime(), QDateTime::currentDateTime().addSecs(1));
    EXPECT_EQ(row[7].toString(), QStringLiteral("OPEN"));
}

// Every stamp a write leaves (a record's AddDate, a ticket's ModDate, also
// where a rename reaches it, and the history's when) is the time of the
// clock installed, to the second.
TEST_P(BothEngines, WritesStampTheTimeOfTheInstalledClock)
{
    const QDateTime added(QDate(2026, 3, 14), QTime(8, 9, 10));
    // Every stamp checked below must come from this clock and not from the real time.
    FakeClock clock(added, 0);
    QStringList tech{"T-1",          "Anna", "Abbott",           "Anna Abbott", "Main Campus",
                     "613-555-0100", "12",   "anna@example.com", "IT Services"};
    ASSERT_TRUE(jobs.AddTech(tech));
    const QString key = addTicket(QStringLiteral("Ada"));

    // 08:09:10 plus 3661 seconds gives 09:10:11, the ModDate expected from the UpDateTicket below.
    const QDateTime changed = added.addSecs(3600 + 61);
    clock.set(changed);
    QStringList text = ticketText(key, QStringLiteral("Ada King"));
    ASSERT_TRUE(jobs.UpDateTicket(text));
    const QVariant changedStamp = ticketValue(key, QStringLiteral("ModDate"));

    const QDateTime renamed = QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59));
    clock.set(renamed);
    // Ten entries, the tenth being the name before the rename. The ticket's ModDate is expected to
    // take the rename's time.
    QStringList renaming{"T-1",         "Anna",         "Abbott-Lee", "Anna Abbott-Lee",
                         "Main Campus", "613-555-0100", "12",         "anna@example.com",
                         "IT Services", "Anna Abbott"};
    ASSERT_TRUE(jobs.UpdateTech(renaming));

    const auto stamp = [](const QVariant& value) {
        return value.toDateTime().toString(Qt::ISODate);
    };
    // AddDate keeps the time of AddTech, before the clock was moved.
    EXPECT_EQ(stamp(inst.scalar(QStringLiteral("SELECT \"AddDate\" FROM \"tblTechs\""))),
              QStringLiteral("2026-03-14T08:09:10"));
    EXPECT_EQ(stamp(changedStamp), QStringLiteral("2026-03-14T09:10:11"));
    EXPECT_EQ(stamp(ticketValue(key, QStringLiteral("ModDate"))),
              QStringLiteral("2026-12-31T23:59:59"));
    const QList<QVariantList> history = inst.query(
        QStringLiteral("SELECT \"Action\", \"ChangedAt\" FROM \"tblHistory\" ORDER BY \"ID\""));
    QStringList stamps;
    for (const QVariantList& entry : history)
        stamps << entry[0].toString() + QLatin1Char(' ') + entry[1].toString();
    // One history entry per write, in ID order, each stamped with the clock's time at that write.
    EXPECT_EQ(stamps, (QStringList{"opened 2026-03-14 08:09:10", "changed 2026-03-14 09:10:11",
                                   "renamed 2026-12-31 23:59:59"}));
    EXPECT_TRUE(msgs.boxes().isEmpty());
}

TEST_P(BothEngines, UpDateTicketReopensAClosedTicketHandedToIt)
{
    const QString key = addTicket(QStringLiteral("Ada"));
    // Closed first, so the update below is handed a CLOSED ticket.
    ASSERT_TRUE(close(key));
    QStringList text = ticketText(key, QStringLiteral("Ada"));
    ASSERT_TRUE(jobs.UpDateTicket(text));
    EXPECT_EQ(ticketValue(key, QStringLiteral("Status")).toString(), QStringLiteral("OPEN"));
}

// Another desk may have deleted the ticket meanwhile: not a success.
TEST_P(BothEngines, WritesOfAnUnknownKeyChangeNothingAndFail)
{
    addTicket(QStringLiteral("Ada"));
    const auto before = inst.query(QStringLiteral("SELECT * FROM \"tblTickets\""));
    // T-99 was never added, so both the update and the close must match no row.
    QStringList text = ticketText(QStringLiteral("T-99"), QStringLiteral("Nobody"));
    EXPECT_FALSE(jobs.UpDateTicket(text));
    EXPECT_FALSE(close(QStringLiteral("T-99")));
    // A snapshot of the whole table before and after shows that neither failed write touched the
    // existing ticket.
    EXPECT_EQ(inst.query(QStringLiteral("SELECT * FROM \"tblTickets\"")), before);
    // One box each from UpDateTicket and from close.
    ASSERT_EQ(msgs.boxes().size(), 2);
    for (const MsgBox& box : msgs.boxes()) {
        EXPECT_TRUE(box.text.contains(QStringLiteral("The record was not found."))) << box.text;
        EXPECT_EQ(box.title, QStringLiteral("CV2"));
    }
}

TEST_P(BothEngines, CloseTicketWritesTheSolutionAndKeepsModDate)
{
    const QString key = addTicket(QStringLiteral("Ada"));
    // A known ModDate, so the check can show that CloseTicket leaves it alone.
    inst.exec(QStringLiteral("UPDATE \"tblTickets\" SET \"ModDate\" = '2025-06-02 15:00:00'"));
    QStringList text{key, QStringLiteral("  Swapped the cable, it's fine  "),
                     QStringLiteral("Brian Bauer")};
    // The date is taken from the first entry and the time from the second. The 59 seconds are
    // dropped, so TimeOut is stored as 16:20.
    QList<QDateTime> dates{QDateTime(QDate(2025, 6, 4), QTime(0, 0)),
                           QDateTime(QDate(2025, 6, 4), QTime(16, 20, 59))};
    ASSERT_TRUE(jobs.CloseTicket(text, dates));
    // In the array the solution is trimmed with its quote doubled; in the table it is trimmed with
    // one quote.
    EXPECT_EQ(text[1], QStringLiteral("Swapped the cable, it''s fine"));
    const QVariantList row =
        inst.query(QStringLiteral("SELECT \"Solution\", \"DateOut\", \"TimeOut\", \"Tech\", "
                                  "\"Status\", \"ModDate\" FROM \"tblTickets\""))
            .value(0);
    EXPECT_EQ(row,
              (QVariantList{QStringLiteral("Swapped the cable, it's fine"), QDate(2025, 6, 4),
                            QTime(16, 20), QStringLiteral("Brian Bauer"), QStringLiteral("CLOSED"),
                            QDateTime(QDate(2025, 6, 2), QTime(15, 0))}));
}

namespace {

// Looks into the component's own connection while its question is on screen.
class Observer : public MessageService
{
public:
    // Runs while the box is shown, before the answer goes back to the component.
    std::function<void()> onShow;
    MsgAnswer answer = MsgAnswer::No;
    QList<MsgBox> boxes;
    // Initialised before the constructor body installs this observer, so it holds the service that
    // was current before.
    MessageService* previous = MessageService::current();
    Observer() { MessageService::install(this); }
    ~Observer() override { MessageService::install(previous); }
    MsgAnswer show(const MsgBox& box) override
    {
        boxes << box;
        if (onShow)
            onShow();
        // No unless a test sets it, so a question nobody expected deletes nothing.
        return answer;
    }
};

// One kind of deletion: the exact question it must ask, where to count its row, how to add a row
// (returning its key), and which Jobs member deletes it.
struct DeleteCase
{
    const char* question;
    const char* table;
    const char* keyColumn;
    std::function<QString(TestInstallation&)> add;
    bool (Jobs::*remove)(const QString&);
};

// One entry per Delete function of Jobs, each with its own table or kind of ticket.
const DeleteCase kDeletes[] = {
    {"Delete this Ticket?", "tblTickets", "TicketID",
     [](TestInstallation& i) { return i.addTicket(QStringLiteral("a")); }, &Jobs::DeleteTicket},
    {"Delete this Open Ticket?", "tblTickets", "TicketID",
     [](TestInstallation& i) { return i.addTicket(QStringLiteral("a")); }, &Jobs::DeleteOpenTicket},
    {"Delete this Closed Ticket?", "tblTickets", "TicketID",
     [](TestInstallation& i) { return i.addTicket(QStringLiteral("a"), QStringLiteral("CLOSED")); },
     &Jobs::DeleteClosedTicket},
    {"Delete this Technician?", "tblTechs", "TechID",
     [](TestInstallation& i) { return i.addTechnician(QStringLiteral("A"), QStringLiteral("B")); },
     &Jobs::DeleteTech},
    {"Delete this Deptartment?", "tblDepts", "DeptID",
     [](TestInstallation& i) { return i.addDepartment(QStringLiteral("Payroll")); },
     &Jobs::DeleteDept},
    {"Delete this Location?", "tblLocations", "LocationID",
     [](TestInstallation& i) { return i.addLocation(QStringLiteral("Annex")); },
     &Jobs::DeleteLocation},
};

} // namespace

// The question is asked with nothing held: no transaction on the component's
// connection, the row still there for every other connection to see.
TEST_P(BothEngines, DeletionsAskHoldingNoTransactionAndDeleteOnlyOnYes)
{
    for (const DeleteCase& c : kDeletes) {
        for (const MsgAnswer answer : {MsgAnswer::No, MsgAnswer::Yes}) {
            SCOPED_TRACE(std::string(c.question) + (answer == MsgAnswer::Yes ? " Yes" : " No"));
            const QString key = c.add(inst);
            // Counts the rows with this key; the key is bound to $1 rather than written into the
            // text.
            const QString count = QStringLiteral("SELECT COUNT(*) FROM \"%1\" WHERE \"%2\" = $1")
                                      .arg(QLatin1String(c.table), QLatin1String(c.keyColumn));
            Observer observer;
            observer.answer = answer;
            // Starts as true, so a question that is never asked also fails the check below.
            bool sawHeld = true;
            observer.onShow = [&] {
                // Held means the component's connection is inside a transaction, or another
                // connection no longer sees exactly one row.
                sawHeld = jobs.conDataBase->inTransaction() ||
                          inst.scalar(count, {key}).toLongLong() != 1;
            };
            // Calls the member through its pointer; only a Yes answer may report success.
            EXPECT_EQ((jobs.*c.remove)(key), answer == MsgAnswer::Yes);
            EXPECT_FALSE(sawHeld);
            ASSERT_EQ(observer.boxes.size(), 1);
            const MsgBox& box = observer.boxes.first();
            EXPECT_EQ(box.text, QLatin1String(c.question) +
                                    QStringLiteral("\r\n\r\nOnce deleted it can't be recovered!"));
            EXPECT_EQ(box.title, QStringLiteral("** WARNING **"));
            EXPECT_EQ(box.icon, MsgIcon::Question);
            EXPECT_EQ(box.buttons, MsgButtons::YesNo);
            EXPECT_EQ(box.defaultButton, MsgAnswer::No);
            // The row goes only on Yes, and no transaction is left open afterwards in either case.
            EXPECT_EQ(inst.scalar(count, {key}).toLongLong(), answer == MsgAnswer::Yes ? 0 : 1);
            EXPECT_FALSE(jobs.conDataBase->inTransaction());
        }
    }
}

// A delete that matched no row asks nothing and says so, for every kind.
TEST_P(BothEngines, DeletingAnUnknownKeyAsksNothingAndFails)
{
    // A ticket and a department that must survive every failed delete.
    const QString kept = addTicket(QStringLiteral("Kept"));
    inst.addDepartment(QStringLiteral("Payroll"));
    const struct
    {
        const char* function;
        std::function<bool(Jobs&)> run;
    } cases[] = {
        {"DeleteTicket", [](Jobs& j) { return j.DeleteTicket(QStringLiteral("T-404")); }},
        {"DeleteOpenTicket", [](Jobs& j) { return j.DeleteOpenTicket(QStringLiteral("T-404")); }},
        {"DeleteClosedTicket",
         [](Jobs& j) { return j.DeleteClosedTicket(QStringLiteral("T-404")); }},
        {"DeleteTech", [](Jobs& j) { return j.DeleteTech(QStringLiteral("T-404")); }},
        {"DeleteDept", [](Jobs& j) { return j.DeleteDept(QStringLiteral("D-404")); }},
        {"DeleteLocation", [](Jobs& j) { return j.DeleteLocation(QStringLiteral("L-404")); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.function);
        // Cleared per case, so the size check counts only this function's box.
        msgs.clear();
        // A Yes is ready, so if a question were asked the delete would go ahead and the single box
        // expected would be the wrong one.
        msgs.answer(MsgAnswer::Yes);
        EXPECT_FALSE(c.run(jobs));
        ASSERT_EQ(msgs.boxes().size(), 1);
        EXPECT_EQ(msgs.last().text,
                  QStringLiteral("The record was not found. It may have been deleted already."));
        EXPECT_EQ(msgs.last().title, QStringLiteral("CV2"));
        EXPECT_EQ(msgs.last().icon, MsgIcon::Critical);
        // strFunction names the function that failed.
        EXPECT_EQ(jobs.strFunction, QLatin1String(c.function));
    }
    EXPECT_EQ(inst.scalar(QStringLiteral("SELECT COUNT(*) FROM \"tblTickets\"")).toInt(), 1);
    EXPECT_EQ(inst.scalar(QStringLiteral("SELECT COUNT(*) FROM \"tblDepts\"")).toInt(), 1);
    EXPECT_EQ(ticketValue(kept, QStringLiteral("Caller")).toString(), QStringLiteral("Kept"));
}

TEST_P(BothEngines, DeletingALocationLeavesTheNamesThatOthersCarry)
{
    const QString loc = inst.addLocation(QStringLiteral("Annex"));
    // The department carries the location's name as text.
    inst.addDepartment(QStringLiteral("Payroll"), QStringLiteral("Annex"));
    msgs.answer(MsgAnswer::Yes);
    ASSERT_TRUE(jobs.DeleteLocation(loc));
    // The department's copy of the name stays after its location row is deleted.
    EXPECT_EQ(inst.scalar(QStringLiteral("SELECT \"Location\" FROM \"tblDepts\"")).toString(),
              QStringLiteral("Annex"));
}
