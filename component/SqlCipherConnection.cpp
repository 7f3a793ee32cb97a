#include "SqlCipherConnection.h"

#include "AppError.h"
#include "EngineOps.h"
#include "Handle.h"
#include "Hardening.h"
#include "NameOrder.h"
#include "TextMatch.h"

#include <QCryptographicHash>
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTime>
#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <sqlcipher/sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

bool matchText(const TextMatch::LikePattern& pattern, sqlite3_value* value)
{
    if (pattern.matchesEverything())
        return true;
    const auto* s = reinterpret_cast<const char*>(sqlite3_value_text(value));
    return pattern.matchesUtf8(
        std::string_view(s ? s : "", static_cast<size_t>(sqlite3_value_bytes(value))));
}

// The engine's LIKE with case folding for every letter, not only ASCII.
void likeFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    char32_t escape = 0;
    if (argc == 3) {
        std::u32string esc;
        const auto* e = reinterpret_cast<const char*>(sqlite3_value_text(argv[2]));
        TextMatch::foldUtf8(e ? e : "", esc);
        if (esc.size() != 1) {
            sqlite3_result_error(ctx, "ESCAPE expression must be a single character", -1);
            return;
        }
        escape = esc[0];
    }
    // The pattern is compiled once per statement and kept by the engine.
    if (const auto* pattern = static_cast<TextMatch::LikePattern*>(sqlite3_get_auxdata(ctx, 0))) {
        sqlite3_result_int(ctx, matchText(*pattern, argv[1]) ? 1 : 0);
        return;
    }
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    auto compiled = std::make_unique<TextMatch::LikePattern>(
        std::string_view(p ? p : "", static_cast<size_t>(sqlite3_value_bytes(argv[0]))), escape);
    const bool matched = matchText(*compiled, argv[1]);
    sqlite3_set_auxdata(ctx, 0, compiled.release(), [](void* x) {
        std::unique_ptr<TextMatch::LikePattern>(static_cast<TextMatch::LikePattern*>(x));
    });
    sqlite3_result_int(ctx, matched ? 1 : 0);
}

int namesCollation(void*, int aSize, const void* a, int bSize, const void* b)
{
    return NameOrder::compareUtf8(static_cast<const char*>(a), aSize, static_cast<const char*>(b),
                                  bSize);
}

// A connection whose file was cut, overwritten or replaced under it must not
// copy its log into that file when it closes: the engine's last close would
// write the log's pages over what is there now and delete the log. The file's
// methods are swapped for ones that refuse the lock and the writes of that
// copy; everything else still goes to the engine's own methods.
namespace Seal {

std::mutex& guard()
{
    static std::mutex m;
    return m;
}
std::map<sqlite3_file*, const sqlite3_io_methods*>& originals()
{
    static std::map<sqlite3_file*, const sqlite3_io_methods*> m;
    return m;
}

const sqlite3_io_methods* original(sqlite3_file* file)
{
    const std::lock_guard lock(guard());
    return originals().at(file);
}

int refuseWrite(sqlite3_file*, const void*, int, sqlite3_int64)
{
    return SQLITE_IOERR_WRITE;
}

int refuseTruncate(sqlite3_file*, sqlite3_int64)
{
    return SQLITE_IOERR_TRUNCATE;
}

// The exclusive lock is what lets the last connection copy the log.
int lock(sqlite3_file* file, int level)
{
    if (level >= SQLITE_LOCK_RESERVED)
        return SQLITE_BUSY;
    return original(file)->xLock(file, level);
}

int close(sqlite3_file* file)
{
    const sqlite3_io_methods* methods = nullptr;
    {
        const std::lock_guard lock(guard());
        methods = originals().at(file);
        originals().erase(file);
    }
    file->pMethods = methods;
    return methods->xClose(file);
}

void seal(sqlite3* db)
{
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file ||
        !file->pMethods || file->pMethods->xClose == &close)
        return;
    const std::lock_guard lock(guard());
    static std::map<const sqlite3_io_methods*, sqlite3_io_methods> sealed;
    auto [at, made] = sealed.try_emplace(file->pMethods, *file->pMethods);
    if (made) {
        at->second.xClose = &close;
        at->second.xWrite = &refuseWrite;
        at->second.xTruncate = &refuseTruncate;
        at->second.xLock = &Seal::lock;
    }
    originals()[file] = file->pMethods;
    file->pMethods = &at->second;
}

} // namespace Seal

