// Benchmarks of the data component on demonstration databases:
//  - Size/<closed tickets>/...: the calls that grow with the history
//    (LoadOpenTickets, VerifyData(2), SearchProblem for words in one ticket, in
//    about 1, 4 and 9 per cent of the tickets and in every ticket) on databases
//    made by the demonstration generator and kept in bench-data between runs,
//    each call side by side with the raw engine running the same statement on
//    a warm connection, in the same iterations. 100,000 closed tickets always;
//    1,000,000 with CORVANE_BENCH_LARGE=1; other sizes with --sizes=N,N;
//  - SearchProblem over 100,000 closed tickets, each call with its own fresh
//    connection, against the same LIKE query prepared once on a connection that
//    stays open with a warm page cache;
//  - key look-up and VerifyData with 10,000 tickets; the kept connection's
//    check before each call against a write of the same run;
//  - the same per-call cycles on copies of those databases written with other
//    cipher page sizes, to choose the page size by measurement.
#include "BenchDemo.h"
#include "DbConnection.h"
#include "DemoData.h"
#include "Installation.h"
#include "Jobs.h"
#include "Recordset.h"
#include "SearchIndex.h"
#include "SqlCipherConnection.h"
#include "Storage.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <malloc.h>
#include <map>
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
        QString copy = QDir(dir.path()).filePath(QStringLiteral("mdb/tessaly-%1.db").arg(pageSize));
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
        Recordset list(std::move(r.columns), r.rows);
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

// What the kept connection's check costs each call (is the file, its first
// page, its bits and its folder as the connection's own last write left them,
// and the key setting the same), against a write of the same run on the same
// connection: AddTicket with 10,000 tickets (write_us, one new ticket a call,
// as many as checks up to 200). ratio: check / write.
void BM_KeptConnectionCheck(benchmark::State& state)
{
    Jobs::setProgramFolder(desk().dir.path());
    Jobs jobs;
    jobs.FetchTicketID(); // opened and kept
    DbConnection& db = *jobs.conDataBase;
    using Clock = std::chrono::steady_clock;
    double checkSeconds = 0, writeSeconds = 0;
    qint64 checks = 0, writes = 0;
    for (auto _ : state) {
        ++checks;
        const auto t0 = Clock::now();
        const bool current = db.isCurrent();
        const auto t1 = Clock::now();
        if (!current)
            state.SkipWithError("the kept connection was not current");
        checkSeconds += std::chrono::duration<double>(t1 - t0).count();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        if (writes < 200 && writes * 1000 < checks) {
            QStringList text = BenchDemo::newTicket(++writes);
            QList<QDateTime> dates{QDateTime::currentDateTime(), QDateTime::currentDateTime()};
            const auto t2 = Clock::now();
            if (!jobs.AddTicket(text, dates))
                state.SkipWithError("AddTicket failed");
            writeSeconds += std::chrono::duration<double>(Clock::now() - t2).count();
        }
    }
    const double check = checkSeconds / double(state.iterations());
    const double write = writes > 0 ? writeSeconds / double(writes) : 0;
    state.counters["write_us"] = 1e6 * write;
    state.counters["writes"] = double(writes);
    state.counters["ratio"] = write > 0 ? check / write : 0;
}
BENCHMARK(BM_KeptConnectionCheck)->UseManualTime()->MinTime(2.0)->Unit(benchmark::kMicrosecond);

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
        Recordset list(std::move(r.columns), r.rows);
        benchmark::DoNotOptimize(list);
    }
}
BENCHMARK(BM_PerCallPageSize)
    ->ArgsProduct({{0, 1}, {4096, 8192, 16384}})
    ->Unit(benchmark::kMicrosecond);

// ---------------------------------------------------------------------------
// Sizes

QString benchDataFolder()
{
    const QByteArray env = qgetenv("CORVANE_BENCH_DATA");
    return env.isEmpty() ? QStringLiteral(CORVANE_BENCH_DATA) : QString::fromLocal8Bit(env);
}

// The raw engine: one connection kept open with a page cache for the whole
// file, one statement prepared once, every column of every row read as text.
class RawEngine
{
public:
    RawEngine(const QString& db, const QString& ini, const QByteArray& sql)
    {
        sqlite3_open_v2(QFile::encodeName(db).constData(), &m_db, SQLITE_OPEN_READONLY, nullptr);
        const QByteArray key = "x'" + Storage::readKey(ini) + "'";
        sqlite3_key(m_db, key.constData(), int(key.size()));
        sqlite3_exec(m_db,
                     ("PRAGMA cipher_page_size = " + QByteArray::number(Storage::CipherPageSize) +
                      "; PRAGMA cache_size = -3000000;")
                         .constData(),
                     nullptr, nullptr, nullptr);
        if (sqlite3_prepare_v2(m_db, sql.constData(), -1, &m_stmt, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "raw engine: %s\n", sqlite3_errmsg(m_db));
            std::abort();
        }
    }
    ~RawEngine()
    {
        sqlite3_finalize(m_stmt);
        sqlite3_close_v2(m_db);
    }
    RawEngine(const RawEngine&) = delete;
    RawEngine& operator=(const RawEngine&) = delete;

