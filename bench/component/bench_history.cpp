// A ticket write with its history entry against the same write without one:
// the script bench/component/history-ratio.sh builds this file also on the
// commit before the history and runs both, one after the other, on the same
// machine. Each write is one call of the component, as a window makes it.
//  - AddTicket/<closed>: one new ticket a call;
//  - UpDateTicket/<closed>: one ticket saved again with one field changed a
//    call; UpDateTicketShown/<closed> (this build only) the same handing over
//    the row as shown, as the update window saves (its read not timed);
// on a copy of the demonstration installation of <closed> closed and 500 open
// tickets under CORVANE_BENCH_DATA (the folders bench_engine makes), for each
// size given in CORVANE_HISTORY_SIZES (default 100000,1000000); a copy, so
// that the writes measured never reach the kept data. A size with no data
// made yet is left out with a note.
//  - LoadTicketHistory (this build only): a ticket with 1,000 entries among
//    9,000 other tickets' entries, read newest first through its index, on
//    an installation of its own; LoadTicketHistory_server the same on the
//    server CORVANE_BENCH_PG names, when it names one.
#include "BenchDemo.h"
#include "Installation.h"
#include "Jobs.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <memory>

#if __has_include("History.h")
#define WITH_HISTORY 1
#include "PgConnection.h"
#include "ServerSetup.h"
#endif

