// A list report of 10,000 open tickets (and 100,000 rows made from them): the
// report window's first preview page, its layout in slices, and the complete
// PDF export, each against a baseline that paints the same rows' texts with
// plain QPainter into the same device (a QPdfWriter; the preview's printer).
// From the database: the time to page 1 and the peak memory of a whole report
// read in slices, at 10,000 and 100,000 closed tickets; and what the closed
// tickets' report indexes cost the ticket writes and the file.
#include "BenchDemo.h"
#include "DataReport.h"
#include "Installation.h"
#include "Jobs.h"
#include "ReportDefinitions.h"
#include "ReportLayout.h"
#include "ReportPainting.h"
#include "ReportValues.h"
#include "ReportWindow.h"
#include "SqlCipherConnection.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <limits>
#include <malloc.h>

namespace {

constexpr int Tickets = 10000;

// What a benchmark's argument names: a report and the rows it shows.
enum Case
{
    Open10k,       // "Open Tickets", 10,000 open tickets
    Open100k,      // "Open Tickets", those rows ten times over, under keys of their own
    Closed100k,    // "Closed Tickets", 100,000 closed tickets of an installation
    Closed10k,     // "Closed Tickets", 10,000 closed tickets of an installation
    ClosedDept100k // "Closed Tickets by Department" over the 100,000 closed tickets
};

struct Installed
{
    QTemporaryDir folder;
    report::Definition definition;
    report::Result result;
};

struct Data
{
    Installed open;
    Installed closed;
    Installed closed10k;
    report::Result open100k;
};

Data& data()
{
    static Data d;
    return d;
}

void install(Installed& into, const QString& report, int open, int closed)
{
    QString error;
    if (!Installation::create(into.folder.path(), &error))
        qFatal("set-up failed: %s", qPrintable(error));
    Installation::DemoSize size;
    size.openTickets = open;
    size.closedTickets = closed;
    if (!Installation::fillDemoData(into.folder.path(), size, 11, &error))
        qFatal("demo data failed: %s", qPrintable(error));
    into.definition = report::definitionFor(report);
    DataReport::release();
    Jobs::setProgramFolder(into.folder.path());
    DataReport::instance().Run(into.definition.command);
    into.result = *DataReport::instance().result(into.definition.command);
    if (into.result.rows.size() != std::max(open, closed))
        qFatal("expected %d rows", std::max(open, closed));
}

void prepare()
{
    Data& d = data();
    install(d.closed, QStringLiteral("rptClosedTickets"), 1, 10 * Tickets);
    install(d.closed10k, QStringLiteral("rptClosedTickets"), 1, Tickets);
    install(d.open, QStringLiteral("rptOpenTickets"), Tickets, 0);
    d.open100k = d.open.result;
    d.open100k.rows.clear();
    const int key = d.open.result.columnIndex(QStringLiteral("TicketID"));
    for (int i = 0; i < 10 * Tickets; ++i) {
        QVariantList row = d.open.result.rows.at(i % Tickets);
        row[key] = QStringLiteral("T-%1").arg(i + 1);
        d.open100k.rows.append(row);
    }
}

const report::Definition& definitionOf(const benchmark::State& state)
{
    return state.range(0) == Closed100k ? data().closed.definition : data().open.definition;
}

const report::Result& rowsOf(const benchmark::State& state)
{
    switch (state.range(0)) {
    case Open100k:
        return data().open100k;
    case Closed100k:
        return data().closed.result;
    default:
        return data().open.result;
    }
}

report::LayoutContext context()
{
    report::LayoutContext c;
    c.title = QStringLiteral("Orrimoor Health Services");
    c.now = QDateTime(QDate(2026, 3, 9), QTime(8, 0));
    return c;
}

// Resident memory of the process in KiB: now, and the most since the last
// reset (Linux keeps the peak; writing 5 to clear_refs starts it afresh).
qint64 statusKiB(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray name = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(name))
            return line.mid(name.size()).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

// The peak memory a piece of work adds to what the process held before it.
class PeakMemory
{
public:
    PeakMemory()
    {
        // Freed memory the heap still holds would hide what the work takes.
        malloc_trim(0);
        QFile reset(QStringLiteral("/proc/self/clear_refs"));
        if (reset.open(QIODevice::WriteOnly))
            reset.write("5");
        m_before = statusKiB("VmRSS");
    }
    double grownMiB() const { return static_cast<double>(statusKiB("VmHWM") - m_before) / 1024; }

private:
    qint64 m_before = 0;
};

// The baseline: the detail fields' texts of every row, drawn with QPainter's
// own word wrapping at the report's positions, a fixed number of rows a page.
void BM_Baseline_QPainterIntoPdf(benchmark::State& state)
{
    const Installed& d = data().open;
    const QList<report::Field>& fields = d.definition.detail.fields;
    QList<int> columns;
    for (const report::Field& field : fields)
        columns.append(d.result.columnIndex(field.text));
    const QFont font = report::fontFor(fields.first().font);
    for (auto _ : state) {
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        QPdfWriter writer(&out);
        writer.setPageLayout(report::pageLayoutOf(d.definition));
        QPainter painter(&writer);
        painter.scale(writer.logicalDpiX() / 1440.0, writer.logicalDpiY() / 1440.0);
        painter.setFont(font);
        qreal y = 1890;
        for (int row = 0; row < d.result.rows.size(); ++row) {
            if (y + 800 > 10405) {
                writer.newPage();
                y = 1890;
            }
            for (qsizetype f = 0; f < fields.size(); ++f) {
                const report::Field& field = fields.at(f);
                const QString text = report::formatValue(d.result.rows.at(row).at(columns.at(f)),
                                                         field.format, field.pattern);
                const int flags =
                    (field.grows ? Qt::TextWordWrap : Qt::TextSingleLine) |
                    (field.align == report::Align::Center ? Qt::AlignHCenter : Qt::AlignLeft);
                painter.drawText(QRectF(field.rect.left(), y + 144, field.rect.width(), 800), flags,
                                 text);
            }
            y += 800;
        }
        painter.end();
        benchmark::DoNotOptimize(out.size());
    }
}

void BM_Engine_LayoutOnly(benchmark::State& state)
{
    const report::Definition& definition = definitionOf(state);
    const report::Result& rows = rowsOf(state);
    int pages = 0;
    for (auto _ : state) {
        report::Layout layout(definition, rows, context());
        while (!layout.step(std::numeric_limits<int>::max())) {
        }
        pages = layout.readyPages();
    }
    state.counters["pages"] = pages;
}

// The baseline of the preview: a print preview whose one page is the first
// page's rows painted with plain QPainter::drawText into the preview's printer.
void BM_Baseline_FirstPreviewPage(benchmark::State& state)
{
    const report::Definition& definition = definitionOf(state);
    const report::Result& rows = rowsOf(state);
    const QList<report::Field>& fields = definition.detail.fields;
    QList<int> columns;
    for (const report::Field& field : fields)
        columns.append(rows.columnIndex(field.text));
    const QFont font = report::fontFor(fields.first().font);
    for (auto _ : state) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setPageLayout(report::pageLayoutOf(definition));
        QPrintPreviewWidget preview(&printer);
        QObject::connect(&preview, &QPrintPreviewWidget::paintRequested, [&](QPrinter* device) {
            QPainter painter(device);
            painter.scale(device->logicalDpiX() / 1440.0, device->logicalDpiY() / 1440.0);
            painter.setFont(font);
            for (int row = 0; row < 10; ++row) {
                for (qsizetype f = 0; f < fields.size(); ++f) {
                    const report::Field& field = fields.at(f);
                    const QString text = report::formatValue(rows.rows.at(row).at(columns.at(f)),
                                                             field.format, field.pattern);
                    painter.drawText(
                        QRectF(field.rect.left(), 1890 + row * 800 + 144, field.rect.width(), 800),
                        field.grows ? Qt::TextWordWrap : Qt::TextSingleLine, text);
                }
            }
        });
        preview.updatePreview();
        benchmark::DoNotOptimize(preview.pageCount());
    }
}

