/*
 * Builds one temporary installation holding 20,000 open and 100,000 closed demonstration tickets,
 * then times the Jobs list calls, the filling of the result model, the list fills of the three
 * windows, and the scrolling and sorting of the knowledge-base list. The BENCHMARK macros register
 * every benchmark, and each one runs against the program folder that prepareInstallation sets.
 * main must therefore prepare the installation before RunSpecifiedBenchmarks. Error boxes are
 * counted throughout the run, and any shown box turns the exit code to 2.
 */
#include "BenchDemo.h"
#include "Installation.h"
#include "Jobs.h"
#include "ListFill.h"
#include "MessageService.h"
#include "frmAddTicket.h"
#include "frmClose.h"
#include "frmUpdateTicket.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTemporaryDir>
#include <QTreeView>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>

namespace {
// Both counts go to fillDemoData, so the closed count is the row count the knowledge-base scroll
// and sort benchmarks work through.
constexpr int OpenTickets = 20000;
constexpr int ClosedTickets = 100000;
// Every demonstration problem begins with "The", so this finds every closed ticket.
const QString EveryClosedTicket = QStringLiteral("the");

// Kept global so the installation outlives prepareInstallation; the QTemporaryDir deletes the
// folder when destroyed at exit.
std::unique_ptr<QTemporaryDir> g_folder;
BenchDemo::CountingMessages g_messages;

// Processing events after show lets the window lay itself out before any timing, so fills are
// measured on a visible view.
void showWindow(QWidget* window)
{
    window->resize(1280, 800);
    window->show();
    QCoreApplication::processEvents();
}

void BM_SearchProblemCall(benchmark::State& state)
{
    Jobs jobs;
    qint64 rows = 0;
    for (auto _ : state) {
        Jobs::List list = jobs.SearchProblem(EveryClosedTicket);
        // A null list is recorded as -1 rows, so a failed call shows in the counter instead of
        // passing as an empty result.
        rows = list ? list->rowCount() : -1;
        benchmark::DoNotOptimize(list);
    }
    state.counters["rows"] = static_cast<double>(rows);
}

void BM_LoadOpenTicketsCall(benchmark::State& state)
{
    Jobs jobs;
    qint64 rows = 0;
    for (auto _ : state) {
        Jobs::List list = jobs.LoadOpenTickets();
        rows = list ? list->rowCount() : -1;
        benchmark::DoNotOptimize(list);
    }
    state.counters["rows"] = static_cast<double>(rows);
}

void BM_ResultModelFill(benchmark::State& state)
{
    Jobs jobs;
    // Fetched once outside the loop, so only the model fill is timed.
    const Jobs::List list = jobs.SearchProblem(EveryClosedTicket);
    frmAddTicket window;
    auto& model = const_cast<RecordListModel&>(window.resultModel());
    for (auto _ : state)
        benchmark::DoNotOptimize(model.fill(*list));
    state.counters["rows"] = model.rowCount();
}

void BM_KnowledgeBaseFill(benchmark::State& state)
{
    frmAddTicket window;
    showWindow(&window);
    for (auto _ : state)
        window.fillResultList(EveryClosedTicket);
    state.counters["rows"] = window.resultModel().rowCount();
}

void BM_UpdateListFill(benchmark::State& state)
{
    frmUpdateTicket window;
    showWindow(&window);
    for (auto _ : state)
        window.fillTicketList();
    state.counters["rows"] = window.ticketModel().rowCount();
}

void BM_CloseListFill(benchmark::State& state)
{
    frmClose window;
    showWindow(&window);
    for (auto _ : state)
        window.fillTicketList();
    state.counters["rows"] = window.ticketModel().rowCount();
}

// One repaint of the knowledge-base list scrolled to a new place: what the
// operator feels while dragging the scroll bar through 100,000 rows.
void BM_KnowledgeBaseScroll(benchmark::State& state)
{
    frmAddTicket window;
    showWindow(&window);
    window.fillResultList(EveryClosedTicket);
    auto* view = window.findChild<QTreeView*>(QStringLiteral("lvTickets"));
    const int rows = window.resultModel().rowCount();
    int step = 0;
    for (auto _ : state) {
        // Multiplying by 7919 spreads successive positions over the list: with 100,000 rows, steps
        // 0, 1 and 2 land on rows 0, 7,919 and 15,838, and step 13 wraps to 2,947. The qint64
        // keeps the product from overflowing int over many iterations.
        const int row = static_cast<int>((static_cast<qint64>(step++) * 7919) % rows);
        view->scrollTo(view->model()->index(row, 0), QAbstractItemView::PositionAtTop);
        // grab renders the viewport, forcing the rows now at the top to be painted inside the
        // timed iteration.
        benchmark::DoNotOptimize(view->viewport()->grab());
    }
    state.counters["rows"] = rows;
}

// A click on a heading of the knowledge-base list holding every closed ticket:
// the model reorders 100,000 rows and the view shows them. Each round sorts
// the other way, so every round moves the rows. The argument is the column:
// the key (numbers), the problem (text), the caller (names), the call date.
void BM_KnowledgeBaseSort(benchmark::State& state)
{
    frmAddTicket window;
    showWindow(&window);
    window.fillResultList(EveryClosedTicket);
    auto* view = window.findChild<QTreeView*>(QStringLiteral("lvTickets"));
    const int column = static_cast<int>(state.range(0));
    // A row is selected first, so each sort also carries a selection through the reorder.
    view->selectionModel()->select(view->model()->index(500, 0),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    bool upwards = true;
    for (auto _ : state) {
        view->header()->setSortIndicator(column,
                                         upwards ? Qt::AscendingOrder : Qt::DescendingOrder);
        upwards = !upwards;
        // Events are processed inside the iteration so the view's response to the new order is
        // included in the timing.
        QCoreApplication::processEvents();
    }
    state.counters["rows"] = window.resultModel().rowCount();
}

bool prepareInstallation()
{
    g_folder = std::make_unique<QTemporaryDir>();
    QString error;
    if (!g_folder->isValid() || !Installation::create(g_folder->path(), &error)) {
        std::fprintf(stderr, "installation: %s\n", qPrintable(error));
        return false;
    }
    Installation::DemoSize size;
    size.openTickets = OpenTickets;
    size.closedTickets = ClosedTickets;
    if (!Installation::fillDemoData(g_folder->path(), size, 7, &error)) {
        std::fprintf(stderr, "demo data: %s\n", qPrintable(error));
        return false;
    }
    // The images folder is copied because the windows load their pictures from the program folder.
    const QDir images(QStringLiteral(CORVANE_SOURCE_IMAGES));
    QDir(g_folder->path()).mkpath(QStringLiteral("images"));
    for (const QString& name : images.entryList(QDir::Files))
        QFile::copy(images.filePath(name), QDir(g_folder->path()).filePath("images/" + name));
    // Set before any benchmark constructs a Jobs or a window.
    Jobs::setProgramFolder(g_folder->path());
    return true;
}
} // namespace

BENCHMARK(BM_SearchProblemCall)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadOpenTicketsCall)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResultModelFill)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KnowledgeBaseFill)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdateListFill)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CloseListFill)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KnowledgeBaseScroll)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KnowledgeBaseSort)->Arg(0)->Arg(1)->Arg(4)->Arg(5)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // Without a chosen platform, the offscreen one lets the windows be created and painted with no
    // display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    MessageService::install(&g_messages);
    benchmark::Initialize(&argc, argv);
    // A failed preparation exits with 1, kept apart from 2, which means boxes were shown during
    // the runs.
    if (!prepareInstallation())
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    MessageService::install(nullptr);
    // A box during a run means a window took a failure path: the figures are void.
    if (g_messages.shown != 0)
        std::fprintf(stderr, "%d message boxes were shown\n", g_messages.shown);
    return g_messages.shown == 0 ? 0 : 2;
}