    // Runs the statement (with the pattern when it takes one); the rows read.
    qint64 run(const QByteArray& pattern = QByteArray())
    {
        sqlite3_reset(m_stmt);
        if (!pattern.isNull())
            sqlite3_bind_text(m_stmt, 1, pattern.constData(), int(pattern.size()),
                              SQLITE_TRANSIENT);
        qint64 rows = 0;
        while (sqlite3_step(m_stmt) == SQLITE_ROW) {
            for (int c = 0, n = sqlite3_column_count(m_stmt); c < n; ++c)
                benchmark::DoNotOptimize(sqlite3_column_text(m_stmt, c));
            ++rows;
        }
        return rows;
    }
    // The first column of the first row (for counts).
    qint64 first(const QByteArray& pattern)
    {
        sqlite3_reset(m_stmt);
        sqlite3_bind_text(m_stmt, 1, pattern.constData(), int(pattern.size()), SQLITE_TRANSIENT);
        return sqlite3_step(m_stmt) == SQLITE_ROW ? sqlite3_column_int64(m_stmt, 0) : -1;
    }

private:
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_stmt = nullptr;
};

const char* const kLikeSql = "SELECT * FROM tblTickets WHERE Status = 'CLOSED' AND Problem LIKE ?";
const char* const kCountSql =
    "SELECT COUNT(*) FROM tblTickets WHERE Status = 'CLOSED' AND Problem LIKE ?";

QByteArray patternOf(const QString& word)
{
    return "%" + word.toUtf8() + "%";
}

// The searched words of one size: their names in the benchmarks, the word and
// the closed tickets whose problem holds it (by the specified LIKE).
struct SearchWord
{
    QString name;
    QString word;
    qint64 tickets = 0;
};

// Shares of the tickets sought for the search words ("" is a word in one ticket).
const struct
{
    const char* name;
    double share;
} kShares[] = {{"one", 0.0}, {"1pc", 0.01}, {"4pc", 0.04}, {"9pc", 0.09}, {"every", 1.0}};

// Open tickets at every size: the desk's current work does not grow with its
// history, and the calls that read it must not either.
constexpr int OpenTickets = 500;

// A demonstration database of the given number of closed tickets and 500
// open ones made by the current generator, kept in bench-data under
// the generator's version and the page size so that re-runs need not make it
// again. The words searched are chosen from the generator's word counts once
// and kept beside it.
class SizedDemo
{
public:
    explicit SizedDemo(int closed)
        : m_folder(QDir(benchDataFolder())
                       .filePath(QStringLiteral("demo-v%1-p%2-%3-%4")
                                     .arg(DemoData::Version)
                                     .arg(Storage::CipherPageSize)
                                     .arg(closed)
                                     .arg(OpenTickets)))
    {
        if (!readWords())
            make(closed);
    }
    QString folder() const { return m_folder; }
    QString db() const { return QDir(m_folder).filePath(QStringLiteral("mdb/tessaly.db")); }
    QString ini() const { return QDir(m_folder).filePath(QStringLiteral("corvane.ini")); }
    const SearchWord& word(const QString& name) const
    {
        for (const SearchWord& w : m_words)
            if (w.name == name)
                return w;
        std::fprintf(stderr, "no search word %s\n", qPrintable(name));
        std::abort();
    }

private:
    QString wordsFile() const { return QDir(m_folder).filePath(QStringLiteral("words.tsv")); }

    bool readWords()
    {
        QFile f(wordsFile());
        if (!QFile::exists(db()) || !f.open(QIODevice::ReadOnly | QIODevice::Text))
            return false;
        QTextStream in(&f);
        while (!in.atEnd()) {
            const QStringList parts = in.readLine().split(QLatin1Char('\t'));
            if (parts.size() == 3)
                m_words.push_back({parts[0], parts[1], parts[2].toLongLong()});
        }
        return m_words.size() == std::size(kShares);
    }

