// The component's calls on the server engine side by side with the embedded
// engine, in one run, on the same records: the realistic demonstration data
// (20,000 open tickets and 100,000 closed by default) made once in an
// embedded installation and moved into a server database with ServerSetup.
//  - SearchProblem for a word in one ticket (narrow), in about 1 % and 4 %
//    of the closed tickets (medium) and in about 9 % (broad);
//  - LoadOpenTickets, every one of the 20,000 open tickets;
//  - AddTicket, one new ticket a call.
// Each server figure also carries its ratio to the embedded engine's figure
// for the same call measured just before it ("ratio", wall time per call).
//
//   CORVANE_BENCH_PG="host=... user=..." bench_server
//
// CORVANE_BENCH_PG is a libpq connection string of a role that may create
// databases (tools/pg-cluster start gives one); the bench makes a database
// corvane_bench_v<data version>_<closed> there once and keeps it.
// CORVANE_SERVER_SIZES chooses the numbers of closed tickets (default
// "100000"); CORVANE_BENCH_DATA where the embedded installations are kept.
#include "BenchDemo.h"
#include "DemoData.h"
#include "Jobs.h"
#include "MessageService.h"
#include "PgConnection.h"
#include "ServerSetup.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <memory>

namespace {

constexpr int OpenTickets = 20000;

enum Engine
{
    Embedded,
    Server
};

using BenchDemo::Percent1;
using BenchDemo::Percent4;
using BenchDemo::Percent9;
using BenchDemo::timeList;
// A word in one ticket.
constexpr BenchDemo::WordKind Narrow = BenchDemo::Single;

QString serverSetting()
{
    return qEnvironmentVariable("CORVANE_BENCH_PG");
}

// Answers every question Yes, so that the tickets a benchmark added can be
// deleted again; an error box ends the run, since its figure would be false.
class YesToAll final : public MessageService
{
public:
    MsgAnswer show(const MsgBox& box) override
    {
        if (box.icon == MsgIcon::Critical) {
            std::fprintf(stderr, "error box: %s\n", qPrintable(box.text));
            std::abort();
        }
        return box.buttons == MsgButtons::YesNo ? MsgAnswer::Yes : box.defaultButton;
    }
};

// One size of demonstration data on both engines, made once and kept.
struct Demo : BenchDemo::Demo
{
    QString serverFolder; // a program folder whose setting names the server

    explicit Demo(qint64 closedTickets)
        : BenchDemo::Demo(closedTickets, OpenTickets, QStringLiteral("corvane-bench-server"))
    {
        serverFolder = folder + QStringLiteral("-server");
        prepareServer();
    }