// The engine's page 1 (laid out beforehand) painted into the same preview as
// the baseline: the painting alone, on the same device.
void BM_Engine_PagePaintedIntoPreview(benchmark::State& state)
{
    const report::Definition& definition = definitionOf(state);
    const report::Result& rows = rowsOf(state);
    report::Layout layout(definition, rows, context());
    while (!layout.step(8) && layout.readyPages() < 1) {
    }
    const report::Page page = layout.page(0);
    for (auto _ : state) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setPageLayout(report::pageLayoutOf(definition));
        QPrintPreviewWidget preview(&printer);
        QObject::connect(&preview, &QPrintPreviewWidget::paintRequested, [&](QPrinter* device) {
            QPainter painter(device);
            report::paintPage(painter, *device, layout.fonts(), page);
        });
        preview.updatePreview();
        benchmark::DoNotOptimize(preview.pageCount());
    }
}

// From the data to a report window showing page 1, the rest still to lay out.
void BM_Engine_FirstPreviewPage(benchmark::State& state)
{
    const report::Definition& definition = definitionOf(state);
    const report::Result& rows = rowsOf(state);
    for (auto _ : state) {
        ReportWindow window(definition, rows);
        benchmark::DoNotOptimize(window.pageCount());
    }
}

// The report window laying out every page in slices from the event loop,
// against BM_Engine_LayoutOnly, which lays them out in one go.
void BM_Engine_WindowLaidOutInSlices(benchmark::State& state)
{
    const report::Definition& definition = definitionOf(state);
    const report::Result& rows = rowsOf(state);
    int pages = 0;
    double peak = 0;
    for (auto _ : state) {
        const PeakMemory memory;
        {
            ReportWindow window(definition, rows);
            window.show();
            while (!window.isLaidOut())
                QCoreApplication::processEvents();
            pages = window.pageCount();
            peak = std::max(peak, memory.grownMiB());
        }
    }
    state.counters["pages"] = pages;
    // What the laid-out pages cost: the rows are held before the window opens.
    state.counters["peak_MiB"] = peak;
}

