/*
 * Exercises the window that closes open tickets, driving it as an operator would and checking its
 * labels, message boxes and the rows stored in tblTickets. Each test starts from the same two open
 * tickets added by the fixture, selects one through the list, types a solution and picks a
 * technician. The helpers read the six data labels and single columns of one ticket straight from
 * the database. Several tests change a ticket through the installation's own connection before
 * Close is pressed, to see how the window handles a ticket changed, closed or deleted elsewhere.
 */
#include "ListFill.h"
#include "TicketFixture.h"
#include "frmClose.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTreeView>

namespace {
// The fixture adds the reference data and then two open tickets, whose keys it keeps in first and
// second.
class CloseTest : public TicketFixture
{
protected:
    CloseTest()
    {
        addReferenceData();
        first =
            addOpenTicket(QStringLiteral("Abe"), QStringLiteral("Warehouse"), QDate(2026, 11, 2));
        second =
            addOpenTicket(QStringLiteral("Bea"), QStringLiteral("Accounts"), QDate(2026, 12, 1));
    }

    // The labels are read in index order 0 to 5, so a returned list can be compared with one
    // expected list.
    QStringList labels(frmClose* w)
    {
        QStringList out;
        for (int i = 0; i < 6; ++i)
            out.append(find<QLabel>(w, QStringLiteral("lblData(%1)").arg(i))->text());
        return out;
    }
    // The column name is pasted into the SQL text and only the key is bound, so name must be a
    // literal column of tblTickets.
    QVariant column(const QString& key, const QString& name)
    {
        return inst.scalar(QStringLiteral("SELECT %1 FROM tblTickets WHERE TicketID = ?").arg(name),
                           {key});
    }
    // Selects a ticket by clicking the row its key has in the window's model, as an operator
    // would.
    void select(frmClose* w, const QString& key)
    {
        clickRow(find<QTreeView>(w, "lvTickets"), w->ticketModel().findKey(key));
    }

