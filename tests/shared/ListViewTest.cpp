/*
 * Drives the list views that makeListView builds over a RecordListModel as an operator would, with
 * real clicks and keys on a shown window, and checks when the row handler runs and with which row.
 * Further tests sort through the headings and through RecordListModel::sort by each kind of
 * column, run Qt's model tester over every change, follow the row count label, and show that
 * column widths and sort order saved under the window and list names come back in the next window
 * of that name, while saved values that no longer fit are ignored. ScriptedMessages collects the
 * boxes shown, so tests can check their text or that none appeared.
 */
#include "ListFill.h"
#include "ScriptedMessages.h"
#include "UserSettings.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QTest>
#include <QTreeView>
#include <QWidget>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// Three rows in a list view that records each row the handler was given.
class ListViewTest : public ::testing::Test
{
protected:
    // The model is parented to the window so it lives as long as the view. The handler appends
    // chosenRow's answer, so chosen lists every row the handler saw, with -1 when none was chosen.
    void SetUp() override
    {
        model = new RecordListModel({{QStringLiteral("Key"), QStringLiteral("Key")},
                                     {QStringLiteral("Name"), QStringLiteral("Name")}},
                                    &window);
        Recordset list({QStringLiteral("Key"), QStringLiteral("Name")},
                       {{QStringLiteral("T-1"), QStringLiteral("Ann")},
                        {QStringLiteral("T-2"), QStringLiteral("Bo")},
                        {QStringLiteral("T-3"), QStringLiteral("Cy")}});
        model->fill(list);
        // {60, 80} are the starting widths of the two columns, the same values the ListMemory
        // tests expect back when nothing usable was saved.
        view = makeListView(
            model, QStringLiteral("lvTest"), {60, 80},
            [this] { chosen.append(chosenRow(view, *model)); }, &window);
        view->resize(300, 300);
        window.resize(320, 320);
        window.show();
        view->setFocus();
        // Clicks and keys only reach the rows once the window is exposed; the test stops here if
        // it never is.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // Aims at the middle of the row's first cell, in viewport coordinates as mouse events on the
    // viewport need.
    QPoint rowPoint(int row) const { return view->visualRect(model->index(row, 0)).center(); }

    // Declared first, so it is made before the window and destroyed after it, catching any box
    // shown while the window goes.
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

    // A key that moves the current row chooses the new row.
    QTest::keyClick(view, Qt::Key_Down);
    EXPECT_EQ(chosen, QList<int>({0, 1}));

    // Return and Enter each choose the current row again, although it has not changed.
    QTest::keyClick(view, Qt::Key_Return);
    QTest::keyClick(view, Qt::Key_Enter);
    EXPECT_EQ(chosen, QList<int>({0, 1, 1, 1}));

    // End chooses the last row, 2, and Up goes back to 1: each move is a choice of its own.
    QTest::keyClick(view, Qt::Key_End);
    QTest::keyClick(view, Qt::Key_Up);
    EXPECT_EQ(chosen, QList<int>({0, 1, 1, 1, 2, 1}));

    chosen.clear();
    // A double click arrives as press, release, double click, release.
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, rowPoint(2));
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, rowPoint(2));
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, rowPoint(2));
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, rowPoint(2));
    // The four events together make one call with row 2, not one call per event.
    EXPECT_EQ(chosen, QList<int>({2}));
    EXPECT_TRUE(messages.boxes().isEmpty());
}

TEST_F(ListViewTest, AClickBesideTheRowsSaysThereIsNoRecord)
{
    // A y of 250 lies below the three rows in the 300 high view, so no row is under the click.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(100, 250));
    EXPECT_EQ(chosen, QList<int>({-1}));
    // The trailing blank is part of the expected text.
    EXPECT_EQ(messages.texts(), QStringList({QStringLiteral("No records found! ")}));
}

TEST_F(ListViewTest, TheHandlerSeesTheSelectionThatTheClickLeaves)
{
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rowPoint(1));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(100, 250));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rowPoint(2));
    // A Control click on the selected row deselects it, so the handler sees -1 again; the two -1
    // choices give the two boxes counted below.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier, rowPoint(2));
    EXPECT_EQ(chosen, QList<int>({1, -1, 2, -1}));
    EXPECT_EQ(messages.texts().size(), 2);
}