    void make(int closed)
    {
        QDir(m_folder).removeRecursively();
        QDir().mkpath(m_folder);
        QString error;
        DemoData::Report report;
        QElapsedTimer clock;
        clock.start();
        std::fprintf(stderr, "making %d closed tickets in %s\n", closed, qPrintable(m_folder));
        qint64 lastTenth = -1;
        const Installation::DemoSize size{12, 40, 60, OpenTickets, closed};
        if (!Installation::create(m_folder, &error) ||
            !DemoData::fill(m_folder, size, 1, &error, QDate(2026, 3, 14), &report,
                            [&](const QString& step, qint64 done, qint64 total) {
                                const qint64 tenth = total ? done * 10 / total : 0;
                                if (step == QLatin1String("tickets") && tenth == lastTenth)
                                    return;
                                lastTenth = tenth;
                                std::fprintf(stderr, "  %s %lld/%lld (%.0f s)\n", qPrintable(step),
                                             static_cast<long long>(done),
                                             static_cast<long long>(total),
                                             double(clock.elapsed()) / 1000);
                            })) {
            std::fprintf(stderr, "cannot build the demonstration database: %s\n",
                         qPrintable(error));
            std::abort();
        }
        std::fprintf(stderr, "made in %.1f s: %zu distinct words, file %lld MB\n",
                     double(clock.elapsed()) / 1000, report.wordTickets.size(),
                     QFile(db()).size() / 1000000);
        chooseWords(report, closed);
        QSaveFile out(wordsFile());
        if (!out.open(QIODevice::WriteOnly | QIODevice::Text)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(wordsFile()));
            std::abort();
        }
        QTextStream text(&out);
        for (const SearchWord& w : m_words)
            text << w.name << '\t' << w.word << '\t' << w.tickets << '\n';
        text.flush();
        out.commit();
    }

    // Words of at least four letters, so that few other words hold them.
    void chooseWords(const DemoData::Report& report, int closed)
    {
        RawEngine counter(db(), ini(), kCountSql);
        auto tickets = [&](const QString& word) { return counter.first(patternOf(word)); };
        for (const auto& s : kShares) {
            SearchWord chosen{QLatin1String(s.name), QString(), -1};
            if (s.share >= 1.0) {
                chosen.word = QStringLiteral("the");
                chosen.tickets = tickets(chosen.word);
            } else if (s.share == 0.0) {
                // From the rarest end: a long word that only one ticket holds.
                int tries = 0;
                for (auto it = report.wordTickets.rbegin();
                     it != report.wordTickets.rend() && tries < 40; ++it) {
                    if (it->second != 1 || it->first.size() < 8)
                        continue;
                    ++tries;
                    if (tickets(it->first) == 1) {
                        chosen = {QLatin1String(s.name), it->first, 1};
                        break;
                    }
                }
            } else {
                // The five words nearest the share by the word counts, then the
                // one whose LIKE count is nearest.
                const double target = s.share * closed;
                std::vector<std::pair<double, QString>> near;
                for (const auto& [word, n] : report.wordTickets)
                    if (word.size() >= 4)
                        near.emplace_back(std::abs(double(n) - target), word);
                std::partial_sort(near.begin(), near.begin() + std::min<size_t>(5, near.size()),
                                  near.end());
                double best = -1;
                for (size_t i = 0; i < std::min<size_t>(5, near.size()); ++i) {
                    const qint64 n = tickets(near[i].second);
                    const double off = std::abs(double(n) - target);
                    if (best < 0 || off < best) {
                        best = off;
                        chosen = {QLatin1String(s.name), near[i].second, n};
                    }
                }
            }
            if (chosen.word.isEmpty()) {
                std::fprintf(stderr, "no word for %s\n", s.name);
                std::abort();
            }
            std::fprintf(stderr, "  %s: \"%s\" in %lld tickets\n", s.name, qPrintable(chosen.word),
                         static_cast<long long>(chosen.tickets));
            m_words.push_back(chosen);
        }
    }

    QString m_folder;
    std::vector<SearchWord> m_words;
};

SizedDemo& sized(int closed)
{
    static std::map<int, std::unique_ptr<SizedDemo>> made;
    auto& demo = made[closed];
    if (!demo)
        demo = std::make_unique<SizedDemo>(closed);
    return *demo;
}

// Bytes the allocator hands out at this moment.
double allocatedBytes()
{
    const struct mallinfo2 m = mallinfo2();
    return double(m.uordblks) + double(m.hblkhd);
}

enum class Call
{
    LoadOpenTickets,
    VerifyClosed,
    SearchProblem
};

