/*
 * Drives the report commands end to end through the ReportTest fixture. Each test stores tickets,
 * departments or locations, runs a command by name, then checks three things: the message boxes
 * the fixture records, the ReportWindow instances among the top-level widgets, and the files
 * written through the fixture's printing settings. Windows that are replaced or released go
 * through deferred deletion, so tests flush posted deletes before counting windows or checking
 * QPointers. The tests cover the checks before a report opens, window size and paging, printing
 * and export, the single ticket-sheet window, failing databases and the list of reports with their
 * commands.
 */
#include "DataReport.h"
#include "FolderRegistration.h"
#include "Installation.h"
#include "Registry.h"
#include "RegistryNames.h"
#include "ReportCommands.h"
#include "ReportDefinitions.h"
#include "ReportFixture.h"
#include "ReportWindow.h"
#include "modGlobal.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPrintPreviewWidget>
#include <QScreen>
#include <QTest>
#include <QWindow>
#include <functional>
#include <memory>

namespace {

// Destroys the objects queued by deleteLater now. Without this, a replaced or released window
// would still be counted among the top-level widgets, and its QPointer would not be null yet.
void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Filters the top-level widgets with qobject_cast, so other windows such as a test's own
// QMainWindow are not counted.
QList<ReportWindow*> reportWindows()
{
    QList<ReportWindow*> out;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (auto* window = qobject_cast<ReportWindow*>(top))
            out.append(window);
    }
    return out;
}

// Looks the action up by object name anywhere under the window. The ASSERT only returns from this
// helper, so a missing action records a failure and the caller carries on.
void trigger(ReportWindow* window, const char* action)
{
    QAction* found = window->findChild<QAction*>(action);
    ASSERT_NE(found, nullptr) << action;
    found->trigger();
}

// Returns at most the given number of leading bytes, or an empty array when the file cannot be
// opened; callers compare the result with the PDF signature "%PDF-".
QByteArray fileStart(const QString& path, int bytes)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.read(bytes) : QByteArray();
}

} // namespace

TEST_F(ReportTest, ReportCommandsCheckFirstAndSayWhatIsMissing)
{
    // One open ticket only: every open-ticket report opens, while the closed reports and the
    // department list each show their own message.
    addTicket({.caller = "open only"});
    struct Case
    {
        const char* report;
        const char* message; // empty: the report opens
    };
    const Case cases[] = {
        {RegistryName::Action::OpenTickets, ""},
        {RegistryName::Action::OpenByDept, ""},
        {RegistryName::Action::OpenByTech, ""},
        {RegistryName::Action::OpenByPriority, ""},
        {RegistryName::Action::ClosedTickets, "No closed tickets exist! "},
        {RegistryName::Action::ClosedByDept, "No closed tickets exist! "},
        {RegistryName::Action::ClosedByTech, "No closed tickets exist! "},
        {RegistryName::Action::DeptList, "No Department records exist! "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.report);
        messages.clear();
        reports::runReportCommand(c.report);
        if (QString(c.message).isEmpty()) {
            EXPECT_TRUE(messages.boxes().isEmpty());
            ASSERT_NE(reports::openWindow(c.report), nullptr);
            EXPECT_TRUE(reports::openWindow(c.report)->isVisible());
        } else {
            // Exactly one box with exactly this text; the trailing blank is part of the message.
            ASSERT_EQ(messages.texts(), QStringList(c.message));
            EXPECT_EQ(messages.last().icon, MsgIcon::Exclamation);
            EXPECT_EQ(messages.last().title, "Corvane");
            EXPECT_EQ(reports::openWindow(c.report), nullptr);
        }
    }
    // Several different reports at once, each a top-level window.
    EXPECT_EQ(reportWindows().size(), 4);
    for (ReportWindow* window : reportWindows())
        EXPECT_TRUE(window->isWindow());
    // rsShared must still be null after all the commands.
    EXPECT_EQ(rsShared, nullptr);
}

