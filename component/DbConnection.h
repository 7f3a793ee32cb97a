#pragma once

#include "Recordset.h"
#include "TessalyExport.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

// The narrow seam between the component and its database engines (the SQLCipher
// file, the PostgreSQL server). Jobs speaks only to this interface. Every failure is thrown as
// AppError carrying the engine's code and message.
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
