/*
 * Checks how report::layOut places ticket data on pages: date and time formats, group pages and
 * totals, wrapping and splitting of long text, and continuation pages of the ticket sheet. It also
 * checks the CSV export made by report::toCsv. layOutCommand runs a report's command with an
 * optional key, closes first any result still open from an earlier run, and lays out the result
 * with the company name as title and the current clock. Assertions find placed texts by their
 * source through findText and allLines.
 */
#include "DataReport.h"
#include "PageSearch.h"
#include "ReportCsv.h"
#include "ReportDefinitions.h"
#include "ReportFixture.h"
#include "ReportLayout.h"
#include "modGlobal.h"

#include <QFontMetricsF>

using namespace pagesearch;

namespace {

report::Pages layOutCommand(const QString& reportName, const QString& parameter = QString())
{
    const report::Definition definition = report::definitionFor(reportName);
    DataReport& data = DataReport::instance();
    // Run fails on a result that is still open, so a command already run in the same test is
    // closed first. This lets one test lay out the same report twice.
    if (data.isOpen(definition.command))
        data.Close(definition.command);
    data.Run(definition.command, parameter);
    report::LayoutContext context;
    context.title = strCompany;
    context.now = Clock::current().now();
    return report::layOut(definition, *data.result(definition.command), context);
}

} // namespace

// The same ticket of 5 March, 9:07 prints 03/05/2025 in the list but 3/5/2025 on the sheet. The
// time prints 09:07 in both.
TEST_F(ReportTest, MarchHasALeadingZeroInListsButNotOnTheSheet)
{
    const QString key =
        addTicket({.caller = "Mar", .dateIn = QDate(2025, 3, 5), .timeIn = QTime(9, 7)});
    const report::Pages list = layOutCommand("rptOpenTickets");
    EXPECT_EQ(findText(list.pages.at(0), "DateIn")->lines, QStringList("03/05/2025"));
    EXPECT_EQ(findText(list.pages.at(0), "TimeIn")->lines, QStringList("09:07"));
    const report::Pages sheet = layOutCommand("rptTicketOpen", key);
    EXPECT_EQ(findText(sheet.pages.at(0), "DateIn")->lines, QStringList("3/5/2025"));
    EXPECT_EQ(findText(sheet.pages.at(0), "TimeIn")->lines, QStringList("09:07"));
}

TEST_F(ReportTest, EveryPriorityGroupHasItsOwnPagesHeaderAndTotal)
{
    // Six tickets give MEDIUM 1, LOW 3 and HIGH 2. Each group fills its own page in descending
    // text order, so there are 3 pages whose =Count totals add up to 6.
    const char* priorities[] = {"HIGH", "LOW", "MEDIUM", "LOW", "HIGH", "LOW"};
    for (const char* priority : priorities)
        addTicket({.caller = "c", .priority = priority});
    const report::Pages pages = layOutCommand("rptOpenPriority");

    ASSERT_EQ(pages.pageCount(), 3);
    const QStringList expectedGroups = {"MEDIUM", "LOW", "HIGH"};
    const QStringList expectedTotals = {"1", "3", "2"};
    int sum = 0;
    for (int p = 0; p < 3; ++p) {
        SCOPED_TRACE(p);
        const report::Page& page = pages.pages.at(p);
        EXPECT_EQ(findText(page, "Priority")->lines, QStringList(expectedGroups[p]));
        EXPECT_EQ(findText(page, "=Count")->lines, QStringList(expectedTotals[p]));
        sum += findText(page, "=Count")->lines.first().toInt();
        // Page numbers at the top and the bottom.
        EXPECT_EQ(findText(page, "%p", 0)->lines, QStringList(QString::number(p + 1)));
        EXPECT_EQ(findText(page, "%P", 0)->lines, QStringList("3"));
        EXPECT_EQ(findText(page, "%p", 1)->lines, QStringList(QString::number(p + 1)));
        EXPECT_TRUE(findText(page, "TICKET") != nullptr); // the column heading of the group
    }
    EXPECT_EQ(sum, 6);
}