TEST_F(ReportTest, OpenTicketsMessagesDifferOnlyInTheirCapital)
{
    reports::runReportCommand(RegistryName::Action::OpenTickets);
    reports::runReportCommand(RegistryName::Action::OpenByPriority);
    // Messages are recorded in order, so the first text belongs to OpenTickets and the second to
    // OpenByPriority.
    EXPECT_EQ(messages.texts(),
              QStringList({"No Open tickets exist! ", "No open tickets exist! "}));
}

TEST_F(ReportTest, DepartmentListChecksDepartmentsThenLocations)
{
    // A department but no location: the department check passes, so the location message comes
    // second.
    install.addDepartment("Accounting");
    reports::runReportCommand(RegistryName::Action::DeptList);
    EXPECT_EQ(messages.texts(), QStringList("No Location records exist! "));
    EXPECT_EQ(reports::openWindow(RegistryName::Action::DeptList), nullptr);

    messages.clear();
    install.addLocation("Main Campus");
    reports::runReportCommand(RegistryName::Action::DeptList);
    EXPECT_TRUE(messages.boxes().isEmpty());
    ASSERT_NE(reports::openWindow(RegistryName::Action::DeptList), nullptr);
}

// With open and closed tickets, departments and locations stored, a check that
// cannot be answered is no "none exist": one box with the reason, in the form
// a failed run of the report shows, and no window.
TEST_F(ReportTest, ACheckThatCannotBeAnsweredSaysWhyOnce)
{
    addTicket({.caller = "open"});
    addTicket({.caller = "closed", .status = "CLOSED"});
    install.addLocation("Main Campus");
    install.addDepartment("Accounting", "Main Campus");
    // Removing the database file after storing every kind of record makes each report's check
    // fail, not come out empty.
    ASSERT_TRUE(QFile::remove(install.databasePath()));
    const std::pair<const char*, const char*> cases[] = {
        {RegistryName::Action::OpenTickets, "Open Tickets Report"},
        {RegistryName::Action::OpenByDept, "Open Tickets By Department Report"},
        {RegistryName::Action::OpenByTech, "Open Tickets By Technician Report"},
        {RegistryName::Action::OpenByPriority, "Open Tickets By Priority Report"},
        {RegistryName::Action::ClosedTickets, "Closed Tickets Report"},
        {RegistryName::Action::ClosedByDept, "Closed Tickets By Department Report"},
        {RegistryName::Action::ClosedByTech, "Closed Tickets By Technician Report"},
        {RegistryName::Action::DeptList, "Department & Location List Report"},
    };
    for (const auto& [report, caption] : cases) {
        SCOPED_TRACE(report);
        messages.clear();
        reports::runReportCommand(report);
        // The text is the report's caption followed by the load error, for example "Closed Tickets
        // Report Load Error: ...".
        EXPECT_EQ(messages.texts(), QStringList(QString::fromLatin1(caption) +
                                                " Load Error: 14  unable to open database file"));
        EXPECT_EQ(messages.last().icon, MsgIcon::None);
        EXPECT_EQ(reports::openWindow(report), nullptr);
    }
    EXPECT_EQ(rsShared, nullptr);
    // No override cursor may be left behind once a run has failed.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(ReportTest, ChoosingAReportAgainReplacesItsWindowWithCurrentData)
{
    addTicket({.caller = "first"});
    reports::runReportCommand(RegistryName::Action::OpenTickets);
    // QPointer turns null once the old window is deleted, which is checked after flushDeletes.
    QPointer<ReportWindow> before = reports::openWindow(RegistryName::Action::OpenTickets);
    ASSERT_TRUE(before);
    EXPECT_EQ(before->result().rows.size(), 1);

    addTicket({.caller = "second"});
    reports::runReportCommand(RegistryName::Action::OpenTickets);
    flushDeletes();
    EXPECT_TRUE(before.isNull());
    ASSERT_EQ(reportWindows().size(), 1);
    // The replacing window holds both tickets, which shows the report was run again rather than
    // just shown.
    EXPECT_EQ(reportWindows().first()->result().rows.size(), 2);
}

TEST_F(ReportTest, TheWindowIsSetUpAsItsReportSays)
{
    addTicket({.caller = "x"});
    // Runs a report with nothing to show first, to check that its refusal leaves nothing that
    // affects the report opened next.
    reports::runReportCommand(RegistryName::Action::ClosedTickets); // nothing closed: no window
    reports::runReportCommand(RegistryName::Action::OpenTickets);
    ReportWindow* window = reports::openWindow(RegistryName::Action::OpenTickets);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), "Orrimoor Technical Services     Open Tickets Report");
    EXPECT_EQ(window->objectName(), RegistryName::Action::OpenTickets);
    EXPECT_EQ(window->parentWidget(), nullptr);
    // Its designed size, but never past the edge of a smaller screen.
    const QSize room = window->screen()->availableGeometry().size();
    const double dpi = window->logicalDpiX();
    // The width is the designed 15345 twips at 1440 per inch: at 96 dpi that is 1023 pixels. It is
    // capped at the screen's free width less 48, within 2 pixels.
    EXPECT_NEAR(window->width(), std::min(15345 * dpi / 1440, room.width() - 48.0), 2);
    EXPECT_LT(window->height(), room.height());
    EXPECT_EQ(window->definition().orientation, QPageLayout::Landscape);
    EXPECT_EQ(window->pageCount(), 1);
    EXPECT_EQ(window->pageText(), "Page 1 of 1");

    // With the company name cleared, the sheet's title begins with the blanks that would follow
    // the company name.
    strCompany.clear();
    reports::showTicketSheet("T-1");
    ReportWindow* sheet = reports::openWindow(RegistryName::Action::TicketSheet);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->windowTitle(), "     Corvane Open Ticket");
    EXPECT_EQ(sheet->definition().orientation, QPageLayout::Portrait);
    // The sheet's 9500 twips come to about 633 pixels at 96 dpi, capped at the free height less
    // 72.
    EXPECT_NEAR(sheet->height(),
                std::min(9500.0 * sheet->logicalDpiY() / 1440, room.height() - 72.0), 2);
}

