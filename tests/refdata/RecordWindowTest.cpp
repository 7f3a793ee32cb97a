// The add and update windows of technicians, departments and locations,
// driven through their controls against a real temporary database.

#include "RefWindow.h"
#include "RefdataFixture.h"
#include "RegistryNames.h"

#include <QFile>
#include <QMap>
#include <tuple>
#include <vector>

namespace {

// Describes one of the three record kinds; its strings are object names and SQL identifiers, which
// the fixture substitutes into query text with QString::arg.
struct Kind
{
    const char* word; // as the window's messages name the record
    const char* addWindow;
    const char* updateWindow;
    const char* listView;
    const char* table;
    const char* keyColumn;
    // Keys are this prefix followed by a number, for example "T-1" for the first technician.
    const char* prefix;
    const char* nameColumn;   // the name tickets carry
    const char* ticketColumn; // where tickets carry it
    const char* renameBox;    // the box that changes the name
    // The object name that should have focus after Yes to "update another"; for locations this is
    // the list view rather than a box.
    const char* focusAfterUpdate;
    const char* deleteQuestion; // the data component's own confirmation
    // The email box is txtBox(5) for technicians and departments but txtBox(9) for locations,
    // whose address boxes come first.
    const char* emailBox;
};

const Kind kinds[] = {
    {"Technician", RegistryName::Window::AddTech, RegistryName::Window::UpdateTech, "lvTechs",
     "tblTechs", "TechID", "T-", "Tech", "Tech", "txtBox(1)", "txtBox(0)",
     "Delete this Technician?", "txtBox(5)"},
    {"Department", RegistryName::Window::AddDept, RegistryName::Window::UpdateDept, "lvDepts",
     "tblDepts", "DeptID", "D-", "Dept", "Dept", "txtBox(0)", "txtBox(0)",
     "Delete this Deptartment?", "txtBox(5)"},
    {"Location", RegistryName::Window::AddLocation, RegistryName::Window::UpdateLocation,
     "lvLocations", "tblLocations", "LocationID", "L-", "Location", "Location", "txtBox(0)",
     "lvLocations", "Delete this Location?", "txtBox(9)"},
};

// Lets Google Test print a Kind parameter by its word instead of its raw bytes.
void PrintTo(const Kind& kind, std::ostream* os)
{
    *os << kind.word;
}

// Parameterized fixtures build on this class; the table name alone decides which branch each
// helper takes.
class KindFixture : public RefdataTest
{
protected:
    // Keeps a reference, so the Kind passed in must outlive the fixture; the derived fixtures pass
    // the value returned by GetParam().
    explicit KindFixture(const Kind& kind) : m_kind(kind) {}
    const Kind& kind() const { return m_kind; }
    bool isTech() const { return QString(kind().table) == "tblTechs"; }
    bool isDept() const { return QString(kind().table) == "tblDepts"; }

    // The lists a record of this kind chooses from.
    void addPrerequisites()
    {
        // Technicians need both a location and a department to choose from, departments need only
        // a location, and locations need nothing.
        if (isTech() || isDept())
            inst.addLocation("North Campus");
        if (isTech())
            inst.addDepartment("Accounts", "North Campus");
    }

    // A record whose name (a technician's last name) is given; returns its key.
    QString addRecord(const QString& name)
    {
        if (isTech())
            return inst.addTechnician("Ada", name, "Accounts", "North Campus");
        if (isDept())
            return inst.addDepartment(name, "North Campus");
        // A location also gets the city and telephone its window requires, so a Save of the
        // selected record passes the checks.
        QString key = inst.addLocation(name);
        inst.exec("UPDATE tblLocations SET City = 'Leeds', Phone1 = '0113 496 0000' "
                  "WHERE LocationID = ?",
                  {key});
        return key;
    }
    // A technician's name column holds first and last name, so "Lovelace" is stored as "Ada
    // Lovelace"; other kinds store the name as given.
    QString storedName(const QString& name) const { return isTech() ? "Ada " + name : name; }

    // Fills every required field of the open window.
    void fillRequired(const QString& name)
    {
        // These are the same required fields that the requiredCases table lists for each kind.
        if (isTech()) {
            type("txtBox(0)", "Ada");
            type("txtBox(1)", name);
            choose("cboBox(0)", "Accounts");
            choose("cboBox(1)", "North Campus");
        } else if (isDept()) {
            type("txtBox(0)", name);
            choose("cboBox", "North Campus");
        } else {
            type("txtBox(0)", name);
            type("txtBox(3)", "Leeds");
            type("txtBox(6)", "0113 496 0000");
        }
    }

    QString nameOf(const QString& key) const
    {
        return cell(QString("SELECT %1 FROM %2 WHERE %3 = ?")
                        .arg(kind().nameColumn, kind().table, kind().keyColumn),
                    {key});
    }
    // Adds a ticket with the given status and writes the name into the column this kind uses on
    // tickets, so that renames can be traced there.
    QString ticketWith(const QString& name, const QString& status)
    {
        QString ticket = inst.addTicket("Caller", status);
        inst.exec(
            QString("UPDATE tblTickets SET %1 = ? WHERE TicketID = ?").arg(kind().ticketColumn),
            {name, ticket});
        return ticket;
    }
    QString ticketName(const QString& ticket) const
    {
        return cell(
            QString("SELECT %1 FROM tblTickets WHERE TicketID = ?").arg(kind().ticketColumn),
            {ticket});
    }
    QString oldName() const { return qobject_cast<RefWindow*>(window.data())->oldName(); }
    // Fills every %1 with the kind's word; for example, "%1 record was NOT deleted! " becomes
    // "Location record was NOT deleted! ".
    QString text(const char* pattern) const { return QString(pattern).arg(kind().word); }

private:
    const Kind& m_kind;
};

class RecordWindows : public KindFixture, public ::testing::WithParamInterface<Kind>
{
protected:
    RecordWindows() : KindFixture(GetParam()) {}
};

} // namespace