// The few statements written here (the key's page size, the cache, the journal
// mode, transaction control and the check that the key opens a database) are
// the embedded engine itself, not the SQL the component speaks: those live in
// sql/, by dialect.
class SqlCipherConnection final : public DbConnection
{
public:
    SqlCipherConnection(QString databasePath, QString settingsPath, bool create, int pageSize,
                        int pageCacheKiB)
        : m_path(std::move(databasePath)), m_settings(std::move(settingsPath)),
          m_file(QFile::encodeName(m_path)),
          m_folder(QFile::encodeName(QFileInfo(m_path).absolutePath())), m_create(create),
          m_pageSize(pageSize), m_pageCacheKiB(pageCacheKiB)
    {
    }
    ~SqlCipherConnection() override { close(); }

    void open() override
    {
        if (m_db)
            throw AppError(3705,
                           QStringLiteral("Operation is not allowed when the object is open."));
        // Taken before the files are read: a file replaced or changed meanwhile
        // then differs at the next check and the connection is opened afresh.
        m_state = fileState();
        m_settled = false;
        QByteArray key = Storage::readKey(m_settings);
        m_keyDigest = digest(key);
        if (key.isEmpty())
            throw AppError(AppError::FileNotFound,
                           QStringLiteral("The database key setting is missing or malformed."));
        if (!m_create) {
            // What the engine answers a user who may not write there: with no
            // folder to put the log in, nothing opens; a file that cannot be
            // written is only read. Decided here on the file's bits too, since
            // root may write whatever they say.
            if (!m_state.folderWritable) {
                Hardening::wipe(key);
                throw AppError(SQLITE_CANTOPEN, QStringLiteral("unable to open database file"));
            }
            // An empty file is no database; the engine would delete the log
            // beside it as a stale one.
            if (m_state.size == 0) {
                Hardening::wipe(key);
                throw AppError(SQLITE_NOTADB, QStringLiteral("file is not a database"));
            }
        }
        const bool readOnly = !m_create && m_state.exists() && !m_state.fileWritable;
        sqlite3* opened = nullptr;
        const int rc =
            sqlite3_open_v2(m_file.constData(), &opened,
                            (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) |
                                SQLITE_OPEN_NOMUTEX | (m_create ? SQLITE_OPEN_CREATE : 0),
                            nullptr);
        // Held at once: the engine gives a handle even when the open fails.
        m_db.reset(opened);
        if (rc != SQLITE_OK) {
            const AppError error = lastError(rc);
            Hardening::wipe(key);
            close();
            throw error;
        }
        // Before the first read: another program's write then makes this one
        // wait its turn instead of failing at once.
        sqlite3_busy_timeout(m_db.get(), Storage::BusyWaitMs);
        // No text or blob of a help desk comes near this; a crafted file's
        // larger value fails its statement instead of taking the memory.
        sqlite3_limit(m_db.get(), SQLITE_LIMIT_LENGTH, Storage::MaxValueBytes);
        QByteArray raw = "x'" + key + "'";
        Hardening::wipe(key);
        const int krc = sqlite3_key(m_db.get(), raw.constData(), static_cast<int>(raw.size()));
        Hardening::wipe(raw);
        try {
            if (krc != SQLITE_OK)
                throw lastError(krc);
            exec("PRAGMA cipher_page_size = " + QByteArray::number(m_pageSize));
            exec("PRAGMA cache_size = -" + QByteArray::number(m_pageCacheKiB));
            // A wrong key or a file that is no database shows here, at the open; an
            // empty file would otherwise pass for an empty database.
            if (queryCount("SELECT count(*) FROM sqlite_master") == 0 && !m_create)
                throw AppError(SQLITE_NOTADB, QStringLiteral("file is not a database"));
            if (!m_create)
                requireEveryPage();
            useWriteAheadLog();
            // Registered on every connection for the statements that order
            // names; the schema itself needs neither.
            for (int args : {2, 3})
                sqlite3_create_function_v2(m_db.get(), "like", args,
                                           SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                           likeFunction, nullptr, nullptr, nullptr);
            sqlite3_create_collation_v2(m_db.get(), "NAMES", SQLITE_UTF8, nullptr, namesCollation,
                                        nullptr);
            // An older file is brought to the latest version at its first open.
            if (!m_create)
                engine().prepare(*this);
            m_head = firstPage();
            m_salt = m_head.left(SaltBytes);
            m_settled = true;
        } catch (...) {
            close();
            throw;
        }
    }

