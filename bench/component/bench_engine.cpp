// The component's calls side by side with the raw engine in the same run, at
// 100,000 and 1,000,000 closed tickets (500 open) of the realistic
// demonstration data:
//  - the open-ticket reads and the closed-ticket check against the same
//    queries on an engine connection kept open with a warm page cache;
//  - SearchProblem for words in about 1, 4 and 9 % of the tickets, a word in
//    one ticket and a word in every ticket, against the engine's warm scan of
//    the same LIKE reading the same rows;
//  - the memory of a result list per row;
//  - the search on one kept Jobs object against a new Jobs object per call
//    (also round by round, as a ratio), and the search cycle on kept
//    connections with other page caches;
//  - the heap of a search's list against the stored bytes of its rows.
//
// The databases are made once and kept under CORVANE_BENCH_DATA (default: a
// folder in the system's temporary folder); CORVANE_ENGINE_SIZES chooses the
// sizes (default "100000,1000000").
//
// `bench_engine --plain-copy` instead writes an unencrypted copy of each
// size's tickets and the searched words with their rows (plain/ in the
// installation's folder), read by the plain-SQLite reference program
// (bench/reference), which must not share a process with SQLCipher.
#include "BenchDemo.h"
#include "Jobs.h"
#include "Recordset.h"
#include "SearchIndex.h"
#include "SqlCipherConnection.h"
#include "Storage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <malloc.h>
#include <map>
#include <memory>
#include <sqlcipher/sqlite3.h>
#include <time.h>

namespace {

using BenchDemo::Demo;
using BenchDemo::Percent1;
using BenchDemo::Percent4;
using BenchDemo::Percent9;
using BenchDemo::Single;
using BenchDemo::timeList;

constexpr int OpenTickets = 500;

Demo& demo(qint64 closed)
{
    static std::map<qint64, std::unique_ptr<Demo>> all;
    auto& slot = all[closed];
    if (!slot)
        slot = std::make_unique<Demo>(closed, OpenTickets, QStringLiteral("corvane-bench-engine"));
    Jobs::setProgramFolder(slot->folder);
    return *slot;
}

// The engine on its own: one connection kept open, a page cache for the whole
// file, each statement prepared once, every column of every row read.
class RawEngine
{
public:
    explicit RawEngine(const Demo& d)
    {
        sqlite3_open_v2(QFile::encodeName(d.db()).constData(), &m_db, SQLITE_OPEN_READWRITE,
                        nullptr);
        const QByteArray raw = "x'" + Storage::readKey(d.ini()) + "'";
        sqlite3_key(m_db, raw.constData(), int(raw.size()));
        sqlite3_exec(m_db,
                     ("PRAGMA cipher_page_size = " + QByteArray::number(Storage::CipherPageSize) +
                      "; PRAGMA cache_size = -2000000;")
                         .constData(),
                     nullptr, nullptr, nullptr);
        run("SELECT * FROM tblTickets"); // warm: every page in the cache
    }
    ~RawEngine()
    {
        for (auto& [sql, stmt] : m_stmts)
            sqlite3_finalize(stmt);
        sqlite3_close_v2(m_db);
    }
    RawEngine(const RawEngine&) = delete;
    RawEngine& operator=(const RawEngine&) = delete;

    int run(const char* sql, const QByteArray& param = {})
    {
        sqlite3_stmt*& stmt = m_stmts[sql];
        if (!stmt)
            sqlite3_prepare_v2(m_db, sql, -1, &stmt, nullptr);
        sqlite3_reset(stmt);
        if (!param.isNull())
            sqlite3_bind_text(stmt, 1, param.constData(), int(param.size()), SQLITE_TRANSIENT);
        int rows = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            for (int c = 0, n = sqlite3_column_count(stmt); c < n; ++c)
                benchmark::DoNotOptimize(sqlite3_column_text(stmt, c));
            ++rows;
        }
        return rows;
    }

private:
    sqlite3* m_db = nullptr;
    std::map<std::string, sqlite3_stmt*> m_stmts;
};

RawEngine& raw(qint64 closed)
{
    static std::map<qint64, std::unique_ptr<RawEngine>> engines;
    auto& slot = engines[closed];
    if (!slot)
        slot = std::make_unique<RawEngine>(demo(closed));
    return *slot;
}

// The searched words, the empty text (every closed ticket, no text to read)
// and a word that every demonstration problem holds.
constexpr int Every = int(BenchDemo::WordKinds);
constexpr int EveryWord = Every + 1;
const QString WordInEveryTicket = QStringLiteral("the");

