/*
 * Drives the add-ticket window as an operator would and checks what it shows, which message boxes
 * it raises and what reaches the database. Each test gets the fixture's fresh installation with
 * reference data, a fixed clock, scripted box answers and recorded help and sheet requests.
 * Windows come from open(), and box answers must be queued before the click that raises the boxes.
 * Rows are arranged and read back through the installation's direct queries. Several tests loop
 * over cases, clearing recorded boxes and sheets between passes.
 */
#include "Jobs.h"
#include "TicketFixture.h"
#include "frmAddTicket.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTextEdit>
#include <QTimeEdit>
#include <QToolButton>
#include <functional>

namespace {
// Text colours of an unchosen and a chosen priority button, read through the WindowText palette
// role.
const QColor DarkBlue(0, 0, 192);
const QColor Red(255, 0, 0);

class AddTicketTest : public TicketFixture
{
protected:
    // Every test here starts with the reference data, so the three lists have known contents.
    AddTicketTest() { addReferenceData(); }

    // Every field filled so that Save passes its checks.
    void fillValid(frmAddTicket* w, bool withPriority = true)
    {
        typeInto(find<QLineEdit>(w, "txtBox(0)"), QStringLiteral("Pat Kelly"));
        choose(find<QComboBox>(w, "cboBox(0)"), QStringLiteral("Sales"));
        choose(find<QComboBox>(w, "cboBox(1)"), QStringLiteral("Adam Brook"));
        choose(find<QComboBox>(w, "cboBox(2)"), QStringLiteral("Head Office"));
        typeInto(find<QTextEdit>(w, "rtBox(0)"), QStringLiteral("Screen stays black"));
        // Leaving the priority out is what gives the no-priority case of the Save check its fault.
        if (withPriority)
            click(find<QRadioButton>(w, "optBox(1)"));
    }
    // Counts every ticket row, including ones a test arranged directly.
    int ticketCount()
    {
        return inst.scalar(QStringLiteral("SELECT COUNT(*) FROM tblTickets")).toInt();
    }
};

TEST_F(AddTicketTest, OpensWithCaptionFirstKeyTodayAndTheThreeLists)
{
    auto* w = open<frmAddTicket>();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Open New Ticket     Corvane  5.0.0"));
    EXPECT_EQ(find<QLabel>(w, "lblHeader")->text(), QStringLiteral("ADD  NEW  TICKET"));
    // No tickets exist yet, so the highest ID is absent and the first key is T-1.
    EXPECT_EQ(find<QLabel>(w, "lblTicketID")->text(), QStringLiteral("T-1"));
    EXPECT_EQ(find<QDateEdit>(w, "datBox(0)")->date(), testNow().date());
    EXPECT_EQ(find<QTimeEdit>(w, "datBox(1)")->displayFormat(), QStringLiteral("HH:mm"));
    // The time picker shows the fixed clock's time to the minute.
    EXPECT_EQ(find<QTimeEdit>(w, "datBox(1)")->time().toString("HH:mm"), QStringLiteral("14:07"));

    // Departments and technicians sorted, locations in the order received.
    EXPECT_EQ(entries(find<QComboBox>(w, "cboBox(0)")),
              QStringList({"Accounts", "Sales", "Warehouse"}));
    EXPECT_EQ(entries(find<QComboBox>(w, "cboBox(1)")),
              QStringList({"Adam Brook", "Maria Lopez", "Zoe Quinn"}));
    EXPECT_EQ(entries(find<QComboBox>(w, "cboBox(2)")),
              QStringList({"North Campus", "Head Office"}));
    // None of the lists starts with a choice, and no priority is set.
    for (const char* name : {"cboBox(0)", "cboBox(1)", "cboBox(2)"})
        EXPECT_EQ(find<QComboBox>(w, name)->currentIndex(), -1) << name;
    for (const char* name : {"optBox(0)", "optBox(1)", "optBox(2)"})
        EXPECT_FALSE(find<QRadioButton>(w, name)->isChecked()) << name;
    EXPECT_EQ(find<QLineEdit>(w, "txtBox(0)")->maxLength(), 35);
    EXPECT_EQ(find<QLineEdit>(w, "txtBox(1)")->maxLength(), 25);
    EXPECT_EQ(find<QLineEdit>(w, "txtBox(2)")->maxLength(), 5);
    EXPECT_EQ(find<QLineEdit>(w, "txtBox(3)")->maxLength(), 35);
    EXPECT_TRUE(msgs.boxes().isEmpty());
}

TEST_F(AddTicketTest, SortedListsIgnoreLetterCaseAndAccents)
{
    // These departments have no location. The lower-case and accented names must sort among the
    // others as if plain and upper-case.
    inst.addDepartment(QStringLiteral("billing"));
    inst.addDepartment(QStringLiteral("\u00C9mergence"));
    inst.addDepartment(QStringLiteral("accounting"));
    inst.addTechnician(QStringLiteral("\u00E9mile"), QStringLiteral("durand"));
    auto* w = open<frmAddTicket>();
    EXPECT_EQ(
        entries(find<QComboBox>(w, "cboBox(0)")),
        QStringList({"accounting", "Accounts", "billing", "\u00C9mergence", "Sales", "Warehouse"}));
    EXPECT_EQ(entries(find<QComboBox>(w, "cboBox(1)")),
              QStringList({"Adam Brook", "\u00E9mile durand", "Maria Lopez", "Zoe Quinn"}));
    // Locations keep the order received.
    EXPECT_EQ(entries(find<QComboBox>(w, "cboBox(2)")),
              QStringList({"North Campus", "Head Office"}));
}

TEST_F(AddTicketTest, TabRunsThroughTheFieldsInScreenOrder)
{
    auto* w = open<frmAddTicket>();
    // The window puts focus on the caller field when it opens.
    ASSERT_EQ(w->focusWidget()->objectName(), QStringLiteral("txtBox(0)"));
    QStringList visited;
    // Nine Tabs from the caller field reach the problem box. The expected order follows the screen
    // layout, not the numbering in the control names.
    for (int i = 0; i < 9; ++i) {
        QTest::keyClick(w->focusWidget(), Qt::Key_Tab);
        visited.append(w->focusWidget()->objectName());
    }
    // The pickers are left on one Tab, not stepped through day, month and year.
    EXPECT_EQ(visited, QStringList({"cboBox(2)", "cboBox(0)", "txtBox(1)", "txtBox(2)", "txtBox(3)",
                                    "datBox(0)", "datBox(1)", "cboBox(1)", "rtBox(0)"}));
}

TEST_F(AddTicketTest, KeyFollowsTheHighestRecordNumberNotTheKeyTexts)
{
    // ID 26 carries key text T-3, and the next key is ID+1, so T-27 shows that the key text is
    // ignored.
    inst.exec(QStringLiteral("INSERT INTO tblTickets (ID, TicketID, Caller, Status) "
                             "VALUES (26, 'T-3', 'Old caller', 'CLOSED')"));
    auto* w = open<frmAddTicket>();
    EXPECT_EQ(find<QLabel>(w, "lblTicketID")->text(), QStringLiteral("T-27"));
}

TEST_F(AddTicketTest, SaveChecksFieldsInOrderAndPutsTheFocusOnTheFirstFault)
{
    // One fault per case. spoil breaks a validly filled form; focus names the control that should
    // hold focus after the box.
    struct Case
    {
        const char* fault;
        std::function<void(frmAddTicket*)> spoil;
        QString message;
        QString focus; // empty: unchanged
    };
    const QList<Case> cases = {
        {"caller of blanks only",
         [](frmAddTicket* w) {
             find<QLineEdit>(w, "txtBox(0)")->clear();
             typeInto(find<QLineEdit>(w, "txtBox(0)"), QStringLiteral("    "));
         },
         "Please enter name of individual called in by. ", "txtBox(0)"},
        {"no department",
         [](frmAddTicket* w) { find<QComboBox>(w, "cboBox(0)")->setCurrentIndex(-1); },
         "Please select Department for this Ticket. ", "cboBox(0)"},
        {"no technician",
         [](frmAddTicket* w) { find<QComboBox>(w, "cboBox(1)")->setCurrentIndex(-1); },
         "Please select name of Technician assigned to this Ticket. ", "cboBox(1)"},
        {"no location",
         [](frmAddTicket* w) { find<QComboBox>(w, "cboBox(2)")->setCurrentIndex(-1); },
         "Please select Location for this Ticket. ", "cboBox(2)"},
        {"problem of blanks only",
         [](frmAddTicket* w) {
             find<QTextEdit>(w, "rtBox(0)")->setPlainText(QStringLiteral("   "));
         },
         "Please enter a brief description of the problem. ", "rtBox(0)"},
        {"call date tomorrow",
         [](frmAddTicket* w) {
             find<QDateEdit>(w, "datBox(0)")->setDate(testNow().date().addDays(1));
         },
         "Call Date can't be later then the current date. ", "datBox(0)"},
        {"no priority", nullptr, "Please select a Priority for this ticket. ", ""},
        // Two faults: the earlier check speaks.
        {"no department and no location",
         [](frmAddTicket* w) {
             find<QComboBox>(w, "cboBox(2)")->setCurrentIndex(-1);
             find<QComboBox>(w, "cboBox(0)")->setCurrentIndex(-1);
         },
         "Please select Department for this Ticket. ", "cboBox(0)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        msgs.clear();
        auto* w = open<frmAddTicket>();
        // A null spoil marks the no-priority case, the only one that leaves the priority unchosen.
        fillValid(w, c.spoil != nullptr);
        if (c.spoil)
            c.spoil(w);
        // typeInto and choose leave focus on a field. Moving it to Exit first means the check sees
        // where Save's handler put focus, and Save keeps it from the click when the handler moves
        // none.
        find<QPushButton>(w, "cmdExit")->setFocus();
        click(find<QPushButton>(w, "cmdSave"));
        // Exactly one box per fault: the checks stop at the first one.
        ASSERT_EQ(msgs.boxes().size(), 1);
        EXPECT_EQ(msgs.last().text, c.message);
        EXPECT_EQ(msgs.last().icon, MsgIcon::Exclamation);
        EXPECT_EQ(msgs.last().title, QStringLiteral("Corvane"));
        EXPECT_EQ(w->focusWidget()->objectName(), c.focus.isEmpty() ? "cmdSave" : c.focus);
        // A refused save stores nothing and keeps the shown key.
        EXPECT_EQ(ticketCount(), 0);
        EXPECT_EQ(find<QLabel>(w, "lblTicketID")->text(), QStringLiteral("T-1"));
        // Only closed; deletion is left to the fixture.
        w->close();
    }
}

TEST_F(AddTicketTest, SaveStoresTheTicketAsTypedAndMovesToTheNextKey)
{
    auto* w = open<frmAddTicket>();
    QPointer<QWidget> window(w);
    // The surrounding blanks and the apostrophe check that the caller is trimmed and stored with
    // the quote intact.
    typeInto(find<QLineEdit>(w, "txtBox(0)"), QStringLiteral("  Pat O'Neil "));
    choose(find<QComboBox>(w, "cboBox(0)"), QStringLiteral("Warehouse"));
    choose(find<QComboBox>(w, "cboBox(1)"), QStringLiteral("Zoe Quinn"));
    choose(find<QComboBox>(w, "cboBox(2)"), QStringLiteral("North Campus"));
    typeInto(find<QLineEdit>(w, "txtBox(1)"), QStringLiteral("555-0199"));
    typeInto(find<QLineEdit>(w, "txtBox(2)"), QStringLiteral("4711"));
    typeInto(find<QLineEdit>(w, "txtBox(3)"), QStringLiteral("Pat.ONeil@Example.COM"));
    typeInto(find<QTextEdit>(w, "rtBox(0)"), QStringLiteral(" Scanner  offline "));
    click(find<QRadioButton>(w, "optBox(2)"));
    // The picker shows 14:07:55; the ticket keeps hours and minutes.
    find<QTimeEdit>(w, "datBox(1)")->setTime(QTime(14, 7, 55));

    // Answers are taken in queue order: the first box asks about another ticket, the second about
    // the sheet.
    msgs.answer(MsgAnswer::Yes); // open another
    msgs.answer(MsgAnswer::Yes); // review the sheet
    click(find<QPushButton>(w, "cmdSave"));

    const QList<QVariantList> rows = inst.query(QStringLiteral(
        "SELECT TicketID, Caller, Dept, Phone1, Ext1, Email, Tech, Problem, Location, Priority, "
        "Status, DateIn, TimeIn FROM tblTickets"));
    ASSERT_EQ(rows.size(), 1);
    // The email is stored lower-cased, and caller and problem lose their outer blanks but keep
    // inner ones. The third priority button is stored as HIGH, and the date is compared as ISO
    // text.
    const QVariantList expected = {"T-1",          "Pat O'Neil",
                                   "Warehouse",    "555-0199",
                                   "4711",         "pat.oneil@example.com",
                                   "Zoe Quinn",    "Scanner  offline",
                                   "North Campus", "HIGH",
                                   "OPEN",         "2026-12-15"};
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ(rows[0][i].toString(), expected[i].toString()) << "column " << i;
    // TimeIn drops the seconds the picker showed.
    EXPECT_EQ(rows[0][12].toTime(), QTime(14, 7));

    EXPECT_EQ(msgs.texts(),
              QStringList({"New Ticket record opened. Do you want to open another Ticket?",
                           "Do you want to review or print this Open Ticket Record?"}));
    EXPECT_EQ(msgs.boxes()[0].defaultButton, MsgAnswer::No);
    EXPECT_EQ(msgs.boxes()[1].defaultButton, MsgAnswer::Yes);
    EXPECT_EQ(msgs.boxes()[1].icon, MsgIcon::Question);
    // Yes to the sheet runs the registered action once, with the saved key.
    EXPECT_EQ(sheets(), QStringList({"T-1"}));
    // Yes to another keeps the window open, on the next key, with the fields emptied and focus on
    // the caller.
    ASSERT_FALSE(gone(window));
    EXPECT_EQ(find<QLabel>(w, "lblTicketID")->text(), QStringLiteral("T-2"));
    EXPECT_TRUE(find<QLineEdit>(w, "txtBox(0)")->text().isEmpty());
    EXPECT_TRUE(find<QTextEdit>(w, "rtBox(0)")->toPlainText().isEmpty());
    EXPECT_EQ(w->focusWidget()->objectName(), QStringLiteral("txtBox(0)"));
}

TEST_F(AddTicketTest, OptionalFieldsMayStayEmptyAndEarlierDatesAndLongProblemsPass)
{
    auto* w = open<frmAddTicket>();
    fillValid(w);
    // 300 characters, far beyond the caller field's limit, are accepted in the problem box.
    const QString longProblem = QString(300, QLatin1Char('x'));
    find<QTextEdit>(w, "rtBox(0)")->setPlainText(longProblem);
    find<QDateEdit>(w, "datBox(0)")->setDate(QDate(2026, 11, 30));
    msgs.answer(MsgAnswer::Yes);
    msgs.answer(MsgAnswer::No);
    click(find<QPushButton>(w, "cmdSave"));
    const QList<QVariantList> rows =
        inst.query(QStringLiteral("SELECT Phone1, Ext1, Email, Problem, DateIn FROM tblTickets"));
    ASSERT_EQ(rows.size(), 1);
    // Untouched optional fields come back empty.
    EXPECT_EQ(rows[0][0].toString(), QString());
    EXPECT_EQ(rows[0][1].toString(), QString());
    EXPECT_EQ(rows[0][2].toString(), QString());
    EXPECT_EQ(rows[0][3].toString(), longProblem);
    EXPECT_EQ(rows[0][4].toString(), QStringLiteral("2026-11-30"));
    // No to the sheet question means the sheet action never runs.
    EXPECT_TRUE(sheets().isEmpty());
}

TEST_F(AddTicketTest, AnsweringNoClosesTheWindowAfterTheSheetQuestion)
{
    // The sheet question is asked before closing in both passes; only the recorded sheets differ.
    for (const MsgAnswer sheet : {MsgAnswer::Yes, MsgAnswer::No}) {
        SCOPED_TRACE(sheet == MsgAnswer::Yes ? "sheet wanted" : "no sheet");
        msgs.clear();
        sheets().clear();
        auto* w = open<frmAddTicket>();
        QPointer<QWidget> window(w);
        const QString key = find<QLabel>(w, "lblTicketID")->text();
        fillValid(w);
        // No to another closes the window once the sheet question has been answered.
        msgs.answer(MsgAnswer::No);
        msgs.answer(sheet);
        click(find<QPushButton>(w, "cmdSave"));
        EXPECT_EQ(msgs.texts().last(),
                  QStringLiteral("Do you want to review or print this Open Ticket Record?"));
        EXPECT_EQ(sheets(), sheet == MsgAnswer::Yes ? QStringList{key} : QStringList{});
        EXPECT_TRUE(gone(window));
    }
}

TEST_F(AddTicketTest, FailedSaveKeepsTheKeyAndEveryField)
{
    // The database refuses the new row.
    inst.exec(QStringLiteral("INSERT INTO tblTickets (ID, TicketID, Caller, Status) "
                             "VALUES (5, 'T-5', 'Earlier', 'OPEN')"));
    // A raw embedded-engine trigger rejects every insert. The earlier row with ID 5 makes the
    // shown key T-6 and is the only row left afterwards.
    inst.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON tblTickets BEGIN SELECT "
                             "RAISE(ABORT, 'refused by test'); END"));
    auto* w = open<frmAddTicket>();
    ASSERT_EQ(find<QLabel>(w, "lblTicketID")->text(), QStringLiteral("T-6"));
    fillValid(w);
    typeInto(find<QLineEdit>(w, "txtBox(3)"), QStringLiteral("Pat@Example.COM"));
    click(find<QPushButton>(w, "cmdSave"));