    // The server database of this size, filled from the embedded one the
    // first time; a fill cut short leaves no row and is made again.
    void prepareServer()
    {
        const QString name =
            QStringLiteral("corvane_bench_v%1_%2").arg(DemoData::Version).arg(closed);
        auto admin = makePostgresConnection(serverSetting());
        admin->open();
        if (admin->execute(QStringLiteral("SELECT 1 FROM pg_database WHERE datname = $1"), {name})
                .rows.isEmpty())
            admin->execute(QStringLiteral("CREATE DATABASE %1 ENCODING 'UTF8'").arg(name));
        admin->close();
        const QString setting = serverSetting() + QStringLiteral(" dbname=") + name;
        QDir().mkpath(serverFolder);
        QFile ini(QDir(serverFolder).filePath(QStringLiteral("corvane.ini")));
        ini.open(QIODevice::WriteOnly | QIODevice::Truncate);
        ini.write("[Database]\nEngine=postgresql\nConnection=" + setting.toUtf8() + '\n');
        ini.close();
        ini.setPermissions(QFile::ReadOwner | QFile::WriteOwner);

        auto server = makePostgresConnection(setting);
        server->open();
        const bool filled =
            ServerSetup::holdsSchema(*server) &&
            !server->execute(QStringLiteral("SELECT 1 FROM \"tblTickets\" LIMIT 1")).rows.isEmpty();
        if (!filled) {
            std::fprintf(stderr, "moving the tickets into the server database %s\n",
                         qPrintable(name));
            QElapsedTimer clock;
            clock.start();
            ServerSetup::moveFrom(folder, *server);
            std::fprintf(stderr, "moved in %.1f s\n", double(clock.elapsed()) / 1000.0);
        }
        // The planner's figures as a server that has run a while would have
        // them.
        server->execute(QStringLiteral("ANALYZE"));
        server->close();
    }
};

Demo& demo(qint64 closed)
{
    static std::map<qint64, std::unique_ptr<Demo>> all;
    auto& slot = all[closed];
    if (!slot)
        slot = std::make_unique<Demo>(closed);
    return *slot;
}

// A desk's Jobs object on one engine, kept as the program keeps its own.
std::unique_ptr<Jobs> desk(const Demo& d, int engine)
{
    const QString folder = engine == Server ? d.serverFolder : d.folder;
    Jobs::setProgramFolder(folder);
    return std::make_unique<Jobs>();
}

// Wall time per call of the embedded engine, by benchmark and arguments, for
// the server's figure that follows it.
std::map<std::string, double>& embeddedTimes()
{
    static std::map<std::string, double> times;
    return times;
}

// Notes this figure and, for the server, its ratio to the embedded one.
void compare(benchmark::State& state, const std::string& what, double msPerCall)
{
    state.counters["ms_per_call"] = msPerCall;
    if (state.range(1) == Embedded) {
        embeddedTimes()[what] = msPerCall;
    } else if (const auto it = embeddedTimes().find(what); it != embeddedTimes().end()) {
        state.counters["ratio"] = msPerCall / it->second;
    }
}

std::string key(const char* name, const benchmark::State& state, qint64 extra = -1)
{
    return std::string(name) + "/" + std::to_string(state.range(0)) + "/" + std::to_string(extra);
}

void label(benchmark::State& state, const char* what)
{
    state.SetLabel(std::string(state.range(1) == Server ? "server " : "embedded ") + what);
}

// SearchProblem/<closed>/<engine>/<word kind>
void BM_SearchProblem(benchmark::State& state)
{
    const Demo& d = demo(state.range(0));
    const int kind = int(state.range(2));
    const QString word = d.words[kind];
    auto jobs = desk(d, int(state.range(1)));
    const BenchDemo::Timed t = timeList(state, [&] { return jobs->SearchProblem(word); });
    compare(state, key("search", state, kind), t.msPerCall);
    label(state, qPrintable(d.describe(kind, 2)));
}

// LoadOpenTickets/<closed>/<engine>
void BM_LoadOpenTickets(benchmark::State& state)
{
    const Demo& d = demo(state.range(0));
    auto jobs = desk(d, int(state.range(1)));
    const BenchDemo::Timed t = timeList(state, [&] { return jobs->LoadOpenTickets(); });
    compare(state, key("open", state), t.msPerCall);
    label(state, "open tickets");
}

// AddTicket/<closed>/<engine>: one new ticket a call, under a key of its own;
// the tickets added are deleted again afterwards, so that the data stays the
// same from run to run.
void BM_AddTicket(benchmark::State& state)
{
    const Demo& d = demo(state.range(0));
    auto jobs = desk(d, int(state.range(1)));
    YesToAll answers;
    MessageService::install(&answers);
    QStringList added;
    qint64 n = 0;
    QElapsedTimer clock;
    clock.start();
    for (auto _ : state) {
        QStringList text = BenchDemo::newTicket(++n);
        QList<QDateTime> dates{QDateTime::currentDateTime(), QDateTime::currentDateTime()};
        if (!jobs->AddTicket(text, dates))
            state.SkipWithError("AddTicket failed");
        added << text[0];
    }
    compare(state, key("add", state),
            double(clock.nsecsElapsed()) / 1e6 / double(state.iterations()));
    for (const QString& k : added)
        jobs->DeleteOpenTicket(k);
    MessageService::install(nullptr);
    label(state, "one ticket");
}

QList<qint64> sizes()
{
    return BenchDemo::sizes("CORVANE_SERVER_SIZES", QStringLiteral("100000"));
}

void registerAll()
{
    const auto ms = benchmark::kMillisecond;
    for (const qint64 n : sizes()) {
        // Each embedded figure just before the server's, so that the ratio
        // compares the two under the same load.
        for (const int kind : {Narrow, Percent1, Percent4, Percent9})
            for (const int engine : {Embedded, Server})
                benchmark::RegisterBenchmark("BM_SearchProblem", BM_SearchProblem)
                    ->Args({n, engine, kind})
                    ->Unit(ms);
        for (const int engine : {Embedded, Server})
            benchmark::RegisterBenchmark("BM_LoadOpenTickets", BM_LoadOpenTickets)
                ->Args({n, engine})
                ->Unit(ms);
        for (const int engine : {Embedded, Server})
            benchmark::RegisterBenchmark("BM_AddTicket", BM_AddTicket)
                ->Args({n, engine})
                ->Iterations(300)
                ->Unit(ms);
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (serverSetting().isEmpty()) {
        std::fprintf(stderr, "CORVANE_BENCH_PG must name the server, as a libpq connection "
                             "string of a role that may create databases, for example\n"
                             "  eval \"$(tools/pg-cluster start)\"; "
                             "CORVANE_BENCH_PG=\"$CORVANE_PG_CONNINFO\" bench_server\n");
        return 2;
    }
    benchmark::Initialize(&argc, argv);
    registerAll();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