TEST_P(RecordWindows, FirstKeyIsOneAndNextFollowsTheHighestRecordNumber)
{
    addPrerequisites();
    open(kind().addWindow);
    fillRequired("First");
    // The queued Yes answers the "add another" question, which keeps the window open and empty.
    boxes.answer(MsgAnswer::Yes);
    click("cmdSave");

    // With only one row in the table, a query without WHERE reads that row's key, which must end
    // in 1.
    EXPECT_EQ(cell(QString("SELECT %1 FROM %2").arg(kind().keyColumn, kind().table)),
              QString(kind().prefix) + "1");
    const MsgBox& question = boxes.last();
    EXPECT_EQ(question.text, text("%1 record Saved. Do you want to add another %1?"));
    EXPECT_EQ(question.icon, MsgIcon::Question);
    EXPECT_EQ(question.buttons, MsgButtons::YesNo);
    EXPECT_EQ(question.defaultButton, MsgAnswer::No);
    // Yes: empty and ready for the next one.
    ASSERT_FALSE(closed());
    EXPECT_TRUE(box("txtBox(0)")->text().isEmpty());
    for (QComboBox* list : window->findChildren<QComboBox*>())
        EXPECT_EQ(list->currentIndex(), -1);
    EXPECT_EQ(focused(), box("txtBox(0)"));

    // Deleted rows below the highest record number do not lower the next key.
    addRecord("Second");
    addRecord("Third");
    // Assuming IDs 1 to 3 for First, Second and Third, this leaves only Third, with ID 3; the next
    // key must then be prefix plus 4, following the highest ID rather than the row count of 1.
    inst.exec(QString("DELETE FROM %1 WHERE ID < 3").arg(kind().table));
    ASSERT_EQ(count(kind().table), 1);
    fillRequired("Fourth");
    click("cmdSave"); // No: clears and closes
    EXPECT_EQ(cell(QString("SELECT %1 FROM %2 WHERE %3 = ?")
                       .arg(kind().keyColumn, kind().table, kind().nameColumn),
                   {storedName("Fourth")}),
              QString(kind().prefix) + "4");
    EXPECT_TRUE(closed());
}

TEST_P(RecordWindows, SelectingARowFillsTheBoxesAndRenameReachesOpenTicketsOnly)
{
    addPrerequisites();
    const QString key = addRecord("Lovelace");
    const QString open1 = ticketWith(storedName("Lovelace"), "OPEN");
    const QString closed1 = ticketWith(storedName("Lovelace"), "CLOSED");
    open(kind().updateWindow);
    ASSERT_EQ(rows(kind().listView), 1);
    clickRow(kind().listView, 0);

    EXPECT_EQ(child<QLabel>("lblID")->text(), key);
    // Boxes filled from a selected row start with a space, so the stored "Lovelace" shows as "
    // Lovelace".
    EXPECT_EQ(box(kind().renameBox)->text(), " Lovelace");
    EXPECT_EQ(oldName(), storedName("Lovelace"));

    type(kind().renameBox, "Byron");
    boxes.answer(MsgAnswer::Yes);
    click("cmdSave");

    EXPECT_EQ(boxes.last().text, text("%1 record updated. Do you want to update another %1?"));
    EXPECT_EQ(boxes.last().defaultButton, MsgAnswer::No);
    EXPECT_EQ(nameOf(key), storedName("Byron"));
    // The rename reaches the OPEN ticket only; the CLOSED ticket keeps the old name.
    EXPECT_EQ(ticketName(open1), storedName("Byron"));
    EXPECT_EQ(ticketName(closed1), storedName("Lovelace"));
    // Yes: cleared, reloaded, the focus where the window wants it.
    EXPECT_TRUE(child<QLabel>("lblID")->text().isEmpty());
    EXPECT_TRUE(oldName().isEmpty());
    EXPECT_TRUE(box("txtBox(0)")->text().isEmpty());
    EXPECT_EQ(rows(kind().listView), 1);
    EXPECT_EQ(focused(), child<QWidget>(kind().focusAfterUpdate));
}

TEST_P(RecordWindows, AfterAFailedUpdateASecondSaveWritesTheRecordButNotTheTickets)
{
    addPrerequisites();
    const QString key = addRecord("Lovelace");
    const QString ticket = ticketWith(storedName("Lovelace"), "OPEN");
    open(kind().updateWindow);
    clickRow(kind().listView, 0);
    type(kind().renameBox, "Byron");

    // The trigger makes the ticket rename fail, and the record update has to roll back with it.
    inst.exec("CREATE TRIGGER hold BEFORE UPDATE ON tblTickets "
              "BEGIN SELECT RAISE(ABORT, 'tickets are held'); END;");
    click("cmdSave");
    ASSERT_GE(boxes.boxes().size(), 2);
    EXPECT_EQ(boxes.boxes()[boxes.boxes().size() - 2].title, "CV2");
    EXPECT_EQ(boxes.last().text, text("%1 record was NOT updated! "));
    EXPECT_EQ(boxes.last().icon, MsgIcon::Critical);
    EXPECT_EQ(nameOf(key), storedName("Lovelace")) << "both statements roll back";
    EXPECT_TRUE(oldName().isEmpty());
    EXPECT_EQ(box(kind().renameBox)->text(), "Byron") << "the fields keep their contents";

    inst.exec("DROP TRIGGER hold");
    click("cmdSave");
    EXPECT_EQ(nameOf(key), storedName("Byron"));
    EXPECT_EQ(ticketName(ticket), storedName("Lovelace"));
    EXPECT_TRUE(closed()) << "No to the updated question closes";
}

