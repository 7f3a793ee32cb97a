/*
 * Checks that report sets read in slices give exactly what one whole read gives, on both engines,
 * over data full of ties, nulls, and names that differ only in case or accents. The fixture seeds
 * that data and gives the last ticket's key as the parameter of the one set that takes one. Tests
 * move from the low-level slice reader (ReportData) to DataReport's Open/More/Close with settled
 * groups, then to report windows that show page 1 before all rows are read. They also check
 * statement lookup errors, that an open slice blocks no other writer, and that byte-level name
 * comparison agrees with NameOrder.
 */
#include "AppError.h"
#include "DataReport.h"
#include "DbConnection.h"
#include "Engine.h"
#include "NameOrder.h"
#include "ReportCommands.h"
#include "ReportData.h"
#include "ReportDefinitions.h"
#include "ReportFixture.h"
#include "ReportLayout.h"
#include "ReportWindow.h"
#include "modGlobal.h"
#include "sql/ReportStatements.h"

#include <QCoreApplication>
#include <QTest>
#include <functional>

// The report sets read in slices: each slice a read after the last row of the
// one before, the whole as one read gives it.
namespace {

// All nine sets the first test reads, both plain and grouped, including the department list and
// the single-ticket set.
const char* const Sets[] = {
    "cmdOpenTickets",
    "cmdClosedTickets",
    "cmdOpenTicketsByDept_Grouping",
    "cmdOpenTicketsByTech_Grouping",
    "cmdOpenTicketsByPriority_Grouping",
    "cmdClosedDept_Grouping",
    "cmdClosedTech_Grouping",
    "cmdDeptList",
    "cmdTicketOpen",
};

// These grouped sets are the ones whose settled groups the second test checks slice by slice.
const char* const Grouping[] = {"cmdOpenTicketsByDept_Grouping", "cmdOpenTicketsByTech_Grouping",
                                "cmdOpenTicketsByPriority_Grouping", "cmdClosedDept_Grouping",
                                "cmdClosedTech_Grouping"};

// A slice of 1 needs one read per row. A slice of 7 usually ends mid-group. A slice of 100000 is
// larger than any set here, so one slice holds the whole set.
const int SliceSizes[] = {1, 7, 100000};

// The caller owns the returned open connection. It is opened on the installation's folder exactly
// as a report opens its own.
std::unique_ptr<DbConnection> reportConnection(const TestInstallation& install)
{
    // As the reports reach it: the desk's own connection on the server.
    auto db = makeConfiguredConnection(install.folder());
    db->open();
    return db;
}

// Each group becomes "value: key key ...". The keys are ticket IDs looked up through the group's
// row indices into result.rows, so an order or membership difference shows up as a string
// difference.
QStringList describe(const QList<report::Result::Group>& groups, const report::Result& result)
{
    QStringList out;
    const int key = result.columnIndex("TicketID");
    for (const auto& group : groups) {
        QStringList rows;
        for (int row : group.rows)
            rows.append(result.rows.at(row).at(key).toString());
        out.append(group.value.toString() + ": " + rows.join(' '));
    }
    return out;
}

} // namespace

class SliceTest : public ReportDataTest
{
protected:
    // Ties everywhere: equal dates, null dates and names, names whose spellings
    // differ in case or accents (one between two spellings of another), and
    // priorities in mixed case.
    void SetUp() override
    {
        // The base SetUp may skip the test when the engine is unavailable. In that case no data is
        // written.
        ReportDataTest::SetUp();
        if (IsSkipped())
            return;
        const QString depts[] = {"Billing", "billing", "Éa", "Ëa", "éa", "Accounts", "BILLING"};
        const QString techs[] = {"Émile", "Emile", "émile", "Zoe Ray", "zoe ray"};
        const QString priorities[] = {"HIGH", "high", "Low", "LOW", "MEDIUM", "Médium", "médium"};
        const QDate days[] = {QDate(2025, 3, 5), QDate(2025, 3, 5), QDate(2025, 1, 2), QDate()};
        // Ticket i is closed when i is a multiple of 3, giving 14 closed and 26 open. Priority and
        // department cycle through seven spellings and tech through five. The in-date cycles
        // through four values, two of them equal and one an invalid QDate.
        for (int i = 0; i < 40; ++i) {
            const bool closed = i % 3 == 0;
            // A closed ticket's out-date cycles through the same four days, and the invalid one is
            // written as null. After the loop, ticket holds the key of the 40th ticket.
            ticket = addTicket({.caller = QString("c%1").arg(i),
                                .status = closed ? "CLOSED" : "OPEN",
                                .priority = priorities[i % 7],
                                .dept = depts[i % 7],
                                .tech = techs[i % 5],
                                .dateIn = days[i % 4],
                                .dateOut = closed ? days[(i / 3) % 4] : QDate(),
                                .timeOut = closed ? QTime(8, 0) : QTime()});
        }
        // Every ticket whose ID is a multiple of 11 gets null department, tech and priority.
        install.exec("UPDATE \"tblTickets\" SET \"Dept\" = NULL, \"Tech\" = NULL, \"Priority\" = "
                     "NULL WHERE \"ID\" % 11 = 0");
        // IDs that are multiples of 13 get an empty department, so both null and empty names are
        // sorted and grouped.
        install.exec("UPDATE \"tblTickets\" SET \"Dept\" = '' WHERE \"ID\" % 13 = 0");
        // These departments include case and accent variants, a duplicate of a tech's spelling, an
        // empty name and one more. The next statement nulls that last one, so the department list
        // also holds a null name.
        for (const char* name : {"Payroll", "payroll", "Émile", "Emile", "", "Help Desk"})
            install.addDepartment(name);
        install.exec("UPDATE \"tblDepts\" SET \"Dept\" = NULL WHERE \"Dept\" = 'Help Desk'");
    }