TEST_F(ListViewTest, AWindowClosingWithItsListIsQuiet)
{
    QTest::keyClick(view, Qt::Key_Down);
    auto* other = new QWidget;
    auto* otherModel = new RecordListModel({{QStringLiteral("Key"), QStringLiteral("Key")}}, other);
    // A second window with its own list is deleted while shown; reaching the end without a crash
    // is the pass.
    makeListView(
        otherModel, QStringLiteral("lvOther"), {}, [] {}, other);
    other->show();
    delete other; // the sanitizer build catches a list touched while it goes
    SUCCEED();
}

TEST_F(ListViewTest, TheFirstKeyInAListThatTookTheFocusChoosesTheMarkedRow)
{
    for (int key : {int(Qt::Key_Down), int(Qt::Key_Return)}) {
        // What the view does when it takes the focus with nothing current.
        view->selectionModel()->clear();
        // Row 0 is current but not selected, so the first key must choose row 0 itself rather than
        // move on to row 1.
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
    // Down has just chosen row 1; a refill or clear that ran the handler would now show up in
    // chosen.
    chosen.clear();
    Recordset list({QStringLiteral("Key"), QStringLiteral("Name")},
                   {{QStringLiteral("T-9"), QStringLiteral("Di")}});
    model->fill(list);
    model->clear();
    EXPECT_TRUE(chosen.isEmpty());
}

// A click on a column heading, as the operator gives it.
void clickHeading(QTreeView* view, int column)
{
    QHeaderView* header = view->header();
    // The middle of the section in header viewport coordinates, so the click lands on the heading
    // whatever its width.
    const QPoint point(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                       header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, point);
}

QStringList column(const RecordListModel& model, int c)
{
    QStringList texts;
    // Reads in the model's current row order, which after a sort is the sorted order, not the
    // order filled.
    for (int row = 0; row < model.rowCount(); ++row)
        texts.append(model.text(row, c));
    return texts;
}

TEST_F(ListViewTest, AClickOnAHeadingSortsAndASecondClickSortsTheOtherWay)
{
    // Read in an order that is neither way sorted by name.
    Recordset list({QStringLiteral("Key"), QStringLiteral("Name")},
                   {{QStringLiteral("T-2"), QStringLiteral("Bo")},
                    {QStringLiteral("T-3"), QStringLiteral("Cy")},
                    {QStringLiteral("T-1"), QStringLiteral("Ann")}});
    model->fill(list);
    EXPECT_EQ(column(*model, 1), QStringList({"Bo", "Cy", "Ann"})); // list order until a click

    clickHeading(view, 1);
    EXPECT_EQ(column(*model, 1), QStringList({"Ann", "Bo", "Cy"}));
    EXPECT_EQ(column(*model, 0), QStringList({"T-1", "T-2", "T-3"})); // rows stay whole
    clickHeading(view, 1);
    EXPECT_EQ(column(*model, 1), QStringList({"Cy", "Bo", "Ann"}));
    // Another column starts upwards again.
    clickHeading(view, 0);
    // Keys ascend although the Name column was last sorted downwards.
    EXPECT_EQ(column(*model, 0), QStringList({"T-1", "T-2", "T-3"}));
    EXPECT_TRUE(chosen.isEmpty()); // sorting chooses nothing
    EXPECT_TRUE(messages.boxes().isEmpty());
}

TEST_F(ListViewTest, TheChosenRowIsTheSameRecordAfterASort)
{
    // Ann is row 0 before sorting; after the second click she is row 2, and chosenRow has to
    // follow her record rather than keep the old row number.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rowPoint(0)); // "Ann"
    clickHeading(view, 1);
    clickHeading(view, 1); // now Cy, Bo, Ann
    ASSERT_EQ(column(*model, 1), QStringList({"Cy", "Bo", "Ann"}));
    const int row = chosenRow(view, *model);
    EXPECT_EQ(row, 2);
    EXPECT_EQ(model->key(row), QStringLiteral("T-1"));

    // The keys go on from the record, and a click picks what it shows.
    chosen.clear();
    // Up from Ann's row 2 moves to row 1, Bo with key T-2; the click at row 0 then takes what is
    // shown there now, Cy with key T-3.
    QTest::keyClick(view, Qt::Key_Up);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rowPoint(0));
    ASSERT_EQ(chosen, QList<int>({1, 0}));
    EXPECT_EQ(model->key(chosen[0]), QStringLiteral("T-2"));
    EXPECT_EQ(model->key(chosen[1]), QStringLiteral("T-3"));
}

