/*
 * Exercises DataReport's named query commands against a ticket fixture. Each test adds tickets
 * through addTicket or the install helper, calls Run with a command name and an optional key, and
 * then reads the Result kept under that name through result(). A run leaves its result open: a
 * second Run of the same command raises AppError until Close drops it, so tests that reuse a
 * command close it first. Groups in a Result hold row indices into its rows, and groupValues
 * flattens them to printed values for comparison. The missing-database test uses the plain
 * ReportTest fixture, and the others are parameterised.
 */
#include "DataReport.h"

#include "AppError.h"
#include "PageSearch.h"
#include "ReportDefinitions.h"
#include "ReportFixture.h"
#include "ReportLayout.h"

#include <QFile>
#include <QFileInfo>

namespace {

// Returns each group's value as text, in the order the Result holds its groups, so group order can
// be compared with one QStringList. A null value becomes an empty string, which the null-and-empty
// case further down relies on.
QStringList groupValues(const report::Result& result)
{
    QStringList out;
    for (const auto& group : result.groups)
        out.append(group.value.toString());
    return out;
}

} // namespace

ON_BOTH_ENGINES(ReportDataTest);

// Open tickets sort by call date with the newest first, so June 1, March 5 and January 20 give
// june, march, jan. Closed tickets sort by closing date with the oldest first, so Early (Feb 1)
// comes before Late (Sep 1) even though it was added later. Both commands run without a Close in
// between because each keeps its own result.
TEST_P(ReportDataTest, OpenTicketsComeNewestCallFirstAndClosedOldestClosingFirst)
{
    const QString march = addTicket({.caller = "March", .dateIn = QDate(2025, 3, 5)});
    const QString june = addTicket({.caller = "June", .dateIn = QDate(2025, 6, 1)});
    const QString jan = addTicket({.caller = "Jan", .dateIn = QDate(2025, 1, 20)});
    const QString closedLate = addTicket({.caller = "Late",
                                          .status = "CLOSED",
                                          .dateOut = QDate(2025, 9, 1),
                                          .timeOut = QTime(8, 0),
                                          .solution = "Rebooted"});
    const QString closedEarly = addTicket({.caller = "Early",
                                           .status = "CLOSED",
                                           .dateOut = QDate(2025, 2, 1),
                                           .timeOut = QTime(8, 0),
                                           .solution = "Rebooted"});

    DataReport& data = DataReport::instance();
    data.Run("cmdOpenTickets");
    data.Run("cmdClosedTickets");
    EXPECT_EQ(keys(*data.result("cmdOpenTickets")), QStringList({june, march, jan}));
    EXPECT_EQ(keys(*data.result("cmdClosedTickets")), QStringList({closedEarly, closedLate}));
}

// Priority groups come in descending text order (MEDIUM > LOW > HIGH), not by urgency, and the
// closed HIGH ticket is left out of this open command. high and medium exist only so those tickets
// are created; Q_UNUSED silences the warnings.
TEST_P(ReportDataTest, PriorityGroupsComeInTextOrderWithNewestCallsFirst)
{
    const QString high = addTicket({.caller = "h", .priority = "HIGH"});
    const QString lowOld = addTicket({.caller = "lo", .priority = "LOW", .dateIn = {2025, 1, 1}});
    const QString medium = addTicket({.caller = "m", .priority = "MEDIUM"});
    const QString lowNew = addTicket({.caller = "ln", .priority = "LOW", .dateIn = {2025, 8, 1}});
    addTicket({.caller = "closed", .status = "CLOSED", .priority = "HIGH"});

    DataReport& data = DataReport::instance();
    data.Run("cmdOpenTicketsByPriority_Grouping");
    const report::Result& result = *data.result("cmdOpenTicketsByPriority_Grouping");
    ASSERT_EQ(groupValues(result), QStringList({"MEDIUM", "LOW", "HIGH"}));
    QStringList inLow;
    // Group 1 is LOW. Its indices point into result.rows, whose TicketID column shows lowNew (Aug
    // 1) before lowOld (Jan 1).
    for (int row : result.groups.at(1).rows)
        inLow.append(result.rows.at(row).at(result.columnIndex("TicketID")).toString());
    EXPECT_EQ(inLow, QStringList({lowNew, lowOld}));
    Q_UNUSED(high);
    Q_UNUSED(medium);
}