TEST_F(ReportTest, PreviewPagesThroughFirstPreviousNextAndLast)
{
    // Sixty tickets must give at least three pages, enough for Next to move twice.
    for (int i = 0; i < 60; ++i)
        addTicket({.caller = QString("Caller %1").arg(i)});
    reports::runReportCommand(RegistryName::Action::OpenTickets);
    ReportWindow* window = reports::openWindow(RegistryName::Action::OpenTickets);
    ASSERT_NE(window, nullptr);
    // The pages after the first are laid out from the event loop.
    QTRY_VERIFY(window->isLaidOut());
    const int pages = window->pageCount();
    ASSERT_GE(pages, 3);
    EXPECT_EQ(window->layout().readyPages(), pages);

    struct Step
    {
        const char* action;
        int page;
    };
    // Next on the last page stays on the last page, and Previous on page 1 stays on page 1.
    const Step steps[] = {{"cmdNext", 2},     {"cmdNext", 3},     {"cmdPrevious", 2},
                          {"cmdLast", pages}, {"cmdNext", pages}, {"cmdFirst", 1},
                          {"cmdPrevious", 1}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.action);
        trigger(window, step.action);
        EXPECT_EQ(window->currentPage(), step.page);
        EXPECT_EQ(window->pageText(), QString("Page %1 of %2").arg(step.page).arg(pages));
    }
}

