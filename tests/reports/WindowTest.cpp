/*
 * Drives ReportWindow through the Qt event loop under the ReportTest fixture and checks what an
 * operator sees. The areas covered are key paging, the zoom, print and close keys, export names
 * and folders, cancelled jobs and pages shown while layout still runs in slices. Helpers in the
 * anonymous namespace trigger named actions, press keys at the focused widget and turn pages into
 * text, so two layouts compare line by line. The fixture gets data three ways: a window opened
 * from an active desk widget, demonstration data, or a large result built by repeating a few
 * stored rows. Layout tests compare a window's or a stepped Layout's pages with one whole
 * report::layOut under the same LayoutContext. Tests that reopen a window first call
 * reports::releaseReports, so only what user settings keep carries over.
 */
#include "DataReport.h"
#include "Installation.h"
#include "ReportCommands.h"
#include "ReportDefinitions.h"
#include "ReportFixture.h"
#include "ReportLayout.h"
#include "ReportWindow.h"
#include "UserSettings.h"
#include "modGlobal.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QPrintPreviewWidget>
#include <QProcess>
#include <QProgressBar>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <limits>

// The report window as an operator uses it: keys, the names and folders it
// offers for files, cancelling, and pages shown while the rest is laid out.
namespace {

// Objects removed with deleteLater are destroyed only when DeferredDelete events are delivered;
// sending them here lets a QPointer turn null without running the whole event loop.
void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Actions are found by object name among the window's children. An ASSERT inside a void helper
// returns only from the helper, so the test body carries on after a missing action, with the
// failure recorded.
void trigger(ReportWindow* window, const char* action)
{
    QAction* found = window->findChild<QAction*>(action);
    ASSERT_NE(found, nullptr) << action;
    found->trigger();
}

// Keys go to the widget that has focus, as a real keystroke would, and fall back to the window
// when none has it; the int key is cast to Qt::Key for QTest.
void press(QWidget* window, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus ? focus : window, static_cast<Qt::Key>(key), modifiers);
}

// Reads the first bytes to check a file's signature, such as %PDF- for a PDF. A file that cannot
// be opened gives an empty array, so the comparison fails instead of throwing.
QByteArray fileStart(const QString& path, int bytes)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.read(bytes) : QByteArray();
}

// The folder an export dialog is expected to offer before any folder has been chosen, or when the
// chosen one is gone.
QString documents()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

// Cancels the window's progress dialog as soon as the work lets events through.
void cancelProgressOf(ReportWindow* window)
{
    // A zero-delay timer fires on the first event-loop pass after the triggered action begins. The
    // dialog is looked up by name only then, and nothing happens if none named dlgProgress exists
    // at that moment.
    QTimer::singleShot(0, window, [window] {
        if (auto* progress = window->findChild<QProgressDialog*>("dlgProgress"))
            progress->cancel();
    });
}

// Turns a page into one line per placed text (rectangle, source, wrapped lines joined by " | ")
// and one line per rule, so two pages compare as strings and a mismatch prints readably. For
// example, a %P text at 10,20 sized 100x12 reading 3 gives "T 10,20,100,12 %P = 3".
QString describe(const report::Page& page)
{
    QStringList out;
    for (const report::PlacedText& text : page.texts)
        out.append(QString("T %1,%2,%3,%4 %5 = %6")
                       .arg(text.rect.left())
                       .arg(text.rect.top())
                       .arg(text.rect.width())
                       .arg(text.rect.height())
                       .arg(text.source, text.lines.join(" | ")));
    for (const QLineF& rule : page.rules)
        out.append(
            QString("R %1,%2 %3,%4").arg(rule.x1()).arg(rule.y1()).arg(rule.x2()).arg(rule.y2()));
    return out.join('\n');
}

// Page count and fonts are checked before any page. The first page that differs stops the
// comparison, and SCOPED_TRACE names it as a 1-based page number.
void expectSamePages(const report::Pages& got, const report::Pages& expected)
{
    ASSERT_EQ(got.pageCount(), expected.pageCount());
    ASSERT_EQ(got.fonts, expected.fonts);
    for (int i = 0; i < got.pageCount(); ++i) {
        SCOPED_TRACE(i + 1);
        ASSERT_EQ(describe(got.pages.at(size_t(i))).toStdString(),
                  describe(expected.pages.at(size_t(i))).toStdString());
    }
}

} // namespace