TEST_F(ListViewTest, ARefilledListKeepsTheOrderChosen)
{
    // Two clicks leave Name sorted downwards, and the refill below has to come out in that order.
    clickHeading(view, 1);
    clickHeading(view, 1);
    Recordset list({QStringLiteral("Key"), QStringLiteral("Name")},
                   {{QStringLiteral("T-4"), QStringLiteral("Al")},
                    {QStringLiteral("T-5"), QStringLiteral("Zoe")},
                    {QStringLiteral("T-6"), QStringLiteral("Max")}});
    model->fill(list);
    EXPECT_EQ(column(*model, 1), QStringList({"Zoe", "Max", "Al"}));
}

// Each kind of column sorts by what it holds, not by its text as shown.
TEST(RecordListModelSort, EachColumnSortsByItsKindOfValue)
{
    const QDate day(2026, 3, 1);
    struct Case
    {
        const char* what;
        ListColumn column;
        QVariantList values; // as read
        QList<int> order;    // rows upwards
    };
    // Traces: names ignore case and accents, giving accounting, Billing, Émile, emma, zeta; keys
    // compare the number in them, 2, 9, 10, 100; the empty date comes before every other; plain
    // text ignores case, giving keyboard, Monitor, printer, Zip.
    const QList<Case> cases = {
        {"names as a person reads them",
         {"NAME", "V", ColumnFormat::Text, ColumnSort::Name},
         {QStringLiteral("zeta"), QStringLiteral("Émile"), QStringLiteral("Billing"),
          QStringLiteral("accounting"), QStringLiteral("emma")},
         {3, 2, 1, 4, 0}},
        {"numbers in keys as numbers",
         {"KEY", "V", ColumnFormat::Text, ColumnSort::Number},
         {QStringLiteral("T-10"), QStringLiteral("T-9"), QStringLiteral("T-100"),
          QStringLiteral("T-2")},
         {3, 1, 0, 2}},
        {"dates as dates, an empty one first",
         {"DATE", "V", ColumnFormat::ShortDate},
         {day, day.addDays(-40), QVariant(), day.addYears(-1).addDays(30), day.addDays(1)},
         {2, 3, 1, 0, 4}},
        {"times as times",
         {"TIME", "V", ColumnFormat::ShortTime},
         {QTime(9, 5), QTime(14, 0), QTime(8, 59), QTime(10, 0)},
         {2, 0, 3, 1}},
        {"other text regardless of case",
         {"TEXT", "V"},
         {QStringLiteral("printer"), QStringLiteral("Monitor"), QStringLiteral("keyboard"),
          QStringLiteral("Zip")},
         {2, 1, 0, 3}},
    };
    for (const Case& c : cases) {
        // Column K holds each row's position in the values, so the key read back after a sort
        // names the original row.
        RecordListModel model({{"KEY", "K"}, c.column});
        QList<QVariantList> rows;
        for (int i = 0; i < c.values.size(); ++i)
            rows.append({i, c.values[i]});
        model.fill(Recordset({QStringLiteral("K"), QStringLiteral("V")}, rows));
        model.sort(1, Qt::AscendingOrder);
        QList<int> upwards;
        for (int row = 0; row < model.rowCount(); ++row)
            upwards.append(model.key(row).toInt());
        EXPECT_EQ(upwards, c.order) << c.what;
        model.sort(1, Qt::DescendingOrder);
        QList<int> downwards;
        for (int row = 0; row < model.rowCount(); ++row)
            downwards.append(model.key(row).toInt());
        // Reversed, the descending order has to match the ascending one exactly.
        std::reverse(downwards.begin(), downwards.end());
        EXPECT_EQ(downwards, c.order) << c.what;
    }
}

TEST(RecordListModelSort, AStoredDateStaysWithItsRow)
{
    RecordListModel model({{"KEY", "K"}, {"DATE", "D", ColumnFormat::ShortDate}});
    model.fill(Recordset(
        {QStringLiteral("K"), QStringLiteral("D")},
        {{QStringLiteral("b"), QDate(2026, 5, 1)}, {QStringLiteral("a"), QDate(2025, 1, 2)}}));
    // Sorting by the key must carry each date along with its row.
    model.sort(0, Qt::AscendingOrder);
    EXPECT_EQ(model.date(0, 1), QDate(2025, 1, 2));
    EXPECT_EQ(model.date(1, 1), QDate(2026, 5, 1));
    // date() gives an invalid date for a column that is not a date column.
    EXPECT_FALSE(model.date(0, 0).isValid()); // not a date column
}

