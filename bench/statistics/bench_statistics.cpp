// Each chart's figures of the statistics window against the same aggregate
// written by hand and run on the raw engine (one connection kept open, its
// page cache warm, each statement prepared once), in the same run, over the
// last twelve months of the demonstration data (its day 2026-03-14) at
// 100,000 closed tickets and 500 open; CORVANE_STATISTICS_SIZES chooses the
// sizes (default "100000"; "100000,1000000" for both). The component's side
// reads on a kept connection too; BM_Statistics_Connect is what a read of the
// window pays on top for its own connection.
#include "BenchDemo.h"
#include "DbConnection.h"
#include "Jobs.h"
#include "Statistics.h"
#include "Storage.h"

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <map>
#include <memory>
#include <sqlcipher/sqlite3.h>
#include <vector>

namespace {

using BenchDemo::Demo;

const Statistics::Period kYear{QDate(2025, 3, 15), QDate(2026, 3, 14)};
const QDateTime kNow(QDate(2026, 3, 14), QTime(17, 0));

// demo: keeps one Demo per closed-ticket count, built with 500 open tickets on first use and
// reused by every later benchmark of that size. The program folder is set again on each call, so
// Jobs points at the folder of the size just asked for even when sizes alternate.
Demo& demo(qint64 closed)
{
    static std::map<qint64, std::unique_ptr<Demo>> all;
    // operator[] inserts an empty pointer for a size not seen yet, so the null check below is what
    // triggers the build.
    auto& slot = all[closed];
    if (!slot)
        slot = std::make_unique<Demo>(closed, 500, QStringLiteral("corvane-bench-statistics"));
    Jobs::setProgramFolder(slot->folder);
    return *slot;
}

// RawEngine: the hand-written baseline. It holds one read-only connection, keyed and warmed in the
// constructor, and a cache of prepared statements keyed by SQL text. The destructor releases both.
class RawEngine
{
public:
    explicit RawEngine(const Demo& d)
    {
        // Opened read-only, so the baseline cannot change the demonstration database the component
        // also reads.
        sqlite3_open_v2(QFile::encodeName(d.db()).constData(), &m_db, SQLITE_OPEN_READONLY,
                        nullptr);
        // The stored key is wrapped as x'…' so that it is taken as raw key bytes and not as a
        // passphrase.
        const QByteArray raw = "x'" + Storage::readKey(d.ini()) + "'";
        sqlite3_key(m_db, raw.constData(), int(raw.size()));
        // The page size must match the one the database was written with, or no page decrypts. A
        // negative cache_size counts KiB, so -2000000 allows about 2 GB, enough to keep the table
        // in memory.
        sqlite3_exec(m_db,
                     ("PRAGMA cipher_page_size = " + QByteArray::number(Storage::CipherPageSize) +
                      "; PRAGMA cache_size = -2000000;")
                         .constData(),
                     nullptr, nullptr, nullptr);
        // A full scan with a do-nothing callback reads every page once, so the cache is warm
        // before any timed iteration.
        each("SELECT * FROM tblTickets", {}, [](sqlite3_stmt*) {});
    }
    ~RawEngine()
    {
        // Every cached statement is finalized before the connection is closed.
        for (auto& [sql, stmt] : m_stmts)
            sqlite3_finalize(stmt);
        sqlite3_close_v2(m_db);
    }
    RawEngine(const RawEngine&) = delete;
    RawEngine& operator=(const RawEngine&) = delete;