TEST_P(RecordWindows, SaveWithoutASelectedRowChangesNothing)
{
    addPrerequisites();
    const QString key = addRecord("Lovelace");
    open(kind().updateWindow);
    fillRequired("Byron");
    click("cmdSave");
    // The update window with boxes filled but no row chosen refuses to save.
    EXPECT_EQ(boxes.last().text, "No record selected! ");
    EXPECT_EQ(boxes.last().icon, MsgIcon::Exclamation);

    clickRow(kind().listView, 0);
    // Clear drops the chosen record, so the following Save is refused just as at opening.
    click("cmdClear");
    EXPECT_TRUE(oldName().isEmpty());
    fillRequired("Byron");
    click("cmdSave");
    EXPECT_EQ(boxes.last().text, "No record selected! ");
    EXPECT_EQ(nameOf(key), storedName("Lovelace"));
}

// Nothing to delete is said as such: no question, no "Deleted".
TEST_P(RecordWindows, DeleteWithNothingSelectedSaysSoAndAsksNothing)
{
    addPrerequisites();
    addRecord("Lovelace");
    addRecord("Turing");
    open(kind().updateWindow);
    // The same check runs twice: on a freshly opened window, and after a row was chosen and then
    // cleared.
    for (const bool afterClear : {false, true}) {
        SCOPED_TRACE(afterClear ? "after Clear" : "at opening");
        if (afterClear) {
            clickRow(kind().listView, 0);
            click("cmdClear");
        }
        boxes.clear();
        // Two Yes answers are queued, so any question would be answered and could go on to delete;
        // the single box asserted below proves that no question was asked.
        boxes.answer(MsgAnswer::Yes);
        boxes.answer(MsgAnswer::Yes);
        click("cmdDelete");

        ASSERT_EQ(boxes.boxes().size(), 1) << boxes.texts().join(" | ").toStdString();
        EXPECT_EQ(boxes.last().text, "No record selected! ");
        EXPECT_EQ(boxes.last().icon, MsgIcon::Exclamation);
        EXPECT_EQ(count(kind().table), 2);
        EXPECT_FALSE(closed());
    }
}

// A click beside the rows or a Ctrl+click on the highlighted row leaves no row
// highlighted, and then no record to save or delete.
TEST_P(RecordWindows, TakingTheHighlightAwayLeavesNoRecordToActOn)
{
    addPrerequisites();
    const QStringList keys = {addRecord("Lovelace"), addRecord("Turing")};
    open(kind().updateWindow);
    auto* view = child<QTreeView>(kind().listView);

    clickRow(kind().listView, 0);
    // A click 5 pixels above the bottom of the viewport lands below the two rows and must leave no
    // row selected.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      QPoint(10, view->viewport()->height() - 5));
    ASSERT_FALSE(view->selectionModel()->hasSelection());
    type(kind().renameBox, "Byron");
    boxes.clear();
    click("cmdSave");
    EXPECT_EQ(boxes.texts(), QStringList{"No record selected! "});

    clickRow(kind().listView, 1);
    const QRect second = view->visualRect(view->model()->index(1, 0));
    // A Ctrl+click on the selected row deselects it in the view.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier, second.center());
    ASSERT_FALSE(view->selectionModel()->hasSelection());
    boxes.clear();
    boxes.answer(MsgAnswer::Yes);
    click("cmdDelete");
    EXPECT_EQ(boxes.texts(), QStringList{"No record selected! "});
    EXPECT_EQ(nameOf(keys[0]), storedName("Lovelace"));
    EXPECT_EQ(nameOf(keys[1]), storedName("Turing"));
}

// The row was deleted elsewhere after it was listed: the component finds
// nothing to delete, and the window does not say it deleted it.
TEST_P(RecordWindows, ADeleteThatMatchedNoRowIsNotReportedAsDone)
{
    addPrerequisites();
    addRecord("Lovelace");
    addRecord("Turing");
    open(kind().updateWindow);
    clickRow(kind().listView, 0);
    const QString shownKey = child<QLabel>("lblID")->text();
    // Removes the shown record behind the window's back, so the component's delete matches no row.
    inst.exec(QString("DELETE FROM %1 WHERE %2 = ?").arg(kind().table, kind().keyColumn),
              {shownKey});
    boxes.clear();
    boxes.answer(MsgAnswer::Yes);
    boxes.answer(MsgAnswer::Yes);
    click("cmdDelete");

    // No box may claim the deletion succeeded, not even one before the last.
    for (const QString& shown : boxes.texts())
        EXPECT_FALSE(shown.contains("Deleted.")) << shown.toStdString();
    EXPECT_EQ(boxes.last().text, text("%1 record was NOT deleted! "));
    EXPECT_EQ(count(kind().table), 1);
    EXPECT_FALSE(closed());
}

TEST_P(RecordWindows, DeletingTheLastRecordReloadsAnEmptyListAndClears)
{
    addPrerequisites();
    addRecord("Lovelace");
    open(kind().updateWindow);
    clickRow(kind().listView, 0);
    boxes.clear();
    boxes.answer(MsgAnswer::Yes);
    boxes.answer(MsgAnswer::Yes);
    click("cmdDelete");

    EXPECT_EQ(count(kind().table), 0);
    // After the last record is deleted, the reload finds an empty table and says so with a
    // critical box.
    EXPECT_EQ(boxes.last().text, "No records found matching selected Item! ");
    EXPECT_EQ(boxes.last().icon, MsgIcon::Critical);
    EXPECT_EQ(rows(kind().listView), 0);
    EXPECT_TRUE(child<QLabel>("lblID")->text().isEmpty());
    EXPECT_TRUE(box("txtBox(0)")->text().isEmpty());
}