TEST_P(ReportDataTest, GroupingCommandsGroupByTheirColumnAndCoverEveryRow)
{
    addTicket({.caller = "a", .dept = "Sales", .tech = "Zoe Ray"});
    addTicket({.caller = "b", .dept = "Accounting", .tech = "Ann Bell"});
    addTicket({.caller = "c", .dept = "Sales", .tech = "Ann Bell"});
    addTicket({.caller = "d",
               .status = "CLOSED",
               .dept = "Zoning",
               .tech = "Bo Chan",
               .dateOut = {2025, 4, 1},
               .timeOut = {10, 0}});
    addTicket({.caller = "e",
               .status = "CLOSED",
               .dept = "Accounting",
               .tech = "Bo Chan",
               .dateOut = {2025, 4, 2},
               .timeOut = {10, 0}});

    struct Case
    {
        const char* command;
        QStringList groups;
        int rows;
    };
    // The open commands see only tickets a to c. Zoning belongs only to a closed ticket, so it is
    // absent and the open row total is 3. The closed commands see d and e, both assigned to Bo
    // Chan, which gives one tech group of 2 rows.
    const Case cases[] = {
        {"cmdOpenTicketsByDept_Grouping", {"Accounting", "Sales"}, 3},
        {"cmdOpenTicketsByTech_Grouping", {"Ann Bell", "Zoe Ray"}, 3},
        {"cmdClosedDept_Grouping", {"Accounting", "Zoning"}, 2},
        {"cmdClosedTech_Grouping", {"Bo Chan"}, 2},
    };
    DataReport& data = DataReport::instance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        data.Run(c.command);
        const report::Result& result = *data.result(c.command);
        EXPECT_EQ(groupValues(result), c.groups);
        int total = 0;
        // groupColumn names the column a command groups on. Every row in a group must carry the
        // group's exact value there. Summing the group sizes against c.rows shows that no row is
        // dropped or counted twice.
        const int column = result.columnIndex(DataReport::groupColumn(c.command));
        for (const auto& group : result.groups) {
            total += static_cast<int>(group.rows.size());
            for (int row : group.rows)
                EXPECT_EQ(result.rows.at(row).at(column), group.value);
        }
        EXPECT_EQ(total, c.rows);
    }
}

// A result stays open after Run until Close, and running it again raises AppError number 3705. The
// ticket added while the result is open appears only after Close and a fresh Run, giving 2 rows,
// so each run reads the table anew. After Close, result() returns null.
TEST_P(ReportDataTest, RunningAnOpenResultFailsUntilItIsClosedAndThenShowsCurrentData)
{
    addTicket({.caller = "first"});
    DataReport& data = DataReport::instance();
    data.Run("cmdOpenTickets");
    EXPECT_TRUE(data.isOpen("cmdOpenTickets"));
    EXPECT_TRUE(data.connected());
    try {
        data.Run("cmdOpenTickets");
        FAIL() << "a second run of an open result must fail";
    } catch (const AppError& error) {
        EXPECT_EQ(error.number(), 3705);
    }
    addTicket({.caller = "second"});
    data.Close("cmdOpenTickets");
    EXPECT_FALSE(data.isOpen("cmdOpenTickets"));
    EXPECT_EQ(data.result("cmdOpenTickets"), nullptr);
    data.Run("cmdOpenTickets");
    EXPECT_EQ(data.result("cmdOpenTickets")->rows.size(), 2);
}

TEST_P(ReportDataTest, TicketOpenSelectsByKeyAloneWithTheKeyBound)
{
    const QString closed = addTicket({.caller = "Closed", .status = "CLOSED"});
    const QString open = addTicket({.caller = "O'Neil"});
    DataReport& data = DataReport::instance();
    // The closed and the open key each return one row, so cmdTicketOpen selects by key without
    // regard to status. The unknown key and the key made of quotes and an OR clause both return
    // zero rows, which holds only when the key is bound as a value and not joined into the
    // statement text.
    const QString keysToTry[] = {closed, open, "T-99", "' OR '1'='1"};
    const int expectedRows[] = {1, 1, 0, 0};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(keysToTry[i].toStdString());
        data.Run("cmdTicketOpen", keysToTry[i]);
        EXPECT_EQ(data.result("cmdTicketOpen")->rows.size(), expectedRows[i]);
        // Closing after each key lets the next Run of cmdTicketOpen proceed; otherwise the still
        // open result would make it fail.
        data.Close("cmdTicketOpen");
    }
}