void BM_Engine_PdfExport(benchmark::State& state)
{
    const Installed& d = data().open;
    const QString path = d.folder.filePath(QStringLiteral("export.pdf"));
    int pages = 0;
    for (auto _ : state) {
        report::Layout layout(d.definition, d.result, context());
        while (!layout.step(ReportWindow::RowsPerSlice)) {
        }
        pages = layout.readyPages();
        if (report::exportPdf(d.definition, layout, path, QStringLiteral("bench"), nullptr) !=
            report::Written::Done)
            state.SkipWithError("export failed");
    }
    state.counters["pages"] = pages;
}

// Painting alone, of pages laid out beforehand, into memory as the baseline does.
void BM_Engine_PaintOnlyIntoPdf(benchmark::State& state)
{
    const Installed& d = data().open;
    const report::Pages pages = report::layOut(d.definition, d.result, context());
    for (auto _ : state) {
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        QPdfWriter writer(&out);
        writer.setPageLayout(report::pageLayoutOf(d.definition));
        QPainter painter(&writer);
        report::paintPages(painter, writer, pages);
        painter.end();
        benchmark::DoNotOptimize(out.size());
    }
}

const Installed& installedFor(int which)
{
    switch (which) {
    case Closed10k:
        return data().closed10k;
    case Closed100k:
    case ClosedDept100k:
        return data().closed;
    default:
        return data().open;
    }
}

report::Definition shownBy(int which)
{
    return which == ClosedDept100k ? report::definitionFor(QStringLiteral("rptClosedDept"))
                                   : installedFor(which).definition;
}

void BM_DataReport_RunCommand(benchmark::State& state)
{
    const Installed& d = installedFor(static_cast<int>(state.range(0)));
    DataReport::release();
    Jobs::setProgramFolder(d.folder.path());
    const QString command = shownBy(static_cast<int>(state.range(0))).command;
    DataReport::instance().Run(command); // the connection opens here, not in the loop
    for (auto _ : state) {
        DataReport::instance().Close(command);
        DataReport::instance().Run(command);
    }
    state.counters["rows"] =
        static_cast<double>(DataReport::instance().result(command)->rows.size());
}