TEST_P(RecordWindows, DeclinedDeleteKeepsTheRecordAndTheFields)
{
    addPrerequisites();
    addRecord("Lovelace");
    open(kind().updateWindow);
    clickRow(kind().listView, 0);
    // The No answers the component's own confirmation, so nothing is deleted and the boxes keep
    // their text.
    boxes.answer(MsgAnswer::No);
    click("cmdDelete");
    EXPECT_EQ(count(kind().table), 1);
    EXPECT_EQ(boxes.last().text, text("%1 record was NOT deleted! "));
    EXPECT_EQ(boxes.last().icon, MsgIcon::Exclamation);
    EXPECT_EQ(box(kind().renameBox)->text(), " Lovelace");
}

TEST_P(RecordWindows, AMissingIconShowsTheLoadErrorAndLeavesTheListsEmpty)
{
    addPrerequisites();
    addRecord("Lovelace");
    // Without the icon file, opening either window reports a load error and fills none of its
    // lists.
    ASSERT_TRUE(QFile::remove(inst.folder() + "/images/orrimoor.ico"));
    for (const char* name : {kind().addWindow, kind().updateWindow}) {
        boxes.clear();
        open(name);
        ASSERT_EQ(boxes.boxes().size(), 1) << name;
        EXPECT_TRUE(boxes.last().text.endsWith(" Load Error: 53  File not found"))
            << boxes.last().text.toStdString();
        EXPECT_EQ(boxes.last().icon, MsgIcon::None);
        for (QComboBox* list : window->findChildren<QComboBox*>())
            EXPECT_EQ(list->count(), 0);
        // Add windows have no list view, so only update windows are checked here.
        if (auto* view = window->findChild<QTreeView*>()) {
            EXPECT_EQ(view->model()->rowCount(), 0);
        }
        delete window.data();
    }
}

TEST_P(RecordWindows, ANameThatFillsItsBoxSurvivesSelectionAndSave)
{
    addPrerequisites();
    // 35 characters exactly fill the box's typing limit, and the selection and Save must not cut
    // them.
    const QString full(35, QLatin1Char('N'));
    const QString key = addRecord(full);
    open(kind().updateWindow);
    clickRow(kind().listView, 0);
    click("cmdSave");
    EXPECT_EQ(nameOf(key), storedName(full));
}

// Stored values longer than a box's typing limit (written by an older version
// or another program) are shown whole and saved back unchanged; the limit is
// for typing only, and it is back after Clear.
TEST_P(RecordWindows, AStoredValueLongerThanItsBoxIsShownWholeAndSavedUnchanged)
{
    addPrerequisites();
    const QString key = addRecord("Lovelace");
    const QString email = "helpdesk.escalations.north-campus@orrimoor-trust.example.org";
    // Guards the premise of the test: the email must be longer than the 35-character limit.
    ASSERT_GT(email.size(), 35);
    inst.exec(QString("UPDATE %1 SET Email = ? WHERE %2 = ?").arg(kind().table, kind().keyColumn),
              {email, key});
    open(kind().updateWindow);
    clickRow(kind().listView, 0);
    EXPECT_EQ(box(kind().emailBox)->text(), email);

    click("cmdSave");
    EXPECT_EQ(boxes.last().text, text("%1 record updated. Do you want to update another %1?"));
    EXPECT_EQ(cell(QString("SELECT Email FROM %1 WHERE %2 = ?").arg(kind().table, kind().keyColumn),
                   {key}),
              email);

    open(kind().updateWindow);
    clickRow(kind().listView, 0);
    click("cmdClear");
    type(kind().emailBox, email);
    // Clear brings the typing limit back, so typing keeps only the first 35 characters.
    EXPECT_EQ(box(kind().emailBox)->text(), email.left(35)) << "typing keeps the limit";
}

// Stored texts that look like markup show as the characters they are.
TEST_P(RecordWindows, StoredMarkupShowsAsPlainText)
{
    addPrerequisites();
    const QStringList markup = {"<img src=/dev/zero>", "<b>x</b>"};
    for (const QString& text : markup)
        inst.exec(QString("UPDATE %1 SET %2 = ? WHERE %2 = ?").arg(kind().table, kind().keyColumn),
                  {text, addRecord(text)});
    open(kind().updateWindow);
    ASSERT_EQ(rows(kind().listView), 2);
    for (int row = 0; row < 2; ++row) {
        clickRow(kind().listView, row);
        window->grab(); // lays out and paints every label
        const QString key = child<QLabel>("lblID")->text();
        EXPECT_TRUE(markup.contains(key)) << key.toStdString();
        // For technicians the rename box is the last name, which is the markup itself, so all
        // three kinds show a space followed by the key.
        EXPECT_EQ(box(kind().renameBox)->text(), " " + key);
        for (QLabel* label : window->findChildren<QLabel*>())
            EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
    }
}

// The main window asks before closing a window whose boxes were typed in and
// not saved; filling, Clear and a successful Save leave nothing typed, a Save
// that stops keeps the typing marked.
TEST_P(RecordWindows, BoxesCountAsTypedOnlyUntilFilledClearedOrSaved)
{
    addPrerequisites();
    addRecord("Lovelace");
    open(kind().updateWindow);
    // Lists the object names of the modified boxes, separated by spaces; an empty string means
    // that nothing counts as typed.
    const auto typedBoxes = [this] {
        QStringList names;
        for (QLineEdit* edit : window->findChildren<QLineEdit*>())
            if (edit->isModified())
                names << edit->objectName();
        return names.join(' ').toStdString();
    };
    // Typing before any row is chosen marks that box, and filling from a row must clear the mark
    // again.
    type(kind().renameBox, "Typed");
    EXPECT_EQ(typedBoxes(), kind().renameBox);
    clickRow(kind().listView, 0);
    EXPECT_EQ(typedBoxes(), "") << "filled from the row";

    type(kind().renameBox, "Byron ");
    click("cmdClear");
    EXPECT_EQ(typedBoxes(), "") << "after Clear";

    clickRow(kind().listView, 0);
    type(kind().renameBox, "  Byron  ");
    // txtBox(0) is required for every kind, so spaces there stop the save after trimming.
    type("txtBox(0)", "   "); // a required field left blank stops the save
    click("cmdSave");
    EXPECT_NE(typedBoxes(), "") << "nothing was saved";

    clickRow(kind().listView, 0);
    type(kind().renameBox, " Byron ");
    boxes.answer(MsgAnswer::Yes);
    click("cmdSave");
    ASSERT_EQ(boxes.last().text, text("%1 record updated. Do you want to update another %1?"));
    EXPECT_EQ(typedBoxes(), "") << "after a successful Save";

    // The add window is checked separately, on a new window, after its own successful Save.
    delete window.data();
    open(kind().addWindow);
    fillRequired("Turing");
    boxes.answer(MsgAnswer::Yes);
    click("cmdSave");
    ASSERT_EQ(boxes.last().text, text("%1 record Saved. Do you want to add another %1?"));
    EXPECT_EQ(typedBoxes(), "") << "add window after a successful Save";
}