TEST_F(ReportTest, TheOpenTicketsTotalCountsEveryRowOnTheLastPage)
{
    // Forty tickets overflow one page. The TicketID texts over all pages number exactly 40, and
    // the =Count total appears only on the last page.
    for (int i = 0; i < 40; ++i)
        addTicket({.caller = QString("Caller %1").arg(i)});
    const report::Pages pages = layOutCommand("rptOpenTickets");
    ASSERT_GT(pages.pageCount(), 1);
    int details = 0;
    for (const report::Page& page : pages.pages) {
        for (const report::PlacedText& text : page.texts)
            details += text.source == "TicketID";
        // Column headings and the page footer on every page.
        EXPECT_TRUE(findText(page, "PROBLEM") != nullptr);
        EXPECT_TRUE(findText(page, "Corvane") != nullptr);
    }
    EXPECT_EQ(details, 40);
    EXPECT_EQ(findText(pages.pages.back(), "=Count")->lines, QStringList("40"));
    EXPECT_EQ(findText(pages.pages.front(), "=Count"), nullptr);
}

TEST_F(ReportTest, ALongProblemWrapsGrowsItsRowAndIsNeverSplit)
{
    // Six copies of the sentence wrap to more than three lines for each ticket.
    const QString longProblem =
        QString("The monitor flickers whenever the scanner starts and the fan is loud. ")
            .repeated(6);
    for (int i = 0; i < 30; ++i)
        addTicket({.caller = QString("C%1").arg(i), .problem = longProblem});
    const report::Pages pages = layOutCommand("rptOpenTickets");
    // Treated as the top of the page footer, 435 units above the page bottom; no problem text may
    // reach below it.
    const qreal footerTop = pages.pageSize.height() - 435;
    int rows = 0;
    for (const report::Page& page : pages.pages) {
        for (const report::PlacedText& text : page.texts) {
            if (text.source != "Problem")
                continue;
            // Exactly 30 Problem texts in all means each ticket's text sits whole on one page. A
            // row split across pages would add a second text.
            ++rows;
            EXPECT_GT(text.lines.size(), 3);
            // Joining the wrapped lines and collapsing spaces must give back the original, so
            // wrapping drops or repeats no word.
            EXPECT_EQ(text.lines.join(" ").simplified(), longProblem.simplified());
            EXPECT_LE(text.rect.bottom(), footerTop);
            // Each line, measured in the font the text uses, must fit its rectangle. Half a unit
            // of slack allows for rounding.
            for (const QString& line : text.lines)
                EXPECT_LE(QFontMetricsF(pages.fonts.at(text.font)).horizontalAdvance(line),
                          text.rect.width() + 0.5);
        }
    }
    EXPECT_EQ(rows, 30);
}

TEST_F(ReportTest, ADepartmentListRowMaySplitAcrossPages)
{
    install.addLocation("Main Campus");
    // Twenty-five long names under one location push the department list past one page.
    for (int i = 0; i < 25; ++i)
        install.addDepartment(QString("Dept %1 ").arg(i, 2, 10, QChar('0')) +
                                  QString("with a very long department name ").repeated(4),
                              "Main Campus");
    const report::Pages pages = layOutCommand("rptDeptList");
    ASSERT_GT(pages.pageCount(), 1);
    // Some department name continues at the top of a following page.
    QStringList firstLines;
    // Collects the first line of every Dept text. A first line that does not start with Dept is
    // the rest of a name begun on the page before, so list rows may split across pages, unlike
    // open ticket rows.
    for (const report::Page& page : pages.pages) {
        for (const report::PlacedText& text : page.texts) {
            if (text.source == "Dept")
                firstLines.append(text.lines.first());
        }
    }
    EXPECT_TRUE(std::any_of(firstLines.cbegin(), firstLines.cend(),
                            [](const QString& line) { return !line.startsWith("Dept "); }));
}

TEST_F(ReportTest, TheTitleLineIsTheCompanyNameAsItIs)
{
    addTicket({.caller = "x"});
    // Empty, and a name that looks like page codes.
    for (const QString& company : {QString(), QString("Ace 100%d %p %P %i")}) {
        SCOPED_TRACE(company.toStdString());
        strCompany = company;
        DataReport::instance().Close("cmdOpenTickets");
        const report::Pages pages = layOutCommand("rptOpenTickets");
        EXPECT_EQ(findText(pages.pages.at(0), "%i")->lines, QStringList(company));
    }
    // The report caption starts with five spaces before Open.
    EXPECT_TRUE(report::definitionFor("rptOpenTickets").caption.startsWith("     Open"));
}