// One call of the component and the raw engine's same statement, run in
// turns in every iteration. The time reported is the component's; counters:
// raw_ms (the raw engine), ratio (component / raw engine), rows (the
// component's list), raw_rows, KiB_per_row (memory the component's list holds,
// per row).
void sideBySide(benchmark::State& state, int closed, Call call, const QString& shareName)
{
    SizedDemo& demo = sized(closed);
    QString word;
    QByteArray sql;
    switch (call) {
    case Call::LoadOpenTickets:
        sql = "SELECT * FROM tblTickets WHERE Status = 'OPEN' ORDER BY DateIn,Dept;";
        break;
    case Call::VerifyClosed:
        sql = "SELECT TicketID FROM tblTickets WHERE Status = 'CLOSED';";
        break;
    case Call::SearchProblem: {
        const SearchWord& w = demo.word(shareName);
        word = w.word;
        sql = kLikeSql;
        state.SetLabel(QStringLiteral("\"%1\" %2 %")
                           .arg(word)
                           .arg(100.0 * double(w.tickets) / closed, 0, 'f', 2)
                           .toStdString());
        break;
    }
    }
    const QByteArray pattern = call == Call::SearchProblem ? patternOf(word) : QByteArray();
    Jobs::setProgramFolder(demo.folder());
    Jobs jobs;
    auto ours = [&] {
        switch (call) {
        case Call::LoadOpenTickets:
            return jobs.LoadOpenTickets();
        case Call::VerifyClosed:
            return jobs.VerifyData(2);
        case Call::SearchProblem:
            return jobs.SearchProblem(word);
        }
        return Jobs::List();
    };
    RawEngine raw(demo.db(), demo.ini(), sql);

    // Both warm, then the memory that one list holds.
    ours().reset();
    raw.run(pattern);
    const double before = allocatedBytes();
    Jobs::List kept = ours();
    const double held = allocatedBytes() - before;
    const qint64 rows = kept ? kept->rowCount() : -1;
    kept.reset();

    // The raw engine runs in the same iterations, but only while it has taken
    // less time than the component: a check that answers in a millisecond is
    // not held up by a raw statement that reads the whole history.
    using Clock = std::chrono::steady_clock;
    double oursSeconds = 0, rawSeconds = 0;
    qint64 rawRuns = 0, rawRows = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        Jobs::List list = ours();
        const auto t1 = Clock::now();
        benchmark::DoNotOptimize(list);
        list.reset();
        const double mine = std::chrono::duration<double>(t1 - t0).count();
        oursSeconds += mine;
        state.SetIterationTime(mine);
        if (rawRuns == 0 || rawSeconds < oursSeconds) {
            const auto t2 = Clock::now();
            rawRows = raw.run(pattern);
            rawSeconds += std::chrono::duration<double>(Clock::now() - t2).count();
            ++rawRuns;
        }
    }
    const double oursMean = oursSeconds / double(state.iterations());
    const double rawMean = rawSeconds / double(rawRuns);
    state.counters["raw_ms"] = 1000 * rawMean;
    state.counters["raw_runs"] = double(rawRuns);
    state.counters["ratio"] = rawMean > 0 ? oursMean / rawMean : 0;
    state.counters["rows"] = double(rows);
    state.counters["raw_rows"] = double(rawRows);
    state.counters["KiB_per_row"] = rows > 0 ? held / 1024 / double(rows) : 0;
}

void registerSizes(const std::vector<int>& sizes)
{
    for (const int closed : sizes) {
        const std::string prefix = "Size/" + std::to_string(closed) + "/";
        benchmark::RegisterBenchmark((prefix + "LoadOpenTickets").c_str(), sideBySide, closed,
                                     Call::LoadOpenTickets, QString())
            ->UseManualTime()
            ->MinTime(1.0)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((prefix + "VerifyData2").c_str(), sideBySide, closed,
                                     Call::VerifyClosed, QString())
            ->UseManualTime()
            ->MinTime(1.0)
            ->Unit(benchmark::kMillisecond);
        for (const auto& s : kShares)
            benchmark::RegisterBenchmark((prefix + "SearchProblem/" + s.name).c_str(), sideBySide,
                                         closed, Call::SearchProblem, QLatin1String(s.name))
                ->UseManualTime()
                ->MinTime(1.0)
                ->Unit(benchmark::kMillisecond);
    }
}

// 100,000 closed tickets; 1,000,000 as well with CORVANE_BENCH_LARGE=1;
// --sizes=N,N (taken out of the arguments) in their place.
std::vector<int> sizesAsked(int& argc, char** argv)
{
    std::vector<int> sizes{100000};
    if (qgetenv("CORVANE_BENCH_LARGE") == "1")
        sizes.push_back(1000000);
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (!arg.startsWith("--sizes="))
            continue;
        sizes.clear();
        for (const QByteArray& n : arg.mid(8).split(','))
            if (n.toInt() > 0)
                sizes.push_back(n.toInt());
        for (int j = i; j + 1 < argc; ++j)
            argv[j] = argv[j + 1];
        --argc;
        --i;
    }
    return sizes;
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<int> sizes = sizesAsked(argc, argv);
    QCoreApplication app(argc, argv);
    registerSizes(sizes);
    QFile load(QStringLiteral("/proc/loadavg"));
    if (load.open(QIODevice::ReadOnly))
        benchmark::AddCustomContext("loadavg", load.readAll().trimmed().toStdString());
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