// Adds to ReportTest a desk widget standing in for the main window, plus three ways to get report
// data; printing, messages, clock, out and install are used as the fixture provides them.
class ReportWindowTest : public ReportTest
{
protected:
    // A report window over `tickets` open tickets, opened from the menu of
    // an active window as the operator opens it: it must take the keys itself.
    ReportWindow* openTickets(int tickets)
    {
        // Tickets are added before the command runs so its result holds them; a count of 0 reuses
        // whatever tickets the test already stored.
        for (int i = 0; i < tickets; ++i)
            addTicket({.caller = QString("Caller %1").arg(i)});
        desk.show();
        desk.activateWindow();
        // Returns null instead of asserting, so the caller's ASSERT_NE stops the test with a clear
        // message.
        if (!QTest::qWaitForWindowActive(&desk))
            return nullptr;
        reports::runReportCommand("rptOpenTickets");
        // openWindow looks up the window the command opened for this report name; it answers null
        // once that window has been closed and deleted.
        ReportWindow* window = reports::openWindow("rptOpenTickets");
        if (!window || !QTest::qWaitForWindowActive(window))
            return nullptr;
        // The layout runs in slices on the event loop, so events are pumped until it ends. The
        // 10000-turn cap keeps a stalled layout from hanging the test; callers check isLaidOut
        // themselves.
        for (int turns = 0; !window->isLaidOut() && turns < 10000; ++turns)
            QCoreApplication::processEvents();
        return window;
    }

    // Demonstration records plus one ticket whose problem is `repeats` sentences
    // long; answers that ticket's key for the one-ticket sheet.
    QString demoWithLongTicket(int repeats)
    {
        // The demo set is filled first so the long ticket, added afterwards, gets the highest ID
        // read back below.
        Installation::DemoSize size;
        size.openTickets = 40;
        size.closedTickets = 50;
        QString error;
        EXPECT_TRUE(Installation::fillDemoData(install.folder(), size, 5, &error))
            << error.toStdString();
        // The repeated sentence makes this problem text run over a page where a report prints it;
        // 120 and 400 repeats are used below.
        addTicket({.caller = "Long",
                   .problem = QString("A problem that goes on and on. ").repeated(repeats)});
        // The key is read back as the highest ID rather than assumed, since demo filling decides
        // how many IDs come before it.
        return QString("T-%1").arg(install.scalar("SELECT MAX(ID) FROM tblTickets").toLongLong());
    }

    // Many rows without writing them all: the rows of a few stored tickets
    // repeated under new keys.
    report::Result manyRows(int count)
    {
        // Three tickets of different shape, one with a long wrapping problem and one with a
        // technician, so repeated rows still vary in height and exercise page breaks.
        addTicket({.caller = "Maria Lopez", .dept = "Accounting"});
        addTicket({.caller = "Tom O'Neil",
                   .dept = "Human Resources",
                   .problem = "Cannot reach the shared drive from the second floor after the "
                              "weekend network change; tried twice"});
        addTicket({.caller = "Ana Ruiz", .dept = "Accounting", .tech = "Ben Carter"});
        DataReport::instance().Run("cmdOpenTickets");
        // The result is copied before Close, so its rows stay usable after the command is closed.
        report::Result result = *DataReport::instance().result("cmdOpenTickets");
        DataReport::instance().Close("cmdOpenTickets");
        // The stored rows are kept aside and the row list rebuilt: row i copies stored row i
        // modulo their count under key T-(i+1). With three stored rows, the fourth row copies the
        // first again as T-4.
        const QList<QVariantList> stored = result.rows;
        const int key = result.columnIndex("TicketID");
        result.rows.clear();
        for (int i = 0; i < count; ++i) {
            QVariantList row = stored.at(i % stored.size());
            row[key] = QString("T-%1").arg(i + 1);
            result.rows.append(row);
        }
        return result;
    }

    QWidget desk; // the main window the menu belongs to
};

