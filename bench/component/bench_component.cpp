// Benchmarks of the data component on demonstration databases:
//  - SearchProblem over 100,000 closed tickets, each call with its own fresh
//    connection, against the same LIKE query prepared once on a connection that
//    stays open with a warm page cache;
//  - key look-up and VerifyData with 10,000 tickets;
//  - the same per-call cycles on copies of those databases written with other
//    cipher page sizes, to choose the page size by measurement.
#include "Database.h"
#include "Installation.h"
#include "Jobs.h"
#include "Recordset.h"
#include "SearchIndex.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>
#include <sqlcipher/sqlite3.h>

namespace {

struct Demo
{
    QTemporaryDir dir;
    explicit Demo(int closed)
    {
        QString error;
        const Installation::DemoSize size{12, 40, 60, closed / 20, closed};
        if (!Installation::create(dir.path(), &error) ||
            !Installation::fillDemoData(dir.path(), size, 1, &error)) {
            std::fprintf(stderr, "cannot build the demonstration database: %s\n",
                         qPrintable(error));
            std::abort();
        }
    }
    QString db() const { return QDir(dir.path()).filePath(QStringLiteral("mdb/tessaly.db")); }
    QString ini() const { return QDir(dir.path()).filePath(QStringLiteral("corvane.ini")); }

