// A ticket write with its history entry against the same write without one:
// the script bench/component/history-ratio.sh builds this file also on the
// commit before the history and runs both, one after the other, on the same
// machine. Each write is one call of the component, as a window makes it.
//  - AddTicket: one new ticket a call.
//  - UpDateTicket: one ticket saved again with one field changed a call.
//  - LoadTicketHistory (this build only): a ticket with 1,000 entries among
//    10,000 other tickets' entries, read newest first through its index.
#include "BenchDemo.h"
#include "Installation.h"
#include "Jobs.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>

#if __has_include("History.h")
#define WITH_HISTORY 1
#endif

namespace {

struct Desk
{
    QTemporaryDir dir;
    Desk()
    {
        QString error;
        const Installation::DemoSize size{12, 40, 60, 500, 10000};
        if (!Installation::create(dir.path(), &error) ||
            !Installation::fillDemoData(dir.path(), size, 1, &error)) {
            std::fprintf(stderr, "cannot build the demonstration database: %s\n",
                         qPrintable(error));
            std::abort();
        }
        Jobs::setProgramFolder(dir.path());
    }
};

Desk& desk()
{
    static Desk d;
    return d;
}

qint64 next = 0;

QList<QDateTime> now()
{
    return {QDateTime::currentDateTime(), QDateTime::currentDateTime()};
}

void BM_AddTicket(benchmark::State& state)
{
    desk();
    Jobs jobs;
    for (auto _ : state) {
        QStringList text = BenchDemo::newTicket(++next);
        QList<QDateTime> dates = now();
        if (!jobs.AddTicket(text, dates))
            state.SkipWithError("AddTicket failed");
    }
}
BENCHMARK(BM_AddTicket)->MinTime(3.0)->Unit(benchmark::kMicrosecond);

void BM_UpDateTicket(benchmark::State& state)
{
    desk();
    Jobs jobs;
    QStringList first = BenchDemo::newTicket(++next);
    QList<QDateTime> dates = now();
    if (!jobs.AddTicket(first, dates))
        state.SkipWithError("AddTicket failed");
    qint64 n = 0;
    for (auto _ : state) {
        QStringList text = BenchDemo::newTicket(next);
        text[3] = QStringLiteral("613-555-%1").arg(++n % 10000, 4, 10, QLatin1Char('0'));
        if (!jobs.UpDateTicket(text))
            state.SkipWithError("UpDateTicket failed");
    }
}
BENCHMARK(BM_UpDateTicket)->MinTime(3.0)->Unit(benchmark::kMicrosecond);

#ifdef WITH_HISTORY
void BM_LoadTicketHistory(benchmark::State& state)
{
    desk();
    Jobs jobs;
    // Ten tickets of 1,000 entries each, the last one read.
    QString key;
    for (int t = 0; t < 10; ++t) {
        QStringList text = BenchDemo::newTicket(++next);
        QList<QDateTime> dates = now();
        jobs.AddTicket(text, dates);
        key = text[0];
        for (int i = 1; i < 1000; ++i) {
            text = BenchDemo::newTicket(next);
            text[4] = QString::number(i);
            jobs.UpDateTicket(text);
        }
    }
    for (auto _ : state) {
        auto list = jobs.LoadTicketHistory(key);
        if (!list || list->rowCount() != 1000)
            state.SkipWithError("the history is not 1,000 entries");
        benchmark::DoNotOptimize(list);
    }
}
BENCHMARK(BM_LoadTicketHistory)->Unit(benchmark::kMicrosecond);
#endif

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