QString wordOf(const Demo& d, int kind)
{
    if (kind == Every)
        return {};
    return kind == EveryWord ? WordInEveryTicket : d.words[kind];
}

void label(benchmark::State& state, const Demo& d, int kind)
{
    if (kind == Every)
        state.SetLabel("every closed ticket");
    else if (kind == EveryWord)
        state.SetLabel(
            QStringLiteral("\"%1\" in every ticket").arg(WordInEveryTicket).toStdString());
    else
        state.SetLabel(d.describe(kind).toStdString());
}

// ---- open tickets

void BM_Jobs_LoadOpenTickets(benchmark::State& state)
{
    demo(state.range(0));
    Jobs jobs;
    timeList(state, [&] { return jobs.LoadOpenTickets(); });
}

void BM_Raw_LoadOpenTickets(benchmark::State& state)
{
    RawEngine& engine = raw(state.range(0));
    int rows = 0;
    for (auto _ : state)
        rows = engine.run("SELECT * FROM tblTickets WHERE Status = 'OPEN' ORDER BY DateIn,Dept;");
    state.counters["rows"] = rows;
}

void BM_Jobs_VerifyDataOpen(benchmark::State& state)
{
    demo(state.range(0));
    Jobs jobs;
    for (auto _ : state)
        benchmark::DoNotOptimize(jobs.VerifyData(1)->isEmpty());
}

void BM_Jobs_VerifyDataClosed(benchmark::State& state)
{
    demo(state.range(0));
    Jobs jobs;
    for (auto _ : state)
        benchmark::DoNotOptimize(jobs.VerifyData(2)->isEmpty());
}

// A new Jobs object per call, as a window opening makes one: the open costs too.
void BM_Jobs_VerifyDataClosedFresh(benchmark::State& state)
{
    demo(state.range(0));
    for (auto _ : state) {
        Jobs jobs;
        benchmark::DoNotOptimize(jobs.VerifyData(2)->isEmpty());
    }
}