    // The same database written with another cipher page size (made once).
    QString db(int pageSize)
    {
        if (pageSize == Storage::CipherPageSize)
            return db();
        const QString copy =
            QDir(dir.path()).filePath(QStringLiteral("mdb/tessaly-%1.db").arg(pageSize));
        if (QFile::exists(copy))
            return copy;
        sqlite3* raw = nullptr;
        sqlite3_open_v2(QFile::encodeName(db()).constData(), &raw,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        const QByteArray key = "x'" + Storage::readKey(ini()) + "'";
        sqlite3_key(raw, key.constData(), int(key.size()));
        const QByteArray sql =
            "PRAGMA cipher_page_size = " + QByteArray::number(Storage::CipherPageSize) +
            "; ATTACH DATABASE '" + QFile::encodeName(copy) + "' AS copy KEY \"" + key +
            "\"; PRAGMA copy.cipher_page_size = " + QByteArray::number(pageSize) +
            "; SELECT sqlcipher_export('copy'); DETACH DATABASE copy;";
        char* error = nullptr;
        if (sqlite3_exec(raw, sql.constData(), nullptr, nullptr, &error) != SQLITE_OK) {
            std::fprintf(stderr, "cannot copy the database: %s\n", error);
            std::abort();
        }
        sqlite3_close_v2(raw);
        // The export leaves out the planner statistic; write it again.
        auto conn = makeSqlCipherConnection(copy, ini(), false, pageSize);
        conn->open();
        for (const char* statement :
             {"ANALYZE tblConfig", "DELETE FROM sqlite_stat1 WHERE idx = 'ixTicketsStatus'",
              "INSERT INTO sqlite_stat1 (tbl, idx, stat) VALUES ('tblTickets', "
              "'ixTicketsStatus', '100000 100000 1')"})
            conn->execute(QString::fromUtf8(statement));
        conn->close();
        std::fprintf(stderr, "page size %d: file %lld MB\n", pageSize,
                     QFile(copy).size() / 1000000);
        return copy;
    }
};

Demo& large()
{
    static Demo demo(100000);
    return demo;
}

Demo& desk()
{
    static Demo demo(10000);
    return demo;
}

// From broad (several per cent of the tickets) to selective (a model, an error code).
const char* const kWords[] = {"printer", "licence", "VPN", "LaserJet M404", "0x800CCC0E"};

// The engine on its own: one connection, kept open, page cache large enough
// for the whole file, the statement prepared once.
class OpenEngine
{
public:
    OpenEngine(Demo& demo, int pageSize, const char* sql)
    {
        sqlite3_open_v2(QFile::encodeName(demo.db(pageSize)).constData(), &m_db,
                        SQLITE_OPEN_READWRITE, nullptr);
        const QByteArray raw = "x'" + Storage::readKey(demo.ini()) + "'";
        sqlite3_key(m_db, raw.constData(), int(raw.size()));
        sqlite3_exec(m_db,
                     ("PRAGMA cipher_page_size = " + QByteArray::number(pageSize) +
                      "; PRAGMA cache_size = -400000;")
                         .constData(),
                     nullptr, nullptr, nullptr);
        sqlite3_prepare_v2(m_db, sql, -1, &m_stmt, nullptr);
    }
    ~OpenEngine()
    {
        sqlite3_finalize(m_stmt);
        sqlite3_close_v2(m_db);
    }
    // Runs the statement with the pattern; reads every column of every row.
    int run(const QByteArray& pattern)
    {
        sqlite3_reset(m_stmt);
        sqlite3_bind_text(m_stmt, 1, pattern.constData(), int(pattern.size()), SQLITE_TRANSIENT);
        int rows = 0;
        while (sqlite3_step(m_stmt) == SQLITE_ROW) {
            for (int c = 0, n = sqlite3_column_count(m_stmt); c < n; ++c)
                benchmark::DoNotOptimize(sqlite3_column_text(m_stmt, c));
            ++rows;
        }
        return rows;
    }

private:
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_stmt = nullptr;
};

void BM_SearchProblem(benchmark::State& state)
{
    Jobs::setProgramFolder(large().dir.path());
    const QString word = QString::fromUtf8(kWords[state.range(0)]);
    state.SetLabel(kWords[state.range(0)]);
    Jobs jobs;
    qsizetype rows = 0;
    for (auto _ : state) {
        auto list = jobs.SearchProblem(word);
        rows = list ? list->rowCount() : -1;
        benchmark::DoNotOptimize(list);
    }
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_SearchProblem)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

// The component's search cycle (what Jobs::SearchProblem does) on a file of
// the given page size: open, one transaction, the search, close, detached list.
void BM_SearchProblemPageSize(benchmark::State& state)
{
    const QString word = QString::fromUtf8(kWords[state.range(0)]);
    const int pageSize = int(state.range(1));
    const QString path = large().db(pageSize);
    state.SetLabel(kWords[state.range(0)]);
    qsizetype rows = 0;
    for (auto _ : state) {
        auto db = makeSqlCipherConnection(path, large().ini(), false, pageSize);
        db->open();
        db->begin();
        DbResult r = SearchIndex::search(*db, QLatin1Char('%') + word + QLatin1Char('%'));
        db->commit();
        db->close();
        Storage::fromStorage(r);
        Recordset list(std::move(r.columns), std::move(r.rows));
        rows = list.rowCount();
        benchmark::DoNotOptimize(list);
    }
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_SearchProblemPageSize)
    ->ArgsProduct({{0, 1, 2, 3, 4}, {4096, 8192, 16384}})
    ->Unit(benchmark::kMillisecond);

void BM_SameLikeOnOpenConnection(benchmark::State& state)
{
    OpenEngine engine(large(), int(state.range(1)),
                      "SELECT * FROM tblTickets WHERE Status = 'CLOSED' AND Problem LIKE ?");
    const QByteArray pattern = QByteArray("%") + kWords[state.range(0)] + "%";
    state.SetLabel(kWords[state.range(0)]);
    engine.run(pattern); // warms the page cache
    int rows = 0;
    for (auto _ : state)
        rows = engine.run(pattern);
    state.counters["rows"] = rows;
}
BENCHMARK(BM_SameLikeOnOpenConnection)
    ->ArgsProduct({{0, 1, 2, 3, 4}, {Storage::CipherPageSize}})
    ->Unit(benchmark::kMillisecond);

// What the search table saves: the plain query on a fresh connection per call.
void BM_SameLikeOnFreshConnection(benchmark::State& state)
{
    const QByteArray pattern = QByteArray("%") + kWords[state.range(0)] + "%";
    state.SetLabel(kWords[state.range(0)]);
    for (auto _ : state) {
        auto db = makeSqlCipherConnection(large().db(), large().ini());
        db->open();
        db->begin();
        auto r = db->execute(
            QStringLiteral("SELECT * FROM tblTickets WHERE Status = 'CLOSED' AND Problem LIKE ?"),
            {QString::fromUtf8(pattern)});
        db->commit();
        db->close();
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_SameLikeOnFreshConnection)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_FetchTicketID(benchmark::State& state)
{
    Jobs::setProgramFolder(desk().dir.path());
    Jobs jobs;
    for (auto _ : state) {
        auto list = jobs.FetchTicketID();
        benchmark::DoNotOptimize(list);
    }
}
BENCHMARK(BM_FetchTicketID)->Unit(benchmark::kMicrosecond);

void BM_VerifyData(benchmark::State& state)
{
    Jobs::setProgramFolder(desk().dir.path());
    Jobs jobs;
    const auto type = qint16(state.range(0));
    qsizetype rows = 0;
    for (auto _ : state) {
        auto list = jobs.VerifyData(type);
        rows = list ? list->rowCount() : -1;
        benchmark::DoNotOptimize(list);
    }
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_VerifyData)->Arg(1)->Arg(2)->Arg(3)->Arg(6)->Unit(benchmark::kMicrosecond);

// The key look-up (0) and VerifyData(2) (1) cycles on files of other page sizes.
void BM_PerCallPageSize(benchmark::State& state)
{
    const QString sql = state.range(0) == 0
                            ? QStringLiteral("SELECT MAX(ID) AS [NewTicketID] FROM tblTickets;")
                            : QStringLiteral("SELECT TicketID FROM tblTickets WHERE Status = "
                                             "'CLOSED';");
    const int pageSize = int(state.range(1));
    const QString path = desk().db(pageSize);
    state.SetLabel(state.range(0) == 0 ? "FetchTicketID" : "VerifyData(2)");
    for (auto _ : state) {
        auto db = makeSqlCipherConnection(path, desk().ini(), false, pageSize);
        db->open();
        db->begin();
        DbResult r = db->execute(sql);
        db->commit();
        db->close();
        Storage::fromStorage(r);
        Recordset list(std::move(r.columns), std::move(r.rows));
        benchmark::DoNotOptimize(list);
    }
}
BENCHMARK(BM_PerCallPageSize)
    ->ArgsProduct({{0, 1}, {4096, 8192, 16384}})
    ->Unit(benchmark::kMicrosecond);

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
