// The change notice's cost while nothing changes: what one window's notice
// adds to an idle program every second (ChangeNoticeLabel::PollMs), against
// the same run's idle baseline, a timer tick with nothing to do.
//  - BM_IdleTick: one pass of the event loop firing an empty timer slot;
//  - BM_IdleTickWithNotice/file, /server: the same slot asking the notice.
// "us_per_s" is the time one notice takes each second (polls per second times
// the time per poll), "core_share" the same as a share of one core.
//
// The file: 20,000 closed tickets of the demonstration data under
// CORVANE_BENCH_DATA. The server, when CORVANE_BENCH_PG names one (as
// bench_server), a database corvane_bench_notice laid there once.
#include "BenchDemo.h"
#include "ChangeNotice.h"
#include "Jobs.h"
#include "PgConnection.h"
#include "ServerSetup.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

// As ChangeNoticeLabel asks: once a second.
constexpr double PollsPerSecond = 1.0;

QString fileFolder()
{
    static const BenchDemo::Demo demo(20000, 500, QStringLiteral("corvane-bench-notice"));
    return demo.folder;
}

QString serverFolder()
{
    const QString setting = qEnvironmentVariable("CORVANE_BENCH_PG");
    if (setting.isEmpty())
        return {};
    static const QString folder = [&setting] {
        const QString name = QStringLiteral("corvane_bench_notice");
        auto admin = makePostgresConnection(setting);
        admin->open();
        if (admin->execute(QStringLiteral("SELECT 1 FROM pg_database WHERE datname = $1"), {name})
                .rows.isEmpty())
            admin->execute(QStringLiteral("CREATE DATABASE %1 ENCODING 'UTF8'").arg(name));
        admin->close();
        const QString conninfo = setting + QStringLiteral(" dbname=") + name;
        auto server = makePostgresConnection(conninfo);
        server->open();
        if (!ServerSetup::holdsSchema(*server))
            ServerSetup::create(*server);
        server->close();
        QString dir = QDir::temp().filePath(QStringLiteral("corvane-bench-notice-server"));
        QDir().mkpath(dir);
        QFile ini(QDir(dir).filePath(QStringLiteral("corvane.ini")));
        ini.open(QIODevice::WriteOnly | QIODevice::Truncate);
        ini.write("[Database]\nEngine=postgresql\nConnection=" + conninfo.toUtf8() + '\n');
        ini.close();
        ini.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        return dir;
    }();
    return folder;
}

// Runs the event loop once per iteration with a due timer whose slot does
// `work`, as a window's timer fires.
template <class Work> void ticks(benchmark::State& state, Work&& work)
{
    QTimer timer;
    timer.setInterval(0);
    qint64 fired = 0;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        work();
        ++fired;
    });
    timer.start();
    QElapsedTimer clock;
    clock.start();
    for (auto _ : state)
        QCoreApplication::processEvents();
    const double usPerTick = double(clock.nsecsElapsed()) / 1e3 / double(state.iterations());
    state.counters["fired"] = double(fired);
    state.counters["us_per_s"] = usPerTick * PollsPerSecond;
    state.counters["core_share"] = usPerTick * PollsPerSecond / 1e6;
}

void BM_IdleTick(benchmark::State& state)
{
    ticks(state, [] {});
}
BENCHMARK(BM_IdleTick)->Unit(benchmark::kMicrosecond);

void noticeTicks(benchmark::State& state, const QString& folder)
{
    if (folder.isEmpty()) {
        state.SkipWithError("CORVANE_BENCH_PG names no server");
        return;
    }
    Jobs::setProgramFolder(folder);
    ChangeNotice notice(Changes::Tickets);
    bool changed = false;
    ticks(state, [&] { changed = notice.poll().changed || changed; });
    if (changed)
        state.SkipWithError("something changed while idle");
}

void BM_IdleTickWithNotice_file(benchmark::State& state)
{
    noticeTicks(state, fileFolder());
}
BENCHMARK(BM_IdleTickWithNotice_file)->Unit(benchmark::kMicrosecond);

void BM_IdleTickWithNotice_server(benchmark::State& state)
{
    noticeTicks(state, serverFolder());
}
BENCHMARK(BM_IdleTickWithNotice_server)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