    bool isOpen() const override { return m_db != nullptr; }

    void begin() override
    {
        requireOpen();
        exec("BEGIN");
    }

    void beginWrite() override
    {
        requireOpen();
        exec("BEGIN IMMEDIATE");
        m_writing = true;
    }

    DbResult execute(const QString& sql, const QVariantList& params) override
    {
        return executeMany(sql, {params});
    }

    DbResult executeMany(const QString& sql, const QList<QVariantList>& paramSets) override
    {
        DbResult result;
        std::vector<Storage::Form> forms;
        run(
            sql, paramSets,
            [&](sqlite3_stmt* stmt) {
                const int n = sqlite3_column_count(stmt);
                for (int c = 0; c < n; ++c) {
                    result.columns << QString::fromUtf8(sqlite3_column_name(stmt, c));
                    forms.push_back(Storage::formOf(result.columns.back()));
                }
            },
            [&](sqlite3_stmt* stmt) {
                QVariantList row;
                row.reserve(qsizetype(forms.size()));
                for (size_t c = 0; c < forms.size(); ++c)
                    row << column(stmt, int(c), forms[c]);
                result.rows << std::move(row);
            });
        return result;
    }

    void fetch(const QString& sql, const QVariantList& params, Recordset::Builder& out) override
    {
        std::vector<Storage::Form> forms;
        run(
            sql, {params},
            [&](sqlite3_stmt* stmt) {
                const int n = sqlite3_column_count(stmt);
                QStringList columns;
                for (int c = 0; c < n; ++c) {
                    columns << QString::fromUtf8(sqlite3_column_name(stmt, c));
                    forms.push_back(Storage::formOf(columns.back()));
                }
                if (!out.hasColumns())
                    out.setColumns(std::move(columns));
            },
            [&](sqlite3_stmt* stmt) {
                for (size_t c = 0; c < forms.size(); ++c)
                    append(stmt, int(c), forms[c], out);
                out.endRow();
            });
    }

    // The file as it was after this connection's own last write (or its open)
    // and its first page, read from the disk (never from the engine's cache):
    // anything else changed it behind the connection, whose cached pages then
    // need not match it any more; another desk's copying of its log into the
    // file costs only a fresh open. A change in the same tick of the file clock
    // that keeps size and first page is not seen.
    bool isCurrent() const override
    {
        if (!m_db || !m_settled || fileState() != m_state || firstPage() != m_head)
            return false;
        // The key setting is read again: a rewrite with the same size within
        // one tick of the file clock would pass a look at its times.
        QByteArray key = Storage::readKey(m_settings);
        const bool same = !key.isEmpty() && digest(key) == m_keyDigest;
        Hardening::wipe(key);
        return same;
    }

    void commit() override
    {
        requireOpen();
        exec("COMMIT");
        if (m_writing) {
            m_writing = false;
            noteOwnWrite();
        }
    }

    void rollback() override
    {
        requireOpen();
        m_writing = false;
        exec("ROLLBACK");
    }

    bool inTransaction() const override { return m_db && !sqlite3_get_autocommit(m_db.get()); }

    qint64 cachedBytes() const override
    {
        int used = 0;
        int highest = 0;
        if (!m_db || sqlite3_db_status(m_db.get(), SQLITE_DBSTATUS_CACHE_USED, &used, &highest,
                                       0) != SQLITE_OK)
            return 0;
        return used;
    }