namespace {
// What Qt's model tester reports while it is installed.
QStringList g_modelTestReports;
// Installed as a plain function, so the reports go into a global; other categories are dropped.
void keepModelTestReports(QtMsgType, const QMessageLogContext& context, const QString& text)
{
    if (context.category && QLatin1String(context.category) == QLatin1String("qt.modeltest"))
        g_modelTestReports.append(text);
}
} // namespace

// Qt's own model tester watches every change the windows make to a list: a
// fill, a sort each way by each kind of column (selected rows held as
// persistent indexes), a row shown again, rows taken out, a clear and a refill.
TEST(RecordListModelSort, EveryChangeKeepsTheModelContract)
{
    g_modelTestReports.clear();
    const QtMessageHandler previous = qInstallMessageHandler(keepModelTestReports);
    {
        RecordListModel model({{"KEY", "K", ColumnFormat::Text, ColumnSort::Number},
                               {"NAME", "N", ColumnFormat::Text, ColumnSort::Name},
                               {"DATE", "D", ColumnFormat::ShortDate},
                               {"TIME", "T", ColumnFormat::ShortTime}});
        model.keepRecords();
        // Warning mode makes the tester report through messages instead of failing at once, so
        // every report is gathered and printed together at the end.
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::Warning);
        const QStringList columns = {QStringLiteral("K"), QStringLiteral("N"), QStringLiteral("D"),
                                     QStringLiteral("T")};
        const QList<QVariantList> rows = {
            {QStringLiteral("T-10"), QStringLiteral("zeta"), QDate(2026, 3, 1), QTime(9, 5)},
            {QStringLiteral("T-9"), QStringLiteral("Émile"), QVariant(), QTime(14, 0)},
            {QStringLiteral("T-100"), QStringLiteral("accounting"), QDate(2025, 1, 2), QVariant()},
            {QStringLiteral("T-2"), QStringLiteral("Billing"), QDate(2026, 5, 1), QTime(8, 59)}};
        EXPECT_EQ(model.fill(Recordset(columns, rows)), 4);
        QItemSelectionModel selection(&model);
        // Émile's row is current and selected; after every sort the current index must still be
        // that record, checked by its name.
        selection.setCurrentIndex(model.index(1, 1),
                                  QItemSelectionModel::SelectCurrent | QItemSelectionModel::Rows);
        for (int column = 0; column < model.columnCount(); ++column) {
            model.sort(column, Qt::AscendingOrder);
            model.sort(column, Qt::DescendingOrder);
        }
        EXPECT_EQ(selection.currentIndex().data().toString(), QStringLiteral("Émile"));
        model.replaceRow(0, Recordset(columns, {{QStringLiteral("T-10"), QStringLiteral("omega"),
                                                 QDate(2026, 3, 2), QTime(9, 6)}}));
        // Two rows go out, leaving rows 0 and 1, so removing from row 2 is out of range and must
        // fail.
        EXPECT_TRUE(model.removeRows(1, 2));
        EXPECT_FALSE(model.removeRows(2, 1));
        model.sort(2, Qt::AscendingOrder);
        model.clear();
        EXPECT_EQ(model.rowCount(), 0);
        model.sort(1, Qt::AscendingOrder); // nothing to sort
        EXPECT_EQ(model.fill(Recordset(columns, rows)), 4);
        // fill returns the rows it now holds: 4 for the full recordset, 0 for an empty one.
        EXPECT_EQ(model.fill(Recordset(columns, {})), 0);
    }
    // The handler goes back only after the model and tester are gone, so reports made while they
    // are destroyed are kept as well.
    qInstallMessageHandler(previous);
    EXPECT_TRUE(g_modelTestReports.isEmpty())
        << g_modelTestReports.join(QLatin1Char('\n')).toStdString();
}

TEST_F(ListViewTest, TheCountLabelSaysHowManyRowsTheListHolds)
{
    // The label follows the model: plural for 3, singular for 1, empty once cleared, and set as
    // plain text.
    QLabel* count =
        makeRowCountLabel(model, QStringLiteral("ticket"), QStringLiteral("tickets"), &window);
    EXPECT_EQ(count->text(), QStringLiteral("3 tickets"));
    Recordset one({QStringLiteral("Key"), QStringLiteral("Name")},
                  {{QStringLiteral("T-9"), QStringLiteral("Di")}});
    model->fill(one);
    EXPECT_EQ(count->text(), QStringLiteral("1 ticket"));
    model->clear();
    EXPECT_TRUE(count->text().isEmpty());
    EXPECT_EQ(count->textFormat(), Qt::PlainText);
}

} // namespace

