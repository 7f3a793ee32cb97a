// The knowledge-base search's reference, what a user would pick for a
// substring search over the same tickets: plain SQLite 3.40, unencrypted, an
// FTS5 trigram index over the closed tickets' Problem, every column of every
// found row read. Beside it the same engine's warm LIKE scan of the table.
//
// The tickets are an unencrypted copy of a demonstration installation, made by
// the component's own benchmark (`bench_engine --plain-copy`) in
// <folder>/plain/tickets.db with the searched words in <folder>/plain/words.txt
// ("kind<TAB>word<TAB>rows" a line, kinds numbered as bench_engine numbers
// them). The index is built into the copy at the first run and kept.
//
//   bench_search_reference --copy=<folder>[,<folder>...] [benchmark flags]
//
// This program links neither the component nor SQLCipher: the two engines
// never share a process (it refuses to run on an engine with a codec).
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sqlite3.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

[[noreturn]] void fail(const std::string& what)
{
    std::fprintf(stderr, "bench_search_reference: %s\n", what.c_str());
    std::exit(2);
}

struct Word
{
    int kind = 0;
    std::string text;
    long long rows = 0;
};

// One copy: its connection, kept open with a page cache for the whole file
// and warmed, and its words.
class Copy
{
public:
    explicit Copy(const std::string& folder) : m_folder(folder)
    {
        const std::string path = folder + "/plain/tickets.db";
        struct stat st
        {
        };
        if (::stat(path.c_str(), &st) != 0)
            fail(path + " is missing: run bench_engine --plain-copy first");
        if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            fail(path + ": " + sqlite3_errmsg(m_db));
        readWords(folder + "/plain/words.txt");
        closed = scalar("SELECT count(*) FROM tblTickets WHERE Status = 'CLOSED'");
        if (scalar("SELECT count(*) FROM sqlite_master WHERE name = 'ftsProblem'") == 0)
            buildIndex();
        // Room for every page of the file (index included), then every page read once.
        ::stat(path.c_str(), &st);
        exec("PRAGMA cache_size = -" + std::to_string(st.st_size / 1024 + 65536));
        scalar("SELECT sum(length(Problem) + length(Solution)) FROM tblTickets");
        scalar("SELECT sum(length(block)) FROM ftsProblem_data");
    }
    ~Copy()
    {
        for (auto& [sql, stmt] : m_stmts)
            sqlite3_finalize(stmt);
        sqlite3_close_v2(m_db);
    }
    Copy(const Copy&) = delete;
    Copy& operator=(const Copy&) = delete;

    long long closed = 0;
    std::map<int, Word> words;

    // Runs a prepared statement with one text bound and reads every column
    // of every row as its type gives it; answers the rows.
    long long run(const std::string& sql, const std::string& param)
    {
        sqlite3_stmt*& stmt = m_stmts[sql];
        if (!stmt && sqlite3_prepare_v2(m_db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
            fail(sql + ": " + sqlite3_errmsg(m_db));
        sqlite3_reset(stmt);
        sqlite3_bind_text(stmt, 1, param.data(), int(param.size()), SQLITE_TRANSIENT);
        long long rows = 0;
        int rc = 0;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            for (int c = 0, n = sqlite3_column_count(stmt); c < n; ++c) {
                switch (sqlite3_column_type(stmt, c)) {
                case SQLITE_INTEGER:
                    benchmark::DoNotOptimize(sqlite3_column_int64(stmt, c));
                    break;
                case SQLITE_FLOAT:
                    benchmark::DoNotOptimize(sqlite3_column_double(stmt, c));
                    break;
                case SQLITE_NULL:
                    break;
                default:
                    benchmark::DoNotOptimize(sqlite3_column_text(stmt, c));
                    benchmark::DoNotOptimize(sqlite3_column_bytes(stmt, c));
                }
            }
            ++rows;
        }
        if (rc != SQLITE_DONE)
            fail(sql + ": " + sqlite3_errmsg(m_db));
        return rows;
    }

private:
    void exec(const std::string& sql)
    {
        char* err = nullptr;
        if (sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK)
            fail(sql + ": " + (err ? err : "?"));
    }

    long long scalar(const std::string& sql)
    {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
            fail(sql + ": " + sqlite3_errmsg(m_db));
        long long value = 0;
        if (sqlite3_step(stmt) == SQLITE_ROW)
            value = sqlite3_column_int64(stmt, 0);
        sqlite3_finalize(stmt);
        return value;
    }

    void readWords(const std::string& path)
    {
        std::ifstream in(path);
        if (!in)
            fail(path + " is missing: run bench_engine --plain-copy first");
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            Word w;
            std::string kind, rows;
            if (std::getline(fields, kind, '\t') && std::getline(fields, w.text, '\t') &&
                std::getline(fields, rows)) {
                w.kind = std::stoi(kind);
                w.rows = std::stoll(rows);
                words[w.kind] = w;
            }
        }
    }