TEST_F(ReportTest, TheSheetStaysOnePageAndShowsAnEmptyUpdatedForANeverUpdatedTicket)
{
    const QString plain = addTicket({.caller = "Never Updated"});
    const QString updated = addTicket({.caller = "Updated",
                                       .problem = QString("Very long problem text. ").repeated(60),
                                       .modDate = QDateTime(QDate(2025, 4, 7), QTime(14, 3, 0))});

    // A never-updated ticket shows an empty ModDate, and its sheet carries 28 rules.
    const report::Pages first = layOutCommand("rptTicketOpen", plain);
    ASSERT_EQ(first.pageCount(), 1);
    EXPECT_EQ(findText(first.pages.at(0), "ModDate")->lines, QStringList(QString()));
    EXPECT_EQ(first.pages.at(0).rules.size(), 1 + 1 + 2 + 22 + 1 + 1);

    // A 60-sentence problem still fits one sheet, in more than 8 lines. The second Tech text stays
    // at its fixed top of 1440 + 12192, with the problem ending above it.
    const report::Pages second = layOutCommand("rptTicketOpen", updated);
    ASSERT_EQ(second.pageCount(), 1);
    EXPECT_EQ(findText(second.pages.at(0), "ModDate")->lines, QStringList("4/7/25 14:03"));
    const report::PlacedText* problem = findText(second.pages.at(0), "Problem");
    EXPECT_GT(problem->lines.size(), 8);
    // The signature line and the technician under it keep their places.
    const report::PlacedText* techs[] = {findText(second.pages.at(0), "Tech", 0),
                                         findText(second.pages.at(0), "Tech", 1)};
    EXPECT_EQ(techs[1]->rect.top(), 1440 + 12192);
    EXPECT_LT(problem->rect.bottom(), techs[1]->rect.top());
    // Notes lines under the text give way to it.
    EXPECT_LT(second.pages.at(0).rules.size(), first.pages.at(0).rules.size());
}

TEST_F(ReportTest, CsvHoldsOneColumnPerFieldWithTheGroupFirst)
{
    // A caller with a comma and one with quotes exercise CSV quoting: each such field is wrapped
    // in quotes, and inner quotes are doubled.
    addTicket({.caller = "Smith, Jo", .dept = "Sales"});
    addTicket({.caller = "Say \"hi\"", .dept = "Accounting"});
    const report::Definition definition = report::definitionFor("rptOpenDept");
    DataReport& data = DataReport::instance();
    data.Run(definition.command);
    const QStringList lines =
        report::toCsv(definition, *data.result(definition.command)).split("\r\n");
    // The header puts the group column DEPARTMENT first. Rows follow the department groups, so
    // Accounting (T-2) comes before Sales (T-1). The remaining values are those the fixture fills
    // in for fields the test leaves unset.
    EXPECT_EQ(lines.at(0),
              "DEPARTMENT,TICKET,LOCATION,CALLER,TECHNICIAN,OPENED ON,TIME,PRIORITY,PROBLEM");
    EXPECT_TRUE(lines.at(1).startsWith("Accounting,T-2,Main Campus,\"Say \"\"hi\"\"\","));
    EXPECT_TRUE(lines.at(2).startsWith("Sales,T-1,Main Campus,\"Smith, Jo\",Anna Abbott,"
                                       "03/05/2025,09:07,MEDIUM,"));
}

