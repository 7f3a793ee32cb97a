/*
 * Lays out page 1 of a report from fixed tickets, turns it into plain text and compares that text
 * line by line with a checked-in golden file. firstPage runs the report's command with an optional
 * key and lays out the result with the company name as title and the current clock. describe
 * prints each placed text, then each rule. compareWithGolden finds the file under the test data
 * directory and either checks against it or, when CORVANE_UPDATE_GOLDEN is set, rewrites it.
 */
#include "DataReport.h"
#include "ReportDefinitions.h"
#include "ReportFixture.h"
#include "ReportLayout.h"
#include "modGlobal.h"

#include <QDir>
#include <QFile>

// Page 1 of a report, laid out from fixed data, against a checked-in
// description of every field rectangle, text and rule: a moved column, a
// changed caption or a lost rule shows as a difference.
namespace {

QString describe(const report::Page& page)
{
    QStringList out;
    for (const report::PlacedText& text : page.texts) {
        // Texts whose source is %D or %d print <date> in place of their lines. firstPage passes
        // the current clock, so their content would otherwise change from run to run.
        const bool dated = text.source == "%D" || text.source == "%d";
        const char* align = text.align == report::Align::Left     ? "L"
                            : text.align == report::Align::Center ? "C"
                                                                  : "R";
        // Coordinates are rounded to whole units, so a shift below half a unit goes unseen. A line
        // reads, for example, T 100,200,300,40 L Caller = Maria Lopez, with wrapped lines joined
        // by a bar.
        out.append(
            QString("T %1,%2,%3,%4 %5 %6 = %7")
                .arg(qRound(text.rect.left()))
                .arg(qRound(text.rect.top()))
                .arg(qRound(text.rect.width()))
                .arg(qRound(text.rect.height()))
                .arg(align, text.source, dated ? QString("<date>") : text.lines.join(" | ")));
    }
    for (const QLineF& rule : page.rules)
        out.append(QString("R %1,%2 %3,%4")
                       .arg(qRound(rule.x1()))
                       .arg(qRound(rule.y1()))
                       .arg(qRound(rule.x2()))
                       .arg(qRound(rule.y2())));
    // The trailing newline makes the last element of split('\n') empty, which matches a golden
    // file that ends in a newline.
    return out.join('\n') + '\n';
}

void compareWithGolden(const QString& name, const QString& actual)
{
    // CORVANE_TEST_DATA overrides the built-in directory. Each report has one file named after it,
    // such as reports/rptOpenTickets.page1.txt.
    const QString path = QDir(qEnvironmentVariable("CORVANE_TEST_DATA", CORVANE_TEST_DATA_DIR))
                             .filePath("reports/" + name + ".page1.txt");
    // In update mode the actual text replaces the golden file, and the test passes without
    // comparing.
    if (qEnvironmentVariableIsSet("CORVANE_UPDATE_GOLDEN")) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(actual.toUtf8());
        return;
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    const QStringList expected = QString::fromUtf8(file.readAll()).split('\n');
    const QStringList got = actual.split('\n');
    for (qsizetype i = 0; i < std::max(expected.size(), got.size()); ++i) {
        ASSERT_EQ(i < got.size() ? got.at(i).toStdString() : std::string("<missing>"),
                  i < expected.size() ? expected.at(i).toStdString() : std::string("<missing>"))
            << "line " << i + 1 << " of " << path.toStdString();
    }
}

report::Page firstPage(const QString& reportName, const QString& parameter = QString())
{
    const report::Definition definition = report::definitionFor(reportName);
    DataReport& data = DataReport::instance();
    data.Run(definition.command, parameter);
    report::LayoutContext context;
    context.title = strCompany;
    context.now = Clock::current().now();
    return report::layOut(definition, *data.result(definition.command), context).pages.at(0);
}

} // namespace

TEST_F(ReportTest, OpenTicketsFirstPageMatchesItsGolden)
{
    // Two open tickets fix the list's columns, captions and rules. One of them has a problem long
    // enough to wrap.
    addTicket({.caller = "Maria Lopez",
               .priority = "HIGH",
               .dept = "Accounting",
               .tech = "Anna Abbott",
               .dateIn = {2025, 3, 5},
               .timeIn = {9, 7},
               .problem = "Printer jams"});
    addTicket({.caller = "Tom O'Neil",
               .priority = "LOW",
               .dept = "Human Resources",
               .tech = "Ben Carter",
               .dateIn = {2025, 11, 20},
               .timeIn = {16, 45},
               .problem = "Cannot reach the shared drive from the second floor after the "
                          "weekend network change"});
    compareWithGolden("rptOpenTickets", describe(firstPage("rptOpenTickets")));
}

TEST_F(ReportTest, TicketSheetMatchesItsGolden)
{
    // The sheet is run with this ticket's key, and the set ModDate fills its updated field.
    const QString key = addTicket({.caller = "Maria Lopez",
                                   .priority = "HIGH",
                                   .dept = "Accounting",
                                   .tech = "Anna Abbott",
                                   .dateIn = {2025, 3, 5},
                                   .timeIn = {9, 7},
                                   .problem = "Printer jams on every second page",
                                   .modDate = QDateTime(QDate(2025, 3, 6), QTime(8, 15))});
    compareWithGolden("rptTicketOpen", describe(firstPage("rptTicketOpen", key)));
}