TEST_F(ReportWindowTest, KeysPageThroughTheReport)
{
    ReportWindow* window = openTickets(60);
    ASSERT_NE(window, nullptr);
    // The page keys reach the preview without a click first.
    QWidget* focus = QApplication::focusWidget();
    // Focus may sit on a child of the preview as well as on the preview itself; either lets the
    // paging keys work without a click.
    ASSERT_TRUE(focus && (focus == window->preview() || window->preview()->isAncestorOf(focus)))
        << (focus ? focus->metaObject()->className() : "no widget has the focus");
    const int pages = window->pageCount();
    // At least three pages are needed so two PageDowns reach distinct pages 2 and 3.
    ASSERT_GE(pages, 3);
    struct Step
    {
        int key;
        int page;
    };
    // The steps also test the ends. PageDown on the last page stays there, and PageUp on the first
    // stays at 1. After End the expected page is the count itself, and after Home it is 1.
    const Step steps[] = {{Qt::Key_PageDown, 2}, {Qt::Key_PageDown, 3},     {Qt::Key_PageUp, 2},
                          {Qt::Key_End, pages},  {Qt::Key_PageDown, pages}, {Qt::Key_Home, 1},
                          {Qt::Key_PageUp, 1}};
    for (const Step& step : steps) {
        SCOPED_TRACE(QKeySequence(step.key).toString().toStdString());
        press(window, step.key);
        EXPECT_EQ(window->currentPage(), step.page);
        EXPECT_EQ(window->pageText(), QString("Page %1 of %2").arg(step.page).arg(pages));
    }
}