namespace {

// A copy of a kept demonstration installation, removed at the end.
struct Copy
{
    QTemporaryDir dir;
    explicit Copy(const QString& from)
    {
        QDir().mkpath(QDir(dir.path()).filePath(QStringLiteral("mdb")));
        for (const char* file : {"corvane.ini", "mdb/tessaly.db", "mdb/tessaly.db-wal"}) {
            const QString source = QDir(from).filePath(QString::fromLatin1(file));
            if (QFile::exists(source) &&
                !QFile::copy(source, QDir(dir.path()).filePath(QString::fromLatin1(file)))) {
                std::fprintf(stderr, "cannot copy %s\n", qPrintable(source));
                std::abort();
            }
        }
        QFile::setPermissions(QDir(dir.path()).filePath(QStringLiteral("corvane.ini")),
                              QFile::ReadOwner | QFile::WriteOwner);
        Jobs::setProgramFolder(dir.path());
    }
};

// The kept installation of `closed` tickets, whatever generator version made
// it; empty when there is none complete.
QString keptFolder(qint64 closed)
{
    const QString base = qEnvironmentVariableIsSet("CORVANE_BENCH_DATA")
                             ? qEnvironmentVariable("CORVANE_BENCH_DATA")
                             : QDir::temp().filePath(QStringLiteral("corvane-bench-engine"));
    const QStringList found =
        QDir(base).entryList({QStringLiteral("v*-%1-500").arg(closed)}, QDir::Dirs, QDir::Name);
    for (auto it = found.crbegin(); it != found.crend(); ++it) {
        QString folder = QDir(base).filePath(*it);
        if (QFile::exists(QDir(folder).filePath(QStringLiteral("words.txt"))))
            return folder;
    }
    return {};
}

// One copy at a time: the sizes run one after the other.
std::unique_ptr<Copy> current;
qint64 currentSize = -1;

void use(qint64 closed)
{
    if (closed == currentSize)
        return;
    current.reset();
    current = std::make_unique<Copy>(keptFolder(closed));
    currentSize = closed;
    // Opened once, so that any upgrade is done before measuring.
    Jobs jobs;
    jobs.FetchTicketID();
}

qint64 next = 0;

QList<QDateTime> now()
{
    return {QDateTime::currentDateTime(), QDateTime::currentDateTime()};
}

void BM_AddTicket(benchmark::State& state, qint64 closed)
{
    use(closed);
    Jobs jobs;
    for (auto _ : state) {
        QStringList text = BenchDemo::newTicket(++next);
        QList<QDateTime> dates = now();
        if (!jobs.AddTicket(text, dates))
            state.SkipWithError("AddTicket failed");
    }
}

void BM_UpDateTicket(benchmark::State& state, qint64 closed)
{
    use(closed);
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

#ifdef WITH_HISTORY
// The same save as the update window makes it now, with the row as shown.
void BM_UpDateTicketShown(benchmark::State& state, qint64 closed)
{
    use(closed);
    Jobs jobs;
    QStringList first = BenchDemo::newTicket(++next);
    QList<QDateTime> dates = now();
    if (!jobs.AddTicket(first, dates))
        state.SkipWithError("AddTicket failed");
    qint64 n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const Jobs::List row = jobs.LoadTicket(first[0]);
        Jobs::Shown shown;
        for (int c = 0; row && c < row->columnCount(); ++c)
            shown.insert(row->columns().at(c), row->at(0, c));
        state.ResumeTiming();
        QStringList text = BenchDemo::newTicket(next);
        text[3] = QStringLiteral("613-555-%1").arg(++n % 10000, 4, 10, QLatin1Char('0'));
        if (!jobs.UpDateTicket(text, shown))
            state.SkipWithError("UpDateTicket failed");
    }
}

// Ten tickets of 1,000 entries each, written through the component; the
// key of the last one.
QString tenHistories(Jobs& jobs)
{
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
    return key;
}

void readHistory(benchmark::State& state, Jobs& jobs, const QString& key)
{
    for (auto _ : state) {
        auto list = jobs.LoadTicketHistory(key);
        if (!list || list->rowCount() != 1000)
            state.SkipWithError("the history is not 1,000 entries");
        benchmark::DoNotOptimize(list);
    }
}

void BM_LoadTicketHistory(benchmark::State& state)
{
    current.reset();
    currentSize = -1;
    QTemporaryDir dir;
    QString error;
    const Installation::DemoSize size{12, 40, 60, 500, 10000};
    if (!Installation::create(dir.path(), &error) ||
        !Installation::fillDemoData(dir.path(), size, 1, &error)) {
        std::fprintf(stderr, "cannot build the demonstration database: %s\n", qPrintable(error));
        std::abort();
    }
    Jobs::setProgramFolder(dir.path());
    Jobs jobs;
    const QString key = tenHistories(jobs);
    readHistory(state, jobs, key);
}

// The same on the server CORVANE_BENCH_PG names (as bench_server), in a
// database corvane_bench_history laid afresh, its statistics taken.
void BM_LoadTicketHistory_server(benchmark::State& state)
{
    current.reset();
    currentSize = -1;
    const QString setting = qEnvironmentVariable("CORVANE_BENCH_PG");
    const QString name = QStringLiteral("corvane_bench_history");
    auto admin = makePostgresConnection(setting);
    admin->open();
    admin->execute(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(name));
    admin->execute(QStringLiteral("CREATE DATABASE %1 ENCODING 'UTF8'").arg(name));
    admin->close();
    const QString conninfo = setting + QStringLiteral(" dbname=") + name;
    auto server = makePostgresConnection(conninfo);
    server->open();
    ServerSetup::create(*server);
    QTemporaryDir dir;
    QFile ini(QDir(dir.path()).filePath(QStringLiteral("corvane.ini")));
    if (!ini.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        state.SkipWithError("cannot write the setting file");
        return;
    }
    ini.write("[Database]\nEngine=postgresql\nConnection=" + conninfo.toUtf8() + '\n');
    ini.close();
    ini.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    Jobs::setProgramFolder(dir.path());
    Jobs jobs;
    const QString key = tenHistories(jobs);
    server->execute(QStringLiteral("ANALYZE"));
    server->close();
    readHistory(state, jobs, key);
}
#endif

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString sizes = qEnvironmentVariableIsSet("CORVANE_HISTORY_SIZES")
                              ? qEnvironmentVariable("CORVANE_HISTORY_SIZES")
                              : QStringLiteral("100000,1000000");
    for (const QString& text : sizes.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const qint64 closed = text.toLongLong();
        if (keptFolder(closed).isEmpty()) {
            std::fprintf(stderr, "no demonstration data of %lld closed tickets: left out\n",
                         closed);
            continue;
        }
        // Names joined from strings whole: GCC 12 takes a C string in front
        // of a temporary one for an overlapping copy at -O3.
        const std::string suffix = QStringLiteral("/%1").arg(closed).toStdString();
        benchmark::RegisterBenchmark((std::string("BM_AddTicket") + suffix).c_str(), BM_AddTicket,
                                     closed)
            ->MinTime(3.0)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((std::string("BM_UpDateTicket") + suffix).c_str(),
                                     BM_UpDateTicket, closed)
            ->MinTime(3.0)
            ->Unit(benchmark::kMicrosecond);
#ifdef WITH_HISTORY
        benchmark::RegisterBenchmark((std::string("BM_UpDateTicketShown") + suffix).c_str(),
                                     BM_UpDateTicketShown, closed)
            ->MinTime(3.0)
            ->Unit(benchmark::kMicrosecond);
#endif
    }
#ifdef WITH_HISTORY
    benchmark::RegisterBenchmark("BM_LoadTicketHistory", BM_LoadTicketHistory)
        ->Unit(benchmark::kMicrosecond);
    if (qEnvironmentVariableIsSet("CORVANE_BENCH_PG"))
        benchmark::RegisterBenchmark("BM_LoadTicketHistory_server", BM_LoadTicketHistory_server)
            ->Unit(benchmark::kMicrosecond);
#endif
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    current.reset();
    benchmark::Shutdown();
    return 0;
}