    // Two boxes: the first is checked for its title CV2, the last is the critical not-saved
    // notice.
    ASSERT_EQ(msgs.boxes().size(), 2);
    EXPECT_EQ(msgs.boxes()[0].title, QStringLiteral("CV2"));
    EXPECT_EQ(msgs.last().text, QStringLiteral("Ticket record was NOT saved! "));
    EXPECT_EQ(msgs.last().icon, MsgIcon::Critical);
    // Everything typed survives the failure, including the mixed-case email, and the key is not
    // advanced.
    EXPECT_EQ(find<QLabel>(w, "lblTicketID")->text(), QStringLiteral("T-6"));
    EXPECT_EQ(find<QLineEdit>(w, "txtBox(0)")->text(), QStringLiteral("Pat Kelly"));
    EXPECT_EQ(find<QLineEdit>(w, "txtBox(3)")->text(), QStringLiteral("Pat@Example.COM"));
    EXPECT_EQ(find<QComboBox>(w, "cboBox(0)")->currentText(), QStringLiteral("Sales"));
    EXPECT_TRUE(find<QRadioButton>(w, "optBox(1)")->isChecked());
    EXPECT_EQ(ticketCount(), 1);
}

TEST_F(AddTicketTest, SelectedPriorityIsRedAndClearMakesAllDarkBlue)
{
    auto* w = open<frmAddTicket>();
    const auto colours = [w] {
        QList<QColor> out;
        for (const char* name : {"optBox(0)", "optBox(1)", "optBox(2)"})
            out.append(textColour(find<QRadioButton>(w, name)));
        return out;
    };
    // All three buttons start in the unchosen colour. Choosing one turns only that button red, and
    // choosing another moves the red to it.
    EXPECT_EQ(colours(), QList<QColor>({DarkBlue, DarkBlue, DarkBlue}));
    click(find<QRadioButton>(w, "optBox(1)"));
    EXPECT_EQ(colours(), QList<QColor>({DarkBlue, Red, DarkBlue}));
    click(find<QRadioButton>(w, "optBox(2)"));
    EXPECT_EQ(colours(), QList<QColor>({DarkBlue, DarkBlue, Red}));

    // Clear unchecks the whole group and resets every colour.
    click(find<QPushButton>(w, "cmdClear"));
    EXPECT_EQ(colours(), QList<QColor>({DarkBlue, DarkBlue, DarkBlue}));
    for (const char* name : {"optBox(0)", "optBox(1)", "optBox(2)"})
        EXPECT_FALSE(find<QRadioButton>(w, name)->isChecked()) << name;
}