    QString first, second;
};

TEST_F(CloseTest, OpensWithCaptionListAndTechniciansInTheOrderReceived)
{
    auto* w = open<frmClose>();
    // The caption is compared exactly, trailing spaces included.
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Close Open Tickets     Corvane  -  5.0.0   "));
    EXPECT_EQ(find<QLabel>(w, "lblHeader")->text(), QStringLiteral("CLOSE  OPEN  TICKETS"));
    // The fixture adds first before second, so first is expected in row 0.
    ASSERT_EQ(w->ticketModel().rowCount(), 2);
    EXPECT_EQ(w->ticketModel().key(0), first);
    QStringList headers;
    for (int c = 0; c < w->ticketModel().columnCount(); ++c)
        headers.append(w->ticketModel().headerData(c, Qt::Horizontal).toString());
    EXPECT_EQ(headers, QStringList({"TICKET NO", "PROBLEM", "CALLER", "DEPT", "LOCATION",
                                    "CALL DATE", "CALL TIME", "TECHNICIAN"}));
    // Zoe Quinn comes before Adam Brook, so the list is expected in the order received rather than
    // sorted.
    EXPECT_EQ(entries(find<QComboBox>(w, "cboBox")),
              QStringList({"Zoe Quinn", "Adam Brook", "Maria Lopez"}));
    // No technician is preselected; this is what makes the technician check below fire.
    EXPECT_EQ(find<QComboBox>(w, "cboBox")->currentIndex(), -1);
    EXPECT_EQ(find<QPushButton>(w, "cmdClear")->text(), QStringLiteral("Clear"));
}

TEST_F(CloseTest, ClickingARowFillsTheSixLabelsAfterOneBlankAndKeepsTheSolution)
{
    auto* w = open<frmClose>();
    typeInto(find<QTextEdit>(w, "rtBox"), QStringLiteral("Cleaned the rollers"));
    select(w, first);
    // The date goes through the same ShortDate format as the label, so the comparison does not
    // hang on the locale.
    const QString date = formatValue(QDate(2026, 11, 2), ColumnFormat::ShortDate);
    // Label 0 is the key and label 2 the department; each text starts with one blank.
    EXPECT_EQ(labels(w), QStringList({" " + first, " Abe", " Warehouse", " " + date, " 09:30",
                                      " Maria Lopez"}));
    select(w, second);
    EXPECT_EQ(labels(w)[1], QStringLiteral(" Bea"));
    EXPECT_EQ(find<QTextEdit>(w, "rtBox")->toPlainText(), QStringLiteral("Cleaned the rollers"));
}

TEST_F(CloseTest, CloseNeedsASelectedTicketThenASolutionThenATechnician)
{
    auto* w = open<frmClose>();
    typeInto(find<QTextEdit>(w, "rtBox"), QStringLiteral("Solved"));
    click(find<QPushButton>(w, "cmdClose"));
    // Even with a solution typed, the missing selection is the first thing reported, and in one
    // box only.
    ASSERT_EQ(msgs.boxes().size(), 1);
    EXPECT_EQ(msgs.last().text, QStringLiteral("No Ticket record selected! "));
    EXPECT_EQ(msgs.last().icon, MsgIcon::Exclamation);

    select(w, first);
    // Four spaces are expected to count as no solution at all.
    find<QTextEdit>(w, "rtBox")->setPlainText(QStringLiteral("    "));
    click(find<QPushButton>(w, "cmdClose"));
    EXPECT_EQ(msgs.last().text, QStringLiteral("Please enter a solution for this ticket. "));
    // After each refusal, focus moves to the field the operator must fill next.
    EXPECT_EQ(w->focusWidget()->objectName(), QStringLiteral("rtBox"));

    typeInto(find<QTextEdit>(w, "rtBox"), QStringLiteral("Solved"));
    click(find<QPushButton>(w, "cmdClose"));
    EXPECT_EQ(msgs.last().text,
              QStringLiteral("Please select the Technician closing this ticket. "));
    EXPECT_EQ(w->focusWidget()->objectName(), QStringLiteral("cboBox"));

    // Clear takes the selection away again.
    click(find<QPushButton>(w, "cmdClear"));
    // Clear empties all six labels and the solution, so the next Close again finds no selection.
    EXPECT_EQ(labels(w), QStringList(6, QString()));
    EXPECT_TRUE(find<QTextEdit>(w, "rtBox")->toPlainText().isEmpty());
    click(find<QPushButton>(w, "cmdClose"));
    EXPECT_EQ(msgs.last().text, QStringLiteral("No Ticket record selected! "));
    // None of the refused attempts may have written to the ticket.
    EXPECT_EQ(column(first, "Status").toString(), QStringLiteral("OPEN"));
}

TEST_F(CloseTest, ClosingStoresSolutionTodayAndTheClosingTechnician)
{
    auto* w = open<frmClose>();
    select(w, first);
    // The leading and trailing blanks here are expected to be trimmed off the stored Solution.
    typeInto(find<QTextEdit>(w, "rtBox"), QStringLiteral("  Cleaned the rollers "));
    choose(find<QComboBox>(w, "cboBox"), QStringLiteral("Adam Brook"));
    // Queues Yes for the "close another?" question, so the window stays open after the save.
    msgs.answer(MsgAnswer::Yes);
    click(find<QPushButton>(w, "cmdClose"));

    EXPECT_EQ(column(first, "Status").toString(), QStringLiteral("CLOSED"));
    EXPECT_EQ(column(first, "Solution").toString(), QStringLiteral("Cleaned the rollers"));
    EXPECT_EQ(column(first, "Tech").toString(), QStringLiteral("Adam Brook"));
    // DateOut and TimeOut are compared with exact values; DateIn shows the call date of 2026-11-02
    // stays as added.
    EXPECT_EQ(column(first, "DateOut").toString(), QStringLiteral("2026-12-15"));
    EXPECT_EQ(column(first, "TimeOut").toTime(), QTime(14, 7));
    EXPECT_EQ(column(first, "DateIn").toString(), QStringLiteral("2026-11-02"));
    EXPECT_EQ(msgs.texts(),
              QStringList({"Ticket closed successfully. Do you want to close another ticket? "}));
    // The question defaults to No.
    EXPECT_EQ(msgs.last().defaultButton, MsgAnswer::No);
    // Gone from the list, window cleared.
    ASSERT_EQ(w->ticketModel().rowCount(), 1);
    EXPECT_EQ(w->ticketModel().key(0), second);
    EXPECT_EQ(labels(w), QStringList(6, QString()));
    EXPECT_EQ(find<QComboBox>(w, "cboBox")->currentIndex(), -1);
}

TEST_F(CloseTest, ClosingTheLastTicketLeavesAnEmptyWindow)
{
    // Leaves first as the only open ticket, so closing it empties the list.
    inst.exec(QStringLiteral("DELETE FROM tblTickets WHERE TicketID = ?"), {second});
    auto* w = open<frmClose>();
    select(w, first);
    typeInto(find<QTextEdit>(w, "rtBox"), QStringLiteral("Done"));
    choose(find<QComboBox>(w, "cboBox"), QStringLiteral("Zoe Quinn"));
    msgs.answer(MsgAnswer::Yes);
    click(find<QPushButton>(w, "cmdClose"));
    // Reloading after the close finds no open tickets and reports it with the critical icon.
    EXPECT_EQ(msgs.last().text, QStringLiteral("No open tickets found! "));
    EXPECT_EQ(msgs.last().icon, MsgIcon::Critical);
    EXPECT_EQ(w->ticketModel().rowCount(), 0);

    msgs.clear();
    // A click on the empty list gives its own message, separate from the reload's.
    clickEmptyPart(find<QTreeView>(w, "lvTickets"));
    EXPECT_EQ(msgs.texts(), QStringList({"No records found! "}));
}

// Another desk deleted the ticket while it was on screen: Close says so, the
// ticket leaves the list and the labels, and nothing can be closed by mistake.
TEST_F(CloseTest, ClosingATicketDeletedMeanwhileTakesItOutOfTheList)
{
    auto* w = open<frmClose>();
    select(w, first);
    typeInto(find<QTextEdit>(w, "rtBox"), QStringLiteral("Cleaned the rollers"));
    choose(find<QComboBox>(w, "cboBox"), QStringLiteral("Adam Brook"));
    inst.exec(QStringLiteral("DELETE FROM tblTickets WHERE TicketID = ?"), {first});
    click(find<QPushButton>(w, "cmdClose"));

    // The streamed texts show every box if the count is wrong.
    ASSERT_EQ(msgs.boxes().size(), 2) << msgs.texts().join('|').toStdString();
    EXPECT_TRUE(msgs.boxes()[0].text.contains(
        QLatin1String("The record was not found. It may have been deleted already.")))
        << msgs.boxes()[0].text.toStdString();
    EXPECT_EQ(msgs.last().text, QStringLiteral("Ticket was NOT closed. "));
    EXPECT_EQ(msgs.last().icon, MsgIcon::Critical);
    ASSERT_EQ(w->ticketModel().rowCount(), 1);
    EXPECT_EQ(w->ticketModel().key(0), second);
    EXPECT_EQ(labels(w), QStringList(6, QString()));
    // Unlike the other failed closes, a deleted ticket's solution and technician are cleared along
    // with it.
    EXPECT_TRUE(find<QTextEdit>(w, "rtBox")->toPlainText().isEmpty());
    EXPECT_EQ(find<QComboBox>(w, "cboBox")->currentIndex(), -1);

    msgs.clear();
    click(find<QPushButton>(w, "cmdClose"));
    // The deleted ticket can no longer stay selected, so a second Close cannot act on a stale key.
    EXPECT_EQ(msgs.texts(), QStringList{QStringLiteral("No Ticket record selected! ")});
    EXPECT_EQ(column(second, "Status").toString(), QStringLiteral("OPEN"));
}

// A close that fails for any other reason keeps the ticket and what was typed.
TEST_F(CloseTest, AClosingThatFailsOtherwiseKeepsTheTicketAndTheSolution)
{
    auto* w = open<frmClose>();
    select(w, first);
    typeInto(find<QTextEdit>(w, "rtBox"), QStringLiteral("Cleaned the rollers"));
    choose(find<QComboBox>(w, "cboBox"), QStringLiteral("Adam Brook"));
    // Only UPDATEs on tblTickets are refused, which makes the close's write fail while reads still
    // work.
    inst.refuse(QStringLiteral("UPDATE"), QStringLiteral("tblTickets"),
                QStringLiteral("refused for the test"));
    click(find<QPushButton>(w, "cmdClose"));
    // The refusal is lifted at once, so the column reads below see the database as it is.
    inst.allow(QStringLiteral("tblTickets"));

    EXPECT_EQ(msgs.last().text, QStringLiteral("Ticket was NOT closed. "));
    // A refused write keeps the list, the selection and the solution as they were.
    EXPECT_EQ(w->ticketModel().rowCount(), 2);
    EXPECT_EQ(labels(w)[0], " " + first);
    EXPECT_EQ(find<QTextEdit>(w, "rtBox")->toPlainText(), QStringLiteral("Cleaned the rollers"));
    EXPECT_EQ(column(first, "Status").toString(), QStringLiteral("OPEN"));
}

TEST_F(CloseTest, AnsweringNoClosesTheWindowAndExitSavesNothing)
{
    auto* w = open<frmClose>();
    // QPointer becomes null when the window is destroyed, which is what gone checks.
    QPointer<QWidget> window(w);
    select(w, second);
    typeInto(find<QTextEdit>(w, "rtBox"), QStringLiteral("Done"));
    choose(find<QComboBox>(w, "cboBox"), QStringLiteral("Zoe Quinn"));
    // Answering No to "close another?" is expected to close the window after the save is stored.
    msgs.answer(MsgAnswer::No);
    click(find<QPushButton>(w, "cmdClose"));
    EXPECT_EQ(column(second, "Status").toString(), QStringLiteral("CLOSED"));
    EXPECT_TRUE(gone(window));

    auto* again = open<frmClose>();
    QPointer<QWidget> another(again);
    select(again, first);
    typeInto(find<QTextEdit>(again, "rtBox"), QStringLiteral("Not yet"));
    // Exit closes the window with the solution unsaved and the ticket still open.
    click(find<QPushButton>(again, "cmdExit"));
    EXPECT_TRUE(gone(another));
    EXPECT_EQ(column(first, "Status").toString(), QStringLiteral("OPEN"));
}

} // namespace