TEST_F(ReportWindowTest, CtrlPlusAndMinusZoomCtrlPPrintsEscapeCloses)
{
    ReportWindow* window = openTickets(3);
    ASSERT_NE(window, nullptr);
    QPrintPreviewWidget* preview = window->preview();
    struct Step
    {
        int key;
        Qt::KeyboardModifiers modifiers;
        int direction; // of the zoom
    };
    // Ctrl+= zooms in as Ctrl+Plus does, since plus shares a key with equals on common layouts.
    // Each step must move the factor by more than 1% and leave the preview in custom zoom rather
    // than a fit mode.
    const Step steps[] = {{Qt::Key_Plus, Qt::ControlModifier, +1},
                          {Qt::Key_Equal, Qt::ControlModifier, +1},
                          {Qt::Key_Minus, Qt::ControlModifier, -1},
                          {Qt::Key_Minus, Qt::ControlModifier, -1}};
    for (const Step& step : steps) {
        SCOPED_TRACE(QKeySequence(step.key | step.modifiers).toString().toStdString());
        const double before = preview->zoomFactor();
        press(window, step.key, step.modifiers);
        EXPECT_EQ(preview->zoomMode(), QPrintPreviewWidget::CustomZoom);
        if (step.direction > 0)
            EXPECT_GT(preview->zoomFactor(), before * 1.01);
        else
            EXPECT_LT(preview->zoomFactor(), before * 0.99);
    }

    // Printing goes through the fixture's printing stub: one print dialog shown, and the output
    // written to printFile as a PDF.
    press(window, Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(printing.printDialogs, 1);
    EXPECT_EQ(fileStart(printing.printFile, 5), "%PDF-");

    // The guard turns null only once the window is deleted. flushDeletes delivers the deletes
    // pending after Escape, and openWindow then finds no window for the report.
    QPointer<ReportWindow> guard(window);
    press(window, Qt::Key_Escape);
    flushDeletes();
    EXPECT_TRUE(guard.isNull());
    EXPECT_EQ(reports::openWindow("rptOpenTickets"), nullptr);
}

TEST_F(ReportWindowTest, ExportOffersCaptionAndDateInTheFolderUsedLast)
{
    // The clock is fixed so each suggested name carries a known date after the caption.
    clock.set(QDateTime(QDate(2026, 12, 15), QTime(16, 40)));
    ReportWindow* window = openTickets(2);
    ASSERT_NE(window, nullptr);
    const QString chosen = out.filePath("mine/Open.pdf");
    ASSERT_TRUE(QDir().mkpath(out.filePath("mine")));
    // Each save dialog answers with the next of these names in turn. The PDF goes into the mine
    // folder, which the CSV dialog is then expected to offer.
    printing.saveNames = {chosen, out.filePath("mine/open.csv")};

    trigger(window, "cmdExportPdf");
    trigger(window, "cmdExportCsv");
    // suggested records the name each dialog offered, in order.
    ASSERT_EQ(printing.suggested.size(), 2);
    // First the documents folder, then the folder chosen last.
    EXPECT_EQ(printing.suggested.at(0), QDir(documents()).filePath("Open Tickets 2026-12-15.pdf"));
    EXPECT_EQ(printing.suggested.at(1), out.filePath("mine/Open Tickets 2026-12-15.csv"));
    // Each export that is written shows one information box giving the chosen path in native form.
    ASSERT_EQ(messages.boxes().size(), 2);
    EXPECT_EQ(messages.boxes().first().text,
              "The report was written to " + QDir::toNativeSeparators(chosen));
    EXPECT_EQ(messages.boxes().first().icon, MsgIcon::Information);

    // A new window of another report starts in the same folder; a sheet
    // carries its ticket's key.
    reports::showTicketSheet("T-2");
    // The sheet is a different report, yet its dialog starts in the same folder, and its suggested
    // name adds the ticket key after the caption.
    ReportWindow* sheet = reports::openWindow("rptTicketOpen");
    ASSERT_NE(sheet, nullptr);
    // No name is left in saveNames, so this dialog is answered as cancelled and only its
    // suggestion is recorded.
    trigger(sheet, "cmdExportPdf"); // cancelled in the dialog
    EXPECT_EQ(printing.suggested.last(),
              out.filePath("mine/Corvane Open Ticket T-2 2026-12-15.pdf"));
}

// A job shorter than the progress dialog's delay never shows the dialog, not
// even later, over the box that says the job is done.
TEST_F(ReportWindowTest, AQuickExportLeavesNoProgressDialogBehind)
{
    ReportWindow* window = openTickets(2);
    ASSERT_NE(window, nullptr);
    printing.saveNames = {out.filePath("quick.pdf"), out.filePath("quick.csv")};
    QStringList shownOverTheBox;
    // The hook runs while each done box is up. Waiting 600 ms there gives a progress dialog whose
    // delay is still counting the time to appear, so any such dialog would be seen and recorded.
    messages.whileShown([&](const MsgBox&) {
        QTest::qWait(600); // past the dialog's delay, as a box stays up
        for (const QProgressDialog* dialog : window->findChildren<QProgressDialog*>())
            if (dialog->isVisible())
                shownOverTheBox.append(dialog->labelText());
    });
    trigger(window, "cmdExportPdf");
    trigger(window, "cmdExportCsv");
    // The hook is cleared so no later box waits.
    messages.whileShown({});
    EXPECT_EQ(messages.boxes().size(), 2);
    EXPECT_TRUE(shownOverTheBox.isEmpty()) << shownOverTheBox.join('|').toStdString();
}

TEST_F(ReportWindowTest, FileNamesAreSafeWhateverTheCaption)
{
    const QDate day(2026, 12, 15);
    const struct
    {
        const char* caption;
        const char* name;
    } cases[] = {
        {"     Open Tickets Report", "Open Tickets 2026-12-15.pdf"},
        {"     Department & Location List Report", "Department & Location List 2026-12-15.pdf"},
        {"     Sales/Support: Open Report", "Sales-Support- Open 2026-12-15.pdf"},
        {"a\\b*c?d\"e<f>g|h", "a-b-c-d-e-f-g-h 2026-12-15.pdf"},
        {"tab\there\nnewline", "tab here newline 2026-12-15.pdf"},
        {"../..hidden", "-..hidden 2026-12-15.pdf"},
        {"..hidden", "hidden 2026-12-15.pdf"},
        {"     ", "Report 2026-12-15.pdf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        EXPECT_EQ(reportFileName(c.caption, day, ".pdf"), c.name);
    }

    // Through a window: the offered name is written as one file in the folder.
    report::Definition definition = report::definitionFor("rptOpenTickets");
    definition.caption = "     Sales/Support: Open Report";
    addTicket({.caller = "x"});
    DataReport::instance().Run(definition.command);
    ReportWindow window(definition, *DataReport::instance().result(definition.command));
    // The offered name joined to out must stay directly inside out; a slash left in the caption
    // would otherwise point into a subfolder.
    const QString path = out.filePath(window.exportFileName(".pdf"));
    EXPECT_EQ(QFileInfo(path).absolutePath(), QFileInfo(out.path()).absoluteFilePath());
    // The offered path is returned as the user's choice, so the file written carries exactly the
    // name offered.
    printing.saveNames = {path};
    trigger(&window, "cmdExportPdf");
    EXPECT_EQ(fileStart(path, 5), "%PDF-");
}

TEST_F(ReportWindowTest, CancelledExportOrPrintLeavesNoFile)
{
    ReportWindow* window = openTickets(60);
    ASSERT_NE(window, nullptr);
    const QString pdf = out.filePath("open.pdf");
    printing.saveNames = {pdf};
    // Each cancel is queued just before its trigger, so it lands during that job's own run.
    cancelProgressOf(window);
    trigger(window, "cmdExportPdf");
    EXPECT_FALSE(QFileInfo::exists(pdf));
    // Not only the named file: no partial or temporary file may be left anywhere in out.
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files), QStringList());
    // A cancelled job shows neither a done box nor an error box.
    EXPECT_TRUE(messages.boxes().isEmpty());

    const QString csv = out.filePath("open.csv");
    printing.saveNames = {csv};
    cancelProgressOf(window);
    trigger(window, "cmdExportCsv");
    EXPECT_FALSE(QFileInfo::exists(csv));

    cancelProgressOf(window);
    trigger(window, "cmdPrint");
    // printFile is the print stub's target; a cancelled print must not create it.
    EXPECT_FALSE(QFileInfo::exists(printing.printFile));
    EXPECT_TRUE(messages.boxes().isEmpty());

    // Not cancelled, the same export is written whole.
    printing.saveNames = {pdf};
    // With no cancel queued, the same window writes the whole file, so cancelling held only for
    // the job it hit.
    trigger(window, "cmdExportPdf");
    EXPECT_EQ(fileStart(pdf, 5), "%PDF-");
}