// The command run as the report menu runs it, from the database to a window
// showing page 1: the report connection opened, the first rows read, laid out
// until page 1 is final.
void runAndShowFirstPage(benchmark::State& state, const QString& folder,
                         const report::Definition& definition)
{
    DataReport::release();
    Jobs::setProgramFolder(folder);
    const QString command = definition.command;
    double peak = 0;
    qsizetype rows = 0;
    for (auto _ : state) {
        const PeakMemory memory;
        report::Result first = DataReport::instance().Open(command);
        ReportWindow window(definition, std::move(first), [&](report::Result& result, int count) {
            DataReport::instance().More(command, result, count);
        });
        benchmark::DoNotOptimize(window.pageCount());
        peak = std::max(peak, memory.grownMiB());
        rows = window.result().rows.size();
        state.PauseTiming();
        // Each run from a connection of its own, its page cache empty, as the
        // first report of a session.
        DataReport::release();
        state.ResumeTiming();
    }
    state.counters["peak_MiB"] = peak;
    state.counters["rows_read"] = static_cast<double>(rows);
}

void BM_RunAndShow_FirstPage(benchmark::State& state)
{
    const int which = static_cast<int>(state.range(0));
    runAndShowFirstPage(state, installedFor(which).folder.path(), shownBy(which));
}

// Page 1 of each list report of an installation made beforehand
// (CORVANE_BENCH_REPORT_FOLDER; e.g. corvane-setup --demo 1000000), to show
// how it grows with the size.
void BM_RunAndShow_FirstPageOfFolder(benchmark::State& state, const QString& report)
{
    runAndShowFirstPage(state, qEnvironmentVariable("CORVANE_BENCH_REPORT_FOLDER"),
                        report::definitionFor(report));
}

// The same window laid out to its last page, reading its rows in slices as
// the layout needs them: the time and the peak memory of the whole report.
void BM_RunAndShow_WholeReport(benchmark::State& state)
{
    const Installed& d = installedFor(static_cast<int>(state.range(0)));
    DataReport::release();
    Jobs::setProgramFolder(d.folder.path());
    const report::Definition definition = shownBy(static_cast<int>(state.range(0)));
    const QString command = definition.command;
    DataReport::instance().Run(command);
    DataReport::instance().Close(command);
    double peak = 0;
    int pages = 0;
    qsizetype rows = 0;
    for (auto _ : state) {
        const PeakMemory memory;
        {
            report::Result first = DataReport::instance().Open(command);
            ReportWindow window(definition, std::move(first),
                                [&](report::Result& result, int count) {
                                    DataReport::instance().More(command, result, count);
                                });
            window.show();
            while (!window.isLaidOut())
                QCoreApplication::processEvents();
            pages = window.pageCount();
            rows = window.result().rows.size();
            peak = std::max(peak, memory.grownMiB());
        }
        DataReport::instance().Close(command);
    }
    state.counters["pages"] = pages;
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["peak_MiB"] = peak;
}