    // each: runs sql with params bound as text to ?1, ?2, … in order, and calls row once per
    // result row with the statement on that row. Statements are cached by their text, so one is
    // prepared only on its first call; later calls reset and rebind it.
    template <class Row>
    void each(const char* sql, const std::vector<QByteArray>& params, Row&& row)
    {
        sqlite3_stmt*& stmt = m_stmts[sql];
        if (!stmt)
            sqlite3_prepare_v2(m_db, sql, -1, &stmt, nullptr);
        // Reset rewinds a statement left at its end by its previous run so that it can step again.
        sqlite3_reset(stmt);
        for (size_t i = 0; i < params.size(); ++i)
            sqlite3_bind_text(stmt, int(i) + 1, params[i].constData(), int(params[i].size()),
                              SQLITE_TRANSIENT);
        while (sqlite3_step(stmt) == SQLITE_ROW)
            row(stmt);
    }

private:
    sqlite3* m_db = nullptr;
    std::map<std::string, sqlite3_stmt*> m_stmts;
};

// raw: one RawEngine per size, made on first use; making it also builds that size's demo.
RawEngine& raw(qint64 closed)
{
    static std::map<qint64, std::unique_ptr<RawEngine>> engines;
    auto& slot = engines[closed];
    if (!slot)
        slot = std::make_unique<RawEngine>(demo(closed));
    return *slot;
}

// kept: the component's connection for a size, opened once and kept for every benchmark of that
// size.
DbConnection& kept(qint64 closed)
{
    static std::map<qint64, std::unique_ptr<DbConnection>> connections;
    auto& slot = connections[closed];
    if (!slot) {
        slot = Statistics::connect(demo(closed).folder);
        Statistics::closeTimes(*slot, kYear); // warm, as the raw engine is
    }
    return *slot;
}

// The ends of kYear as text, bound to ?1 and ?2; BETWEEN takes both days in.
const std::vector<QByteArray> kDays{"2025-03-15", "2026-03-14"};

// ---- calls, closes and the backlog

void BM_Statistics_Activity(benchmark::State& state)
{
    // Fetched before the loop, so opening and warming stay outside the timed iterations.
    DbConnection& db = kept(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(Statistics::activity(db, kYear).rows.size());
}

void BM_Raw_Activity(benchmark::State& state)
{
    RawEngine& engine = raw(state.range(0));
    for (auto _ : state) {
        qint64 sum = 0;
        // Every query below yields its count in column 1, so one callback totals them all.
        const auto add = [&](sqlite3_stmt* s) { sum += sqlite3_column_int64(s, 1); };
        engine.each("SELECT DateIn, COUNT(*) FROM tblTickets WHERE DateIn BETWEEN ?1 AND ?2 "
                    "GROUP BY DateIn",
                    kDays, add);
        engine.each("SELECT DateOut, COUNT(*) FROM tblTickets WHERE Status = 'CLOSED' AND "
                    "DateOut BETWEEN ?1 AND ?2 GROUP BY DateOut",
                    kDays, add);
        // The backlog when the period starts: tickets that arrived before ?1 and are still open or
        // closed on or after it. ?1 is used twice and bound once.
        engine.each("SELECT 0, COUNT(*) FROM tblTickets WHERE DateIn < ?1 AND (Status = 'OPEN' "
                    "OR DateOut >= ?1)",
                    {kDays[0]}, add);
        // The closed tickets without usable times, kept out of the backlog.
        engine.each("SELECT 0, COUNT(*) FROM tblTickets WHERE Status = 'CLOSED' AND NOT "
                    "COALESCE(DateOut || ' ' || TimeOut >= DateIn || ' ' || TimeIn, 0) AND "
                    "DateIn <= ?2",
                    kDays, add);
        benchmark::DoNotOptimize(sum);
    }
}

// ---- time to close per priority

void BM_Statistics_CloseTimes(benchmark::State& state)
{
    DbConnection& db = kept(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(Statistics::closeTimes(db, kYear).rows.size());
}

void BM_Raw_CloseTimes(benchmark::State& state)
{
    RawEngine& engine = raw(state.range(0));
    for (auto _ : state) {
        std::map<std::string, std::vector<qint64>> groups;
        // Seconds from opening to closing, rounded. The last condition drops closes stamped before
        // their opening.
        engine.each("SELECT Priority, CAST(ROUND((julianday(DateOut || ' ' || TimeOut) - "
                    "julianday(DateIn || ' ' || TimeIn)) * 86400.0) AS INTEGER) FROM tblTickets "
                    "WHERE Status = 'CLOSED' AND DateOut BETWEEN ?1 AND ?2 AND "
                    "DateOut || ' ' || TimeOut >= DateIn || ' ' || TimeIn",
                    kDays, [&](sqlite3_stmt* s) {
                        // The priority text is copied into a std::string key before the next step
                        // can invalidate it.
                        groups[reinterpret_cast<const char*>(sqlite3_column_text(s, 0))].push_back(
                            sqlite3_column_int64(s, 1));
                    });
        double sum = 0;
        for (auto& [name, seconds] : groups) {
            // Sorting gives the median at index n/2 and the 90th percentile at n*9/10; for 10
            // times these are indices 5 and 9. A group exists only after a push_back, so none is
            // empty.
            std::sort(seconds.begin(), seconds.end());
            sum += double(seconds[seconds.size() / 2]) + double(seconds[seconds.size() * 9 / 10]);
        }
        // The closed tickets with unusable times are counted into the same sum, so that query's
        // work is kept too.
        engine.each("SELECT COUNT(*) FROM tblTickets WHERE Status = 'CLOSED' AND NOT "
                    "COALESCE(DateOut || ' ' || TimeOut >= DateIn || ' ' || TimeIn, 0) AND "
                    "(DateOut BETWEEN ?1 AND ?2 OR (DateOut IS NULL AND DateIn BETWEEN ?1 AND ?2))",
                    kDays, [&](sqlite3_stmt* s) { sum += double(sqlite3_column_int64(s, 0)); });
        benchmark::DoNotOptimize(sum);
    }
}

// ---- open tickets by age

void BM_Statistics_Ages(benchmark::State& state)
{
    DbConnection& db = kept(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(Statistics::openAges(db, kNow).leftOut);
}

void BM_Raw_Ages(benchmark::State& state)
{
    RawEngine& engine = raw(state.range(0));
    for (auto _ : state) {
        qint64 sum = 0;
        // Ages in days fall into buckets: -1 for an opening after now, then 0 (<1), 1 (<3), 2
        // (<7), 3 (<30) and 4. A ticket opened 2026-03-10 17:00 is 4.0 days old and lands in
        // bucket 2.
        engine.each("SELECT CASE WHEN a < 0 THEN -1 WHEN a < 1 THEN 0 WHEN a < 3 THEN 1 WHEN a < "
                    "7 THEN 2 WHEN a < 30 THEN 3 ELSE 4 END, COUNT(*) FROM (SELECT julianday(?1) - "
                    "julianday(DateIn || ' ' || TimeIn) AS a FROM tblTickets WHERE Status = "
                    "'OPEN') GROUP BY 1",
                    {"2026-03-14 17:00:00"},
                    [&](sqlite3_stmt* s) { sum += sqlite3_column_int64(s, 1); });
        benchmark::DoNotOptimize(sum);
    }
}

// ---- the ten departments with the most calls

void BM_Statistics_TopTen(benchmark::State& state)
{
    DbConnection& db = kept(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(
            Statistics::topTen(db, kYear, Statistics::Group::Department).size());
}

void BM_Raw_TopTen(benchmark::State& state)
{
    RawEngine& engine = raw(state.range(0));
    for (auto _ : state) {
        qint64 sum = 0;
        // COLLATE NOCASE merges departments that differ only in case. The ten largest counts are
        // kept.
        engine.each("SELECT Dept, COUNT(*) AS n FROM tblTickets WHERE DateIn BETWEEN ?1 AND ?2 "
                    "GROUP BY Dept COLLATE NOCASE ORDER BY n DESC LIMIT 10",
                    kDays, [&](sqlite3_stmt* s) { sum += sqlite3_column_int64(s, 1); });
        benchmark::DoNotOptimize(sum);
    }
}

// ---- what a read of the window adds: its own connection

void BM_Statistics_Connect(benchmark::State& state)
{
    const QString folder = demo(state.range(0)).folder;
    for (auto _ : state) {
        // Each iteration opens and closes a fresh connection, which is the cost a window read adds
        // to the kept-connection figures.
        auto db = Statistics::connect(folder);
        db->close();
    }
}

// sizes: adds one argument per comma-separated count, so "100000,1000000" runs each benchmark
// twice, and reports in milliseconds.
void sizes(benchmark::internal::Benchmark* b)
{
    const QByteArray list = qEnvironmentVariableIsSet("CORVANE_STATISTICS_SIZES")
                                ? qgetenv("CORVANE_STATISTICS_SIZES")
                                : QByteArray("100000");
    for (const QByteArray& n : list.split(','))
        b->Arg(n.toLongLong());
    b->Unit(benchmark::kMillisecond);
}

// Benchmarks run in registration order, each across all its sizes, so each component figure comes
// just before its raw baseline.
BENCHMARK(BM_Statistics_Activity)->Apply(sizes);
BENCHMARK(BM_Raw_Activity)->Apply(sizes);
BENCHMARK(BM_Statistics_CloseTimes)->Apply(sizes);
BENCHMARK(BM_Raw_CloseTimes)->Apply(sizes);
BENCHMARK(BM_Statistics_Ages)->Apply(sizes);
BENCHMARK(BM_Raw_Ages)->Apply(sizes);
BENCHMARK(BM_Statistics_TopTen)->Apply(sizes);
BENCHMARK(BM_Raw_TopTen)->Apply(sizes);
BENCHMARK(BM_Statistics_Connect)->Apply(sizes);

} // namespace

int main(int argc, char** argv)
{
    // The application object is created before the benchmarks and lives through the whole run.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