TEST_F(ReportTest, PrintWithoutAPrinterOffersAPdfFileBeforeSayingThereIsNone)
{
    addTicket({.caller = "x"});
    reports::runReportCommand(RegistryName::Action::OpenTickets);
    ReportWindow* window = reports::openWindow(RegistryName::Action::OpenTickets);
    ASSERT_NE(window, nullptr);

    // No printer: the dialog comes preset to a PDF file named after the report.
    printing.printerInstalled = false;
    trigger(window, "cmdPrint");
    EXPECT_EQ(printing.printDialogs, 1);
    EXPECT_EQ(printing.offeredFormat, QPrinter::PdfFormat);
    EXPECT_EQ(QFileInfo(printing.offeredPrintFile).fileName(), "Open Tickets 2026-03-09.pdf");
    // The file offered in the dialog was written as a PDF, and one box reports the path in native
    // separators.
    EXPECT_EQ(fileStart(printing.printFile, 5), "%PDF-");
    ASSERT_EQ(messages.boxes().size(), 1);
    EXPECT_EQ(messages.last().text,
              "The report was written to " + QDir::toNativeSeparators(printing.printFile));

    // A dialog that gives nothing to print to: the no-printer message.
    messages.clear();
    // The file is deleted first, so the existence check below shows that nothing was written this
    // time.
    QFile::remove(printing.printFile);
    printing.dialogPrintsToFile = false;
    trigger(window, "cmdPrint");
    EXPECT_EQ(printing.printDialogs, 2);
    ASSERT_EQ(messages.boxes().size(), 1);
    EXPECT_EQ(messages.last().text,
              "Printer Driver not found or WIN.INI printer information is missing or "
              "insufficient");
    EXPECT_EQ(messages.last().title, "Printer Error");
    EXPECT_EQ(messages.last().icon, MsgIcon::Critical);
    EXPECT_FALSE(QFileInfo::exists(printing.printFile));

    // Cancelled: nothing printed, nothing said.
    messages.clear();
    printing.dialogPrintsToFile = true;
    printing.printerInstalled = true;
    // A printer is present again, but the dialog is refused.
    printing.acceptDialog = false;
    trigger(window, "cmdPrint");
    EXPECT_FALSE(QFileInfo::exists(printing.printFile));
    EXPECT_TRUE(messages.boxes().isEmpty());

    printing.acceptDialog = true;
    trigger(window, "cmdPrint");
    // Accepted, the same window prints to the file.
    EXPECT_EQ(fileStart(printing.printFile, 5), "%PDF-");
}

TEST_F(ReportTest, APrinterThatFailsAsksForPowerAndPaper)
{
    addTicket({.caller = "x"});
    reports::runReportCommand(RegistryName::Action::OpenTickets);
    ReportWindow* window = reports::openWindow(RegistryName::Action::OpenTickets);
    ASSERT_NE(window, nullptr);
    // A path inside a folder that does not exist makes the print fail.
    printing.printFile = out.filePath("no/such/folder/printed.pdf");
    trigger(window, "cmdPrint");
    ASSERT_EQ(messages.boxes().size(), 1);
    EXPECT_EQ(messages.last().text, "Make sure your printer is ON and has paper! ");
    EXPECT_EQ(messages.last().title, "Printer Error");
}

