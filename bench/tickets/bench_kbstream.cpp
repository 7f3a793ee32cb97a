// The knowledge-base window filling as the rows arrive, on the demonstration
// data of bench_engine (100,000 and 1,000,000 closed tickets): for the word in
// every ticket, the wall time from the click on Search until the first screen
// of rows is in the list and painted, against the time until the whole search
// has ended, in the same run; and the heap the finished list holds against the
// stored bytes of its rows' values.
//
// CORVANE_ENGINE_SIZES chooses the sizes as for bench_engine; the data is the
// one bench_engine keeps (CORVANE_BENCH_DATA).
#include "BenchDemo.h"
#include "Jobs.h"
#include "ListFill.h"
#include "MessageService.h"
#include "frmAddTicket.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeView>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <malloc.h>
#include <map>
#include <memory>

namespace {

// Every demonstration problem holds "the".
const QString EveryClosedTicket = QStringLiteral("the");

BenchDemo::CountingMessages g_messages;

// A program folder of its own for the window (with the pictures it loads),
// whose database is the demonstration file itself.
struct Folder
{
    explicit Folder(const BenchDemo::Demo& demo)
    {
        const QDir root(dir.path());
        QFile::link(QDir(demo.folder).filePath(QStringLiteral("mdb")), root.filePath("mdb"));
        QFile::copy(demo.ini(), root.filePath("corvane.ini"));
        root.mkpath(QStringLiteral("images"));
        const QDir images(QStringLiteral(CORVANE_SOURCE_IMAGES));
        for (const QString& name : images.entryList(QDir::Files))
            QFile::copy(images.filePath(name), root.filePath("images/" + name));
    }
    QTemporaryDir dir;
};

struct Size
{
    std::unique_ptr<BenchDemo::Demo> demo;
    std::unique_ptr<Folder> folder;
};

Size& size(qint64 closed)
{
    static std::map<qint64, Size> all;
    Size& s = all[closed];
    if (!s.demo) {
        s.demo =
            std::make_unique<BenchDemo::Demo>(closed, 500, QStringLiteral("corvane-bench-engine"));
        s.folder = std::make_unique<Folder>(*s.demo);
    }
    Jobs::setProgramFolder(s.folder->dir.path());
    return s;
}

double heapInUse()
{
    const struct mallinfo2 m = mallinfo2();
    return double(m.uordblks + m.hblkhd);
}

void BM_KnowledgeBaseFirstScreen(benchmark::State& state)
{
    Size& s = size(state.range(0));
    const double stored = BenchDemo::storedBytes(*s.demo, EveryClosedTicket);
    frmAddTicket window;
    window.resize(1280, 800);
    window.show();
    QCoreApplication::processEvents();
    auto* view = window.findChild<QTreeView*>(QStringLiteral("lvTickets"));
    auto* box = window.findChild<QLineEdit*>(QStringLiteral("txtSearch"));
    auto* search = window.findChild<QPushButton*>(QStringLiteral("cmdSearch"));
    auto& model = const_cast<RecordListModel&>(window.resultModel());
    double firstMs = 0, allMs = 0, listBytes = 0;
    int screen = 0;
    int rows = 0;
    const auto run = [&](bool timed) {
        box->setText(EveryClosedTicket);
        QElapsedTimer clock;
        clock.start();
        search->click();
        double first = -1;
        while (window.searching()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            if (first < 0 && model.rowCount() > 0) {
                if (screen == 0)
                    screen = view->viewport()->height() / std::max(1, view->sizeHintForRow(0)) + 1;
                if (model.rowCount() >= screen) {
                    // Painted, and a row of it can be chosen.
                    view->viewport()->repaint();
                    view->selectionModel()->select(model.index(0, 0),
                                                   QItemSelectionModel::ClearAndSelect |
                                                       QItemSelectionModel::Rows);
                    first = double(clock.nsecsElapsed()) / 1e6;
                }
            }
        }
        if (timed) {
            firstMs += first;
            allMs += double(clock.nsecsElapsed()) / 1e6;
        }
        rows = model.rowCount();
    };
    run(false); // the kept connection's cache filled, as a window that searched before
    for (auto _ : state)
        run(true);
    const double before = heapInUse();
    model.clear();
    listBytes = before - heapInUse();
    const double n = double(state.iterations());
    state.counters["first_screen_ms"] = firstMs / n;
    state.counters["whole_ms"] = allMs / n;
    state.counters["ratio"] = firstMs / allMs;
    state.counters["screen_rows"] = screen;
    state.counters["rows"] = rows;
    state.counters["list_MB"] = listBytes / 1e6;
    state.counters["stored_MB"] = stored / 1e6;
    state.counters["list_ratio"] = listBytes / stored;
}

QList<qint64> sizes()
{
    return BenchDemo::sizes("CORVANE_ENGINE_SIZES", QStringLiteral("100000,1000000"));
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    MessageService::install(&g_messages);
    benchmark::Initialize(&argc, argv);
    for (const qint64 n : sizes())
        benchmark::RegisterBenchmark("BM_KnowledgeBaseFirstScreen", BM_KnowledgeBaseFirstScreen)
            ->Arg(n)
            ->Iterations(3)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    MessageService::install(nullptr);
    if (g_messages.shown != 0)
        std::fprintf(stderr, "%d message boxes were shown\n", g_messages.shown);
    return g_messages.shown == 0 ? 0 : 2;
}