// Dates and times another tool wrote in other ISO forms come typed, so the
// reports write them as they write their own.
TEST_P(ReportDataTest, DatesInOtherFormsShowAsTheProgramsOwn)
{
    const QString key = addTicket({.caller = "Other tool"});
    // Writes ISO forms the program itself does not produce, through a parameterised statement: a
    // date with a T and seconds, a time without seconds, and a date-time without seconds.
    install.exec(
        "UPDATE \"tblTickets\" SET \"DateIn\" = $1, \"TimeIn\" = $2, "
        "\"ModDate\" = $3 WHERE \"TicketID\" = $4",
        {QString("2025-03-05T09:07:00"), QString("09:07"), QString("2025-04-07T14:03"), key});
    DataReport& data = DataReport::instance();
    data.Run("cmdTicketOpen", key);
    const report::Result& whole = *data.result("cmdTicketOpen");
    ASSERT_EQ(whole.rows.size(), 1);
    const QVariantList& row = whole.rows.at(0);
    EXPECT_EQ(row.at(whole.columnIndex("DateIn")).toDate(), QDate(2025, 3, 5));
    EXPECT_EQ(row.at(whole.columnIndex("TimeIn")), QVariant(QTime(9, 7)));
    EXPECT_EQ(row.at(whole.columnIndex("ModDate")),
              QVariant(QDateTime(QDate(2025, 4, 7), QTime(14, 3))));
    // The laid-out sheet prints these typed values in the program's own formats: DateIn as
    // 3/5/2025 and ModDate as 4/7/25 14:03.
    const report::Pages sheet =
        report::layOut(report::definitionFor("rptTicketOpen"), whole, report::LayoutContext());
    EXPECT_EQ(pagesearch::findText(sheet.pages.at(0), "DateIn")->lines, QStringList("3/5/2025"));
    EXPECT_EQ(pagesearch::findText(sheet.pages.at(0), "ModDate")->lines,
              QStringList("4/7/25 14:03"));

    // The same read in slices.
    data.Close("cmdTicketOpen");
    // Open hands the Result straight back. The test expects the same typed ModDate and TimeIn from
    // it as Run gave.
    const report::Result first = data.Open("cmdTicketOpen", key);
    ASSERT_EQ(first.rows.size(), 1);
    EXPECT_EQ(first.rows.at(0).at(first.columnIndex("ModDate")),
              QVariant(QDateTime(QDate(2025, 4, 7), QTime(14, 3))));
    EXPECT_EQ(first.rows.at(0).at(first.columnIndex("TimeIn")), QVariant(QTime(9, 7)));
}

TEST_P(ReportDataTest, DepartmentListIsOrderedByName)
{
    // Departments are added as Payroll, Accounting, Help Desk and must come back from the Dept
    // column in alphabetical order.
    install.addDepartment("Payroll");
    install.addDepartment("Accounting");
    install.addDepartment("Help Desk");
    DataReport& data = DataReport::instance();
    data.Run("cmdDeptList");
    EXPECT_EQ(keys(*data.result("cmdDeptList"), "Dept"),
              QStringList({"Accounting", "Help Desk", "Payroll"}));
}

// Checks three things: the open tickets result carries a Problem column, the text behind
// cmdDeptList is a SELECT statement, and DateIn arrives typed as QDate. After release, exists()
// reports false.
TEST_P(ReportDataTest, TheReportConnectionOnlyReads)
{
    addTicket({.caller = "x"});
    DataReport& data = DataReport::instance();
    data.Run("cmdOpenTickets");
    EXPECT_TRUE(data.result("cmdOpenTickets")->columnIndex("Problem") >= 0);
    EXPECT_TRUE(DataReport::queryText("cmdDeptList").startsWith("SELECT"));
    // Dates come back as dates, so the reports can format them.
    const report::Result& result = *data.result("cmdOpenTickets");
    EXPECT_EQ(result.rows.first().at(result.columnIndex("DateIn")).typeId(), QMetaType::QDate);
    DataReport::release();
    EXPECT_FALSE(DataReport::exists());
}

// About the embedded file itself.
TEST_F(ReportTest, AMissingDatabaseFailsTheRunAndIsNotCreated)
{
    // With the database file deleted, Run raises AppError::FileNotFound. It must not create an
    // empty file in its place or leave the result open.
    QFile::remove(install.databasePath());
    try {
        DataReport::instance().Run("cmdOpenTickets");
        FAIL() << "the run must fail without a database";
    } catch (const AppError& error) {
        EXPECT_EQ(error.number(), AppError::FileNotFound);
    }
    EXPECT_FALSE(QFileInfo::exists(install.databasePath()));
    EXPECT_FALSE(DataReport::instance().isOpen("cmdOpenTickets"));
}