void BM_Raw_ClosedExists(benchmark::State& state)
{
    RawEngine& engine = raw(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(
            engine.run("SELECT TicketID FROM tblTickets WHERE Status = 'CLOSED' LIMIT 1"));
}

// ---- search

void BM_Jobs_SearchProblem(benchmark::State& state)
{
    Demo& d = demo(state.range(0));
    const QString word = wordOf(d, int(state.range(1)));
    Jobs jobs;
    timeList(state, [&] { return jobs.SearchProblem(word); });
    label(state, d, int(state.range(1)));
}

void BM_Jobs_SearchProblemFresh(benchmark::State& state)
{
    Demo& d = demo(state.range(0));
    const QString word = wordOf(d, int(state.range(1)));
    timeList(
        state, [&] { return Jobs().SearchProblem(word); }, false);
    label(state, d, int(state.range(1)));
}

void BM_Raw_SearchProblem(benchmark::State& state)
{
    Demo& d = demo(state.range(0));
    RawEngine& engine = raw(state.range(0));
    const QByteArray pattern = ('%' + wordOf(d, int(state.range(1))) + '%').toUtf8();
    int rows = 0;
    for (auto _ : state)
        rows = engine.run("SELECT * FROM tblTickets WHERE Status = 'CLOSED' AND Problem LIKE ?",
                          pattern);
    state.counters["rows"] = rows;
    label(state, d, int(state.range(1)));
}

// CPU time of this thread, for figures that a loaded machine hardly changes.
double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// A window's new Jobs object against the kept one, in the same iterations: each
// round searches once on an object kept across the rounds (a window searching
// again) and once on a new object made for the call (a window just opened),
// the kept one still alive as the program's shared object is. Ratio: new over
// kept, CPU time of the calls.
void BM_Jobs_SearchNewOverKept(benchmark::State& state)
{
    Demo& d = demo(state.range(0));
    const QString word = wordOf(d, int(state.range(1)));
    Jobs kept;
    kept.SearchProblem(word); // warm, as a window that searched before
    double keptMs = 0, newMs = 0;
    int rows = 0;
    const auto onKept = [&] {
        const double at = threadCpuMs();
        rows = kept.SearchProblem(word)->rowCount();
        keptMs += threadCpuMs() - at;
    };
    const auto onNew = [&] {
        const double at = threadCpuMs();
        Jobs fresh;
        benchmark::DoNotOptimize(fresh.SearchProblem(word)->rowCount());
        newMs += threadCpuMs() - at;
    };
    // Whole-table scans run forwards and backwards in turn on the one kept
    // connection: the two calls take turns going first, so that each meets
    // both directions alike.
    bool keptFirst = true;
    for (auto _ : state) {
        if (keptFirst) {
            onKept();
            onNew();
        } else {
            onNew();
            onKept();
        }
        keptFirst = !keptFirst;
    }
    const double n = double(state.iterations());
    state.counters["kept_ms"] = keptMs / n;
    state.counters["new_ms"] = newMs / n;
    state.counters["ratio"] = newMs / keptMs;
    state.counters["rows"] = rows;
    label(state, d, int(state.range(1)));
}

// The heap a search's list holds against the stored bytes of its rows' values,
// measured in the same run: the word in every ticket.
void BM_Jobs_SearchListMemory(benchmark::State& state)
{
    Demo& d = demo(state.range(0));
    const QString word = wordOf(d, int(state.range(1)));
    const double stored = BenchDemo::storedBytes(d, word);
    Jobs jobs;
    double held = 0;
    int rows = 0;
    for (auto _ : state) {
        auto list = jobs.SearchProblem(word);
        rows = list->rowCount();
        const struct mallinfo2 with = mallinfo2();
        list.reset();
        const struct mallinfo2 without = mallinfo2();
        held = double(with.uordblks + with.hblkhd) - double(without.uordblks + without.hblkhd);
    }
    state.counters["list_MB"] = held / 1e6;
    state.counters["stored_MB"] = stored / 1e6;
    state.counters["ratio"] = held / stored;
    state.counters["rows"] = rows;
    label(state, d, int(state.range(1)));
}

// Memory of a result list that holds every closed ticket: heap in use while the
// list lives, per row.
void BM_Jobs_ListMemory(benchmark::State& state)
{
    demo(state.range(0));
    Jobs jobs;
    double perRow = 0, heldPerRow = 0;
    for (auto _ : state) {
        // Measured as the heap given back when the list goes, so that the page
        // cache the call filled does not count.
        auto list = jobs.LoadClosedTickets();
        const double rows = list->rowCount();
        heldPerRow = double(list->bytesHeld()) / rows;
        const struct mallinfo2 with = mallinfo2();
        list.reset();
        const struct mallinfo2 without = mallinfo2();
        perRow = (double(with.uordblks + with.hblkhd) - double(without.uordblks + without.hblkhd)) /
                 rows;
    }
    state.counters["bytes_per_row"] = perRow;
    state.counters["held_per_row"] = heldPerRow;
}

// The search cycle on a kept connection with a given page cache (KiB).
void BM_SearchPageCache(benchmark::State& state)
{
    Demo& d = demo(state.range(0));
    const QString pattern = QLatin1Char('%') + wordOf(d, int(state.range(1))) + QLatin1Char('%');
    auto db = makeSqlCipherConnection(d.db(), d.ini());
    db->open();
    db->execute(QStringLiteral("PRAGMA cache_size = -%1").arg(state.range(2)));
    int rows = 0;
    for (int warm = 0; warm < 2; ++warm)
        SearchIndex::search(*db, pattern);
    for (auto _ : state) {
        db->begin();
        Recordset::Builder builder;
        SearchIndex::search(*db, pattern, builder);
        rows = builder.rowCount();
        db->commit();
    }
    state.counters["rows"] = rows;
    label(state, d, int(state.range(1)));
}

QList<qint64> sizes()
{
    return BenchDemo::sizes("CORVANE_ENGINE_SIZES", QStringLiteral("100000,1000000"));
}

void registerAll()
{
    for (const qint64 n : sizes()) {
        const auto ms = benchmark::kMillisecond;
        benchmark::RegisterBenchmark("BM_Jobs_LoadOpenTickets", BM_Jobs_LoadOpenTickets)
            ->Arg(n)
            ->Unit(ms);
        benchmark::RegisterBenchmark("BM_Raw_LoadOpenTickets", BM_Raw_LoadOpenTickets)
            ->Arg(n)
            ->Unit(ms);
        benchmark::RegisterBenchmark("BM_Jobs_VerifyDataOpen", BM_Jobs_VerifyDataOpen)
            ->Arg(n)
            ->Unit(ms);
        benchmark::RegisterBenchmark("BM_Jobs_VerifyDataClosed", BM_Jobs_VerifyDataClosed)
            ->Arg(n)
            ->Unit(ms);
        benchmark::RegisterBenchmark("BM_Jobs_VerifyDataClosedFresh", BM_Jobs_VerifyDataClosedFresh)
            ->Arg(n)
            ->Unit(ms);
        benchmark::RegisterBenchmark("BM_Raw_ClosedExists", BM_Raw_ClosedExists)->Arg(n)->Unit(ms);
        for (const int kind :
             {int(Single), int(Percent1), int(Percent4), int(Percent9), Every, EveryWord}) {
            benchmark::RegisterBenchmark("BM_Jobs_SearchProblem", BM_Jobs_SearchProblem)
                ->Args({n, kind})
                ->Unit(ms);
            benchmark::RegisterBenchmark("BM_Raw_SearchProblem", BM_Raw_SearchProblem)
                ->Args({n, kind})
                ->Unit(ms);
        }
        for (const int kind : {Single, Percent1, Percent9})
            benchmark::RegisterBenchmark("BM_Jobs_SearchProblemFresh", BM_Jobs_SearchProblemFresh)
                ->Args({n, kind})
                ->Unit(ms);
        for (const int kind : {int(Single), int(Percent1), int(Percent4), int(Percent9), Every}) {
            auto* b =
                benchmark::RegisterBenchmark("BM_Jobs_SearchNewOverKept", BM_Jobs_SearchNewOverKept)
                    ->Args({n, kind})
                    ->Unit(ms);
            if (kind == Every || kind == Percent9)
                b->Iterations(4); // an even number of rounds: each call both ways alike
        }
        benchmark::RegisterBenchmark("BM_Jobs_SearchListMemory", BM_Jobs_SearchListMemory)
            ->Args({n, Every})
            ->Iterations(1)
            ->Unit(ms);
        for (const int kind : {Percent4, Percent9})
            for (const int cache : {2000, 65536, 262144, 524288, 2097152})
                benchmark::RegisterBenchmark("BM_SearchPageCache", BM_SearchPageCache)
                    ->Args({n, kind, cache})
                    ->Unit(ms);
        benchmark::RegisterBenchmark("BM_Jobs_ListMemory", BM_Jobs_ListMemory)
            ->Arg(n)
            ->Iterations(1)
            ->Unit(ms);
    }
}

// The tickets of one size unencrypted in plain/tickets.db (the table as the
// file declares it, every row as stored), then plain/words.txt: each searched
// word with the rows the component finds for it. Made once; the words last,
// so that their presence says the copy is complete. The installation's folder
// is printed on the standard output, for the reference program's --copy.
void writePlainCopy(const Demo& d)
{
    const QDir plain(QDir(d.folder).filePath(QStringLiteral("plain")));
    const QString words = plain.filePath(QStringLiteral("words.txt"));
    std::printf("%s\n", qPrintable(d.folder));
    if (QFile::exists(words))
        return;
    std::fprintf(stderr, "copying %lld closed tickets into %s\n", d.closed,
                 qPrintable(plain.path()));
    QDir().mkpath(plain.path());
    const QString copy = plain.filePath(QStringLiteral("tickets.db"));
    QFile::remove(copy);
    // An empty file is an empty database; the component's connection attaches
    // only files that exist (it opens its own without creating).
    QFile(copy).open(QIODevice::WriteOnly);
    auto db = makeSqlCipherConnection(d.db(), d.ini());
    db->open();
    QString table = db->execute(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = "
                                               "'table' AND name = 'tblTickets'"))
                        .rows.value(0)
                        .value(0)
                        .toString();
    table.replace(QRegularExpression(QStringLiteral("^CREATE TABLE\\s+\"?tblTickets\"?")),
                  QStringLiteral("CREATE TABLE plain.tblTickets"));
    // An attached file with an empty key is written unencrypted.
    db->execute(QStringLiteral("ATTACH DATABASE ? AS plain KEY ''"), {copy});
    db->beginWrite();
    db->execute(table);
    db->execute(QStringLiteral("INSERT INTO plain.tblTickets SELECT * FROM main.tblTickets "
                               "ORDER BY ID"));
    db->commit();
    db->execute(QStringLiteral("DETACH DATABASE plain"));
    db->close();

    QSaveFile out(words);
    if (!out.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(words));
        std::abort();
    }
    Jobs jobs;
    for (const int kind : {int(Single), int(Percent1), int(Percent4), int(Percent9), EveryWord}) {
        const QString word = wordOf(d, kind);
        const int rows = jobs.SearchProblem(word)->rowCount();
        out.write(QStringLiteral("%1\t%2\t%3\n").arg(kind).arg(word).arg(rows).toUtf8());
    }
    out.commit();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (app.arguments().contains(QStringLiteral("--plain-copy"))) {
        for (const qint64 n : sizes())
            writePlainCopy(demo(n));
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    registerAll();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