    void close() override
    {
        if (m_db) {
            forgetStatements();
            if (!m_settled || changedUnderneath())
                Seal::seal(m_db.get());
            // Any transaction still open is rolled back by the engine.
            m_db.reset();
        }
        m_settled = false;
        m_writing = false;
    }

private:
    void requireOpen() const
    {
        if (!m_db)
            throw AppError(3704,
                           QStringLiteral("Operation is not allowed when the object is closed."));
    }

    AppError lastError(int rc) const
    {
        const int code = m_db ? sqlite3_errcode(m_db.get()) : rc;
        const char* msg = m_db ? sqlite3_errmsg(m_db.get()) : sqlite3_errstr(rc);
        return AppError(code ? code : rc, QString::fromUtf8(msg));
    }

    // Readers and the one writer do not block each other. The mode is kept in
    // the file; a file that cannot be switched (read-only) keeps the mode it has.
    void useWriteAheadLog()
    {
        const DbResult mode = execute(QStringLiteral("PRAGMA journal_mode"), {});
        if (mode.rows.value(0).value(0).toString().compare(QLatin1String("wal"),
                                                           Qt::CaseInsensitive) == 0)
            return;
        try {
            exec("PRAGMA journal_mode = WAL");
        } catch (const AppError&) {
        }
    }

    qint64 queryCount(const QByteArray& sql)
    {
        const DbResult r = execute(QString::fromUtf8(sql), {});
        return r.rows.value(0).value(0).toLongLong();
    }

    void exec(const QByteArray& sql)
    {
        char* err = nullptr;
        const int rc = sqlite3_exec(m_db.get(), sql.constData(), nullptr, nullptr, &err);
        if (rc != SQLITE_OK) {
            const QString message =
                err ? QString::fromUtf8(err) : QString::fromUtf8(sqlite3_errstr(rc));
            sqlite3_free(err);
            throw AppError(sqlite3_errcode(m_db.get()) ? sqlite3_errcode(m_db.get()) : rc, message);
        }
    }

    void bind(sqlite3_stmt* stmt, int index, const QVariant& value)
    {
        int rc = SQLITE_OK;
        if (value.isNull()) {
            rc = sqlite3_bind_null(stmt, index);
        } else {
            switch (value.typeId()) {
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::LongLong:
            case QMetaType::ULongLong:
            case QMetaType::Short:
            case QMetaType::UShort:
            case QMetaType::Bool:
                rc = sqlite3_bind_int64(stmt, index, value.toLongLong());
                break;
            case QMetaType::Double:
            case QMetaType::Float:
                rc = sqlite3_bind_double(stmt, index, value.toDouble());
                break;
            case QMetaType::QByteArray: {
                const QByteArray blob = value.toByteArray();
                rc =
                    sqlite3_bind_blob64(stmt, index, blob.constData(),
                                        static_cast<sqlite3_uint64>(blob.size()), SQLITE_TRANSIENT);
                break;
            }
            default: {
                const QByteArray utf8 = value.toString().toUtf8();
                rc = sqlite3_bind_text64(stmt, index, utf8.constData(),
                                         static_cast<sqlite3_uint64>(utf8.size()), SQLITE_TRANSIENT,
                                         SQLITE_UTF8);
            }
            }
        }
        if (rc != SQLITE_OK)
            throw lastError(rc);
    }

    // Statements stay prepared, by their text, while the connection is open:
    // a write runs the same few every time, and preparing one that fires the
    // tickets' triggers costs more than running it. A kept statement is reset
    // after each use, so it holds no lock between operations.
    static constexpr size_t KeptStatements = 64;
    using Statement = Handle<sqlite3_stmt, sqlite3_finalize>;

    void forgetStatements() { m_statements.clear(); }

