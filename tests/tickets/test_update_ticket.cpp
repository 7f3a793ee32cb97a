/*
 * Drives the update-open-ticket window through listing, filling fields from a row, saving,
 * deleting and help. It checks what the window shows, what it writes to tblTickets and which
 * message boxes it raises. The fixture adds three open tickets out of date order plus one closed
 * ticket, so both the oldest-first order and the exclusion of closed tickets show in the list.
 * Tests queue answers before clicking Save or Delete, then read columns back with column().
 * Several change the table by SQL between selecting and saving, to play another desk changing,
 * closing or deleting the ticket meanwhile.
 */
#include "ListFill.h"
#include "TicketFixture.h"
#include "frmUpdateTicket.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTextEdit>
#include <QTimeEdit>
#include <QToolButton>
#include <QTreeView>

namespace {
class UpdateTicketTest : public TicketFixture
{
protected:
    UpdateTicketTest()
    {
        addReferenceData();
        // Listed oldest call date first, then by department.
        newest = addOpenTicket(QStringLiteral("Cara"), QStringLiteral("Sales"), QDate(2026, 12, 10),
                               QStringLiteral("HIGH"));
        oldest = addOpenTicket(QStringLiteral("Abe"), QStringLiteral("Warehouse"),
                               QDate(2026, 11, 2), QStringLiteral("MEDIUM"));
        middle = addOpenTicket(QStringLiteral("Bea"), QStringLiteral("Accounts"),
                               QDate(2026, 12, 1), QString());
        // Added through inst with status CLOSED, so the window must leave it out of its list.
        closed = inst.addTicket(QStringLiteral("Gone"), QStringLiteral("CLOSED"));
    }

    QStringList listedKeys(frmUpdateTicket* w)
    {
        QStringList keys;
        for (int row = 0; row < w->ticketModel().rowCount(); ++row)
            keys.append(w->ticketModel().key(row));
        return keys;
    }
    // A key that is not listed gives -1, which the closed-meanwhile test relies on.
    int rowOf(frmUpdateTicket* w, const QString& key) { return w->ticketModel().findKey(key); }
    void select(frmUpdateTicket* w, const QString& key)
    {
        clickRow(find<QTreeView>(w, "lvTickets"), rowOf(w, key));
    }
    QVariant column(const QString& key, const QString& name)
    {
        // The column name is spliced into the SQL text because placeholders bind only values; the
        // key is still bound.
        return inst.scalar(QStringLiteral("SELECT %1 FROM tblTickets WHERE TicketID = ?").arg(name),
                           {key});
    }