// Another desk changed the ticket after this window showed it: the close is
// refused naming the field, the ticket stays open, the solution typed stays,
// and the row shows the ticket as it is now.
TEST_F(CloseTest, AClosingOfATicketChangedMeanwhileIsRefusedAndKeepsTheSolution)
{
    auto* w = open<frmClose>();
    select(w, first);
    typeInto(find<QTextEdit>(w, "rtBox"), QStringLiteral("Cleaned the rollers"));
    choose(find<QComboBox>(w, "cboBox"), QStringLiteral("Adam Brook"));
    // Changing only Dept is enough for the close to be refused.
    inst.exec(QStringLiteral("UPDATE tblTickets SET Dept = 'Sales' WHERE TicketID = ?"), {first});
    click(find<QPushButton>(w, "cmdClose"));

    ASSERT_EQ(msgs.boxes().size(), 2) << msgs.texts().join('|').toStdString();
    // The first box names the changed field as Department, the label for the Dept column.
    EXPECT_EQ(msgs.boxes()[0].text,
              first + QStringLiteral(" was changed at another desk since you opened it "
                                     "(Department). Your changes are still in the window; select "
                                     "the ticket again to see it as it is now."));
    EXPECT_EQ(msgs.last().text, QStringLiteral("Ticket was NOT closed. "));
    EXPECT_EQ(column(first, "Status").toString(), QStringLiteral("OPEN"));
    // The typed solution must not have been stored in part.
    EXPECT_TRUE(column(first, "Solution").isNull());
    EXPECT_EQ(find<QTextEdit>(w, "rtBox")->toPlainText(), QStringLiteral("Cleaned the rollers"));
    // Selecting the ticket again reads it anew, so the department label shows the other desk's
    // value.
    select(w, first);
    EXPECT_EQ(labels(w).at(2), QStringLiteral(" Sales"));
}