TEST_F(AddTicketTest, ClearEmptiesTheFormAndKeepsTheUnsavedKey)
{
    auto* w = open<frmAddTicket>();
    fillValid(w);
    typeInto(find<QLineEdit>(w, "txtSearch"), QStringLiteral("monitor"));
    // A date away from today checks that Clear resets the call date to the fixed clock's date; the
    // search box is cleared as well.
    find<QDateEdit>(w, "datBox(0)")->setDate(QDate(2026, 1, 2));
    click(find<QPushButton>(w, "cmdClear"));
    // Clear does not use up a key, so T-1 stays.
    EXPECT_EQ(find<QLabel>(w, "lblTicketID")->text(), QStringLiteral("T-1"));
    for (const char* name : {"txtBox(0)", "txtBox(1)", "txtBox(2)", "txtBox(3)", "txtSearch"})
        EXPECT_TRUE(find<QLineEdit>(w, name)->text().isEmpty()) << name;
    for (const char* name : {"cboBox(0)", "cboBox(1)", "cboBox(2)"})
        EXPECT_EQ(find<QComboBox>(w, name)->currentIndex(), -1) << name;
    EXPECT_TRUE(find<QTextEdit>(w, "rtBox(0)")->toPlainText().isEmpty());
    EXPECT_EQ(find<QDateEdit>(w, "datBox(0)")->date(), testNow().date());
    EXPECT_EQ(w->focusWidget()->objectName(), QStringLiteral("txtBox(0)"));
    EXPECT_TRUE(msgs.boxes().isEmpty());
}