    QString oldest, middle, newest, closed;
};

TEST_F(UpdateTicketTest, ListsOpenTicketsOldestFirstWithTheirColumns)
{
    auto* w = open<frmUpdateTicket>();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Update Open Ticket     Corvane  5.0.0"));
    EXPECT_EQ(find<QLabel>(w, "lblHeader")->text(), QStringLiteral("UPDATE  OPEN  TICKET"));
    // The order is oldest first: the ticket added second has the earliest call date and the one
    // added first has the latest.
    EXPECT_EQ(listedKeys(w), QStringList({oldest, middle, newest}));
    QStringList headers;
    for (int c = 0; c < w->ticketModel().columnCount(); ++c)
        headers.append(w->ticketModel().headerData(c, Qt::Horizontal).toString());
    EXPECT_EQ(headers,
              QStringList({"Ticket", "CALLER", "LOCATION", "DEPARTMENT", "TELEPHONE", "EXT",
                           "EMAIL", "OPENED ON", "TIME", "TECHNICIAN", "PROBLEM", "PRIORITY"}));
    // Column 8 is the TIME column, so the first row's call time is shown as hours and minutes.
    EXPECT_EQ(w->ticketModel().text(0, 8), QStringLiteral("09:30"));
    EXPECT_TRUE(find<QLabel>(w, "lblTicketID")->text().isEmpty());
    // With no row selected, the time picker stays hidden and only the time label is shown.
    EXPECT_TRUE(find<QTimeEdit>(w, "datBox(1)")->isHidden());
    EXPECT_EQ(find<QLabel>(w, "lblData(3)")->text(), QStringLiteral("14:07"));
    // The update window keeps every list in the order received.
    EXPECT_EQ(entries(find<QComboBox>(w, "cboBox(0)")),
              QStringList({"Sales", "Accounts", "Warehouse"}));
    EXPECT_TRUE(msgs.boxes().isEmpty());
}

TEST_F(UpdateTicketTest, ClickingARowFillsTheFields)
{
    auto* w = open<frmUpdateTicket>();
    select(w, oldest);
    EXPECT_EQ(find<QLabel>(w, "lblTicketID")->text(), oldest);
    EXPECT_EQ(find<QLineEdit>(w, "txtBox(0)")->text(), QStringLiteral("Abe"));
    EXPECT_EQ(find<QLineEdit>(w, "txtBox(1)")->text(), QStringLiteral("555-0100"));
    EXPECT_EQ(find<QLineEdit>(w, "txtBox(2)")->text(), QStringLiteral("12"));
    EXPECT_EQ(find<QLineEdit>(w, "txtBox(3)")->text(), QStringLiteral("abe@example.com"));
    EXPECT_EQ(find<QComboBox>(w, "cboBox(0)")->currentText(), QStringLiteral("Warehouse"));
    EXPECT_EQ(find<QComboBox>(w, "cboBox(1)")->currentText(), QStringLiteral("Maria Lopez"));
    EXPECT_EQ(find<QComboBox>(w, "cboBox(2)")->currentText(), QStringLiteral("North Campus"));
    EXPECT_EQ(find<QDateEdit>(w, "datBox(0)")->date(), QDate(2026, 11, 2));
    EXPECT_EQ(find<QLabel>(w, "lblData(3)")->text(), QStringLiteral("09:30"));
    EXPECT_EQ(find<QTextEdit>(w, "rtBox")->toPlainText(), QStringLiteral("Printer jams for Abe"));
    EXPECT_TRUE(find<QRadioButton>(w, "optBox(1)")->isChecked());
    // The checked priority button's text is painted red.
    EXPECT_EQ(textColour(find<QRadioButton>(w, "optBox(1)")), QColor(255, 0, 0));
}

TEST_F(UpdateTicketTest, NamesAndPriorityNoLongerListedShowNoChoiceNotThePreviousTicket)
{
    // The middle ticket has no priority; its names are no longer listed.
    inst.exec(QStringLiteral("UPDATE tblTickets SET Dept = 'Closed Down', Tech = 'Ex Staff', "
                             "Location = 'Old Annex' WHERE TicketID = ?"),
              {middle});
    auto* w = open<frmUpdateTicket>();
    select(w, newest); // HIGH, Sales, Maria Lopez, North Campus
    select(w, middle);
    EXPECT_EQ(find<QLabel>(w, "lblTicketID")->text(), middle);
    for (const char* name : {"cboBox(0)", "cboBox(1)", "cboBox(2)"})
        EXPECT_EQ(find<QComboBox>(w, name)->currentIndex(), -1) << name;
    for (const char* name : {"optBox(0)", "optBox(1)", "optBox(2)"}) {
        EXPECT_FALSE(find<QRadioButton>(w, name)->isChecked()) << name;
        // Because the ticket stores no priority, each button is unchecked and back to its plain
        // blue.
        EXPECT_EQ(textColour(find<QRadioButton>(w, name)), QColor(0, 0, 192)) << name;
    }
    // A listed name is shown again when the next ticket has one.
    select(w, newest);
    EXPECT_EQ(find<QComboBox>(w, "cboBox(0)")->currentText(), QStringLiteral("Sales"));
    // optBox(2) is the HIGH button; optBox(1) is MEDIUM and optBox(0) is LOW, as the saves below
    // show.
    EXPECT_TRUE(find<QRadioButton>(w, "optBox(2)")->isChecked());
}

TEST_F(UpdateTicketTest, SaveKeepsAStoredNameThatIsNoLongerListed)
{
    // Two tickets; the second's department is gone from the department list.
    inst.exec(QStringLiteral("DELETE FROM tblDepts WHERE Dept = 'Accounts'"));
    auto* w = open<frmUpdateTicket>();
    select(w, newest);                         // Sales
    select(w, middle);                         // Accounts, no longer listed
    click(find<QRadioButton>(w, "optBox(0)")); // it has no priority yet
    // Both follow-up questions of the save are answered No.
    msgs.answer(MsgAnswer::No);
    msgs.answer(MsgAnswer::No);
    click(find<QPushButton>(w, "cmdSave"));
    EXPECT_EQ(msgs.texts().value(0),
              QStringLiteral("Ticket record updated. Do you want to update another Ticket?"));
    // The unlisted department is written back as stored instead of blanked, while technician and
    // location are the listed entries that the list shows.
    EXPECT_EQ(column(middle, "Dept").toString(), QStringLiteral("Accounts"));
    EXPECT_EQ(column(middle, "Tech").toString(), QStringLiteral("Maria Lopez"));
    EXPECT_EQ(column(middle, "Location").toString(), QStringLiteral("North Campus"));
    EXPECT_EQ(column(middle, "Priority").toString(), QStringLiteral("LOW"));
    // The ticket selected first is untouched, so the save wrote only the selected row.
    EXPECT_EQ(column(newest, "Dept").toString(), QStringLiteral("Sales"));
}

TEST_F(UpdateTicketTest, APickedNameReplacesTheStoredOneThatIsNoLongerListed)
{
    inst.exec(QStringLiteral("DELETE FROM tblDepts WHERE Dept = 'Accounts'"));
    auto* w = open<frmUpdateTicket>();
    select(w, middle);
    // A name chosen from the list replaces the stored unlisted one.
    choose(find<QComboBox>(w, "cboBox(0)"), QStringLiteral("Warehouse"));
    click(find<QRadioButton>(w, "optBox(1)"));
    msgs.answer(MsgAnswer::No);
    msgs.answer(MsgAnswer::No);
    click(find<QPushButton>(w, "cmdSave"));
    EXPECT_EQ(column(middle, "Dept").toString(), QStringLiteral("Warehouse"));
}

TEST_F(UpdateTicketTest, SaveWithoutASelectedTicketSaysSo)
{
    auto* w = open<frmUpdateTicket>();
    // Two rounds: one straight after opening, and one after a select and Clear, which must leave
    // the window with no selection.
    for (int round = 0; round < 2; ++round) {
        msgs.clear();
        click(find<QPushButton>(w, "cmdSave"));
        // Exactly one box is raised, because Save stops at the missing selection before it asks
        // anything.
        ASSERT_EQ(msgs.boxes().size(), 1);
        EXPECT_EQ(msgs.last().text, QStringLiteral("No record selected! "));
        EXPECT_EQ(msgs.last().icon, MsgIcon::Exclamation);
        // After Clear the window is back without a selection.
        select(w, oldest);
        click(find<QPushButton>(w, "cmdClear"));
        EXPECT_TRUE(find<QLabel>(w, "lblTicketID")->text().isEmpty());
    }
}

TEST_F(UpdateTicketTest, SaveRewritesTheTicketButNeverItsCallDate)
{
    auto* w = open<frmUpdateTicket>();
    select(w, oldest);
    auto* caller = find<QLineEdit>(w, "txtBox(0)");
    // The box is cleared so the typed text replaces the stored value instead of being added to it.
    caller->clear();
    typeInto(caller, QStringLiteral(" Abe O'Hara "));
    auto* email = find<QLineEdit>(w, "txtBox(3)");
    email->clear();
    typeInto(email, QStringLiteral("Abe.OHara@Example.COM"));
    choose(find<QComboBox>(w, "cboBox(1)"), QStringLiteral("Zoe Quinn"));
    click(find<QRadioButton>(w, "optBox(0)"));
    // The call date picker is moved earlier, yet the stored DateIn must not change.
    find<QDateEdit>(w, "datBox(0)")->setDate(QDate(2026, 10, 1));

    msgs.answer(MsgAnswer::Yes); // update another
    msgs.answer(MsgAnswer::Yes); // review the sheet
    click(find<QPushButton>(w, "cmdSave"));

    EXPECT_EQ(column(oldest, "Caller").toString(), QStringLiteral("Abe O'Hara"));
    // The caller is stored trimmed with its apostrophe intact, and the email is stored in lower
    // case.
    EXPECT_EQ(column(oldest, "Email").toString(), QStringLiteral("abe.ohara@example.com"));
    EXPECT_EQ(column(oldest, "Tech").toString(), QStringLiteral("Zoe Quinn"));
    EXPECT_EQ(column(oldest, "Priority").toString(), QStringLiteral("LOW"));
    EXPECT_EQ(column(oldest, "Status").toString(), QStringLiteral("OPEN"));
    // DateIn and TimeIn keep the values from when the ticket was opened despite the picker change,
    // while ModDate now has a value.
    EXPECT_EQ(column(oldest, "DateIn").toString(), QStringLiteral("2026-11-02"));
    EXPECT_EQ(column(oldest, "TimeIn").toTime(), QTime(9, 30));
    EXPECT_FALSE(column(oldest, "ModDate").isNull());

    EXPECT_EQ(msgs.texts(),
              QStringList({"Ticket record updated. Do you want to update another Ticket?",
                           "Do you want to review or print this updated Ticket Record?"}));
    // The default buttons differ: No for updating another ticket, Yes for reviewing the sheet.
    EXPECT_EQ(msgs.boxes()[0].defaultButton, MsgAnswer::No);
    EXPECT_EQ(msgs.boxes()[1].defaultButton, MsgAnswer::Yes);
    // The Yes to the sheet produced exactly one sheet, for the saved ticket.
    EXPECT_EQ(sheets(), QStringList({oldest}));
    // Cleared and listed afresh.
    EXPECT_TRUE(find<QLabel>(w, "lblTicketID")->text().isEmpty());
    // The list is read afresh, so the row shows the new caller.
    EXPECT_EQ(w->ticketModel().text(rowOf(w, oldest), 1), QStringLiteral("Abe O'Hara"));
}

TEST_F(UpdateTicketTest, SaveChecksTheFieldsInOrder)
{
    // One refused save: the field spoiled, the expected message and the object name that should
    // get focus.
    struct Case
    {
        const char* fault;
        std::function<void(frmUpdateTicket*)> spoil;
        QString message;
        QString focus;
        // The ticket's stored technician; a list showing no entry passes only
        // while the ticket has a stored name.
        QVariant storedTech = QStringLiteral("Maria Lopez");
    };
    // Each case spoils one field of an otherwise valid ticket. The technician case does nothing in
    // its spoil and instead stores a null Tech.
    const QList<Case> cases = {
        {"caller of blanks only",
         [](frmUpdateTicket* w) { find<QLineEdit>(w, "txtBox(0)")->setText("   "); },
         "Please enter name of individual called in by. ", "txtBox(0)"},
        {"no technician listed or stored", [](frmUpdateTicket*) {},
         "Please select name of Technician assigned to this Ticket. ", "cboBox(1)", QVariant()},
        {"problem emptied", [](frmUpdateTicket* w) { find<QTextEdit>(w, "rtBox")->clear(); },
         "Please enter a brief description of the problem. ", "rtBox"},
        {"call date tomorrow",
         [](frmUpdateTicket* w) {
             // One day after the fixture's current date, so the date lies in the future whatever
             // that date is.
             find<QDateEdit>(w, "datBox(0)")->setDate(testNow().date().addDays(1));
         },
         "Original Call Date can't be later then the current date. ", "datBox(0)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        msgs.clear();
        // Tech is reset for every pass: the stored name for most cases and null for the technician
        // case, so one case's null does not carry into the next.
        inst.exec(QStringLiteral("UPDATE tblTickets SET Tech = ? WHERE TicketID = ?"),
                  {c.storedTech, newest});
        auto* w = open<frmUpdateTicket>();
        select(w, newest);
        c.spoil(w);
        click(find<QPushButton>(w, "cmdSave"));
        ASSERT_EQ(msgs.boxes().size(), 1);
        EXPECT_EQ(msgs.last().text, c.message);
        // Focus moves to the field the message names.
        EXPECT_EQ(w->focusWidget()->objectName(), c.focus);
        // ModDate is still empty, so the refused save wrote nothing.
        EXPECT_EQ(column(newest, "ModDate").toString(), QString());
        // Each pass opens its own window and closes it at the end.
        w->close();
    }
}

TEST_F(UpdateTicketTest, SaveAnsweredNoClosesTheWindow)
{
    auto* w = open<frmUpdateTicket>();
    // QPointer becomes null when the widget is destroyed, so the window can still be checked after
    // the save may have deleted it.
    QPointer<QWidget> window(w);
    select(w, middle);
    click(find<QRadioButton>(w, "optBox(1)"));
    msgs.answer(MsgAnswer::No);
    msgs.answer(MsgAnswer::No);
    click(find<QPushButton>(w, "cmdSave"));
    // The priority from optBox(1) is stored as MEDIUM.
    EXPECT_EQ(column(middle, "Priority").toString(), QStringLiteral("MEDIUM"));
    EXPECT_TRUE(sheets().isEmpty());
    // With No to updating another, the window closes after the save.
    EXPECT_TRUE(gone(window));
}

TEST_F(UpdateTicketTest, DeleteDeclinedKeepsTheTicket)
{
    auto* w = open<frmUpdateTicket>();
    select(w, middle);
    msgs.answer(MsgAnswer::No); // the component's own confirmation
    click(find<QPushButton>(w, "cmdDelete"));
    // Two boxes are raised: the confirmation, titled as a warning, and the notice that nothing was
    // deleted.
    ASSERT_EQ(msgs.boxes().size(), 2);
    EXPECT_EQ(msgs.boxes()[0].title, QStringLiteral("** WARNING **"));
    EXPECT_EQ(msgs.last().text, QStringLiteral("Ticket was NOT deleted! "));
    EXPECT_EQ(msgs.last().icon, MsgIcon::Exclamation);
    EXPECT_EQ(column(middle, "Caller").toString(), QStringLiteral("Bea"));
    EXPECT_EQ(find<QLabel>(w, "lblTicketID")->text(), middle);
    // Declining keeps the selection and the full list.
    EXPECT_EQ(listedKeys(w), QStringList({oldest, middle, newest}));
}

TEST_F(UpdateTicketTest, DeleteWithoutASelectionSaysSoAndAsksNothing)
{
    auto* w = open<frmUpdateTicket>();
    QPointer<QWidget> window(w);
    // Right after opening, and again after a ticket was selected and cleared.
    for (bool selectFirst : {false, true}) {
        SCOPED_TRACE(selectFirst ? "after Clear" : "after opening");
        msgs.clear();
        if (selectFirst) {
            select(w, middle);
            click(find<QPushButton>(w, "cmdClear"));
        }
        msgs.answer(MsgAnswer::Yes); // would confirm a delete if one were asked
        click(find<QPushButton>(w, "cmdDelete"));
        // One box: the component's confirmation was never asked.
        ASSERT_EQ(msgs.boxes().size(), 1) << msgs.texts().join('|').toStdString();
        EXPECT_EQ(msgs.last().text, QStringLiteral("No record selected! "));
        EXPECT_EQ(msgs.last().icon, MsgIcon::Exclamation);
        // Four rows remain, the three open tickets and the closed one, so nothing was deleted.
        EXPECT_EQ(inst.scalar(QStringLiteral("SELECT COUNT(*) FROM tblTickets")).toInt(), 4);
        // The window stays open after the refusal.
        EXPECT_FALSE(gone(window));
    }
}

TEST_F(UpdateTicketTest, ADeleteThatMatchesNoTicketIsNotReportedAsDone)
{
    auto* w = open<frmUpdateTicket>();
    select(w, middle);
    // Another desk deleted the ticket meanwhile.
    inst.exec(QStringLiteral("DELETE FROM tblTickets WHERE TicketID = ?"), {middle});
    msgs.answer(MsgAnswer::Yes); // would confirm a delete if one were asked
    click(find<QPushButton>(w, "cmdDelete"));
    // The success text must not appear, because the delete removed no row.
    EXPECT_FALSE(msgs.texts().contains(
        QStringLiteral("Ticket Deleted. Do you want to delete another Ticket? ")))
        << msgs.texts().join('|').toStdString();
    ASSERT_FALSE(msgs.boxes().isEmpty());
    EXPECT_TRUE(msgs.texts().contains(
        QStringLiteral("The record was not found. It may have been deleted already.")))
        << msgs.texts().join('|').toStdString();
    EXPECT_EQ(msgs.last().text, QStringLiteral("Ticket was NOT deleted! "));
    // The gone ticket leaves the list and the fields, as after a delete.
    EXPECT_EQ(listedKeys(w), QStringList({oldest, newest}));
    EXPECT_TRUE(find<QLabel>(w, "lblTicketID")->text().isEmpty());
    EXPECT_TRUE(find<QLineEdit>(w, "txtBox(0)")->text().isEmpty());
    // Three rows remain: only the ticket deleted by SQL is gone.
    EXPECT_EQ(inst.scalar(QStringLiteral("SELECT COUNT(*) FROM tblTickets")).toInt(), 3);

    // Nothing is acted on afterwards.
    msgs.clear();
    click(find<QPushButton>(w, "cmdDelete"));
    // With the fields cleared, a second Delete finds nothing selected and raises only that notice.
    EXPECT_EQ(msgs.texts(), QStringList{QStringLiteral("No record selected! ")});
}

TEST_F(UpdateTicketTest, ASaveOfATicketDeletedMeanwhileTakesItOutOfTheList)
{
    auto* w = open<frmUpdateTicket>();
    ASSERT_EQ(listedKeys(w), QStringList({oldest, middle, newest}));
    select(w, middle);
    click(find<QRadioButton>(w, "optBox(2)"));
    inst.exec(QStringLiteral("DELETE FROM tblTickets WHERE TicketID = ?"), {middle});
    click(find<QPushButton>(w, "cmdSave"));

    // Two boxes are raised: the error naming the missing record, then the notice that nothing was
    // updated.
    ASSERT_EQ(msgs.boxes().size(), 2) << msgs.texts().join('|').toStdString();
    // The text must match exactly, including its CR LF line breaks and the function name.
    EXPECT_EQ(msgs.boxes()[0].text,
              QStringLiteral("ERROR # 3021\r\n\r\nThe record was not found. It may have been "
                             "deleted already.\r\nIn the Dynamic Link Library\r\nFunction: "
                             "UpdateTicket"));
    EXPECT_EQ(msgs.last().text, QStringLiteral("Ticket record was NOT updated! "));
    EXPECT_EQ(msgs.last().icon, MsgIcon::Critical);
    // The gone ticket leaves the list, and every field is cleared, the priority choice included.
    EXPECT_EQ(listedKeys(w), QStringList({oldest, newest}));
    EXPECT_TRUE(find<QLabel>(w, "lblTicketID")->text().isEmpty());
    EXPECT_TRUE(find<QLineEdit>(w, "txtBox(0)")->text().isEmpty());
    EXPECT_TRUE(find<QTextEdit>(w, "rtBox")->toPlainText().isEmpty());
    EXPECT_FALSE(find<QRadioButton>(w, "optBox(2)")->isChecked());
    EXPECT_EQ(inst.scalar(QStringLiteral("SELECT COUNT(*) FROM tblTickets")).toInt(), 3);

    // The row after the gone one reads its own call date, not the gone one's.
    select(w, newest);
    EXPECT_EQ(find<QLineEdit>(w, "txtBox(0)")->text(), QStringLiteral("Cara"));
    // The date shown is the newest ticket's own, read from the selected row after the list shrank.
    EXPECT_EQ(find<QDateEdit>(w, "datBox(0)")->date(), QDate(2026, 12, 10));
}

// A save that fails for any other reason keeps the ticket listed and selected,
// with everything typed.
TEST_F(UpdateTicketTest, ASaveThatFailsOtherwiseKeepsTheTicketAndTheInput)
{
    auto* w = open<frmUpdateTicket>();
    select(w, middle);
    click(find<QRadioButton>(w, "optBox(2)"));
    // UPDATE statements on tblTickets are refused only for the length of the click and allowed
    // again straight after it, so the reads that follow work.
    inst.refuse(QStringLiteral("UPDATE"), QStringLiteral("tblTickets"),
                QStringLiteral("refused for the test"));
    click(find<QPushButton>(w, "cmdSave"));
    inst.allow(QStringLiteral("tblTickets"));

    ASSERT_EQ(msgs.boxes().size(), 2) << msgs.texts().join('|').toStdString();
    // The first box carries the refusal text.
    EXPECT_TRUE(msgs.boxes()[0].text.contains(QLatin1String("refused for the test")));
    EXPECT_EQ(msgs.last().text, QStringLiteral("Ticket record was NOT updated! "));
    // Unlike a record that is gone, a refused save keeps the list, the selection, the typed caller
    // and the chosen priority.
    EXPECT_EQ(listedKeys(w), QStringList({oldest, middle, newest}));
    EXPECT_EQ(find<QLabel>(w, "lblTicketID")->text(), middle);
    EXPECT_EQ(find<QLineEdit>(w, "txtBox(0)")->text(), QStringLiteral("Bea"));
    EXPECT_TRUE(find<QRadioButton>(w, "optBox(2)")->isChecked());
}

TEST_F(UpdateTicketTest, DeletingTheLastOpenTicketLeavesAnEmptyClearedWindow)
{
    // Only the middle ticket is left open, so its delete empties the list.
    inst.exec(QStringLiteral("DELETE FROM tblTickets WHERE TicketID IN (?, ?)"), {oldest, newest});
    auto* w = open<frmUpdateTicket>();
    ASSERT_EQ(listedKeys(w), QStringList({middle}));
    select(w, middle);
    msgs.answer(MsgAnswer::Yes); // confirm the delete
    msgs.answer(MsgAnswer::Yes); // delete another
    click(find<QPushButton>(w, "cmdDelete"));

    // A null Caller shows that the row is gone.
    EXPECT_TRUE(column(middle, "Caller").isNull());
    // mid(1) skips the confirmation box. The reload of an empty list then reports that nothing
    // matches, as a critical box.
    EXPECT_EQ(msgs.texts().mid(1),
              QStringList({"Ticket Deleted. Do you want to delete another Ticket? ",
                           "No records found matching selected Item! "}));
    EXPECT_EQ(msgs.last().icon, MsgIcon::Critical);
    // The Yes to deleting another keeps the window, now with an empty list and cleared fields.
    EXPECT_EQ(w->ticketModel().rowCount(), 0);
    EXPECT_TRUE(find<QLabel>(w, "lblTicketID")->text().isEmpty());
    EXPECT_TRUE(find<QLineEdit>(w, "txtBox(0)")->text().isEmpty());
    // The closed ticket was never offered and is still there.
    EXPECT_EQ(column(closed, "Status").toString(), QStringLiteral("CLOSED"));
}

TEST_F(UpdateTicketTest, AStoredValueLongerThanTheTypingLimitIsKeptWhole)
{
    // Forty characters, more than the 35 the box accepts when typed into, as shown below.
    const QString longEmail = QStringLiteral("ines.quinlan@orrimoor-health.example.org");
    inst.exec(QStringLiteral("UPDATE tblTickets SET Email = ? WHERE TicketID = ?"),
              {longEmail, newest});
    auto* w = open<frmUpdateTicket>();
    select(w, newest);
    auto* email = find<QLineEdit>(w, "txtBox(3)");
    // Filling from a row shows the whole stored value, beyond the typing limit.
    EXPECT_EQ(email->text(), longEmail);
    msgs.answer(MsgAnswer::No);
    msgs.answer(MsgAnswer::No);
    QPointer<QWidget> window(w);
    click(find<QPushButton>(w, "cmdSave"));
    // The value is saved whole, not cut to the limit.
    EXPECT_EQ(column(newest, "Email").toString(), longEmail);
    EXPECT_TRUE(gone(window));

    // Typing is limited again once the window is cleared.
    auto* again = open<frmUpdateTicket>();
    select(again, newest);
    click(find<QPushButton>(again, "cmdClear"));
    // Of the forty characters typed, only 35 are kept once Clear has restored the limit.
    typeInto(find<QLineEdit>(again, "txtBox(3)"), QString(40, QLatin1Char('e')));
    EXPECT_EQ(find<QLineEdit>(again, "txtBox(3)")->text().size(), 35);
}

TEST_F(UpdateTicketTest, HelpOpensTheUpdatingPage)
{
    auto* w = open<frmUpdateTicket>();
    click(find<QToolButton>(w, "imgBox"));
    // The help button opens exactly one page, the one for updating.
    EXPECT_EQ(help.pages, QStringList({"Updating_Tickets.htm"}));
}

} // namespace

// Another desk changed the ticket after this window showed it: the save is
// refused naming the field, nothing of it is written, the typed input stays,
// and selecting the ticket again shows it as it is now.
TEST_F(UpdateTicketTest, ASaveOfATicketChangedMeanwhileIsRefusedAndKeepsTheInput)
{
    auto* w = open<frmUpdateTicket>();
    select(w, oldest);
    auto* phone = find<QLineEdit>(w, "txtBox(1)");
    phone->setText(QStringLiteral("613-555-0000"));
    // The caller and ModDate are changed after the window read the ticket, as another desk's save
    // would.
    inst.exec(QStringLiteral("UPDATE tblTickets SET Caller = 'Beatrice', "
                             "ModDate = '2026-12-15 13:58:12' WHERE TicketID = ?"),
              {oldest});
    click(find<QPushButton>(w, "cmdSave"));

    ASSERT_EQ(msgs.boxes().size(), 2) << msgs.texts().join('|').toStdString();
    // The message names the ticket, the time of the other change to the minute and the field that
    // was changed.
    EXPECT_EQ(msgs.boxes()[0].text,
              oldest + QStringLiteral(" was changed at another desk since you opened it (at "
                                      "2026-12-15 13:58: Caller). Your changes are still in the "
                                      "window; select the ticket again to see it as it is now."));
    EXPECT_EQ(msgs.last().text, QStringLiteral("Ticket record was NOT updated! "));
    EXPECT_EQ(column(oldest, QStringLiteral("Caller")).toString(), QStringLiteral("Beatrice"));
    // Nothing of this save is written: the other desk's caller stays and the typed phone number is
    // not stored.
    EXPECT_NE(column(oldest, QStringLiteral("Phone1")).toString(), QStringLiteral("613-555-0000"));
    EXPECT_EQ(find<QLabel>(w, "lblTicketID")->text(), oldest);
    EXPECT_EQ(phone->text(), QStringLiteral("613-555-0000"));
    // The window keeps the caller it read and the typed phone number until the ticket is selected
    // again.
    EXPECT_EQ(find<QLineEdit>(w, "txtBox(0)")->text(), QStringLiteral("Abe"));

    // Selecting again reads the current row, which replaces the typed phone number.
    select(w, oldest);
    EXPECT_EQ(find<QLineEdit>(w, "txtBox(0)")->text(), QStringLiteral("Beatrice"));
    EXPECT_NE(phone->text(), QStringLiteral("613-555-0000"));
    // Shown as it is now, the ticket saves.
    msgs.clear();
    msgs.answer(MsgAnswer::No);
    msgs.answer(MsgAnswer::No);
    phone->setText(QStringLiteral("613-555-0000"));
    // Now that the window holds the ticket as it is, the same change saves, and the other desk's
    // caller is kept.
    click(find<QPushButton>(w, "cmdSave"));
    EXPECT_EQ(column(oldest, QStringLiteral("Phone1")).toString(), QStringLiteral("613-555-0000"));
    EXPECT_EQ(column(oldest, QStringLiteral("Caller")).toString(), QStringLiteral("Beatrice"));
}

// Another desk closed the ticket meanwhile: the save never opens it again;
// the ticket leaves the list of open tickets, the typed input stays, and a
// second try is refused the same way.
TEST_F(UpdateTicketTest, ASaveOfATicketClosedMeanwhileDoesNotReopenIt)
{
    auto* w = open<frmUpdateTicket>();
    select(w, oldest);
    const int listed = w->ticketModel().rowCount();
    // A typed extension, set before another desk closes the ticket.
    find<QLineEdit>(w, "txtBox(2)")->setText(QStringLiteral("99"));
    inst.exec(QStringLiteral("UPDATE tblTickets SET Status = 'CLOSED', Solution = 'Done' "
                             "WHERE TicketID = ?"),
              {oldest});
    click(find<QPushButton>(w, "cmdSave"));

    ASSERT_EQ(msgs.boxes().size(), 2) << msgs.texts().join('|').toStdString();
    // Only the start of the message is checked.
    EXPECT_TRUE(msgs.boxes()[0].text.startsWith(
        oldest + QStringLiteral(" was closed at another desk since you opened it")));
    EXPECT_EQ(column(oldest, QStringLiteral("Status")).toString(), QStringLiteral("CLOSED"));
    EXPECT_EQ(find<QLineEdit>(w, "txtBox(2)")->text(), QStringLiteral("99"));
    // The ticket leaves the open list and the row count drops by one, yet the key label and the
    // typed extension stay.
    EXPECT_EQ(rowOf(w, oldest), -1) << "no longer an open ticket";
    EXPECT_EQ(w->ticketModel().rowCount(), listed - 1);
    EXPECT_EQ(find<QLabel>(w, "lblTicketID")->text(), oldest);
    msgs.clear();
    // A second Save with the same selection is refused the same way, and the ticket stays closed.
    click(find<QPushButton>(w, "cmdSave"));
    EXPECT_TRUE(msgs.boxes().value(0).text.startsWith(
        oldest + QStringLiteral(" was closed at another desk since you opened it")));
    EXPECT_EQ(column(oldest, QStringLiteral("Status")).toString(), QStringLiteral("CLOSED"));
}
