// Benchmarks of the data component on demonstration databases:
//  - SearchProblem over 100,000 closed tickets, each call with its own fresh
//    connection, against the same LIKE query prepared once on a connection that
//    stays open with a warm page cache;
//  - key look-up and VerifyData with 10,000 tickets.
#include "Database.h"
#include "Installation.h"
#include "Jobs.h"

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
    OpenEngine(const Demo& demo, const char* sql)
    {
        sqlite3_open_v2(QFile::encodeName(demo.db()).constData(), &m_db, SQLITE_OPEN_READWRITE,
                        nullptr);
        const QByteArray raw = "x'" + Storage::readKey(demo.ini()) + "'";
        sqlite3_key(m_db, raw.constData(), int(raw.size()));
        sqlite3_exec(m_db,
                     ("PRAGMA cipher_page_size = " + QByteArray::number(Storage::CipherPageSize) +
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

void BM_SameLikeOnOpenConnection(benchmark::State& state)
{
    OpenEngine engine(large(),
                      "SELECT * FROM tblTickets WHERE Status = 'CLOSED' AND Problem LIKE ?");
    const QByteArray pattern = QByteArray("%") + kWords[state.range(0)] + "%";
    state.SetLabel(kWords[state.range(0)]);
    engine.run(pattern); // warms the page cache
    int rows = 0;
    for (auto _ : state)
        rows = engine.run(pattern);
    state.counters["rows"] = rows;
}
BENCHMARK(BM_SameLikeOnOpenConnection)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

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
