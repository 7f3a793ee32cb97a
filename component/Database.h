#pragma once

#include "Recordset.h"
#include "TessalyExport.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

// The narrow seam between the component and its database engine. Jobs speaks
// only to this interface, so a server engine can be added later beside the
// embedded one. Every failure is thrown as AppError carrying the engine's code
// and message.
struct DbResult
{
    QStringList columns;
    // Engine values (qint64, double, QString, QByteArray, null), with the stored
    // dates and times already read as Storage::fromStorage reads them.
    QList<QVariantList> rows;
};

// The SQL dialect an engine speaks; statements are chosen by it, so that the
// rest of the component never knows which engine runs.
enum class SqlDialect
{
    SQLite,
    PostgreSQL
};

class EngineOps;

class TESSALY_EXPORT DbConnection
{
public:
    virtual ~DbConnection();

    virtual SqlDialect dialect() const { return SqlDialect::SQLite; }
    // What this engine does differently from the other (EngineOps.h).
    virtual const EngineOps& engine() const;

    virtual void open() = 0;
    virtual bool isOpen() const = 0;
    // A read transaction: it takes a lock only when it first reads.
    virtual void begin() = 0;
    // A write transaction: it takes the write lock at once (waiting its turn), so
    // it can never fail later on a lock upgrade that another writer holds.
    virtual void beginWrite() = 0;
    // A read transaction whose every statement sees the database as it stood
    // at its first read, whatever is committed meanwhile, and which holds back
    // no writer: on the file a plain read transaction (the file is in WAL
    // mode), on a server REPEATABLE READ READ ONLY. While it lasts, the file's
    // log cannot be checkpointed past it and the server keeps the row versions
    // it sees: it must end when its reading ends.
    virtual void beginSnapshot() { begin(); }
    // Runs one statement with bound parameters and fetches every row it yields.
    virtual DbResult execute(const QString& sql, const QVariantList& params = {}) = 0;
    // Runs one statement once for each parameter set, rows of all runs in order.
    virtual DbResult executeMany(const QString& sql, const QList<QVariantList>& paramSets) = 0;
    // Runs one statement and appends its rows to a list being built (its
    // columns too, when the list has none yet); stored dates and times are read
    // as Storage::fromStorage reads them.
    virtual void fetch(const QString& sql, const QVariantList& params, Recordset::Builder& out);
    // Whether an open connection still reaches the file and key it was opened
    // with, so that it may serve another operation. False when in doubt.
    virtual bool isCurrent() const { return false; }
    // The payloads of the notifications the server delivered since the last
    // call, read without waiting; the file has none.
    virtual QStringList takeNotifications() { return {}; }
    // The operation that used the connection ended cleanly and holds no
    // transaction: until the connection's next use, what it keeps open may
    // serve another connection of the same file and key (a lent connection);
    // any other connection simply stays as it is.
    virtual void lend() {}
    // Bytes of decrypted pages the connection keeps.
    virtual qint64 cachedBytes() const { return 0; }
    virtual void commit() = 0;
    virtual void rollback() = 0;
    virtual bool inTransaction() const = 0;
    virtual void close() = 0; // never throws

    // A whole-table scan of a table larger than the page cache (least recently
    // used pages go first) finds nothing cached when it runs the same way as
    // the last one, so scans on one connection take turns: forwards, backwards.
    virtual bool nextScanForward()
    {
        m_scanForward = !m_scanForward;
        return m_scanForward;
    }

private:
    bool m_scanForward = false;
};

namespace Storage {

// Page size of the encrypted file; it is not stored in the file, so every open
// must give it again.
inline constexpr int CipherPageSize = 4096;

// How long an operation waits for another program's write to end before it
// fails with "database is locked".
inline constexpr int BusyWaitMs = 10000;

// Page cache, in KiB, of a connection opened with no other choice (the engine's
// own default).
inline constexpr int PageCacheKiB = 2000;

// Page cache of the component's own connection, which is kept between calls so
// that pages read by one search serve the next. Memory is taken only as pages
// are read, up to this much: enough for the pages that a word in a tenth of a
// million tickets touches (docs/performance.md).
inline constexpr int KeptPageCacheKiB = 512 * 1024;

// The longest text, blob or row the engine accepts.
inline constexpr int MaxValueBytes = 16 * 1024 * 1024;

} // namespace Storage

// The embedded engine: an SQLCipher file opened with the raw key found in the
// installation's setting file (`[Database] Password=`, 64 hex digits). The key is
// read at every open and never kept outside the engine. Only the set-up may
// create a missing file. Opened for the installation (not `create`), it is
// brought to the latest schema as it opens (Schema::prepare). `pageSize` is for measuring other page sizes only: a
// file must always be opened with the page size it was written with.
TESSALY_EXPORT std::unique_ptr<DbConnection>
makeSqlCipherConnection(const QString& databasePath, const QString& settingsPath,
                        bool create = false, int pageSize = Storage::CipherPageSize,
                        int pageCacheKiB = Storage::PageCacheKiB);

// The embedded file as the Jobs objects use it: the process keeps one open
// engine connection per file, key setting and page cache, lent to the
// objects' operations in turn, so that a new object's first operation finds
// the pages another one decrypted. An operation takes the kept connection
// only when it passes every check a connection kept by one object passes
// (isCurrent: the same file, size, times and first page on the disk, the key
// setting unchanged) and holds no transaction; otherwise it opens afresh, the
// key read again. Two operations at once each have one; the one with more
// pages cached is kept.
TESSALY_EXPORT std::unique_ptr<DbConnection>
makeLentSqlCipherConnection(const QString& databasePath, const QString& settingsPath,
                            int pageCacheKiB = Storage::KeptPageCacheKiB);
// Closes the kept connections that no operation holds (at the program's end,
// so that the file is closed as the engine closes it).
TESSALY_EXPORT void closeLentConnections();

namespace Storage {

// How values are stored (ISO text that sorts as stored) and read back by
// column name: DateIn/DateOut as QDate, TimeIn/TimeOut as QTime,
// AddDate/ModDate as QDateTime, ID and the key look-ups as integers.
TESSALY_EXPORT QVariant toStorage(const QVariant& value);
enum class Form
{
    Plain,
    Date,
    Time,
    DateTime
};
Form formOf(const QString& column);
// A stored text into a list being built: typed when it is in its column's
// stored form, else the text as it is.
void appendText(const char* utf8, qsizetype size, Form form, Recordset::Builder& out);
TESSALY_EXPORT QVariant fromStorage(const QString& column, const QVariant& stored);
// Converts every row of a result in place.
TESSALY_EXPORT void fromStorage(DbResult& result);
// A dated column's text that is not in its stored form, as another tool may
// write it (a 'T' before the time, a time without seconds): a QDateTime, a
// QDate or a QTime when it reads as one, else the text as it is.
TESSALY_EXPORT QVariant fromOtherForm(const QVariant& text);
// The texts fromStorage left in a result's dated columns, through
// fromOtherForm: the values the reports show.
TESSALY_EXPORT void fromOtherForms(DbResult& result);

// Reads the 64-digit key of an installation's setting file; empty when the
// file or the setting is missing or malformed.
TESSALY_EXPORT QByteArray readKey(const QString& settingsPath);

} // namespace Storage