    // The kept statement of `text`, prepared at its first use; `owned` holds
    // one prepared for this run alone when the kept one is still stepping (a
    // statement run again from inside its own rows). Null for a text of
    // nothing but blanks or a comment.
    sqlite3_stmt* statement(const QByteArray& text, Statement& owned)
    {
        const auto kept = m_statements.find(text);
        if (kept != m_statements.end() && !sqlite3_stmt_busy(kept->second.get()))
            return kept->second.get();
        sqlite3_stmt* raw = nullptr;
        const int rc = sqlite3_prepare_v2(m_db.get(), text.constData(),
                                          static_cast<int>(text.size()), &raw, nullptr);
        if (rc != SQLITE_OK) {
            sqlite3_finalize(raw);
            throw lastError(rc);
        }
        if (!raw || kept != m_statements.end()) {
            owned.reset(raw);
            return raw;
        }
        // Texts made with a value in them (a cache size, a column name) do
        // not pile up: the few a write uses are prepared again.
        if (m_statements.size() >= KeptStatements)
            forgetStatements();
        m_statements.emplace(text, Statement(raw));
        return raw;
    }

    // Runs a statement once per parameter set and hands each row to onRow;
    // onColumns sees the prepared statement first.
    template <typename OnColumns, typename OnRow>
    void run(const QString& sql, const QList<QVariantList>& paramSets, OnColumns&& onColumns,
             OnRow&& onRow)
    {
        requireOpen();
        const QByteArray text = sql.toUtf8();
        Statement owned;
        sqlite3_stmt* stmt = statement(text, owned);
        if (!stmt) // nothing but blanks or a comment
            return;
        // Reset whatever happens, so that it holds no read of the database.
        const auto done = [](sqlite3_stmt* s) {
            sqlite3_reset(s);
            sqlite3_clear_bindings(s);
        };
        const std::unique_ptr<sqlite3_stmt, decltype(done)> resetAtEnd(stmt, done);
        onColumns(stmt);
        for (const QVariantList& params : paramSets) {
            sqlite3_reset(stmt);
            sqlite3_clear_bindings(stmt);
            for (int i = 0; i < params.size(); ++i)
                bind(stmt, i + 1, Storage::toStorage(params[i]));
            int rc = SQLITE_OK;
            while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
                onRow(stmt);
            if (rc != SQLITE_DONE)
                throw lastError(rc);
        }
    }

    // A column straight into a packed list, with no QVariant in between.
    static void append(sqlite3_stmt* stmt, int c, Storage::Form form, Recordset::Builder& out)
    {
        switch (sqlite3_column_type(stmt, c)) {
        case SQLITE_INTEGER:
            return out.addInteger(sqlite3_column_int64(stmt, c));
        case SQLITE_FLOAT:
            return out.addDouble(sqlite3_column_double(stmt, c));
        case SQLITE_BLOB:
            return out.addBlob(static_cast<const char*>(sqlite3_column_blob(stmt, c)),
                               sqlite3_column_bytes(stmt, c));
        case SQLITE_NULL:
            return out.addNull();
        default: {
            const auto* utf8 = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
            return Storage::appendText(utf8, sqlite3_column_bytes(stmt, c), form, out);
        }
        }
    }