    // Only cmdTicketOpen takes a parameter, the seeded ticket's key. Every other set gets an empty
    // string.
    QString parameterFor(const QString& set) const
    {
        return set == "cmdTicketOpen" ? ticket : QString();
    }

    QString ticket;
};

ON_BOTH_ENGINES(SliceTest);

TEST_P(SliceTest, EverySetReadInSlicesGivesTheRowsAndOrderOfOneWholeRead)
{
    auto db = reportConnection(install);
    for (const char* set : Sets) {
        // The whole read is the reference for this set, and it must not be empty, or the
        // comparison would prove nothing.
        const DbResult whole = ReportData::readAll(*db, set, parameterFor(set));
        ASSERT_FALSE(whole.rows.isEmpty()) << set;
        for (const int size : SliceSizes) {
            SCOPED_TRACE(QString("%1 in slices of %2").arg(set).arg(size).toStdString());
            ReportData slices(*db, set, parameterFor(set));
            DbResult sliced;
            // The read count is capped at one more than the whole row count. A slice of 1 over n
            // rows may need n reads plus a final empty one, and a reader that never reports its
            // end stops the loop there.
            for (int reads = 0; !slices.atEnd() && reads <= whole.rows.size() + 1; ++reads) {
                DbResult slice = slices.next(size);
                EXPECT_LE(slice.rows.size(), size);
                // Columns come from the first slice. Later slices are expected to carry the same
                // columns.
                if (sliced.columns.isEmpty())
                    sliced.columns = slice.columns;
                sliced.rows.append(slice.rows);
            }
            EXPECT_TRUE(slices.atEnd());
            EXPECT_EQ(sliced.columns, whole.columns);
            EXPECT_EQ(slices.rowsRead(), whole.rows.size());
            ASSERT_EQ(sliced.rows.size(), whole.rows.size());
            for (qsizetype r = 0; r < whole.rows.size(); ++r)
                ASSERT_EQ(sliced.rows.at(r), whole.rows.at(r)) << "row " << r;
            // Asking again after the end gives an empty slice, not an error or a repeat.
            EXPECT_TRUE(slices.next(size).rows.isEmpty());
        }
    }
}

TEST_P(SliceTest, GroupsSettleOnlyWhenNoLaterRowCanJoinThemAndEndAsOneWholeRead)
{
    DataReport& data = DataReport::instance();
    for (const char* set : Grouping) {
        // Run, result and Close give the whole grouped result, which is the expected description
        // for the sliced runs.
        data.Run(set);
        const report::Result whole = *data.result(set);
        data.Close(set);
        const QStringList expected = describe(whole.groups, whole);
        for (const int size : {1, 7}) {
            SCOPED_TRACE(QString("%1 in slices of %2").arg(set).arg(size).toStdString());
            // Open returns the first slice as a partial Result. settledGroups counts the leading
            // groups that are final, and settledRows counts the final rows at the start of the
            // group after them.
            report::Result result = data.Open(set, QString(), size);
            // The cap of 200 reads is well above the rows of any grouped set at slice size 1, so
            // it stops only a run that never completes.
            for (int reads = 0; !result.complete && reads < 200; ++reads) {
                // A settled group is final: the whole read has it, in its place;
                // so are the settled rows of the group after it, at its start.
                const QStringList settled =
                    describe(result.groups.mid(0, result.settledGroups), result);
                ASSERT_EQ(settled, expected.mid(0, settled.size()));
                if (result.settledRows > 0) {
                    report::Result::Group begun = result.groups.at(result.settledGroups);
                    // Only the settled rows of the group being read are kept. For example, "Sales:
                    // T-3 T-9" must begin the whole read's "Sales: T-3 T-9 T-14".
                    begun.rows.resize(result.settledRows);
                    const QString rows = describe({begun}, result).constFirst();
                    ASSERT_TRUE(expected.at(settled.size()).startsWith(rows))
                        << rows.toStdString() << " begins no group of the whole read";
                }
                // More appends the next slice to result in place and updates its settled counts
                // and complete flag.
                data.More(set, result, size);
            }
            ASSERT_TRUE(result.complete);
            EXPECT_EQ(result.rows, whole.rows);
            EXPECT_EQ(describe(result.groups, result), expected);
            data.Close(set);
        }
    }
}