// Gives each test instance a readable suffix, the kind's word, such as "Technician".
INSTANTIATE_TEST_SUITE_P(ThreeKinds, RecordWindows, ::testing::ValuesIn(kinds),
                         [](const auto& test) { return std::string(test.param.word); });

// ---- Every way of choosing a row: the record shown is the one Save and Delete act on

namespace {

// One way of choosing a row in the list: a first click, then keys, then an optional double click,
// ending on the row given by reached.
struct Way
{
    const char* name;
    int start;                 // the row clicked first
    std::vector<Qt::Key> keys; // then pressed in the list view
    int doubleClicked;         // then this row double-clicked (-1: none)
    int reached;
    // When set, the rename box is typed over before the last key, so that key (Enter or Return)
    // must refill the fields from the row.
    bool typeBeforeLastKey = false; // the last key must bring the record back
};

// For example, "DownDownUp" starts at row 0, goes down to 1 and 2 and back up to 1, which is the
// row it reaches; "Return" starts at 2, goes up to 1 and presses Return there.
const Way ways[] = {
    {"Down", 0, {Qt::Key_Down}, -1, 1},
    {"DownDownUp", 0, {Qt::Key_Down, Qt::Key_Down, Qt::Key_Up}, -1, 1},
    {"End", 0, {Qt::Key_End}, -1, 2},
    {"Home", 2, {Qt::Key_Home}, -1, 0},
    {"Enter", 0, {Qt::Key_Down, Qt::Key_Enter}, -1, 1, true},
    {"Return", 2, {Qt::Key_Up, Qt::Key_Return}, -1, 1, true},
    {"DoubleClick", 0, {}, 2, 2},
};

void PrintTo(const Way& way, std::ostream* os)
{
    *os << way.name;
}

class ChosenRows : public KindFixture, public ::testing::WithParamInterface<std::tuple<Kind, Way>>
{
protected:
    ChosenRows() : KindFixture(std::get<0>(GetParam())) {}
    const Way& way() const { return std::get<1>(GetParam()); }

    // Chooses a row the way under test; the key of the row reached.
    QString reach()
    {
        auto* view = child<QTreeView>(kind().listView);
        clickRow(kind().listView, way().start);
        for (size_t i = 0; i < way().keys.size(); ++i) {
            if (way().typeBeforeLastKey && i + 1 == way().keys.size())
                type(kind().renameBox, "Typed over");
            QTest::keyClick(view, way().keys[i]);
        }
        if (way().doubleClicked >= 0) {
            // Through the window system, which makes the press, release, press,
            // double click and release of a real double click.
            const QRect rect = view->visualRect(view->model()->index(way().doubleClicked, 0));
            // The point is mapped from viewport to window coordinates, because the events are sent
            // to the top-level window handle.
            QTest::mouseDClick(window->windowHandle(), Qt::LeftButton, {},
                               view->viewport()->mapTo(window, rect.center()));
        }
        return view->model()->index(way().reached, 0).data().toString();
    }
};

} // namespace

// Reached by keys, Enter or a double click, the row's record fills the fields,
// Save renames that record alone, and Delete removes that record alone.
TEST_P(ChosenRows, TheRecordReachedIsTheOneSaveAndDeleteActOn)
{
    addPrerequisites();
    // Keys map to the plain names, so that every record can be checked after the Save and the
    // Delete.
    QMap<QString, QString> names; // key -> name
    for (const char* name : {"Alpha", "Bravo", "Charlie"})
        names.insert(addRecord(name), name);
    open(kind().updateWindow);
    ASSERT_EQ(rows(kind().listView), 3);

    const QString key = reach();
    EXPECT_EQ(child<QLabel>("lblID")->text(), key);
    EXPECT_EQ(box(kind().renameBox)->text(), " " + names[key]);
    EXPECT_EQ(oldName(), storedName(names[key]));
    EXPECT_TRUE(boxes.boxes().isEmpty()) << boxes.texts().join(" | ").toStdString();

    type(kind().renameBox, names[key] + "x"); // keeps its place in the list
    boxes.answer(MsgAnswer::Yes);
    click("cmdSave");
    for (auto it = names.cbegin(); it != names.cend(); ++it)
        EXPECT_EQ(nameOf(it.key()), storedName(it.key() == key ? it.value() + "x" : it.value()));

    ASSERT_EQ(reach(), key);
    EXPECT_EQ(child<QLabel>("lblID")->text(), key);
    // Yes to the component's confirmation, then No to deleting another, which ends the delete.
    boxes.answer(MsgAnswer::Yes); // the data component's confirmation
    boxes.answer(MsgAnswer::No);  // delete another: no
    click("cmdDelete");
    EXPECT_EQ(count(kind().table), 2);
    // Only the reached record is gone; the loop below checks that the other two keep their names.
    EXPECT_TRUE(nameOf(key).isEmpty()) << "the reached record is gone";
    for (auto it = names.cbegin(); it != names.cend(); ++it)
        if (it.key() != key) {
            EXPECT_EQ(nameOf(it.key()), storedName(it.value()));
        }
}