TEST_F(AddTicketTest, ExitClosesWithoutSavingAndHelpOpensItsPage)
{
    auto* w = open<frmAddTicket>();
    QPointer<QWidget> window(w);
    // The help button reports its page to the recording launcher.
    click(find<QToolButton>(w, "imgBox"));
    EXPECT_EQ(help.pages, QStringList({"Knowledge_Base.htm"}));
    fillValid(w);
    // Exit on a filled form closes without a box and stores nothing.
    click(find<QPushButton>(w, "cmdExit"));
    EXPECT_TRUE(gone(window));
    EXPECT_EQ(ticketCount(), 0);
    EXPECT_TRUE(msgs.boxes().isEmpty());
}

TEST_F(AddTicketTest, MissingIconReportsTheLoadErrorAndStopsLoading)
{
    // Deleting one image from the installation folder makes the window's load fail.
    ASSERT_TRUE(QFile::remove(QDir(inst.folder()).filePath("images/orrimoor.ico")));
    auto* w = open<frmAddTicket>();
    ASSERT_EQ(msgs.boxes().size(), 1);
    EXPECT_EQ(msgs.last().text, QStringLiteral("Form Load Error 53  -  File not found"));
    EXPECT_EQ(msgs.last().icon, MsgIcon::Critical);
    // The steps after the failing one did not run.
    EXPECT_TRUE(find<QLabel>(w, "lblTicketID")->text().isEmpty());
    EXPECT_EQ(find<QComboBox>(w, "cboBox(0)")->count(), 0);
}

} // namespace