    static QVariant column(sqlite3_stmt* stmt, int c, Storage::Form form)
    {
        switch (sqlite3_column_type(stmt, c)) {
        case SQLITE_INTEGER:
            return QVariant(static_cast<qint64>(sqlite3_column_int64(stmt, c)));
        case SQLITE_FLOAT:
            return QVariant(sqlite3_column_double(stmt, c));
        case SQLITE_BLOB:
            return QVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(stmt, c)),
                                       sqlite3_column_bytes(stmt, c)));
        case SQLITE_NULL:
            return QVariant();
        default: {
            const auto* utf8 = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
            const int size = sqlite3_column_bytes(stmt, c);
            // Stored dates and times go straight to their types, with no
            // interim string to make and free.
            if (form != Storage::Form::Plain)
                if (QVariant value = Storage::fromStoredText(form, utf8, size); value.isValid())
                    return value;
            return QVariant(QString::fromUtf8(utf8, size));
        }
        }
    }

    // What a look at the disk shows of the database file: which file the path
    // names (device and inode), its size, times and bits, and whether it and
    // its folder may be written.
    struct FileState
    {
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = -1; // no file
        mode_t mode = 0;
        timespec modified{};
        timespec changed{};
        bool fileWritable = false;
        bool folderWritable = false;

        bool exists() const { return size >= 0; }
        bool sameFile(const FileState& o) const
        {
            return exists() && o.exists() && device == o.device && inode == o.inode;
        }
        bool operator==(const FileState& o) const
        {
            return sameFile(o) && size == o.size && mode == o.mode &&
                   modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec &&
                   changed.tv_sec == o.changed.tv_sec && changed.tv_nsec == o.changed.tv_nsec &&
                   fileWritable == o.fileWritable && folderWritable == o.folderWritable;
        }
    };

    // access() for an ordinary user; root passes it whatever the bits say, so
    // the bits count too: what no one may write is read-only to every desk.
    static bool writable(const char* path, mode_t mode)
    {
        return (mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0 && ::access(path, W_OK) == 0;
    }

    FileState fileState() const
    {
        FileState state;
        struct stat st
        {
        };
        if (::stat(m_folder.constData(), &st) == 0)
            state.folderWritable = writable(m_folder.constData(), st.st_mode);
        if (::stat(m_file.constData(), &st) != 0)
            return state;
        state.device = st.st_dev;
        state.inode = st.st_ino;
        state.size = st.st_size;
        state.mode = st.st_mode;
        state.modified = st.st_mtim;
        state.changed = st.st_ctim;
        state.fileWritable = writable(m_file.constData(), st.st_mode);
        return state;
    }

    // The engine's own handle of the database file or of its log: a second
    // handle of the database file opened and closed here would drop the
    // engine's locks on it (they belong to the process, not the handle).
    sqlite3_file* engineFile(int which) const
    {
        sqlite3_file* file = nullptr;
        if (!m_db || sqlite3_file_control(m_db.get(), "main", which, &file) != SQLITE_OK || !file ||
            !file->pMethods)
            return nullptr;
        return file;
    }

    // Page 1 as it is on the disk; empty when it cannot be read whole.
    QByteArray firstPage() const
    {
        sqlite3_file* file = engineFile(SQLITE_FCNTL_FILE_POINTER);
        QByteArray page(m_pageSize, Qt::Uninitialized);
        if (!file || file->pMethods->xRead(file, page.data(), m_pageSize, 0) != SQLITE_OK)
            return {};
        return page;
    }

    // The file begins with the salt of its keys, made once with the database:
    // another salt is another database or none. The file never shrinks (it
    // is never vacuumed), so a shorter one was cut.
    bool changedUnderneath() const
    {
        const FileState now = fileState();
        return now.sameFile(m_state) &&
               (now.size < m_state.size || !firstPage().startsWith(m_salt));
    }

    // A commit may copy the log into the file; what it left is this
    // connection's own doing, unless the file was cut or overwritten
    // meanwhile, which then stays a change for the next check to see.
    void noteOwnWrite()
    {
        if (changedUnderneath()) {
            m_settled = false;
            return;
        }
        m_state = fileState();
        m_head = firstPage();
    }

    static quint32 bigEndian(const unsigned char* p)
    {
        return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | quint32(p[3]);
    }

    // A file cut short still opens while its first pages are there; then every
    // page the database counts must be in the file or in the log (whose frames
    // of this round carry the salts of its header).
    void requireEveryPage()
    {
        const qint64 pages = queryCount("PRAGMA page_count");
        sqlite3_file* file = engineFile(SQLITE_FCNTL_FILE_POINTER);
        sqlite3_int64 size = 0;
        if (!file || file->pMethods->xFileSize(file, &size) != SQLITE_OK)
            throw AppError(SQLITE_IOERR, QStringLiteral("disk I/O error"));
        const qint64 inFile = size / m_pageSize;
        if (pages <= inFile)
            return;
        std::vector<bool> logged(size_t(pages) + 1, false);
        if (sqlite3_file* log = engineFile(SQLITE_FCNTL_JOURNAL_POINTER)) {
            sqlite3_int64 logSize = 0;
            unsigned char header[32];
            const qint64 frameSize = 24 + qint64(m_pageSize);
            if (log->pMethods->xFileSize(log, &logSize) == SQLITE_OK && logSize >= 32 &&
                log->pMethods->xRead(log, header, 32, 0) == SQLITE_OK &&
                bigEndian(header + 8) == quint32(m_pageSize)) {
                for (sqlite3_int64 at = 32; at + frameSize <= logSize; at += frameSize) {
                    unsigned char frame[24];
                    if (log->pMethods->xRead(log, frame, 24, at) != SQLITE_OK ||
                        std::memcmp(frame + 8, header + 16, 8) != 0)
                        break;
                    if (const quint32 page = bigEndian(frame); page >= 1 && page <= pages)
                        logged[page] = true;
                }
            }
        }
        for (qint64 page = inFile + 1; page <= pages; ++page)
            if (!logged[size_t(page)])
                throw AppError(SQLITE_CORRUPT, QStringLiteral("database disk image is malformed"));
    }

    // Tells a changed key setting from the one opened with, without keeping the key.
    static QByteArray digest(const QByteArray& key)
    {
        return QCryptographicHash::hash(key, QCryptographicHash::Sha256);
    }

    static constexpr int SaltBytes = 16;

    QString m_path;
    QString m_settings;
    QByteArray m_file;
    QByteArray m_folder;
    FileState m_state;
    QByteArray m_head; // page 1 as the check last saw it
    QByteArray m_salt;
    bool m_settled = false; // opened whole, and the file not changed under it since
    bool m_writing = false;
    QByteArray m_keyDigest;
    bool m_create;
    int m_pageSize;
    int m_pageCacheKiB;
    Handle<sqlite3, sqlite3_close_v2> m_db;
    // After the connection: destroyed first, the statements are finalised before it closes.
    std::map<QByteArray, Statement> m_statements;
};