TEST_F(ReportWindowTest, PagesGrowWhileShownAndSettleAsOneFullLayout)
{
    // 1200 rows make many pages, so layout needs many slices and the window can be checked part
    // way.
    const report::Result result = manyRows(1200);
    for (const char* name : {"rptOpenTickets", "rptOpenDept"}) {
        SCOPED_TRACE(name);
        const report::Definition definition = report::definitionFor(name);
        QList<int> counts;
        ReportWindow window(definition, result);
        // counts records every page count the window announces as slices finish.
        QObject::connect(&window, &ReportWindow::pageCountChanged,
                         [&](int pages) { counts.append(pages); });
        window.show();

        // The first page is there before the rest.
        EXPECT_FALSE(window.isLaidOut());
        EXPECT_GE(window.pageCount(), 1);
        EXPECT_EQ(window.currentPage(), 1);
        const auto* bar = window.findChild<QProgressBar*>("prgLayout");
        ASSERT_NE(bar, nullptr);
        EXPECT_TRUE(bar->isVisible());
        const int firstCount = window.pageCount();

        for (int turns = 0; !window.isLaidOut() && turns < 10000; ++turns)
            QCoreApplication::processEvents();
        ASSERT_TRUE(window.isLaidOut());
        EXPECT_FALSE(bar->isVisible());
        // At least three announcements show the count grew in steps; sorted means it never shrank.
        ASSERT_GE(counts.size(), 3);
        EXPECT_TRUE(std::is_sorted(counts.cbegin(), counts.cend()));
        EXPECT_GT(counts.last(), firstCount);
        EXPECT_EQ(counts.last(), window.pageCount());
        EXPECT_EQ(window.pageText(), QString("Page 1 of %1").arg(window.pageCount()));

        // The reference layout uses the same title and clock as the window, so header texts match.
        report::LayoutContext context;
        context.title = strCompany;
        context.now = clock.now();
        expectSamePages(window.layout().allPages(), report::layOut(definition, result, context));
    }
}