// Two desks opened the window together and were shown the same key. The one
// that saves second gets the next free key, is told both keys, and its sheet
// offer uses the key saved. The first desk is another window here, or another
// program (its own Jobs object) on the same file.
TEST_F(AddTicketTest, ASecondSaveUnderTheSameKeyTakesTheNextFreeKeyAndSaysSo)
{
    // The same race runs twice: against another window, then against a separate Jobs object.
    for (const bool otherProgram : {false, true}) {
        SCOPED_TRACE(otherProgram ? "another program" : "another window");
        msgs.clear();
        sheets().clear();
        // Rows are deleted, but sqlite_sequence keeps the highest AUTOINCREMENT value, and keys
        // follow record numbers. So the shown key is before+1 on each pass: with before 3, shown
        // is T-4, the second desk saves as T-5 and then shows T-6.
        inst.exec(QStringLiteral("DELETE FROM tblTickets"));
        const int before = inst.scalar(QStringLiteral("SELECT IFNULL(MAX(seq), 0) FROM "
                                                      "sqlite_sequence WHERE name = 'tblTickets'"))
                               .toInt();
        const QString shown = QStringLiteral("T-%1").arg(before + 1);
        const QString taken = QStringLiteral("T-%1").arg(before + 2);

        // The second desk opens first, so both desks see the same key before either saves.
        auto* second = open<frmAddTicket>();
        EXPECT_EQ(find<QLabel>(second, "lblTicketID")->text(), shown);
        if (otherProgram) {
            // A separate Jobs object saves directly under the shown key, as another program on the
            // same file would. Phone, extension and email are left blank.
            Jobs other;
            QStringList text{shown,
                             QStringLiteral("First desk"),
                             QStringLiteral("Sales"),
                             QString(),
                             QString(),
                             QString(),
                             QStringLiteral("Adam Brook"),
                             QStringLiteral("Printer offline"),
                             QStringLiteral("Head Office"),
                             QStringLiteral("LOW")};
            QList<QDateTime> dates{testNow(), testNow()};
            ASSERT_TRUE(other.AddTicket(text, dates));
        } else {
            auto* first = open<frmAddTicket>();
            EXPECT_EQ(find<QLabel>(first, "lblTicketID")->text(), shown);
            fillValid(first);
            find<QLineEdit>(first, "txtBox(0)")->setText(QStringLiteral("First desk"));
            msgs.answer(MsgAnswer::Yes); // open another
            msgs.answer(MsgAnswer::No);  // no sheet
            click(find<QPushButton>(first, "cmdSave"));
            // The first desk's boxes are dropped, so the count below covers the second desk alone.
            msgs.clear();
        }

        fillValid(second);
        find<QLineEdit>(second, "txtBox(0)")->setText(QStringLiteral("Second desk"));
        // Three answers: Ok to the notice of the new key, then the two usual questions.
        msgs.answer(MsgAnswer::Ok);  // the new key
        msgs.answer(MsgAnswer::Yes); // open another
        msgs.answer(MsgAnswer::Yes); // review the sheet
        click(find<QPushButton>(second, "cmdSave"));

        // On failure, the box texts are printed with the message.
        ASSERT_EQ(msgs.boxes().size(), 3) << msgs.texts().join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(msgs.boxes()[0].text,
                  QStringLiteral("Ticket number %1 was taken by another desk meanwhile, so this "
                                 "ticket was saved as %2.")
                      .arg(shown, taken));
        EXPECT_EQ(msgs.boxes()[0].icon, MsgIcon::Information);
        EXPECT_EQ(msgs.boxes()[1].text,
                  QStringLiteral("New Ticket record opened. Do you want to open another Ticket?"));
        // The sheet requested is for the key actually saved, not the one shown.
        EXPECT_EQ(sheets(), QStringList{taken});
        EXPECT_EQ(
            inst.scalar(QStringLiteral("SELECT Caller FROM tblTickets WHERE TicketID = ?"), {shown})
                .toString(),
            QStringLiteral("First desk"));
        EXPECT_EQ(
            inst.scalar(QStringLiteral("SELECT Caller FROM tblTickets WHERE TicketID = ?"), {taken})
                .toString(),
            QStringLiteral("Second desk"));
        // After the save, the window moves past both used keys.
        EXPECT_EQ(find<QLabel>(second, "lblTicketID")->text(),
                  QStringLiteral("T-%1").arg(before + 3));
        second->close();
    }
}