// Every kind is combined with every way, 3 times 7 instances, named like "Department_DoubleClick".
INSTANTIATE_TEST_SUITE_P(ThreeKindsEveryWay, ChosenRows,
                         ::testing::Combine(::testing::ValuesIn(kinds), ::testing::ValuesIn(ways)),
                         [](const auto& test) {
                             return std::string(std::get<0>(test.param).word) + "_" +
                                    std::get<1>(test.param).name;
                         });

// ---- Required fields: every window's checks, in order, as one table ---------

namespace {

// One required field of one window: the control to leave blank and the exact message that Save
// must show for it.
struct RequiredCase
{
    const char* window;
    const char* control;
    const char* message;
};

// Within each window the cases follow the order in which the window checks its fields; because
// each case blanks only one field, that field's message is the one expected.
const RequiredCase requiredCases[] = {
    {RegistryName::Window::AddTech, "txtBox(0)", "Please enter First Name for this Technician. "},
    {RegistryName::Window::AddTech, "txtBox(1)", "Please enter Last Name for this Technician. "},
    {RegistryName::Window::AddTech, "cboBox(0)",
     "Please select a Department for this Technician. "},
    {RegistryName::Window::AddTech, "cboBox(1)", "Please select a Location for this Technician. "},
    {RegistryName::Window::UpdateTech, "txtBox(0)",
     "Please enter First Name for this Technician. "},
    {RegistryName::Window::UpdateTech, "txtBox(1)", "Please enter Last Name for this Technician. "},
    {RegistryName::Window::UpdateTech, "cboBox(0)",
     "Please select a Department for this Technician. "},
    {RegistryName::Window::UpdateTech, "cboBox(1)",
     "Please select a Location for this Technician. "},
    {RegistryName::Window::AddDept, "txtBox(0)", "Please enter a name for this department. "},
    {RegistryName::Window::AddDept, "cboBox", "Please select a location for this department. "},
    {RegistryName::Window::UpdateDept, "txtBox(0)", "Please enter a name for this department. "},
    {RegistryName::Window::AddLocation, "txtBox(0)", "Please enter a name for this location. "},
    {RegistryName::Window::AddLocation, "txtBox(3)",
     "Please enter a city name for this location. "},
    {RegistryName::Window::AddLocation, "txtBox(6)",
     "Please enter a telephone number for this location. "},
    {RegistryName::Window::UpdateLocation, "txtBox(0)", "Please enter a name for this location. "},
    {RegistryName::Window::UpdateLocation, "txtBox(3)",
     "Please enter a city name for this location. "},
    {RegistryName::Window::UpdateLocation, "txtBox(6)",
     "Please enter a telephone number for this location. "},
    {RegistryName::Window::Config, "txtBox(0)", "Company name is missing! "},
    {RegistryName::Window::Config, "txtBox(1)", "Company address is missing! "},
    {RegistryName::Window::Config, "txtBox(3)", "City name is missing! "},
    {RegistryName::Window::Config, "txtBox(4)", "State / Prov is missing! "},
    {RegistryName::Window::Config, "txtBox(5)", "Postal Code is missing! "},
};

// Prints a case as window and control, so failures show which field was blanked.
void PrintTo(const RequiredCase& c, std::ostream* os)
{
    *os << c.window << ' ' << c.control;
}

class RequiredFields : public RefdataTest, public ::testing::WithParamInterface<RequiredCase>
{
};

} // namespace

// Fills every field, blanks one (a text box with blanks only), saves: the
// window names that field, puts the focus there and writes nothing.
TEST_P(RequiredFields, ABlankFieldStopsTheSave)
{
    const RequiredCase& c = GetParam();
    inst.addLocation("North Campus");
    inst.addDepartment("Accounts", "North Campus");
    inst.addTechnician("Ada", "Lovelace", "Accounts", "North Campus");
    // Every location gets a city and a telephone number, so the location windows' own required
    // fields are filled.
    inst.exec("UPDATE tblLocations SET City = 'Leeds', Phone1 = '0113'");
    inst.setCompany("Orrimoor", "Leeds", "WY", "LS1");
    inst.exec("UPDATE tblConfig SET Add1 = '1 High St'");
    // All rows of the four tables in one list, so any write by the stopped Save shows up as a
    // difference.
    const auto snapshot = [&] {
        return inst.query("SELECT * FROM tblTechs") + inst.query("SELECT * FROM tblDepts") +
               inst.query("SELECT * FROM tblLocations") + inst.query("SELECT * FROM tblConfig");
    };
    const auto before = snapshot();

    open(c.window);
    // In update windows the first row is selected, so that the boxes hold a real record before one
    // field is blanked.
    if (auto* view = window->findChild<QTreeView*>())
        clickRow(view->objectName(), 0);
    // Every still-empty box gets "x" and every unchosen list its first item, so only the field
    // under test can fail.
    for (QLineEdit* edit : window->findChildren<QLineEdit*>())
        if (edit->text().trimmed().isEmpty())
            QTest::keyClicks(edit, "x");
    for (QComboBox* list : window->findChildren<QComboBox*>())
        if (list->currentIndex() < 0)
            list->setCurrentIndex(0);

    // A drop-down list is blanked by removing its choice, a text box by spaces, which count as
    // blank once trimmed.
    if (auto* list = window->findChild<QComboBox*>(c.control))
        list->setCurrentIndex(-1);
    else
        box(c.control)->setText("   ");
    boxes.clear();
    click("cmdSave");

    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.last().text, c.message);
    EXPECT_EQ(boxes.last().icon, MsgIcon::Exclamation);
    EXPECT_EQ(focused(), child<QWidget>(c.control));
    EXPECT_EQ(snapshot(), before);
}

