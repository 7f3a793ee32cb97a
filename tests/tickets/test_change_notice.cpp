#include "ChangeNoticeLabel.h"
#include "ListFill.h"
#include "TicketFixture.h"
#include "frmClose.h"
#include "frmUpdateTicket.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTreeView>

// Another desk is the test installation's own connection: its writes go past
// this desk's component, as another program's do.
namespace {

const QString Told = QStringLiteral("Another desk changed the database: F5 refreshes");

class ChangeNoticeWindowTest : public TicketFixture
{
protected:
    ChangeNoticeWindowTest()
    {
        addReferenceData();
        first =
            addOpenTicket(QStringLiteral("Abe"), QStringLiteral("Warehouse"), QDate(2026, 11, 2));
        second =
            addOpenTicket(QStringLiteral("Bea"), QStringLiteral("Accounts"), QDate(2026, 12, 1));
    }

    static QLabel* notice(QWidget* w) { return find<QLabel>(w, "lblChanges"); }
    // Within the notice's poll, by its own timer.
    static bool told(QWidget* w)
    {
        return QTest::qWaitFor([w] { return !notice(w)->text().isEmpty(); }, 5000);
    }

    // Renames the second ticket's caller and takes a new call.
    QString anotherDeskWrites()
    {
        inst.exec(QStringLiteral("UPDATE tblTickets SET Caller = 'Zed' WHERE TicketID = ?"),
                  {second});
        return addOpenTicket(QStringLiteral("Cy"), QStringLiteral("Sales"), QDate(2026, 12, 5));
    }

    // Whether a cell of the row of `key` holds `text` (the windows order
    // their columns differently).
    static bool shows(const RecordListModel& model, const QString& key, const QString& text)
    {
        const int row = model.findKey(key);
        for (int column = 0; row >= 0 && column < model.columnCount(); ++column)
            if (model.text(row, column) == text)
                return true;
        return false;
    }

    // The window's list, the box the operator types into, what it holds.
    template <class W>
    void toldAndRefreshedByF5(W* w, QWidget* input, const std::function<QString()>& typed)
    {
        auto* view = find<QTreeView>(w, "lvTickets");
        const RecordListModel& model = w->ticketModel();
        clickRow(view, model.findKey(first));
        typeInto(input, QStringLiteral("typed"));
        const QString before = typed();
        ASSERT_TRUE(notice(w)->text().isEmpty());

        const QString added = anotherDeskWrites();
        ASSERT_TRUE(told(w));
        EXPECT_EQ(notice(w)->text(), Told);
        // Nothing is read again under the operator's hands.
        EXPECT_EQ(model.rowCount(), 2);
        EXPECT_EQ(model.findKey(added), -1);
        EXPECT_TRUE(shows(model, second, QStringLiteral("Bea")));
        EXPECT_EQ(typed(), before);

        QTest::keyClick(view, Qt::Key_F5);
        EXPECT_EQ(model.rowCount(), 3);
        EXPECT_GE(model.findKey(added), 0);
        EXPECT_TRUE(shows(model, second, QStringLiteral("Zed")));
        EXPECT_TRUE(notice(w)->text().isEmpty());
        // The chosen row stays chosen, and what was typed stays.
        ASSERT_TRUE(view->selectionModel()->currentIndex().isValid());
        EXPECT_EQ(model.key(view->selectionModel()->currentIndex().row()), first);
        EXPECT_EQ(typed(), before);
        EXPECT_TRUE(msgs.boxes().isEmpty());
    }

    QString first, second;
};

TEST_F(ChangeNoticeWindowTest, UpdateWindowIsToldAndF5RefreshesKeepingTheRowAndTheInput)
{
    auto* w = open<frmUpdateTicket>();
    auto* caller = find<QLineEdit>(w, "txtBox(0)");
    toldAndRefreshedByF5(w, caller, [caller] { return caller->text(); });
    EXPECT_EQ(find<QLabel>(w, "lblTicketID")->text(), first);
}

TEST_F(ChangeNoticeWindowTest, CloseWindowIsToldAndF5RefreshesKeepingTheRowAndTheInput)
{
    auto* w = open<frmClose>();
    auto* solution = find<QTextEdit>(w, "rtBox");
    toldAndRefreshedByF5(w, solution, [solution] { return solution->toPlainText(); });
}

// A chosen ticket that another desk closed is gone from the list after F5;
// what the operator typed stays.
TEST_F(ChangeNoticeWindowTest, F5AfterTheChosenTicketWasClosedElsewhereChoosesNothing)
{
    auto* w = open<frmUpdateTicket>();
    auto* view = find<QTreeView>(w, "lvTickets");
    clickRow(view, w->ticketModel().findKey(first));
    inst.exec(QStringLiteral("UPDATE tblTickets SET Status = 'CLOSED' WHERE TicketID = ?"),
              {first});
    ASSERT_TRUE(told(w));
    QTest::keyClick(view, Qt::Key_F5);
    EXPECT_EQ(w->ticketModel().findKey(first), -1);
    EXPECT_FALSE(view->selectionModel()->hasSelection());
    EXPECT_EQ(find<QLineEdit>(w, "txtBox(0)")->text(), QStringLiteral("Abe"));
}

// The desk's own save tells nothing, in this window or another one open.
TEST_F(ChangeNoticeWindowTest, TheDesksOwnSaveTellsNothing)
{
    auto* closing = open<frmClose>();
    auto* w = open<frmUpdateTicket>();
    clickRow(find<QTreeView>(w, "lvTickets"), w->ticketModel().findKey(first));
    typeInto(find<QLineEdit>(w, "txtBox(0)"), QStringLiteral(" Jr"));
    msgs.answer(MsgAnswer::Yes); // update another
    msgs.answer(MsgAnswer::No);  // no sheet
    click(find<QPushButton>(w, "cmdSave"));
    ASSERT_EQ(
        inst.scalar(QStringLiteral("SELECT Caller FROM tblTickets WHERE TicketID = ?"), {first}),
        QStringLiteral("Abe Jr"));
    for (QWidget* window : {static_cast<QWidget*>(w), static_cast<QWidget*>(closing)}) {
        auto* line = find<ChangeNoticeLabel>(window, "lblChanges");
        line->check();
        EXPECT_TRUE(line->text().isEmpty());
    }
    // Another desk's write after it is told as before.
    anotherDeskWrites();
    EXPECT_TRUE(told(w));
    EXPECT_TRUE(told(closing));
}

} // namespace

// The texts the line shows: the server counts the other desks' writes; the
// file tells only that something was committed.
TEST(ChangeNoticeText, SaysWhatTheEngineCanTell)
{
    struct Case
    {
        Changes::Count count;
        const char* text;
    };
    const Case cases[] = {
        {{false, 0, true}, ""},
        {{true, 0, false}, "Another desk changed the database: F5 refreshes"},
        {{true, 1, true}, "1 change to tickets at another desk: F5 refreshes"},
        {{true, 3, true}, "3 changes to tickets at other desks: F5 refreshes"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChangeNoticeLabel::wording(c.count, QStringLiteral("tickets")),
                  QString::fromUtf8(c.text));
}
