/*
 * Tests the list views built by makeListView over a RecordListModel, checking which row index
 * reaches the row handler for each way of choosing a row. The fixture fills the model with three
 * rows and builds the view with a handler that appends chosenRow's result to chosen. It then shows
 * the window so that simulated clicks and keys land on real row positions. Each expected list has
 * one entry per choice, with -1 and a message box when the choice leaves no row selected.
 * Refilling, clearing or deleting a list must not call the handler at all.
 */
#include "ListFill.h"
#include "ScriptedMessages.h"

#include <QHeaderView>
#include <QTest>
#include <QTreeView>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// Three rows in a list view that records each row the handler was given.
class ListViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Both the model and the view are parented to window, so they are destroyed with it when
        // the fixture ends.
        model = new RecordListModel({{QStringLiteral("Key"), QStringLiteral("Key")},
                                     {QStringLiteral("Name"), QStringLiteral("Name")}},
                                    &window);
        Recordset list({QStringLiteral("Key"), QStringLiteral("Name")},
                       {{QStringLiteral("T-1"), QStringLiteral("Ann")},
                        {QStringLiteral("T-2"), QStringLiteral("Bo")},
                        {QStringLiteral("T-3"), QStringLiteral("Cy")}});
        model->fill(list);
        // Column widths are 60 and 80. The handler reads the row back through chosenRow, so it
        // sees the selection as it stands at the moment it runs.
        view = makeListView(
            model, QStringLiteral("lvTest"), {60, 80},
            [this] { chosen.append(chosenRow(view, *model)); }, &window);
        view->resize(300, 300);
        window.resize(320, 320);
        window.show();
        view->setFocus();
        // Clicks at rowPoint hit rows only once the window is really exposed.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // Gives the centre of a row's first cell in viewport coordinates, where the mouse helpers
    // expect their points.
    QPoint rowPoint(int row) const { return view->visualRect(model->index(row, 0)).center(); }

    ScriptedMessages messages;
    QWidget window;
    RecordListModel* model = nullptr;
    QTreeView* view = nullptr;
    QList<int> chosen;
};

TEST_F(ListViewTest, EveryWayOfChoosingARowCallsTheHandlerOnceWithThatRow)
{
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rowPoint(0));
    EXPECT_EQ(chosen, QList<int>({0}));

    // Moving the current row with a key chooses the new row. Return and Enter each choose the
    // current row again, End reaches row 2 and Up goes back to row 1.
    QTest::keyClick(view, Qt::Key_Down);
    EXPECT_EQ(chosen, QList<int>({0, 1}));

    QTest::keyClick(view, Qt::Key_Return);
    QTest::keyClick(view, Qt::Key_Enter);
    EXPECT_EQ(chosen, QList<int>({0, 1, 1, 1}));

    QTest::keyClick(view, Qt::Key_End);
    QTest::keyClick(view, Qt::Key_Up);
    EXPECT_EQ(chosen, QList<int>({0, 1, 1, 1, 2, 1}));

    chosen.clear();
    // A double click arrives as press, release, double click, release.
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, rowPoint(2));
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, rowPoint(2));
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, rowPoint(2));
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, rowPoint(2));
    // The four events together must give one call, not one for the click and another for the
    // double click.
    EXPECT_EQ(chosen, QList<int>({2}));
    EXPECT_TRUE(messages.boxes().isEmpty());
}

TEST_F(ListViewTest, AClickBesideTheRowsSaysThereIsNoRecord)
{
    // Point (100, 250) lies below the three rows in the 300-pixel-high view, so the click selects
    // nothing: the handler gets -1 and the message appears once.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(100, 250));
    EXPECT_EQ(chosen, QList<int>({-1}));
    EXPECT_EQ(messages.texts(), QStringList({QStringLiteral("No records found! ")}));
}

TEST_F(ListViewTest, TheHandlerSeesTheSelectionThatTheClickLeaves)
{
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rowPoint(1));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(100, 250));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rowPoint(2));
    // A Control click on the selected row deselects it, so the handler gets -1. Together with the
    // click below the rows, that makes two messages.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier, rowPoint(2));
    EXPECT_EQ(chosen, QList<int>({1, -1, 2, -1}));
    EXPECT_EQ(messages.texts().size(), 2);
}

TEST_F(ListViewTest, AWindowClosingWithItsListIsQuiet)
{
    QTest::keyClick(view, Qt::Key_Down);
    // A second window with its own model and list is deleted while shown; deleting the parent
    // destroys the list and the model with it.
    auto* other = new QWidget;
    auto* otherModel = new RecordListModel({{QStringLiteral("Key"), QStringLiteral("Key")}}, other);
    makeListView(
        otherModel, QStringLiteral("lvOther"), {}, [] {}, other);
    other->show();
    delete other; // the sanitizer build catches a list touched while it goes
    SUCCEED();
}

TEST_F(ListViewTest, TheFirstKeyInAListThatTookTheFocusChoosesTheMarkedRow)
{
    // The view is left with nothing selected but row 0 current. The first Down or Return must
    // choose row 0 rather than move past it.
    for (int key : {int(Qt::Key_Down), int(Qt::Key_Return)}) {
        // What the view does when it takes the focus with nothing current.
        view->selectionModel()->clear();
        view->selectionModel()->setCurrentIndex(model->index(0, 0), QItemSelectionModel::NoUpdate);
        chosen.clear();
        QTest::keyClick(view, Qt::Key(key));
        EXPECT_EQ(chosen, QList<int>({0})) << key;
    }
    EXPECT_TRUE(messages.boxes().isEmpty());
}

TEST_F(ListViewTest, RefillingTheListChoosesNothing)
{
    QTest::keyClick(view, Qt::Key_Down);
    chosen.clear();
    Recordset list({QStringLiteral("Key"), QStringLiteral("Name")},
                   {{QStringLiteral("T-9"), QStringLiteral("Di")}});
    // fill and clear replace and then drop the rows without calling the handler, although row 1
    // had been chosen before.
    model->fill(list);
    model->clear();
    EXPECT_TRUE(chosen.isEmpty());
}

} // namespace