INSTANTIATE_TEST_SUITE_P(EveryWindow, RequiredFields, ::testing::ValuesIn(requiredCases),
                         [](const auto& test) {
                             QString name = QString(test.param.window) + "_" + test.param.control;
                             // Parentheses are removed from the name, turning "txtBox(0)" into
                             // "txtBox0", because Google Test accepts only letters, digits and
                             // underscores in instance names.
                             name.remove('(').remove(')');
                             return name.toStdString();
                         });

// ---- Values as stored ----------------------------------------------------------

TEST_F(RefdataTest, TechnicianIsStoredTrimmedWithItsCaseRulesAndApostrophes)
{
    inst.addLocation("North Campus");
    inst.addDepartment("Women's Health", "North Campus");
    open(RegistryName::Window::AddTech);
    // Spaces around the first name are trimmed, the Tech column joins the first and last name, the
    // apostrophes survive, and the email is stored in lower case.
    type("txtBox(0)", "  Mary Ann ");
    type("txtBox(1)", "O'Neil");
    type("txtBox(3)", "0113 496 0001");
    type("txtBox(4)", "12");
    type("txtBox(5)", "Mary.ONeil@Example.ORG");
    choose("cboBox(0)", "Women's Health");
    choose("cboBox(1)", "North Campus");
    click("cmdSave");

    const auto row = inst.query("SELECT TechID, FName, LName, Tech, Location, Phone1, Ext1, "
                                "Email, Dept FROM tblTechs");
    ASSERT_EQ(row.size(), 1);
    EXPECT_EQ(row[0],
              (QVariantList{"T-1", "Mary Ann", "O'Neil", "Mary Ann O'Neil", "North Campus",
                            "0113 496 0001", "12", "mary.oneil@example.org", "Women's Health"}));
}

TEST_F(RefdataTest, LocationStoresStateAndPostalCodeUpperAndAddressesLower)
{
    open(RegistryName::Window::AddLocation);
    const QStringList typed = {"Harbour House", "1 Quay St",     "Floor 2",       "Hull",
                               "e yorks",       "hu1 1aa",       "01482",         "7",
                               "Jo McKay",      "Jo@Harbour.UK", "WWW.Harbour.UK"};
    for (int i = 0; i < typed.size(); ++i)
        type(QString("txtBox(%1)").arg(i), typed[i]);
    click("cmdSave");

    const auto row = inst.query("SELECT LocationID, Location, Add1, Add2, City, State, Zip, "
                                "Phone1, Ext1, Contact, Email, URL FROM tblLocations");
    ASSERT_EQ(row.size(), 1);
    // State and postal code are stored in upper case, and email and URL in lower case; the other
    // texts stay as typed.
    EXPECT_EQ(row[0], (QVariantList{"L-1", "Harbour House", "1 Quay St", "Floor 2", "Hull",
                                    "E YORKS", "HU1 1AA", "01482", "7", "Jo McKay", "jo@harbour.uk",
                                    "www.harbour.uk"}));

    // Listed under its own columns, and back into the boxes it came from.
    boxes.clear();
    open(RegistryName::Window::UpdateLocation);
    clickRow("lvLocations", 0);
    const QStringList stored = {"Harbour House", "1 Quay St",     "Floor 2",       "Hull",
                                "E YORKS",       "HU1 1AA",       "01482",         "7",
                                "Jo McKay",      "jo@harbour.uk", "www.harbour.uk"};
    for (int i = 0; i < stored.size(); ++i)
        EXPECT_EQ(box(QString("txtBox(%1)").arg(i))->text(), " " + stored[i]) << i;
    EXPECT_EQ(child<QLabel>("lblID")->text(), "L-1");
}

TEST_F(RefdataTest, ATechnicianWhoseDepartmentIsNoLongerListedKeepsThePreviousChoice)
{
    inst.addLocation("North Campus");
    inst.addDepartment("Accounts", "North Campus");
    inst.addTechnician("Ada", "Lovelace", "Accounts", "North Campus");
    // "Closed Ward" is not among the listed departments, so selecting Turing leaves the department
    // list on the previous choice, and Save writes "Accounts".
    const QString key = inst.addTechnician("Alan", "Turing", "Closed Ward", "North Campus");
    open(RegistryName::Window::UpdateTech);
    clickRow("lvTechs", 0);
    ASSERT_EQ(list("cboBox(0)")->currentText(), "Accounts");
    clickRow("lvTechs", 1);
    EXPECT_EQ(box("txtBox(0)")->text(), " Alan");
    EXPECT_EQ(list("cboBox(0)")->currentText(), "Accounts");
    click("cmdSave");
    EXPECT_EQ(cell("SELECT Dept FROM tblTechs WHERE TechID = ?", {key}), "Accounts");
}

TEST_F(RefdataTest, UpdateDepartmentSavesWithoutALocation)
{
    // The department's location is not in the list, so its drop-down list has no choice and the
    // Save stores an empty location.
    const QString key = inst.addDepartment("Payroll", "Gone Building");
    open(RegistryName::Window::UpdateDept);
    clickRow("lvDepts", 0);
    ASSERT_EQ(list("cboBox")->currentIndex(), -1);
    click("cmdSave");
    EXPECT_EQ(boxes.last().text,
              "Department record updated. Do you want to update another Department?");
    EXPECT_EQ(cell("SELECT Location FROM tblDepts WHERE DeptID = ?", {key}), "");
}

TEST_F(RefdataTest, UpdateWindowOnAnEmptyTableSaysSoAndClears)
{
    open(RegistryName::Window::UpdateTech);
    ASSERT_FALSE(boxes.boxes().isEmpty());
    EXPECT_EQ(boxes.boxes().first().text, "No records found matching selected Item! ");
    EXPECT_EQ(boxes.boxes().first().icon, MsgIcon::Critical);
}