// The ticket writes of the operator's windows on a copy of the 100,000
// closed tickets, with the report indexes (argument 1) and without them (0):
// each iteration adds a ticket, updates it and closes it. `file_MiB` is the
// copy's size once compacted, before the writes.
void BM_TicketWrites(benchmark::State& state)
{
    const bool indexed = state.range(0) != 0;
    QTemporaryDir copy;
    const QDir from(data().closed.folder.path());
    const QDir to(copy.path());
    to.mkpath(QStringLiteral("mdb"));
    for (const char* file : {"corvane.ini", "mdb/tessaly.db"})
        QFile::copy(from.filePath(QLatin1String(file)), to.filePath(QLatin1String(file)));
    const QString path = to.filePath(QStringLiteral("mdb/tessaly.db"));
    {
        auto db = makeSqlCipherConnection(path, to.filePath(QStringLiteral("corvane.ini")));
        db->open();
        if (!indexed)
            for (const char* index :
                 {"ixTicketsClosedOut", "ixTicketsClosedDept", "ixTicketsClosedTech"})
                db->execute(QStringLiteral("DROP INDEX %1").arg(QLatin1String(index)));
        db->execute(QStringLiteral("VACUUM"));
    }
    state.counters["file_MiB"] = double(QFileInfo(path).size()) / (1024.0 * 1024.0);

    Jobs::setProgramFolder(copy.path());
    Jobs jobs;
    double addMs = 0, updateMs = 0, closeMs = 0;
    qint64 n = 0;
    QElapsedTimer clock;
    for (auto _ : state) {
        QStringList ticket = BenchDemo::newTicket(++n);
        QList<QDateTime> dates{QDateTime::currentDateTime(), QDateTime::currentDateTime()};
        clock.start();
        const bool added = jobs.AddTicket(ticket, dates);
        addMs += double(clock.nsecsElapsed()) / 1e6;
        ticket[7] = QStringLiteral("The printer on floor 3 prints blank pages after toner change");
        clock.start();
        const bool updated = jobs.UpDateTicket(ticket);
        updateMs += double(clock.nsecsElapsed()) / 1e6;
        QStringList closing{ticket[0], QStringLiteral("Replaced the toner cartridge"),
                            QStringLiteral("Brian Bauer")};
        clock.start();
        const bool closed = jobs.CloseTicket(closing, dates);
        closeMs += double(clock.nsecsElapsed()) / 1e6;
        if (!added || !updated || !closed)
            state.SkipWithError("a ticket write failed");
    }
    const double calls = double(std::max<qint64>(n, 1));
    state.counters["add_ms"] = addMs / calls;
    state.counters["update_ms"] = updateMs / calls;
    state.counters["close_ms"] = closeMs / calls;
}

BENCHMARK(BM_RunAndShow_FirstPage)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Arg(Open10k)
    ->Arg(Closed10k)
    ->Arg(Closed100k)
    ->Arg(ClosedDept100k);
BENCHMARK(BM_RunAndShow_WholeReport)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Arg(Open10k)
    ->Arg(Closed10k)
    ->Arg(Closed100k)
    ->Arg(ClosedDept100k);
BENCHMARK(BM_Baseline_QPainterIntoPdf)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Engine_LayoutOnly)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Arg(Open10k)
    ->Arg(Open100k)
    ->Arg(Closed100k);
BENCHMARK(BM_Engine_WindowLaidOutInSlices)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Arg(Open10k)
    ->Arg(Open100k)
    ->Arg(Closed100k);
BENCHMARK(BM_Engine_PaintOnlyIntoPdf)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Engine_PdfExport)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Baseline_FirstPreviewPage)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Arg(Open10k)
    ->Arg(Open100k)
    ->Arg(Closed100k);
BENCHMARK(BM_Engine_PagePaintedIntoPreview)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Arg(Open10k)
    ->Arg(Open100k)
    ->Arg(Closed100k);
BENCHMARK(BM_Engine_FirstPreviewPage)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Arg(Open10k)
    ->Arg(Open100k)
    ->Arg(Closed100k);
BENCHMARK(BM_TicketWrites)->Unit(benchmark::kMillisecond)->Iterations(200)->Arg(0)->Arg(1);
BENCHMARK(BM_DataReport_RunCommand)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Arg(Open10k)
    ->Arg(Closed100k)
    ->Arg(ClosedDept100k);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    prepare();
    if (!qEnvironmentVariableIsEmpty("CORVANE_BENCH_REPORT_FOLDER")) {
        // Kept for the run: each benchmark holds the name it was registered with.
        static const QStringList reports = report::listReportNames();
        for (const QString& name : reports) {
            const std::string label = "BM_RunAndShow_FirstPageOfFolder/" + name.toStdString();
            benchmark::RegisterBenchmark(
                label.c_str(),
                [&name](benchmark::State& state) { BM_RunAndShow_FirstPageOfFolder(state, name); })
                ->Unit(benchmark::kMillisecond)
                ->Iterations(5);
        }
    }
    benchmark::RunSpecifiedBenchmarks();
    DataReport::release();
    benchmark::Shutdown();
    return 0;
}