TEST_P(SliceTest, AStatementADialectLacksOrAnUnknownSetFailsWithAClearError)
{
    // A known set's statement text is found first, so the failures below are not lookup failing
    // for every set.
    EXPECT_TRUE(ReportData::statementText("cmdDeptList").contains("tblDepts"));
    struct Case
    {
        const char* what;
        std::function<void()> lookUp;
        const char* says;
    };
    // Each case is a lookup that must throw AppError::ItemNotFound whose description names the
    // given text.
    const Case cases[] = {
        // The server keeps no page cache of the program's to give back.
        {"a text only the embedded engine has",
         [] { Sql::sql(SqlDialect::PostgreSQL, Sql::ReportStatement::ReleaseCache); },
         "PostgreSQL"},
        {"a set of another name", [] { ReportData::statementText("cmdNoSuchSet"); },
         "cannot be found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            c.lookUp();
            // Reaching this line means the lookup returned instead of throwing.
            FAIL() << "no statement may come back";
        } catch (const AppError& error) {
            EXPECT_EQ(error.number(), AppError::ItemNotFound);
            EXPECT_TRUE(error.description().contains(c.says)) << error.description().toStdString();
        }
    }
    // queryText gives an empty string for an unknown set rather than throwing.
    EXPECT_TRUE(DataReport::queryText("cmdNoSuchSet").isEmpty());
}

TEST_P(SliceTest, ASliceHoldsNoLockSoAnotherDeskWritesBetweenSlices)
{
    DataReport& data = DataReport::instance();
    // Slices of 2 leave the run incomplete, so the report is still mid-read when the other
    // connection writes.
    report::Result result = data.Open("cmdOpenTickets", QString(), 2);
    ASSERT_FALSE(result.complete);

    // Another desk's write goes through at once while the report is open.
    auto other = reportConnection(install);
    // If the open run held a lock, this write would wait or fail here instead of committing.
    other->beginWrite();
    other->execute("UPDATE \"tblTickets\" SET \"Caller\" = 'written' WHERE \"Status\" = 'OPEN'");
    other->commit();
    other->close();

    // The run is finished in slices of 5, a different size from the first slice.
    while (!result.complete)
        data.More("cmdOpenTickets", result, 5);
    data.Close("cmdOpenTickets");
    data.Run("cmdOpenTickets");
    // The run read the database as it stood before the write; the next shows it.
    const report::Result& next = *data.result("cmdOpenTickets");
    // Only callers change, so both runs list the same tickets. The finished run still has none of
    // the written callers, and every open ticket in the fresh run has them.
    EXPECT_EQ(keys(result), keys(next));
    EXPECT_FALSE(keys(result, "Caller").contains("written"));
    EXPECT_EQ(keys(next, "Caller"), QStringList(next.rows.size(), "written"));
}

TEST_P(SliceTest, AReportWindowShowsItsFirstPageBeforeTheLastRowIsRead)
{
    // 400 extra open tickets go into two departments, so both the plain and the grouped open
    // report need more than one slice.
    for (int i = 0; i < 400; ++i)
        addTicket({.caller = QString("Caller %1").arg(i), .dept = i % 2 ? "Sales" : "Accounting"});
    for (const char* name : {"rptOpenTickets", "rptOpenDept"}) {
        SCOPED_TRACE(name);
        reports::runReportCommand(name);
        ReportWindow* window = reports::openWindow(name);
        ASSERT_NE(window, nullptr);
        // The window already has a page and an incomplete result, with fewer rows than the 400
        // added plus the 40 seeded.
        EXPECT_GE(window->pageCount(), 1);
        EXPECT_FALSE(window->result().complete);
        EXPECT_LT(window->result().rows.size(), 400 + 40);
        // Events are processed for up to 60 seconds until the window has read and laid out every
        // row.
        QTRY_VERIFY_WITH_TIMEOUT(window->isLaidOut(), 60000);
        EXPECT_TRUE(window->result().complete);

        const report::Definition definition = report::definitionFor(name);
        DataReport::instance().Close(definition.command);
        DataReport::instance().Run(definition.command);
        const report::Result& whole = *DataReport::instance().result(definition.command);
        EXPECT_EQ(keys(window->result()), keys(whole));
        // The whole result is laid out with the same title and clock time as the window, so page
        // counts can be compared.
        report::LayoutContext context;
        context.title = strCompany;
        context.now = clock.now();
        EXPECT_EQ(window->pageCount(), report::layOut(definition, whole, context).pageCount());
        EXPECT_EQ(window->pageText(), QString("Page 1 of %1").arg(window->pageCount()));
    }
}