// The count printed on the page on show ("1 of 498+") is the toolbar's at
// every turn of the layout, marked as growing until the layout ends, and the
// page is drawn again with the final count once it does.
TEST_F(ReportWindowTest, ThePageOnShowAndTheToolbarGiveOneCountWhileItGrows)
{
    const report::Result result = manyRows(1200);
    ReportWindow window(report::definitionFor("rptOpenTickets"), result);
    QString painted; // the %P of the page drawn last in the preview
    int paints = 0;
    // paintRequested fires each time the preview draws; the handler reads the %P text of the
    // current page, the page count printed on it.
    QObject::connect(window.preview(), &QPrintPreviewWidget::paintRequested, [&] {
        ++paints;
        const report::Page page = window.layout().page(window.currentPage() - 1);
        for (const report::PlacedText& text : page.texts)
            if (text.source == "%P")
                painted = text.lines.join("");
    });
    window.show();
    ASSERT_FALSE(window.isLaidOut());
    // The preview has painted at least once before any layout slice ran.
    ASSERT_GT(paints, 0);
    QStringList growing;
    // At each turn the toolbar's "Page 1 of N" must show the same N as the painted %P, which ends
    // in "+" while pages may follow, as in "Page 1 of 498+". Distinct painted values are collected
    // to prove the count grew.
    for (int turns = 0; !window.isLaidOut() && turns < 10000; ++turns) {
        ASSERT_EQ(window.pageText().toStdString(),
                  QString("Page 1 of %1").arg(painted).toStdString());
        ASSERT_TRUE(painted.endsWith('+')) << painted.toStdString();
        if (growing.isEmpty() || growing.last() != painted)
            growing.append(painted);
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(window.isLaidOut());
    EXPECT_GE(growing.size(), 3) << growing.join(", ").toStdString();
    // Once layout ends the page has been painted again with the bare final count, without "+".
    EXPECT_EQ(painted, QString::number(window.pageCount()));
    EXPECT_EQ(window.pageText(), QString("Page 1 of %1").arg(window.pageCount()));
}

// Printing and the PDF export finish the layout before they paint, so no page
// they write says the count is still growing.
TEST_F(ReportWindowTest, PrintAndExportBeforeTheLayoutEndsWriteTheFinalCount)
{
    const report::Result result = manyRows(1200);
    for (const char* action : {"cmdPrint", "cmdExportPdf"}) {
        SCOPED_TRACE(action);
        ReportWindow window(report::definitionFor("rptOpenTickets"), result);
        window.show();
        ASSERT_FALSE(window.isLaidOut());
        const QString pdf = out.filePath(QString("%1.pdf").arg(action));
        // Both targets point at one path, so either action writes the file read back below.
        printing.printFile = pdf;
        printing.saveNames = {pdf};
        // The window was shown but no events were pumped, so the action starts with layout
        // unfinished and must finish it itself.
        trigger(&window, action);
        ASSERT_TRUE(window.isLaidOut());
        QProcess text;
        // Text is extracted with pdftotext from poppler-utils; -layout keeps a page's count words
        // on one line, and "-" sends the text to standard output.
        text.start("pdftotext", {"-layout", pdf, "-"});
        ASSERT_TRUE(text.waitForFinished(60000)) << "pdftotext (poppler-utils) is needed";
        const QString written = QString::fromUtf8(text.readAllStandardOutput());
        ASSERT_EQ(text.exitCode(), 0);
        // No "+" anywhere means no written page printed a growing count.
        EXPECT_FALSE(written.contains('+'));
        const QString pages = QString::number(window.pageCount());
        // The first and last pages must read "page of total", such as "1 of 73" and "73 of 73";
        // the word boundaries keep "1 of 730" from matching.
        for (const int page : {1, window.pageCount()})
            EXPECT_TRUE(written.contains(
                QRegularExpression(QString("\\b%1 +of +%2\\b").arg(page).arg(pages))))
                << page;
    }
}

TEST_F(ReportWindowTest, ALayoutTakenRowByRowEqualsOneTakenAtOnce)
{
    // 120 repeats make one ticket's problem run over pages in reports that print it.
    const QString key = demoWithLongTicket(120);
    // Stops here if demo filling failed, since its EXPECT does not stop the test.
    ASSERT_FALSE(HasFailure());
    QStringList names = report::listReportNames();
    // The one-ticket sheet is not in the report list; it is added by name and run with the long
    // ticket's key.
    names.append("rptTicketOpen");
    report::LayoutContext context;
    context.title = strCompany;
    // A fixed time keeps every printed time equal between the two layouts.
    context.now = QDateTime(QDate(2026, 3, 9), QTime(8, 0));
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const report::Definition definition = report::definitionFor(name);
        DataReport& data = DataReport::instance();
        data.Run(definition.command, name == "rptTicketOpen" ? key : QString());
        const report::Result& result = *data.result(definition.command);
        report::Layout layout(definition, result, context);
        int ready = 0;
        // step(1) lays out one row per call and returns true when done; between calls readyPages
        // may only grow.
        while (!layout.step(1)) {
            // Pages already shown never change their count or lose their page.
            EXPECT_GE(layout.readyPages(), ready);
            ready = layout.readyPages();
        }
        // Laid out row by row, the pages must equal a layout taken in one call.
        expectSamePages(layout.allPages(), report::layOut(definition, result, context));
        data.Close(definition.command);
    }
}