// The engine connections kept open for the Jobs objects, one per file, key
// setting and page cache. A connection on the shelf belongs to no one: it is
// taken whole, used by one thread, and put back.
class Shelf
{
public:
    struct Key
    {
        QString database;
        QString settings;
        int pageCacheKiB = 0;
        bool operator==(const Key&) const = default;
    };

    static Shelf& instance()
    {
        static Shelf shelf;
        return shelf;
    }

    // The kept connection of `key` when it may serve an operation now, else
    // nothing (one that may not is closed).
    std::unique_ptr<DbConnection> take(const Key& key)
    {
        std::unique_ptr<DbConnection> kept;
        {
            const std::lock_guard lock(m_mutex);
            const auto at = find(key);
            if (at == m_kept.end())
                return nullptr;
            kept = std::move(at->connection);
            m_kept.erase(at);
        }
        // Checked outside the lock: it reads the disk and the key setting.
        if (!kept->isOpen() || kept->inTransaction() || !kept->isCurrent()) {
            kept->close();
            return nullptr;
        }
        return kept;
    }

    // Keeps an idle connection for the next operation of its file and key;
    // of two, the one with more pages cached stays, the other is closed.
    void put(const Key& key, std::unique_ptr<DbConnection> connection)
    {
        if (!connection->isOpen() || connection->inTransaction()) {
            connection->close();
            return;
        }
        std::unique_ptr<DbConnection> closing;
        {
            const std::lock_guard lock(m_mutex);
            const auto at = find(key);
            if (at != m_kept.end()) {
                if (at->connection->cachedBytes() > connection->cachedBytes()) {
                    closing = std::move(connection);
                } else {
                    closing = std::move(at->connection);
                    at->connection = std::move(connection);
                }
            } else {
                // Files of earlier installations (a test's, a restored
                // backup's) are not kept for long.
                if (m_kept.size() >= MaxFiles) {
                    closing = std::move(m_kept.front().connection);
                    m_kept.erase(m_kept.begin());
                }
                m_kept.push_back({key, std::move(connection)});
            }
        }
        if (closing)
            closing->close();
    }

    // Closes what is kept (the program's end, or a test that must know the
    // file is closed).
    void clear()
    {
        std::vector<Entry> all;
        {
            const std::lock_guard lock(m_mutex);
            all.swap(m_kept);
        }
        for (Entry& entry : all)
            entry.connection->close();
    }

private:
    struct Entry
    {
        Key key;
        std::unique_ptr<DbConnection> connection;
    };

    static constexpr size_t MaxFiles = 4;