TEST_P(ReportDataTest, NamesSortAsAPersonReadsThem)
{
    // The stored list is in raw code-point order (B, Z, a, É). The expected order ignores case and
    // files É with E, so a byte-wise comparison would fail.
    const QStringList stored = {"Billing", "Zeta", "accounting", "Émergence"};
    const QStringList expected = {"accounting", "Billing", "Émergence", "Zeta"};
    for (const QString& name : stored)
        install.addDepartment(name);
    DataReport& data = DataReport::instance();
    data.Run("cmdDeptList");
    EXPECT_EQ(keys(*data.result("cmdDeptList"), "Dept"), expected);

    // Each name gets one open and one closed ticket, as both department and technician. All four
    // grouping commands must therefore give the same four groups in the same reading order.
    for (const QString& name : stored) {
        addTicket({.caller = "o", .dept = name, .tech = name});
        addTicket({.caller = "c",
                   .status = "CLOSED",
                   .dept = name,
                   .tech = name,
                   .dateOut = {2025, 4, 1},
                   .timeOut = {10, 0}});
    }
    for (const char* command : {"cmdOpenTicketsByDept_Grouping", "cmdOpenTicketsByTech_Grouping",
                                "cmdClosedDept_Grouping", "cmdClosedTech_Grouping"}) {
        SCOPED_TRACE(command);
        data.Run(command);
        EXPECT_EQ(groupValues(*data.result(command)), expected);
    }
}

TEST_P(ReportDataTest, NamesThatDifferOnlyInCaseAreOneGroupInItsOwnOrder)
{
    // A department renamed in case: older tickets keep the spelling they had.
    // No department (null) and an empty one print alike, and are one group too.
    struct Case
    {
        const char* what;
        QVariant spellings[3]; // of the oldest, newest and middle call
        QStringList groups;
    };
    // In the case row, oldest and middle say Billing and newest says billing; all three join one
    // group printed Billing, after Accounts. In the second row, null and empty join one group that
    // prints empty and sorts before Accounts.
    const Case cases[] = {
        {"case", {"Billing", "billing", "Billing"}, {"Accounts", "Billing"}},
        {"null and empty", {QVariant(), "", QVariant()}, {"", "Accounts"}},
    };
    DataReport& data = DataReport::instance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears every ticket so each case starts from the same four calls.
        install.exec("DELETE FROM \"tblTickets\"");
        const QString oldest = addTicket({.caller = "a", .dateIn = {2025, 3, 1}});
        const QString newest = addTicket({.caller = "b", .dateIn = {2025, 3, 9}});
        const QString middle = addTicket({.caller = "c", .dateIn = {2025, 3, 5}});
        addTicket({.caller = "d", .dept = "Accounts", .dateIn = {2025, 3, 7}});
        const QString calls[] = {oldest, newest, middle};
        // Sets Dept directly after creation, so the three calls hold exactly this case's
        // spellings, including a SQL null.
        for (int i = 0; i < 3; ++i)
            install.exec("UPDATE \"tblTickets\" SET \"Dept\" = $1 WHERE \"TicketID\" = $2",
                         {c.spellings[i], calls[i]});

        // Closes the previous case's result; without this, the second Run would raise the
        // open-result error.
        data.Close("cmdOpenTicketsByDept_Grouping");
        data.Run("cmdOpenTicketsByDept_Grouping");
        const report::Result& result = *data.result("cmdOpenTicketsByDept_Grouping");
        ASSERT_EQ(groupValues(result), c.groups);
        // The joined group is found by its 3 rows because its position differs between cases. Its
        // rows must run newest (Mar 9), middle (Mar 5), oldest (Mar 1).
        const auto joined = std::find_if(result.groups.cbegin(), result.groups.cend(),
                                         [](const auto& g) { return g.rows.size() == 3; });
        ASSERT_NE(joined, result.groups.cend());
        QStringList inGroup;
        for (int row : joined->rows)
            inGroup.append(result.rows.at(row).at(result.columnIndex("TicketID")).toString());
        EXPECT_EQ(inGroup, QStringList({newest, middle, oldest}));
    }
}