namespace {

// A window of the given name with a three-row list, shown as the operator
// would see it.
struct NamedListWindow
{
    // Rows are filled out of name order, so the list order and a sort by Name can be told apart.
    explicit NamedListWindow(const QString& name)
    {
        window.setObjectName(name);
        model = new RecordListModel({{QStringLiteral("Key"), QStringLiteral("Key")},
                                     {QStringLiteral("Name"), QStringLiteral("Name")}},
                                    &window);
        model->fill(Recordset({QStringLiteral("Key"), QStringLiteral("Name")},
                              {{QStringLiteral("T-2"), QStringLiteral("Bo")},
                               {QStringLiteral("T-3"), QStringLiteral("Cy")},
                               {QStringLiteral("T-1"), QStringLiteral("Ann")}}));
        view = makeListView(
            model, QStringLiteral("lvTest"), {60, 80}, [] {}, &window);
        window.resize(320, 320);
        window.show();
    }

    QWidget window;
    RecordListModel* model = nullptr;
    QTreeView* view = nullptr;
};

} // namespace

TEST(ListMemory, ColumnWidthsAndSortOrderComeBackInTheNextWindowOfThatName)
{
    {
        // The first window goes at the end of this block, and its widths and sort order are
        // expected to be saved by then for the next window of the same name.
        NamedListWindow first(QStringLiteral("frmTest"));
        first.view->header()->resizeSection(1, 150); // as a drag of the heading's edge does
        clickHeading(first.view, 1);
        clickHeading(first.view, 1);
        ASSERT_EQ(column(*first.model, 1), QStringList({"Cy", "Bo", "Ann"}));
    }
    NamedListWindow again(QStringLiteral("frmTest"));
    // Column 0 was never resized, so it keeps its starting 60.
    EXPECT_EQ(again.view->columnWidth(0), 60);
    EXPECT_EQ(again.view->columnWidth(1), 150);
    EXPECT_EQ(again.view->header()->sortIndicatorSection(), 1);
    EXPECT_EQ(again.view->header()->sortIndicatorOrder(), Qt::DescendingOrder);
    EXPECT_EQ(column(*again.model, 1), QStringList({"Cy", "Bo", "Ann"}));

    // Another window's list of the same name keeps its own.
    NamedListWindow other(QStringLiteral("frmOther"));
    // A different window name finds nothing saved, so it shows the starting width and the order
    // filled.
    EXPECT_EQ(other.view->columnWidth(1), 80);
    EXPECT_EQ(column(*other.model, 1), QStringList({"Bo", "Cy", "Ann"}));
}

TEST(ListMemory, SavedValuesThatNoLongerFitAreIgnored)
{
    // Each case spoils the widths and the sort in its own way; every time the list must open with
    // its starting widths and the order filled.
    const struct
    {
        QVariant widths;
        QVariant sort;
    } cases[] = {
        {QVariantList{100}, QVariantList{5, 0}},             // a column fewer; no such column
        {QVariantList{100, 200, 300}, QVariantList{1, 7}},   // a column more; no such order
        {QVariantList{100, -4}, QVariantList{1}},            // a width no heading has; half a pair
        {QVariantList{100, 999999}, QStringLiteral("junk")}, // too wide; not a pair
        {QStringLiteral("garbage"), QVariantList{"a", "b"}}, // not a list; not numbers
    };
    for (const auto& c : cases) {
        // Written straight to the keys the list reads, under the window name and the list name.
        UserSettings::setValue(QStringLiteral("lists/frmTest/lvTest/widths"), c.widths);
        UserSettings::setValue(QStringLiteral("lists/frmTest/lvTest/sort"), c.sort);
        NamedListWindow window(QStringLiteral("frmTest"));
        EXPECT_EQ(window.view->columnWidth(0), 60) << c.widths.toString().toStdString();
        EXPECT_EQ(window.view->columnWidth(1), 80) << c.widths.toString().toStdString();
        EXPECT_EQ(column(*window.model, 1), QStringList({"Bo", "Cy", "Ann"}))
            << c.sort.toString().toStdString();
    }
}