    std::vector<Entry>::iterator find(const Key& key)
    {
        return std::find_if(m_kept.begin(), m_kept.end(),
                            [&](const Entry& e) { return e.key == key; });
    }

    std::mutex m_mutex;
    std::vector<Entry> m_kept;
};

// A Jobs object's connection to the file: open from its first operation to
// its close, its engine connection taken from the shelf (or opened) for an
// operation and lent back when the operation ends cleanly. Used outside an
// operation (as a test may), it takes one again as an operation would.
class LentConnection final : public DbConnection
{
public:
    LentConnection(QString databasePath, QString settingsPath, int pageCacheKiB)
        : m_key{std::move(databasePath), std::move(settingsPath), pageCacheKiB}
    {
    }
    ~LentConnection() override { lend(); }

    LentConnection(const LentConnection&) = delete;
    LentConnection& operator=(const LentConnection&) = delete;

    void open() override
    {
        if (m_open)
            throw AppError(3705,
                           QStringLiteral("Operation is not allowed when the object is open."));
        m_held = Shelf::instance().take(m_key);
        if (!m_held) {
            auto fresh = makeSqlCipherConnection(m_key.database, m_key.settings, false,
                                                 Storage::CipherPageSize, m_key.pageCacheKiB);
            fresh->open();
            m_held = std::move(fresh);
        }
        m_open = true;
    }

    bool isOpen() const override { return m_open; }
    void begin() override { held().begin(); }
    void beginWrite() override { held().beginWrite(); }
    void beginSnapshot() override { held().beginSnapshot(); }
    DbResult execute(const QString& sql, const QVariantList& params) override
    {
        return held().execute(sql, params);
    }
    DbResult executeMany(const QString& sql, const QList<QVariantList>& paramSets) override
    {
        return held().executeMany(sql, paramSets);
    }
    void fetch(const QString& sql, const QVariantList& params, Recordset::Builder& out) override
    {
        held().fetch(sql, params, out);
    }

    // The kept connection, taken back for this operation, passed the checks
    // on its way off the shelf; one this object holds is checked here.
    bool isCurrent() const override
    {
        if (!m_open)
            return false;
        if (m_held)
            return m_held->isCurrent();
        m_held = Shelf::instance().take(m_key);
        return m_held != nullptr;
    }

    void commit() override { held().commit(); }
    void rollback() override { held().rollback(); }
    bool inTransaction() const override { return m_held && m_held->inTransaction(); }
    qint64 cachedBytes() const override { return m_held ? m_held->cachedBytes() : 0; }
    bool nextScanForward() override { return held().nextScanForward(); }

    void close() override
    {
        if (m_held) {
            m_held->close();
            m_held.reset();
        }
        m_open = false;
    }

    void lend() override
    {
        if (m_held && !m_held->inTransaction())
            Shelf::instance().put(m_key, std::move(m_held));
        m_held.reset();
    }

private:
    DbConnection& held() const
    {
        if (!m_open)
            throw AppError(3704,
                           QStringLiteral("Operation is not allowed when the object is closed."));
        if (!m_held)
            m_held = Shelf::instance().take(m_key);
        if (!m_held) {
            auto fresh = makeSqlCipherConnection(m_key.database, m_key.settings, false,
                                                 Storage::CipherPageSize, m_key.pageCacheKiB);
            fresh->open();
            m_held = std::move(fresh);
        }
        return *m_held;
    }

    Shelf::Key m_key;
    bool m_open = false;
    mutable std::unique_ptr<DbConnection> m_held;
};

} // namespace

std::unique_ptr<DbConnection> makeLentSqlCipherConnection(const QString& databasePath,
                                                          const QString& settingsPath,
                                                          int pageCacheKiB)
{
    return std::make_unique<LentConnection>(databasePath, settingsPath, pageCacheKiB);
}

void closeLentConnections()
{
    Shelf::instance().clear();
}

std::unique_ptr<DbConnection> makeSqlCipherConnection(const QString& databasePath,
                                                      const QString& settingsPath, bool create,
                                                      int pageSize, int pageCacheKiB)
{
    return std::make_unique<SqlCipherConnection>(databasePath, settingsPath, create, pageSize,
                                                 pageCacheKiB);
}