TEST_F(ReportTest, ExportsWritePdfAndCsvOrSayWhyNot)
{
    addTicket({.caller = "Jo"});
    reports::runReportCommand(RegistryName::Action::OpenTickets);
    ReportWindow* window = reports::openWindow(RegistryName::Action::OpenTickets);
    ASSERT_NE(window, nullptr);

    const QString pdf = out.filePath("open.pdf");
    const QString csv = out.filePath("open.csv");
    // Each export dialog takes the next name in turn; the empty third name acts as a cancel.
    printing.saveNames = {pdf, csv, QString()};
    trigger(window, "cmdExportPdf");
    trigger(window, "cmdExportCsv");
    trigger(window, "cmdExportPdf"); // cancelled: nothing happens
    EXPECT_EQ(messages.texts(),
              QStringList({"The report was written to " + QDir::toNativeSeparators(pdf),
                           "The report was written to " + QDir::toNativeSeparators(csv)}));
    EXPECT_EQ(messages.last().icon, MsgIcon::Information);
    EXPECT_EQ(fileStart(pdf, 5), "%PDF-");
    const QString text = QString::fromUtf8(fileStart(csv, 4096));
    EXPECT_TRUE(text.contains("TICKET,DEPARTMENT,LOCATION"));
    // The CSV starts with the report's column headers, and the stored ticket appears as one
    // comma-separated row.
    EXPECT_TRUE(text.contains("T-1,Accounting,Main Campus,Jo,"));

    const QString bad = out.filePath("missing/folder/open.pdf");
    printing.saveNames = {bad};
    messages.clear();
    trigger(window, "cmdExportPdf");
    ASSERT_EQ(messages.boxes().size(), 1);
    EXPECT_TRUE(messages.last().text.startsWith("Export Error: "));
    EXPECT_EQ(messages.last().icon, MsgIcon::Critical);
    // A failed export must leave no file behind.
    EXPECT_FALSE(QFileInfo::exists(bad));
}

TEST_F(ReportTest, OneSheetWindowAtATimeShowingTheLatestTicket)
{
    const QString first = addTicket({.caller = "First"});
    const QString second = addTicket({.caller = "Second"});
    registerReports();
    ASSERT_TRUE(Registry::runAction(RegistryName::Action::TicketSheet, first));
    // Asking for a second sheet replaces the first, so one window remains and it shows only the
    // second ticket.
    ASSERT_TRUE(Registry::runAction(RegistryName::Action::TicketSheet, second));
    flushDeletes();
    const QList<ReportWindow*> windows = reportWindows();
    ASSERT_EQ(windows.size(), 1);
    EXPECT_EQ(windows.first()->result().rows.size(), 1);
    EXPECT_EQ(ReportTest::keys(windows.first()->result()), QStringList(second));
    EXPECT_EQ(windows.first()->pageCount(), 1);
    EXPECT_TRUE(messages.boxes().isEmpty());
}

TEST_F(ReportTest, ASheetThatCannotBeReadShowsAPrintError)
{
    const QString key = addTicket({.caller = "x"});
    QFile::remove(install.databasePath());
    reports::showTicketSheet(key);
    ASSERT_EQ(messages.boxes().size(), 1);
    // A sheet that cannot be read shows a critical box titled with the application name and opens
    // no window.
    EXPECT_EQ(messages.last().text, "Print Error: 53 - File not found");
    EXPECT_EQ(messages.last().title, "Corvane");
    EXPECT_EQ(messages.last().icon, MsgIcon::Critical);
    EXPECT_EQ(reports::openWindow(RegistryName::Action::TicketSheet), nullptr);
}