TEST_F(ReportWindowTest, ExportBeforeTheLayoutEndsWritesEveryPage)
{
    const report::Result result = manyRows(1200);
    ReportWindow window(report::definitionFor("rptOpenTickets"), result);
    ASSERT_FALSE(window.isLaidOut());
    const QString pdf = out.filePath("all.pdf");
    printing.saveNames = {pdf};
    trigger(&window, "cmdExportPdf");
    ASSERT_TRUE(window.isLaidOut());
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // "/Type /Page" also matches inside "/Type /Pages", so the Pages nodes are subtracted to count
    // page objects only.
    EXPECT_EQ(bytes.count("/Type /Page") - bytes.count("/Type /Pages"), window.pageCount());
    report::LayoutContext context;
    context.title = strCompany;
    context.now = clock.now();
    // The window's count equals a one-shot layout's, so finishing early lost no page.
    EXPECT_EQ(window.pageCount(), report::layOut(window.definition(), result, context).pageCount());
    // Exactly one box, the written-to message, and no error.
    EXPECT_EQ(messages.texts(),
              QStringList({"The report was written to " + QDir::toNativeSeparators(pdf)}));
}

TEST_F(ReportWindowTest, PagesLaidOutAgainAreThePagesAsFirstLaidOut)
{
    // Continuation pages: several pages begun by one row.
    const QString key = demoWithLongTicket(400);
    ASSERT_FALSE(HasFailure());
    QStringList names = report::listReportNames();
    names.append("rptTicketOpen");
    report::LayoutContext context;
    context.title = strCompany;
    context.now = QDateTime(QDate(2026, 3, 9), QTime(8, 0));
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const report::Definition definition = report::definitionFor(name);
        DataReport& data = DataReport::instance();
        data.Run(definition.command, name == "rptTicketOpen" ? key : QString());
        const report::Result& result = *data.result(definition.command);

        // Every page kept as it was first laid out...
        report::Layout first(definition, result, context);
        // One layout keeps every page, the other none, so the second must rebuild each page when
        // asked.
        first.keepPages(std::numeric_limits<int>::max());
        // Slices of RowsPerSlice rows, as the window takes them.
        while (!first.step(ReportWindow::RowsPerSlice)) {
        }
        const report::Pages original = first.allPages();
        // ...and none kept, each laid out again when asked for, last first.
        report::Layout again(definition, result, context);
        again.keepPages(0);
        while (!again.step(ReportWindow::RowsPerSlice)) {
        }
        // Keeping no pages must not change how many pages are counted.
        ASSERT_EQ(again.readyPages(), original.pageCount());
        // Asked last first, so no page is rebuilt right after the one before it.
        for (int page = again.readyPages() - 1; page >= 0; --page) {
            SCOPED_TRACE(page + 1);
            ASSERT_EQ(describe(again.page(page)).toStdString(),
                      describe(original.pages.at(size_t(page))).toStdString());
        }
        // Asking for pages left none kept, since the limit was 0.
        EXPECT_EQ(again.keptPages(), 0);
        data.Close(definition.command);
    }
}

TEST_F(ReportWindowTest, AWindowKeepsOnlyAFewPagesWhateverTheReportsSize)
{
    const report::Result result = manyRows(1200);
    ReportWindow window(report::definitionFor("rptOpenTickets"), result);
    window.show();
    for (int turns = 0; !window.isLaidOut() && turns < 10000; ++turns)
        QCoreApplication::processEvents();
    ASSERT_TRUE(window.isLaidOut());
    // Over 50 pages, so the limit of 8 kept pages lies far below the total.
    ASSERT_GT(window.pageCount(), 50);
    EXPECT_LE(window.layout().keptPages(), 8);
    // Paging far and back draws the pages again as they were.
    const report::Page firstPage = window.layout().page(0);
    window.lastPage();
    // Jumping to the last page sets the toolbar to "Page N of N".
    EXPECT_EQ(window.pageText(), QString("Page %1 of %1").arg(window.pageCount()));
    window.firstPage();
    EXPECT_EQ(describe(window.layout().page(0)), describe(firstPage));
    EXPECT_LE(window.layout().keptPages(), 8);
}

