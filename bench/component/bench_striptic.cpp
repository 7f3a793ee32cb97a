// StripTic on the texts a large paste into the problem box gives the writes:
// quotes only, and a long text with one quote in ten characters, at sizes from
// 100 KB to 1 MB. Each iteration prepares a fresh copy, as every write does.
#include "Installation.h"
#include "Jobs.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>

namespace {

// Quotes only (mode 0) or "a quote, then nine letters" repeated (mode 1).
QString pasted(qsizetype size, int mode)
{
    QString text;
    text.reserve(size);
    for (qsizetype i = 0; i < size; ++i)
        text.append(mode == 0 || i % 10 == 0 ? QLatin1Char('\'') : QLatin1Char(char('a' + i % 26)));
    return text;
}

Jobs& jobs()
{
    static QTemporaryDir dir;
    static const bool made = [] {
        QString error;
        if (!Installation::create(dir.path(), &error)) {
            std::fprintf(stderr, "cannot lay an installation: %s\n", qPrintable(error));
            std::abort();
        }
        Jobs::setProgramFolder(dir.path());
        return true;
    }();
    (void)made;
    static Jobs instance;
    return instance;
}

void BM_StripTic(benchmark::State& state)
{
    const QString given = pasted(state.range(0), int(state.range(1)));
    Jobs& component = jobs();
    for (auto _ : state) {
        QString text = given;
        QString prepared = component.StripTic(text);
        benchmark::DoNotOptimize(prepared.data());
    }
    state.SetBytesProcessed(state.iterations() * state.range(0) * qsizetype(sizeof(QChar)));
    state.SetLabel(state.range(1) == 0 ? "quotes only" : "one quote in ten");
}
BENCHMARK(BM_StripTic)
    ->Args({100000, 0})
    ->Args({400000, 0})
    ->Args({1000000, 0})
    ->Args({1000000, 1})
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