TEST_F(ReportTest, AReportWhoseRunFailsShowsTheErrorAndNoWindow)
{
    addTicket({.caller = "x"});
    // A window of the report from before the database broke.
    ASSERT_NE(reports::runAndShow(RegistryName::Action::OpenTickets), nullptr);

    struct Case
    {
        const char* name;
        std::function<void(const QString&)> breakDatabase;
        // Some texts contain variable detail, so an expected value that ends in two blanks is
        // checked only as a prefix that must be followed by more text.
        QString expected; // the whole text, or its beginning when it ends in two blanks
    };
    const Case cases[] = {
        {"not a database",
         [](const QString& path) {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
             // 8192 bytes of 'x' leave a file that exists but is not a database.
             file.write(QByteArray(8192, 'x'));
         },
         "Open Tickets Report Load Error: 26  "},
        {"missing", [](const QString& path) { QFile::remove(path); },
         "Open Tickets Report Load Error: 53  File not found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Releases the shared connection, so this case's broken file is actually opened.
        DataReport::release(); // the next run opens the file afresh
        messages.clear();
        c.breakDatabase(install.databasePath());

        EXPECT_EQ(reports::runAndShow(RegistryName::Action::OpenTickets), nullptr);
        flushDeletes();
        ASSERT_EQ(messages.boxes().size(), 1);
        const QString text = messages.last().text;
        if (c.expected.endsWith("  "))
            EXPECT_TRUE(text.startsWith(c.expected) && text.size() > c.expected.size())
                << text.toStdString();
        else
            EXPECT_EQ(text, c.expected);
        EXPECT_EQ(messages.last().title, "Corvane");
        EXPECT_EQ(messages.last().icon, MsgIcon::None);
        // No report that reads "TOTAL: 0", and the stale one is gone too.
        EXPECT_EQ(reports::openWindow(RegistryName::Action::OpenTickets), nullptr);
        // The failed run removes the stale window opened earlier, so no ReportWindow remains.
        EXPECT_TRUE(reportWindows().isEmpty());
    }
}

// The report and the sheet ask the main window for its own cascade, once per
// window shown, and arrange no workspace of their own.
TEST_F(ReportTest, ReportCommandsAskTheMainWindowForItsCascade)
{
    const QString key = addTicket({.caller = "x"});
    // The counter is shared through a shared_ptr; the registry's copy of the lambda and the test
    // both see each increment.
    auto asked = std::make_shared<int>(0);
    Registry::addAction(RegistryName::Action::CascadeMainWindow,
                        [asked](const QString&) { ++*asked; });
    QMainWindow other;
    auto* area = new QMdiArea(&other);
    other.setCentralWidget(area);
    other.resize(900, 700);
    // Two subwindows placed at the same spot in another window's MDI area: if anything cascaded
    // that area, their positions would differ.
    QList<QMdiSubWindow*> subs;
    for (int i = 0; i < 2; ++i) {
        auto* sub = area->addSubWindow(new QLabel("child"));
        sub->setGeometry(0, 0, 200, 150);
        sub->show();
        subs.append(sub);
    }
    other.show();

    reports::runReportCommand(RegistryName::Action::OpenTickets);
    EXPECT_EQ(*asked, 1);
    reports::showTicketSheet(key);
    // Each command asks for the cascade exactly once.
    EXPECT_EQ(*asked, 2);
    EXPECT_EQ(subs.at(0)->pos(), subs.at(1)->pos());
}

TEST_F(ReportTest, ReleaseClosesTheWindowsAndTheConnection)
{
    addTicket({.caller = "x"});
    registerReports();
    ASSERT_TRUE(Registry::runAction(RegistryName::Action::OpenByTech));
    ASSERT_TRUE(Registry::runAction(RegistryName::Action::TicketSheet, "T-1"));
    EXPECT_TRUE(DataReport::instance().connected());
    // Releasing closes every report window and the sheet, and destroys the DataReport instance.
    ASSERT_TRUE(Registry::runAction(RegistryName::Action::ReleaseReports));
    flushDeletes();
    EXPECT_TRUE(reportWindows().isEmpty());
    EXPECT_FALSE(DataReport::exists());
}

TEST_F(ReportTest, EveryReportAndTheSheetExportToPdf)
{
    Installation::DemoSize size;
    size.openTickets = 45;
    size.closedTickets = 60;
    QString error;
    // Demo data large enough for every report, including the closed ones, to have rows.
    ASSERT_TRUE(Installation::fillDemoData(install.folder(), size, 7, &error))
        << error.toStdString();
    QStringList names = report::listReportNames();
    names.append(RegistryName::Action::TicketSheet);
    // Pages to look at: CORVANE_REPORT_PDF_DIR keeps the files.
    const QString keep = qEnvironmentVariable("CORVANE_REPORT_PDF_DIR");
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        if (name == RegistryName::Action::TicketSheet)
            reports::showTicketSheet("T-3");
        else
            reports::runReportCommand(name);
        ReportWindow* window = reports::openWindow(name);
        ASSERT_NE(window, nullptr);
        EXPECT_GT(window->result().rows.size(), 0);
        // Files go to the fixture's out folder unless CORVANE_REPORT_PDF_DIR names another.
        const QString pdf = (keep.isEmpty() ? out.path() : keep) + "/" + name + ".pdf";
        printing.saveNames = {pdf};
        trigger(window, "cmdExportPdf");
        EXPECT_EQ(fileStart(pdf, 5), "%PDF-");
        if (!keep.isEmpty())
            window->grab().save(keep + "/" + name + ".window.png");
    }
    // Every box must be an export confirmation; any other message fails the run.
    for (const MsgBox& box : messages.boxes())
        EXPECT_TRUE(box.text.startsWith("The report was written to ")) << box.text.toStdString();
}

