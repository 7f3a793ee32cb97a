/*
 * Checks that in the new-ticket, update and close windows, the ticket list answers clicks, arrow
 * keys, End, Return, Enter and a double click by showing the highlighted row's ticket. The fixture
 * adds three open and three closed printer tickets, so each list holds three rows: the closed ones
 * after a "printer" search in the new-ticket window, the open ones elsewhere. windows() pairs each
 * window with how to open it, how to read the field it fills, and which list column that field
 * must match. Each case opens a fresh window, acts on its list, compares the field with the cell,
 * requires no message box, and closes the window.
 */
#include "RegistryNames.h"
#include "TicketFixture.h"
#include "frmAddTicket.h"
#include "frmClose.h"
#include "frmUpdateTicket.h"

#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTreeView>
#include <functional>

// Every list of every ticket window answers the keys and the double click as
// it answers a click: the fields show the highlighted row's ticket.
namespace {
class ListKeysTest : public TicketFixture
{
protected:
    ListKeysTest()
    {
        addReferenceData();
        addOpenTicket(QStringLiteral("Abe"), QStringLiteral("Sales"), QDate(2026, 11, 1));
        addOpenTicket(QStringLiteral("Bea"), QStringLiteral("Sales"), QDate(2026, 11, 2));
        addOpenTicket(QStringLiteral("Cid"), QStringLiteral("Sales"), QDate(2026, 11, 3));
        addClosedTicket(QStringLiteral("Ann"), QStringLiteral("Printer smudges"),
                        QStringLiteral("Cleaned the drum"));
        addClosedTicket(QStringLiteral("Bob"), QStringLiteral("Printer offline"),
                        QStringLiteral("Rebooted the print server"));
        addClosedTicket(QStringLiteral("Cyd"), QStringLiteral("Printer slow"),
                        QStringLiteral("Installed the new driver"));
    }

    // A window with its list filled, and what it shows of the chosen row.
    struct Window
    {
        const char* name;
        std::function<QWidget*()> open;
        std::function<QString(QWidget*)> shown;
        // New-ticket window: solution, column 2. Update window: caller, column 1. Close window:
        // its second data label, trimmed, against column 2.
        int column; // the list column whose text the window shows
    };
    QList<Window> windows()
    {
        return {
            {RegistryName::Window::AddTicket,
             [this] {
                 auto* w = open<frmAddTicket>();
                 // The search fills the list and moves the focus to it.
                 typeInto(find<QLineEdit>(w, "txtSearch"), QStringLiteral("printer"));
                 clickSearch(w);
                 return static_cast<QWidget*>(w);
             },
             [](QWidget* w) { return find<QTextEdit>(w, "rtBox(1)")->toPlainText(); }, 2},
            {RegistryName::Window::UpdateTicket,
             [this] { return static_cast<QWidget*>(open<frmUpdateTicket>()); },
             [](QWidget* w) { return find<QLineEdit>(w, "txtBox(0)")->text(); }, 1},
            {RegistryName::Window::CloseTicket,
             [this] { return static_cast<QWidget*>(open<frmClose>()); },
             [](QWidget* w) { return find<QLabel>(w, "lblData(1)")->text().trimmed(); }, 2},
        };
    }

    static int highlighted(QTreeView* view)
    {
        const QModelIndexList rows = view->selectionModel()->selectedRows();
        // -1 unless exactly one row is selected, so a lost or doubled selection fails the
        // comparison.
        return rows.size() == 1 ? rows.first().row() : -1;
    }
    static QString cell(QTreeView* view, int row, int column)
    {
        return view->model()->index(row, column).data().toString();
    }
};

TEST_F(ListKeysTest, EveryWayOfChoosingARowShowsTheHighlightedTicket)
{
    struct Action
    {
        const char* name;
        std::function<void(QWidget*, QTreeView*)> act;
        int row; // the row highlighted afterwards
    };
    // Enter and Return act on the highlighted row even after Clear emptied the fields.
    const auto enterAfterClear = [](Qt::Key key) {
        // Clear empties the fields but not the highlight on row 1. Focus is returned to the list,
        // since clicking Clear took it, and the key must show row 1 again.
        return [key](QWidget* w, QTreeView* view) {
            clickRow(view, 1);
            click(find<QPushButton>(w, "cmdClear"));
            view->setFocus();
            QTest::keyClick(view, key);
        };
    };
    // Expected rows for a three-row list: Down from 0 gives 1, twice gives 2, Up from 2 gives 1,
    // and End gives the last row, 2.
    const QList<Action> actions = {
        {"click", [](QWidget*, QTreeView* view) { clickRow(view, 1); }, 1},
        {"Down after a click",
         [](QWidget*, QTreeView* view) {
             clickRow(view, 0);
             QTest::keyClick(view, Qt::Key_Down);
         },
         1},
        {"Down twice",
         [](QWidget*, QTreeView* view) {
             clickRow(view, 0);
             QTest::keyClick(view, Qt::Key_Down);
             QTest::keyClick(view, Qt::Key_Down);
         },
         2},
        {"Up after a click",
         [](QWidget*, QTreeView* view) {
             clickRow(view, 2);
             QTest::keyClick(view, Qt::Key_Up);
         },
         1},
        {"End",
         [](QWidget*, QTreeView* view) {
             clickRow(view, 0);
             QTest::keyClick(view, Qt::Key_End);
         },
         2},
        {"Return on the highlighted row", enterAfterClear(Qt::Key_Return), 1},
        {"Enter on the highlighted row", enterAfterClear(Qt::Key_Enter), 1},
        {"double click",
         [](QWidget*, QTreeView* view) {
             clickRow(view, 0);
             doubleClickRow(view, 2);
         },
         2},
    };
    for (const Window& window : windows()) {
        for (const Action& action : actions) {
            SCOPED_TRACE(std::string(window.name) + ": " + action.name);
            QWidget* w = window.open();
            auto* view = find<QTreeView>(w, "lvTickets");
            ASSERT_EQ(view->model()->rowCount(), 3);
            msgs.clear();
            action.act(w, view);
            EXPECT_EQ(highlighted(view), action.row);
            EXPECT_EQ(window.shown(w), cell(view, action.row, window.column));
            // Not empty, so an empty field cannot pass by matching an empty cell.
            EXPECT_FALSE(window.shown(w).isEmpty());
            EXPECT_TRUE(msgs.boxes().isEmpty()) << msgs.texts().join('|').toStdString();
            w->close();
        }
    }
}

TEST_F(ListKeysTest, TheFirstDownKeyWhereTheListHasTheFocusShowsTheHighlightedTicket)
{
    // The update and close windows open with the focus in the list; the new-ticket
    // window puts it there after a search.
    for (const Window& window : windows()) {
        SCOPED_TRACE(window.name);
        QWidget* w = window.open();
        auto* view = find<QTreeView>(w, "lvTickets");
        // All three windows must have the focus in the list before any key is pressed.
        ASSERT_EQ(w->focusWidget(), view);
        // Nothing is shown yet, so whatever appears next comes from the Down key alone.
        ASSERT_TRUE(window.shown(w).isEmpty());
        msgs.clear();
        QTest::keyClick(view, Qt::Key_Down);
        // The row Down lands on is not fixed; it only has to be one highlighted row.
        const int row = highlighted(view);
        ASSERT_GE(row, 0);
        EXPECT_EQ(window.shown(w), cell(view, row, window.column));
        EXPECT_TRUE(msgs.boxes().isEmpty()) << msgs.texts().join('|').toStdString();
        w->close();
    }
}

} // namespace