// The zoom and place of the report window, and the folder of the last export,
// are kept for the user: a window of a later run opens with them.
TEST_F(ReportWindowTest, ALaterWindowKeepsTheZoomPlaceAndExportFolder)
{
    clock.set(QDateTime(QDate(2026, 12, 15), QTime(16, 40)));
    ReportWindow* window = openTickets(2);
    ASSERT_NE(window, nullptr);
    auto* zoom = window->findChild<QComboBox*>(QStringLiteral("cboZoom"));
    ASSERT_NE(zoom, nullptr);
    // Any index the combo offers; a later window must show the same index.
    zoom->setCurrentIndex(5);
    const QRect free = window->screen()->availableGeometry();
    // The place is offset 20,30 into the free area and 10 larger each way than the window, so
    // place and size both differ from a fresh window's and still fit the screen.
    const QRect place(free.topLeft() + QPoint(20, 30), window->size() + QSize(10, 10));
    ASSERT_TRUE(free.contains(place));
    window->setGeometry(place);
    ASSERT_TRUE(QDir().mkpath(out.filePath("kept")));
    printing.saveNames = {out.filePath("kept/Open.pdf")};
    trigger(window, "cmdExportPdf");
    ASSERT_TRUE(QFileInfo::exists(out.filePath("kept/Open.pdf")));
    // The window is closed and deleted before releaseReports, as at the end of a run.
    window->close();
    flushDeletes();
    // What a new run starts from: no folder kept for the run.
    reports::releaseReports();

    // A count of 0 adds no tickets and reuses those already stored.
    window = openTickets(0);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->findChild<QComboBox*>(QStringLiteral("cboZoom"))->currentIndex(), 5);
    EXPECT_EQ(window->geometry(), place);
    trigger(window, "cmdExportCsv"); // cancelled in the dialog
    // The folder of the earlier export is offered, kept in user settings after releaseReports
    // dropped what the run held.
    EXPECT_EQ(printing.suggested.last(), out.filePath("kept/Open Tickets 2026-12-15.csv"));
}

// Values that no longer fit are passed over: a place off the screen or smaller
// than the window's own size, a zoom that is no step, a folder since removed.
TEST_F(ReportWindowTest, RememberedValuesThatNoLongerFitAreIgnored)
{
    clock.set(QDateTime(QDate(2026, 12, 15), QTime(16, 40)));
    ReportWindow* window = openTickets(2);
    ASSERT_NE(window, nullptr);
    // The geometry and zoom of a window with nothing remembered are what ignored values must fall
    // back to.
    const QRect fresh = window->geometry();
    const int freshZoom = window->findChild<QComboBox*>(QStringLiteral("cboZoom"))->currentIndex();
    window->close();
    flushDeletes();
    reports::releaseReports();

    const QRect free = QGuiApplication::primaryScreen()->availableGeometry();
    // First case: the free area moved one screen width right, off the screen, with zoom 99, past
    // any combo index. Second case: a 40x30 place smaller than the window, with zoom given as
    // text.
    const QList<std::pair<QRect, QVariant>> cases = {
        {free.translated(free.width(), 0), QVariant(99)},
        {QRect(free.topLeft(), QSize(40, 30)), QVariant(QStringLiteral("large"))},
    };
    for (const auto& [place, zoom] : cases) {
        UserSettings::setValue(QStringLiteral("reportWindow/geometry"), place);
        UserSettings::setValue(QStringLiteral("reportWindow/zoom"), zoom);
        // A folder under out that was never created, standing in for one since removed.
        UserSettings::setValue(QStringLiteral("reports/exportFolder"), out.filePath("gone"));
        window = openTickets(0);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->geometry(), fresh);
        EXPECT_EQ(window->findChild<QComboBox*>(QStringLiteral("cboZoom"))->currentIndex(),
                  freshZoom);
        trigger(window, "cmdExportCsv"); // cancelled in the dialog
        // With the remembered folder missing, the documents folder is offered again.
        EXPECT_EQ(printing.suggested.last(),
                  QDir(documents()).filePath("Open Tickets 2026-12-15.csv"));
        window->close();
        flushDeletes();
    }
}