TEST_F(ReportTest, APriorityGroupStartsOnThePageOfItsFirstRowsProblem)
{
    // A 900-word problem overflows the first page. The HIGH group header must still appear on page
    // 1, with the problem starting there at pw1, and every word must appear across the pages in
    // order.
    addTicket({.caller = "long", .priority = "HIGH", .problem = numberedWords("p", 900)});
    const report::Pages pages = layOutCommand("rptOpenPriority");
    ASSERT_GT(pages.pageCount(), 1);
    const report::PlacedText* problem = findText(pages.pages.at(0), "Problem");
    ASSERT_NE(problem, nullptr);
    EXPECT_TRUE(problem->lines.first().startsWith("pw1 "));
    EXPECT_EQ(findText(pages.pages.at(0), "Priority", 0)->lines, QStringList("HIGH"));
    EXPECT_EQ(allLines(pages, "Problem").join(' ').simplified(), numberedWords("p", 900));
}

TEST_F(ReportTest, ALongProblemCarriesOnToPagesThatNameTheTicket)
{
    // 2500 words need at least three pages of the sheet.
    const QString problem = numberedWords("s", 2500); // about three pages of the sheet
    const QString key = addTicket({.caller = "Long", .problem = problem});
    const report::Pages pages = layOutCommand("rptTicketOpen", key);
    ASSERT_GE(pages.pageCount(), 3);

    // Every word, once, in order, over the pages.
    EXPECT_EQ(allLines(pages, "Problem").join(' ').simplified(), problem);

    const report::Page& first = pages.pages.at(0);
    // Page 1 ends its part of the problem with a continuation mark below it. Its second Tech text
    // keeps the same fixed top as on a one-page sheet.
    const report::PlacedText* mark = findText(first, "(continued on the next page)");
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(mark->lines, QStringList("(continued on the next page)"));
    EXPECT_GE(mark->rect.top(), findText(first, "Problem")->rect.bottom());
    // The first page keeps its signature line and technician in place.
    EXPECT_EQ(findText(first, "Tech", 1)->rect.top(), 1440 + 12192);

    const qreal footerTop = pages.pageSize.height() - 435;
    // Each later page names the ticket in a heading drawn from TicketID and places the rest of the
    // problem below the heading and above the footer. It also prints the page footer and has no
    // continuation mark, even on a middle page.
    for (int p = 1; p < pages.pageCount(); ++p) {
        SCOPED_TRACE(p);
        const report::Page& page = pages.pages.at(p);
        const report::PlacedText* heading = findText(page, "TicketID");
        ASSERT_NE(heading, nullptr);
        EXPECT_EQ(heading->lines, QStringList("Problem Details of " + key + " (continued)"));
        const report::PlacedText* rest = findText(page, "Problem");
        ASSERT_NE(rest, nullptr);
        EXPECT_GT(rest->rect.top(), heading->rect.bottom());
        EXPECT_LE(rest->rect.bottom(), footerTop);
        EXPECT_TRUE(findText(page, "Corvane") != nullptr); // the page footer
        EXPECT_EQ(findText(page, "(continued on the next page)"), nullptr);
    }
}

TEST_F(ReportTest, ASheetWhoseProblemFitsHasNoContinuation)
{
    // 300 words fit on one sheet, so no mark appears and nothing carries over.
    const QString key = addTicket({.caller = "Short", .problem = numberedWords("s", 300)});
    const report::Pages pages = layOutCommand("rptTicketOpen", key);
    ASSERT_EQ(pages.pageCount(), 1);
    EXPECT_EQ(findText(pages.pages.at(0), "(continued on the next page)"), nullptr);
    EXPECT_EQ(allLines(pages, "Problem").join(' ').simplified(), numberedWords("s", 300));
}

TEST_F(ReportTest, CsvCellsThatSpreadsheetsWouldRunAreNeutralisedInTheExport)
{
    // A caller starting with = and a department starting with @ each get a leading apostrophe, so
    // a spreadsheet reads them as text. The caller stays unquoted because it holds no comma or
    // double quote.
    addTicket({.caller = "=cmd|' /C calc'!A0", .dept = "@Dept"});
    const report::Definition definition = report::definitionFor("rptOpenDept");
    DataReport& data = DataReport::instance();
    data.Run(definition.command);
    const QStringList lines =
        report::toCsv(definition, *data.result(definition.command)).split("\r\n");
    EXPECT_TRUE(lines.at(1).startsWith("'@Dept,T-1,Main Campus,'=cmd|' /C calc'!A0,"))
        << lines.at(1).toStdString();
}