TEST_F(ReportTest, StoredTextShowsAsTypedInReportWindows)
{
    for (const QString& stored :
         {QString("<img src=/dev/zero>"), QString("<b>x</b>"), QString("Acme [*] Ltd")}) {
        SCOPED_TRACE(stored.toStdString());
        strCompany = stored;
        const QString key = addTicket({.caller = stored, .problem = stored});
        reports::runReportCommand(RegistryName::Action::OpenTickets);
        reports::showTicketSheet(key);
        for (const char* name :
             {RegistryName::Action::OpenTickets, RegistryName::Action::TicketSheet}) {
            SCOPED_TRACE(name);
            ReportWindow* window = reports::openWindow(name);
            ASSERT_NE(window, nullptr);
            ASSERT_NE(window->windowHandle(), nullptr);
            // The title bar, the title line and the fields read as stored.
            EXPECT_EQ(window->windowHandle()->title(), stored + window->definition().caption);
            QStringList texts;
            for (const report::PlacedText& text : window->layout().page(0).texts) {
                // Gathers the page's texts whose source is "%i" or the Caller column, joining
                // wrapped lines with blanks.
                if (text.source == "%i" || text.source == "Caller")
                    texts.append(text.lines.join(' '));
            }
            EXPECT_TRUE(texts.contains(stored));
            // Plain-text format keeps the page label from rendering stored text as markup.
            EXPECT_EQ(window->findChild<QLabel*>("lblPage")->textFormat(), Qt::PlainText);
            // Painting the page with such texts must raise no message.
            window->grab(); // paints the page
        }
        EXPECT_TRUE(messages.boxes().isEmpty());
    }
}

// A report is its entry in the list: the component has its set, its name and
// menu item are its own, a menu report says what it needs first, and the
// folder's registration gives it its command.
TEST_F(ReportTest, EveryReportOfTheListHasItsSetAndItsCommand)
{
    registerReports();
    QStringList names;
    QStringList menuNames;
    QStringList items;
    for (const report::Report& entry : report::allReports()) {
        const QString name = entry.definition.name;
        SCOPED_TRACE(name.toStdString());
        // Each report's command must have a query text.
        EXPECT_FALSE(DataReport::queryText(entry.definition.command).isEmpty());
        EXPECT_TRUE(Registry::hasAction(name));
        EXPECT_FALSE(names.contains(name));
        names.append(name);
        EXPECT_EQ(report::definitionFor(name).caption, entry.definition.caption);
        // Entries without a menu item are skipped for the menu checks.
        if (!entry.menu.name)
            continue;
        EXPECT_FALSE(items.contains(QString::fromLatin1(entry.menu.name)));
        items.append(QString::fromLatin1(entry.menu.name));
        // Every menu report must run at least one check before it opens.
        EXPECT_FALSE(entry.checks.isEmpty());
        menuNames.append(name);
    }
    // The listed report names must match the menu entries, in the same order.
    EXPECT_EQ(report::listReportNames(), menuNames);
    EXPECT_EQ(report::reportNamed("rptNoSuchReport"), nullptr);
    // An unknown name gives a null entry and a definition with an empty name.
    EXPECT_TRUE(report::definitionFor("rptNoSuchReport").name.isEmpty());
}