TEST_P(SliceTest, AFirstGroupLongerThanTheFirstReadShowsItsPageOnceNoOtherSpellingCanJoinIt)
{
    // The first department's closed tickets outnumber the first read. Page 1
    // may show before they are all read only while no row can still come
    // before them. (The open tickets are few: their groups are read whole.)
    struct Case
    {
        const char* what;
        QStringList depts; // by ticket, in turn
        bool readToTheEnd; // before page 1 shows
    };
    // Three first slices' worth of closed tickets, all in the cases' departments, so the first
    // group cannot fit in the first read.
    const int rows = DataReport::FirstSlice * 3;
    // readToTheEnd says whether the whole set must already be read when the window opens. A second
    // spelling of the first name, by case or accent, could still join its group from a later row,
    // so that group cannot settle early.
    const Case cases[] = {
        {"one spelling, another department after it", {"Sales", "Sales", "Tools"}, false},
        {"one spelling only", {"Sales"}, false},
        {"two spellings of one name", {"Sales", "sales"}, true},
        {"a spelling with an accent next to it", {"Sales", "Sälës"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts from an empty ticket table.
        install.exec("DELETE FROM \"tblTickets\"");
        // Departments cycle through the case's list, and out-dates cycle over 17 days so the rows
        // within a group are not all equal.
        for (int i = 0; i < rows; ++i)
            addTicket({.caller = QString("Caller %1").arg(i),
                       .status = "CLOSED",
                       .dept = c.depts.at(i % c.depts.size()),
                       .dateOut = QDate(2025, 1, 1).addDays(i % 17),
                       .timeOut = QTime(9, 0)});
        reports::runReportCommand("rptClosedDept");
        ReportWindow* window = reports::openWindow("rptClosedDept");
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->result().complete, c.readToTheEnd);
        EXPECT_GE(window->pageCount(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(window->isLaidOut(), 60000);

        const report::Definition definition = report::definitionFor("rptClosedDept");
        DataReport::instance().Close(definition.command);
        DataReport::instance().Run(definition.command);
        const report::Result& whole = *DataReport::instance().result(definition.command);
        EXPECT_EQ(describe(window->result().groups, window->result()),
                  describe(whole.groups, whole));
        report::LayoutContext context;
        context.title = strCompany;
        context.now = clock.now();
        EXPECT_EQ(window->pageCount(), report::layOut(definition, whole, context).pageCount());
        // The window is closed and its result released, and pending events are processed before
        // the next case refills the table.
        window->close();
        DataReport::instance().Close(definition.command);
        QCoreApplication::processEvents();
    }
    // No case may have raised a message box.
    EXPECT_TRUE(messages.boxes().isEmpty());
}

TEST(NameOrderBytes, TheEnginesComparisonOfPlainNamesAgreesWithTheNameOrder)
{
    const QStringList names = {"",      "a",     "A",       "ab",      "aB",      "AB",   "Ab",
                               "a_b",   "a`b",   "a[b",     "a b",     "a1",      "A10",  "a2",
                               "Zeta",  "zeta",  "Billing", "billing", "BILLING", "Bill", "Émile",
                               "Emile", "émile", "Ëa",      "éa",      "Éa",      "Zoë"};
    // Every ordered pair is compared, each name with itself included: 27 names give 729
    // comparisons.
    for (const QString& a : names) {
        for (const QString& b : names) {
            const QByteArray ua = a.toUtf8();
            const QByteArray ub = b.toUtf8();
            // The byte comparison works on the UTF-8 encodings and must return exactly what
            // compareNames returns for the strings.
            const int bytes = NameOrder::compareUtf8(ua.constData(), int(ua.size()), ub.constData(),
                                                     int(ub.size()));
            EXPECT_EQ(bytes, NameOrder::compareNames(a, b))
                << a.toStdString() << " against " << b.toStdString();
        }
    }
}