    // The closed tickets' problems, indexed by their record number; the index
    // holds no copy of the text (it reads it from the table when asked).
    void buildIndex()
    {
        const auto start = std::chrono::steady_clock::now();
        std::fprintf(stderr, "building the FTS5 trigram index of %s (%lld closed tickets)\n",
                     m_folder.c_str(), closed);
        exec("BEGIN");
        exec("CREATE VIRTUAL TABLE ftsProblem USING fts5(Problem, content='tblTickets', "
             "content_rowid='ID', tokenize='trigram')");
        exec("INSERT INTO ftsProblem (rowid, Problem) SELECT ID, Problem FROM tblTickets WHERE "
             "Status = 'CLOSED'");
        exec("INSERT INTO ftsProblem (ftsProblem) VALUES ('optimize')");
        exec("COMMIT");
        exec("VACUUM");
        std::fprintf(
            stderr, "built in %.0f s\n",
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }

    std::string m_folder;
    sqlite3* m_db = nullptr;
    std::map<std::string, sqlite3_stmt*> m_stmts;
};

std::vector<std::unique_ptr<Copy>>& copies()
{
    static std::vector<std::unique_ptr<Copy>> all;
    return all;
}

// The found rows joined to the table in the index's order (record numbers
// ascending); a phrase of the trigram tokenizer matches its text anywhere,
// in any letter case.
const std::string FtsSearch =
    "SELECT t.* FROM ftsProblem CROSS JOIN tblTickets t ON t.ID = ftsProblem.rowid "
    "WHERE ftsProblem MATCH ?1 AND t.Status = 'CLOSED'";
// The specified query, a pass over the table.
const std::string LikeScan = "SELECT * FROM tblTickets WHERE Status = 'CLOSED' AND Problem LIKE ?1";

std::string phrase(const std::string& word)
{
    std::string out = "\"";
    for (char c : word) {
        out += c;
        if (c == '"')
            out += '"';
    }
    return out + "\"";
}

void timed(benchmark::State& state, Copy& copy, const Word& word, const std::string& sql,
           const std::string& param)
{
    long long rows = copy.run(sql, param); // warm, as the component's kept object is
    for (auto _ : state)
        rows = copy.run(sql, param);
    state.counters["rows"] = double(rows);
    state.counters["expected_rows"] = double(word.rows);
    state.SetLabel("\"" + word.text + "\"");
}

void registerAll()
{
    for (auto& copy : copies()) {
        Copy* c = copy.get();
        for (const auto& [kind, word] : c->words) {
            const Word w = word;
            benchmark::RegisterBenchmark(
                "BM_Fts5_Search",
                [c, w](benchmark::State& state) { timed(state, *c, w, FtsSearch, phrase(w.text)); })
                ->Args({c->closed, kind})
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark("BM_Plain_LikeScan",
                                         [c, w](benchmark::State& state) {
                                             timed(state, *c, w, LikeScan, "%" + w.text + "%");
                                         })
                ->Args({c->closed, kind})
                ->Unit(benchmark::kMillisecond);
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (sqlite3_compileoption_used("SQLITE_HAS_CODEC") || sqlite3_compileoption_used("HAS_CODEC"))
        fail("this engine has a codec: the reference must run on plain SQLite");
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--copy=", 0) == 0) {
            std::stringstream folders(arg.substr(7));
            std::string folder;
            while (std::getline(folders, folder, ','))
                if (!folder.empty())
                    copies().push_back(std::make_unique<Copy>(folder));
        } else {
            rest.push_back(argv[i]);
        }
    }
    if (copies().empty())
        fail("usage: bench_search_reference --copy=<folder>[,<folder>...] [benchmark flags]");
    int n = int(rest.size());
    benchmark::Initialize(&n, rest.data());
    benchmark::AddCustomContext("sqlite", sqlite3_libversion());
    registerAll();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