// Tab into the priority buttons with none chosen, then the arrow keys: each
// key chooses the button it lands on, as option buttons do on the desktop.
TEST_F(AddTicketTest, ArrowKeysChooseThePriorityTheyLandOn)
{
    // Each case lists the keys pressed after Tab lands on the first button, and the button that
    // must end up both chosen and focused.
    const QList<std::pair<QList<Qt::Key>, QString>> cases = {
        {{Qt::Key_Right}, "optBox(1)"},
        {{Qt::Key_Down}, "optBox(1)"},
        {{Qt::Key_Right, Qt::Key_Right}, "optBox(2)"},
        {{Qt::Key_Right, Qt::Key_Left}, "optBox(0)"},
        {{Qt::Key_Left}, "optBox(0)"},
    };
    for (const auto& [keys, chosen] : cases) {
        SCOPED_TRACE(chosen.toStdString() + " after " + std::to_string(keys.size()) + " keys");
        auto* w = open<frmAddTicket>();
        find<QTextEdit>(w, "rtBox(0)")->setFocus();
        // From the problem box, one Tab reaches the first priority button without choosing it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("optBox(0)"));
        EXPECT_FALSE(find<QRadioButton>(w, "optBox(0)")->isChecked()) << "Tab alone chooses none";
        for (Qt::Key key : keys)
            QTest::keyClick(QApplication::focusWidget(), key);
        EXPECT_EQ(QApplication::focusWidget()->objectName(), chosen);
        for (const char* name : {"optBox(0)", "optBox(1)", "optBox(2)"}) {
            auto* button = find<QRadioButton>(w, name);
            EXPECT_EQ(button->isChecked(), chosen == QLatin1String(name)) << name;
            EXPECT_EQ(textColour(button), chosen == QLatin1String(name) ? Red : DarkBlue) << name;
        }
        // Deleting here nulls the fixture's QPointer, so its destructor skips this window.
        delete w;
    }
}