TEST_F(RefdataTest, AClickBesideTheRowsWithNothingSelectedSaysNoRecordsFound)
{
    inst.addLocation("North Campus");
    open(RegistryName::Window::UpdateLocation);
    auto* view = child<QTreeView>("lvLocations");
    boxes.clear();
    // With no row selected, a click below the rows gives exactly one "No records found!" box.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      QPoint(10, view->viewport()->height() - 5));
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.last().text, "No records found! ");
    EXPECT_EQ(boxes.last().icon, MsgIcon::Critical);
}

// A list that cannot be read shows why in the list's error form, once, never
// error 91 nor "No records found".
TEST_F(RefdataTest, AListViewWithoutAListShowsTheReadsReasonAndNothingElse)
{
    // Without the table, reading the list fails, and the window shows one box that starts with the
    // load error code and names the table.
    inst.exec("DROP TABLE tblTechs");
    open(RegistryName::Window::UpdateTech);
    ASSERT_EQ(boxes.boxes().size(), 1) << boxes.texts().join(" | ").toStdString();
    EXPECT_TRUE(boxes.last().text.startsWith("LoadTechs Error 1  -  "))
        << boxes.last().text.toStdString();
    EXPECT_TRUE(boxes.last().text.contains("tblTechs")) << boxes.last().text.toStdString();
    EXPECT_EQ(boxes.last().icon, MsgIcon::Critical);
}

TEST_F(RefdataTest, AListViewOfADatabaseThatCannotBeOpenedSaysSo)
{
    inst.addTechnician("Ann", "Lee");
    inst.addLocation("North Campus");
    inst.addDepartment("Accounts", "North Campus");
    // With the database file gone, each update window reports that it cannot open the database and
    // shows an empty list.
    ASSERT_TRUE(QFile::remove(inst.databasePath()));
    const struct
    {
        const char* window;
        const char* listView;
        const char* text;
    } cases[] = {
        {RegistryName::Window::UpdateTech, "lvTechs",
         "LoadTechs Error 14  -  unable to open database file"},
        {RegistryName::Window::UpdateDept, "lvDepts",
         "LoadDept Error 14  -  unable to open database file"},
        {RegistryName::Window::UpdateLocation, "lvLocations",
         "LoadLocation Error 14  -  unable to open database file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.window);
        boxes.clear();
        open(c.window);
        EXPECT_EQ(boxes.texts(), QStringList{c.text});
        EXPECT_EQ(boxes.last().icon, MsgIcon::Critical);
        EXPECT_EQ(rows(c.listView), 0);
        delete window.data();
        // Runs the pending deletions before the next window is opened, so that the next window
        // starts without the previous one.
        flushDeletes();
    }
}

TEST_F(RefdataTest, ADropDownListWithoutAListStaysEmptyAndTheWindowOpens)
{
    inst.addLocation("North Campus");
    // Without tblDepts the department list stays empty and no message is shown, while the location
    // list still loads its one item with no choice made.
    inst.exec("DROP TABLE tblDepts");
    open(RegistryName::Window::AddTech);
    EXPECT_TRUE(boxes.boxes().isEmpty()) << boxes.texts().join(" | ").toStdString();
    EXPECT_EQ(list("cboBox(0)")->count(), 0);
    EXPECT_EQ(list("cboBox(1)")->count(), 1);
    EXPECT_EQ(list("cboBox(1)")->currentIndex(), -1);
}

// Another desk changed the record after this window showed it: the save is
// refused naming the field, nothing is written, the typed name stays, and
// selecting the row again shows the record as it is now, which then saves.
TEST_P(RecordWindows, ASaveOfARecordChangedMeanwhileIsRefusedAndKeepsTheInput)
{
    addPrerequisites();
    const QString key = addRecord("Lovelace");
    const QString ticket = ticketWith(storedName("Lovelace"), "OPEN");
    open(kind().updateWindow);
    clickRow(kind().listView, 0);
    type(kind().renameBox, "Byron");
    // Another desk changes the telephone number; the refusal names that field as "Telephone".
    inst.exec(QString("UPDATE %1 SET Phone1 = '0113 496 0777' WHERE %2 = ?")
                  .arg(kind().table, kind().keyColumn),
              {key});
    click("cmdSave");

    ASSERT_EQ(boxes.boxes().size(), 2) << boxes.texts().join('|').toStdString();
    EXPECT_TRUE(boxes.boxes()[0].text.startsWith(key + " was changed at another desk since you "
                                                       "opened it"))
        << boxes.boxes()[0].text.toStdString();
    EXPECT_TRUE(boxes.boxes()[0].text.contains("Telephone)"));
    EXPECT_EQ(boxes.last().text, text("%1 record was NOT updated! "));
    EXPECT_EQ(nameOf(key), storedName("Lovelace"));
    EXPECT_EQ(ticketName(ticket), storedName("Lovelace"));
    EXPECT_EQ(box(kind().renameBox)->text(), "Byron");
    EXPECT_EQ(child<QLabel>("lblID")->text(), key);

    // Selecting the row again re-reads it, showing the stored name with the usual leading space.
    clickRow(kind().listView, 0);
    EXPECT_EQ(box(kind().renameBox)->text(), " Lovelace");
    type(kind().renameBox, "Byron");
    boxes.clear();
    // No to "update another" ends this Save; this time both the record and the open ticket are
    // renamed.
    boxes.answer(MsgAnswer::No);
    click("cmdSave");
    EXPECT_EQ(nameOf(key), storedName("Byron"));
    EXPECT_EQ(ticketName(ticket), storedName("Byron"));
    EXPECT_EQ(
        cell(QString("SELECT Phone1 FROM %1 WHERE %2 = ?").arg(kind().table, kind().keyColumn),
             {key}),
        "0113 496 0777");
}