// Another desk closed the ticket meanwhile: this closing is refused, the
// ticket leaves the list of open tickets and the solution typed stays.
TEST_F(CloseTest, AClosingOfATicketClosedMeanwhileTakesItOffTheList)
{
    auto* w = open<frmClose>();
    select(w, first);
    typeInto(find<QTextEdit>(w, "rtBox"), QStringLiteral("Cleaned the rollers"));
    choose(find<QComboBox>(w, "cboBox"), QStringLiteral("Adam Brook"));
    // The other desk stores its own solution, which must survive this window's refused close.
    inst.exec(QStringLiteral("UPDATE tblTickets SET Status = 'CLOSED', Solution = 'Done' "
                             "WHERE TicketID = ?"),
              {first});
    click(find<QPushButton>(w, "cmdClose"));

    ASSERT_EQ(msgs.boxes().size(), 2) << msgs.texts().join('|').toStdString();
    EXPECT_TRUE(msgs.boxes()[0].text.startsWith(
        first + QStringLiteral(" was closed at another desk since you opened it")));
    // The solution stored elsewhere is kept, and this window's text is never written over it.
    EXPECT_EQ(column(first, "Solution").toString(), QStringLiteral("Done"));
    // A ticket that is no longer open leaves the list of open tickets at once.
    EXPECT_EQ(w->ticketModel().findKey(first), -1);
    EXPECT_EQ(w->ticketModel().rowCount(), 1);
    EXPECT_EQ(find<QTextEdit>(w, "rtBox")->toPlainText(), QStringLiteral("Cleaned the rollers"));
}
