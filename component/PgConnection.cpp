#include "PgConnection.h"

#include "AppError.h"
#include "EngineOps.h"
#include "Handle.h"
#include "Storage.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <libpq-fe.h>
#include <optional>
#include <poll.h>
#include <sqlcipher/sqlite3.h>
#include <vector>

namespace {

// Built-in type numbers (the server's pg_type.h is not a client header).
constexpr Oid BoolOid = 16;
constexpr Oid ByteaOid = 17;
constexpr Oid Int8Oid = 20;
constexpr Oid Int2Oid = 21;
constexpr Oid Int4Oid = 23;
constexpr Oid OidOid = 26;
constexpr Oid Float4Oid = 700;
constexpr Oid Float8Oid = 701;
constexpr Oid NumericOid = 1700;

// How long a connection may take when the setting names no connect_timeout.
constexpr int DefaultConnectTimeoutS = 10;

// The engine's text on one line: libpq ends its messages with a line break
// and puts the server's hints on lines of their own.
QString engineText(const char* message)
{
    QStringList lines;
    for (const QString& line : QString::fromUtf8(message).split(QLatin1Char('\n'))) {
        const QString l = line.trimmed();
        if (!l.isEmpty() && !l.startsWith(QLatin1String("LOCATION:")))
            lines << l;
    }
    return lines.join(QLatin1Char(' '));
}

AppError withEngineText(int number, const QString& clear, const QString& engine)
{
    return AppError(number, engine.isEmpty() ? clear : clear + QLatin1Char(' ') + engine);
}

// The embedded engine's numbers, so that a caller tells a duplicate key or a
// busy database the same way on both engines; the SQLSTATE stays in the text.
int numberOf(const QByteArray& state)
{
    struct Code
    {
        const char* state;
        int number;
    };
    static constexpr Code exact[] = {
        {"23505", SQLITE_CONSTRAINT_UNIQUE},
        {"23502", SQLITE_CONSTRAINT_NOTNULL},
        {"23503", SQLITE_CONSTRAINT_FOREIGNKEY},
        {"23514", SQLITE_CONSTRAINT_CHECK},
        {"42501", SQLITE_PERM},
        {"55P03", SQLITE_BUSY},
        {"40001", SQLITE_BUSY},
        {"40P01", SQLITE_BUSY},
        {"25006", SQLITE_READONLY},
        {"57014", SQLITE_INTERRUPT},
        {"22001", SQLITE_TOOBIG},
        {"54000", SQLITE_TOOBIG},
    };
    for (const Code& c : exact)
        if (state == c.state)
            return c.number;
    if (state.startsWith("23"))
        return SQLITE_CONSTRAINT;
    if (state.startsWith("28"))
        return SQLITE_AUTH;
    if (state.startsWith("08") || state.startsWith("57P"))
        return SQLITE_IOERR;
    return SQLITE_ERROR;
}

// Whether a statement's failure is the connection's, not the statement's.
bool lostBy(PGconn* conn, const QByteArray& state)
{
    return PQstatus(conn) != CONNECTION_OK || state.startsWith("08") || state == "57P01" ||
           state == "57P02" || state == "57P03";
}

// Where a connection goes, for the messages: the socket folder or the host,
// and the port.
QString whereOf(PGconn* conn)
{
    QString host = QString::fromUtf8(PQhost(conn));
    const QString port = QString::fromUtf8(PQport(conn));
    if (host.isEmpty() || host.startsWith(QLatin1Char('/')) || host.startsWith(QLatin1Char('@')))
        return QStringLiteral("the socket folder %1, port %2")
            .arg(host.isEmpty() ? QStringLiteral("(libpq's default)") : host, port);
    return QStringLiteral("%1, port %2").arg(host, port);
}

// The SQLSTATE of a server's refusal at connection time, read from the
// verbose message, as libpq keeps no result for a failed connection.
QByteArray connectState(const QString& message)
{
    static const QRegularExpression code(QStringLiteral(":\\s+([0-9][0-9A-Z]{4}):\\s"));
    const QRegularExpressionMatch m = code.match(message);
    return m.hasMatch() ? m.captured(1).toLatin1() : QByteArray();
}

QString quoted(const char* s)
{
    return QLatin1Char('"') + QString::fromUtf8(s ? s : "") + QLatin1Char('"');
}

AppError connectFailure(PGconn* conn, bool reachedServer, const QString& engine)
{
    const QByteArray state = connectState(engine);
    const QString where = whereOf(conn);
    const QString user = quoted(PQuser(conn));
    const QString db = quoted(PQdb(conn));
    if (state.startsWith("28") || PQconnectionNeedsPassword(conn))
        return withEngineText(
            SQLITE_AUTH,
            QStringLiteral("Authentication failed: the database server at %1 refused the role "
                           "%2. Check the role's password in the password file (~/.pgpass) or "
                           "the server's pg_hba.conf.")
                .arg(where, user),
            engine);
    if (state == "3D000")
        return withEngineText(SQLITE_CANTOPEN,
                              QStringLiteral("The database %1 does not exist on the database "
                                             "server at %2.")
                                  .arg(db, where),
                              engine);
    if (state == "42501")
        return withEngineText(SQLITE_PERM,
                              QStringLiteral("Permission denied: the role %1 may not connect to "
                                             "the database %2 at %3.")
                                  .arg(user, db, where),
                              engine);
    if (state == "57P03")
        return withEngineText(SQLITE_CANTOPEN,
                              QStringLiteral("The database server at %1 is starting up or "
                                             "shutting down and takes no connections yet.")
                                  .arg(where),
                              engine);
    if (engine.contains(QLatin1String("SSL")) || engine.contains(QLatin1String("certificate")))
        return withEngineText(
            SQLITE_CANTOPEN,
            QStringLiteral("No secure connection (TLS with the server's certificate verified) "
                           "could be made to the database server at %1, so nothing was sent to "
                           "it, the password neither. The server must offer TLS with a "
                           "certificate the desk trusts (~/.postgresql/root.crt); a weaker "
                           "sslmode named in the connection setting starts with a warning.")
                .arg(where),
            engine);
    if (!reachedServer)
        return withEngineText(SQLITE_CANTOPEN,
                              QStringLiteral("The database server cannot be reached at %1. Check "
                                             "that it is running and that the connection "
                                             "setting names the right host, port or socket "
                                             "folder.")
                                  .arg(where),
                              engine);
    return withEngineText(
        SQLITE_CANTOPEN,
        QStringLiteral("The database server at %1 refused the connection.").arg(where), engine);
}

// One parameter as libpq takes it: text, except bytea, which goes as it is.
struct Parameters
{
    std::vector<QByteArray> data;
    std::vector<const char*> values;
    std::vector<int> lengths;
    std::vector<int> formats;
    std::vector<Oid> types;

    explicit Parameters(const QVariantList& params)
    {
        const auto n = size_t(params.size());
        data.resize(n);
        values.resize(n, nullptr);
        lengths.resize(n, 0);
        formats.resize(n, 0);
        types.resize(n, 0);
        for (size_t i = 0; i < n; ++i)
            set(i, Storage::toStorage(params[qsizetype(i)]));
    }

    int count() const { return int(values.size()); }

private:
    void set(size_t i, const QVariant& value)
    {
        if (value.isNull())
            return; // SQL null, its type taken from where it stands
        switch (value.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Bool:
            types[i] = Int8Oid;
            data[i] = QByteArray::number(value.toLongLong());
            break;
        case QMetaType::ULongLong:
            types[i] = Int8Oid;
            data[i] = QByteArray::number(qint64(value.toULongLong()));
            break;
        case QMetaType::Double:
        case QMetaType::Float: {
            types[i] = Float8Oid;
            const double d = value.toDouble();
            data[i] = std::isnan(d)   ? QByteArray("NaN")
                      : std::isinf(d) ? QByteArray(d > 0 ? "Infinity" : "-Infinity")
                                      : QByteArray::number(d, 'g', 17);
            break;
        }
        case QMetaType::QByteArray:
            types[i] = ByteaOid;
            formats[i] = 1;
            data[i] = value.toByteArray();
            break;
        default:
            // Left untyped, as a quoted literal would be: the server reads it as
            // whatever the place it stands in takes (text, a number, a date).
            data[i] = value.toString().toUtf8();
            if (data[i].contains('\0'))
                throw AppError(5, QStringLiteral("A text holds a NUL character, which the "
                                                 "database server cannot store; nothing was "
                                                 "written."));
        }
        values[i] = data[i].constData();
        lengths[i] = int(data[i].size());
    }
};

QVariant valueOf(const PGresult* res, int row, int column, Oid type)
{
    if (PQgetisnull(res, row, column))
        return {};
    const char* text = PQgetvalue(res, row, column);
    const int size = PQgetlength(res, row, column);
    switch (type) {
    case Int2Oid:
    case Int4Oid:
    case Int8Oid:
    case OidOid:
        return QVariant(qint64(std::strtoll(text, nullptr, 10)));
    case Float4Oid:
    case Float8Oid:
        return QVariant(std::strtod(text, nullptr));
    case NumericOid: {
        // A sum of whole numbers stays whole, as on the embedded engine.
        bool whole = false;
        const qint64 n = QByteArray::fromRawData(text, size).toLongLong(&whole);
        return whole ? QVariant(n) : QVariant(std::strtod(text, nullptr));
    }
    case BoolOid:
        return QVariant(qint64(text[0] == 't' ? 1 : 0));
    case ByteaOid: {
        size_t length = 0;
        unsigned char* raw = PQunescapeBytea(reinterpret_cast<const unsigned char*>(text), &length);
        if (!raw)
            throw AppError(SQLITE_NOMEM, QStringLiteral("out of memory"));
        QByteArray bytes(reinterpret_cast<const char*>(raw), qsizetype(length));
        PQfreemem(raw);
        return bytes;
    }
    default:
        return QVariant(QString::fromUtf8(text, size));
    }
}

using Result = Handle<PGresult, PQclear>;
using Connection = Handle<PGconn, PQfinish>;

class PgConnection final : public DbConnection
{
public:
    PgConnection(QString conninfo, bool checksSchema)
        : m_conninfo(std::move(conninfo)), m_checksSchema(checksSchema)
    {
    }
    ~PgConnection() override { close(); }

    SqlDialect dialect() const override { return SqlDialect::PostgreSQL; }
    const EngineOps& engine() const override { return EngineOps::server(); }

    void open() override
    {
        if (m_conn)
            throw AppError(3705,
                           QStringLiteral("Operation is not allowed when the object is open."));
        Postgres::checkConnectionSetting(m_conninfo);
        connect();
        if (!m_checksSchema)
            return;
        try {
            engine().prepare(*this);
        } catch (...) {
            close();
            throw;
        }
    }

    bool isOpen() const override { return m_conn != nullptr; }

    // Both kinds run at READ COMMITTED: every statement sees what other desks
    // committed before it began, and two desks changing one row wait for each
    // other's row lock instead of one failing with a serialisation error that
    // the per-call cycle would have to retry. Keys that two desks may take at
    // once are kept apart by the tables' unique keys.
    void begin() override { start("BEGIN ISOLATION LEVEL READ COMMITTED"); }
    void beginWrite() override { start("BEGIN ISOLATION LEVEL READ COMMITTED READ WRITE"); }
    // A read of many statements that must agree with each other (a report in
    // slices). Read only, it takes no row lock and never fails on another
    // desk's write.
    void beginSnapshot() override { start("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"); }

    DbResult execute(const QString& sql, const QVariantList& params) override
    {
        requireOpen();
        prepareCall();
        DbResult result;
        const Result res = send(sql.toUtf8(), Parameters(params));
        collect(res.get(), result);
        return result;
    }

    DbResult executeMany(const QString& sql, const QList<QVariantList>& paramSets) override
    {
        requireOpen();
        prepareCall();
        DbResult result;
        const QByteArray text = sql.toUtf8();
        // Every value is checked before anything is sent.
        std::vector<Parameters> all;
        all.reserve(size_t(paramSets.size()));
        for (const QVariantList& params : paramSets)
            all.emplace_back(params);
        if (all.size() > 1 && inTransaction()) {
            pipelined(text, all, result);
        } else {
            for (const Parameters& p : all)
                collect(send(text, p).get(), result);
        }
        return result;
    }

    // Rows straight into the packed list, with no row of QVariants between,
    // each as it arrives: the whole answer is never held twice, and the
    // memory of one row is used again for the next.
    void fetch(const QString& sql, const QVariantList& params, Recordset::Builder& out) override
    {
        requireOpen();
        prepareCall();
        const QByteArray text = sql.toUtf8();
        const Parameters p(params);
        if (!PQsendQueryParams(m_conn.get(), text.constData(), p.count(), p.types.data(),
                               p.values.data(), p.lengths.data(), p.formats.data(), 0))
            throw failure(nullptr);
        PQsetSingleRowMode(m_conn.get());
        std::optional<AppError> failed;
        QStringList names;
        std::vector<Oid> types;
        std::vector<Storage::Form> forms;
        // Read to the end even after a failure, so the connection is free again.
        while (const Result res{PQgetResult(m_conn.get())}) {
            if (PQresultStatus(res.get()) != PGRES_SINGLE_TUPLE && isError(res.get())) {
                if (!failed)
                    failed = failure(res.get());
                continue;
            }
            if (failed)
                continue;
            const int columns = PQnfields(res.get());
            if (types.empty() && columns > 0) {
                for (int c = 0; c < columns; ++c) {
                    names << QString::fromUtf8(PQfname(res.get(), c));
                    types.push_back(PQftype(res.get(), c));
                    forms.push_back(Storage::formOf(names.back()));
                }
                if (!out.hasColumns())
                    out.setColumns(names);
            }
            const int rows = PQntuples(res.get());
            for (int r = 0; r < rows; ++r) {
                for (int c = 0; c < columns; ++c)
                    append(res.get(), r, c, types[size_t(c)], forms[size_t(c)], out);
                out.endRow();
            }
        }
        if (failed)
            throw *failed;
    }

    bool isCurrent() const override
    {
        return m_conn && !m_lost && reachable() &&
               PQtransactionStatus(m_conn.get()) != PQTRANS_INERROR;
    }

    QStringList takeNotifications() override
    {
        QStringList payloads;
        if (!m_conn || PQstatus(m_conn.get()) != CONNECTION_OK || !PQconsumeInput(m_conn.get()))
            return payloads;
        while (PGnotify* note = PQnotifies(m_conn.get())) {
            payloads << QString::fromUtf8(note->extra);
            PQfreemem(note);
        }
        return payloads;
    }

    void commit() override
    {
        requireOpen();
        if (m_lost) {
            m_began = false;
            throw lostError(QString());
        }
        if (PQtransactionStatus(m_conn.get()) == PQTRANS_INERROR) {
            // The server ends a transaction at its first failed statement; its
            // COMMIT would quietly roll back.
            m_began = false;
            command("ROLLBACK");
            throw AppError(SQLITE_ABORT,
                           QStringLiteral("The transaction was rolled back because a statement "
                                          "in it failed; nothing of it was saved."));
        }
        m_began = false;
        command("COMMIT");
    }

    void rollback() override
    {
        requireOpen();
        m_began = false;
        // A lost connection took its transaction with it.
        if (m_lost || PQstatus(m_conn.get()) != CONNECTION_OK)
            return;
        command("ROLLBACK");
    }

    bool inTransaction() const override
    {
        if (!m_conn)
            return false;
        const PGTransactionStatusType s = PQtransactionStatus(m_conn.get());
        return m_began || s == PQTRANS_INTRANS || s == PQTRANS_INERROR || s == PQTRANS_ACTIVE;
    }

    void close() override
    {
        // The server rolls back whatever is still open.
        m_conn.reset();
        m_began = false;
        m_lost = false;
    }

private:
    void requireOpen() const
    {
        if (!m_conn)
            throw AppError(3704,
                           QStringLiteral("Operation is not allowed when the object is closed."));
    }

    // Sends what the connection still holds and reads what the server sent
    // meanwhile, so that a server that ended the connection is noticed now.
    bool reachable() const
    {
        if (PQstatus(m_conn.get()) != CONNECTION_OK)
            return false;
        for (int i = 0; i < 2 && PQstatus(m_conn.get()) == CONNECTION_OK; ++i)
            if (!PQconsumeInput(m_conn.get()))
                return false;
        return PQstatus(m_conn.get()) == CONNECTION_OK;
    }

    // Outside a transaction nothing is lost by connecting again: the call
    // has not reached the server yet.
    void prepareCall()
    {
        if (m_lost && m_began)
            throw lostError(QString());
        if (!inTransaction() && (m_lost || !reachable()))
            reconnect();
    }

    void start(const char* sql)
    {
        requireOpen();
        if (m_lost && m_began) // a transaction lost and not yet rolled back
            m_began = false;
        if (m_lost || !reachable())
            reconnect();
        try {
            command(sql);
        } catch (const AppError&) {
            if (!m_lost)
                throw;
            // Lost before it began: nothing was done, so it is begun once more
            // on a new connection.
            reconnect();
            command(sql);
        }
        m_began = true;
    }

    void reconnect()
    {
        m_conn.reset();
        m_began = false;
        m_lost = false;
        try {
            connect();
        } catch (const AppError& e) {
            throw AppError(e.number(), Postgres::lostConnectionText() +
                                           QStringLiteral(" It could not be made again: ") +
                                           e.description());
        }
    }

    AppError lostError(const QString& engine)
    {
        return withEngineText(SQLITE_IOERR, Postgres::lostConnectionText(), engine);
    }

    // Connects step by step, so that the messages can tell a server that
    // never answered from one that refused, and the server's refusals carry
    // their SQLSTATE.
    void connect()
    {
        const QByteArray conninfo = m_conninfo.toUtf8();
        // Defaults first and the connection string after them, so that it may
        // change any of them; the text encoding last (every text here is
        // UTF-8). The defaults notice a dropped network within a minute instead
        // of the system's quarter of an hour.
        // Over TCP nothing, a password least of all, goes to a server whose
        // certificate was not verified, unless the setting or PGSSLMODE names
        // a weaker mode (which start-up warns of). A Unix socket needs no TLS
        // and libpq asks for none there.
        std::vector<const char*> keys = {"keepalives_idle", "keepalives_interval",
                                         "keepalives_count", "tcp_user_timeout",
                                         "application_name"};
        std::vector<const char*> values = {"30", "10", "3", "30000", "corvane"};
        if (qEnvironmentVariableIsEmpty("PGSSLMODE")) {
            keys.push_back("sslmode");
            values.push_back("verify-full");
        }
        for (const auto& [key, value] :
             {std::pair{"dbname", conninfo.isEmpty() ? nullptr : conninfo.constData()},
              std::pair{"client_encoding", "UTF8"}}) {
            keys.push_back(key);
            values.push_back(value);
        }
        keys.push_back(nullptr);
        values.push_back(nullptr);
        PGconn* conn = PQconnectStartParams(keys.data(), values.data(), 1);
        if (!conn)
            throw AppError(SQLITE_NOMEM, QStringLiteral("out of memory"));
        Connection guard(conn);
        PQsetErrorVerbosity(conn, PQERRORS_VERBOSE);
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::seconds(connectTimeoutS(conn));
        bool reached = PQstatus(conn) != CONNECTION_STARTED && PQstatus(conn) != CONNECTION_BAD;
        PostgresPollingStatusType polling = PGRES_POLLING_WRITING;
        while (PQstatus(conn) != CONNECTION_BAD && polling != PGRES_POLLING_OK &&
               polling != PGRES_POLLING_FAILED) {
            if (!wait(conn, polling == PGRES_POLLING_READING, deadline))
                throw connectFailure(conn, reached,
                                     QStringLiteral("timeout expired while connecting"));
            polling = PQconnectPoll(conn);
            const ConnStatusType s = PQstatus(conn);
            if (s != CONNECTION_STARTED && s != CONNECTION_BAD)
                reached = true;
        }
        if (PQstatus(conn) != CONNECTION_OK)
            throw connectFailure(conn, reached, engineText(PQerrorMessage(conn)));
        PQsetErrorVerbosity(conn, PQERRORS_DEFAULT);
        // The server's notices ("table does not exist, skipping") are no
        // failures, and the program has no terminal to print them on.
        PQsetNoticeProcessor(
            conn, [](void*, const char*) {}, nullptr);
        m_conn = std::move(guard);
        m_began = false;
        m_lost = false;
        try {
            // A writer waits for another desk's row lock as long as the
            // embedded engine waits for its file, then fails instead of hanging.
            command("SET lock_timeout = " + QByteArray::number(Storage::BusyWaitMs));
            // The server's default of 4 MB is too little for a broad word's
            // map of table pages, which then loses which rows of a page
            // matched, and makes every row of those pages checked again.
            command("SET work_mem = '32MB'");
        } catch (...) {
            close();
            throw;
        }
    }

    static int connectTimeoutS(PGconn* conn)
    {
        int seconds = 0;
        if (PQconninfoOption* options = PQconninfo(conn)) {
            for (PQconninfoOption* o = options; o->keyword; ++o)
                if (qstrcmp(o->keyword, "connect_timeout") == 0 && o->val)
                    seconds = std::atoi(o->val);
            PQconninfoFree(options);
        }
        return seconds > 0 ? seconds : DefaultConnectTimeoutS;
    }

    static bool wait(PGconn* conn, bool reading, std::chrono::steady_clock::time_point deadline)
    {
        pollfd fd{PQsocket(conn), short(reading ? POLLIN : POLLOUT), 0};
        if (fd.fd < 0)
            return true; // libpq reports the failure at its next step
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return false;
            const int rc = ::poll(&fd, 1, int(left.count()));
            if (rc > 0)
                return true;
            if (rc == 0)
                return false;
            if (errno != EINTR)
                return true;
        }
    }

    void command(const QByteArray& sql)
    {
        Result res(PQexec(m_conn.get(), sql.constData()));
        check(res.get());
    }

    Result send(const QByteArray& sql, const Parameters& p)
    {
        Result res(PQexecParams(m_conn.get(), sql.constData(), p.count(), p.types.data(),
                                p.values.data(), p.lengths.data(), p.formats.data(), 0));
        check(res.get());
        return res;
    }

    // Within a transaction the statements are sent in batches without waiting
    // for each answer, so a bulk write costs a round trip per batch instead of
    // one per row. A batch stays small enough that neither side can fill its
    // socket while the other is still writing. Outside a transaction each
    // statement must stand alone, as it does on the embedded engine.
    void pipelined(const QByteArray& sql, const std::vector<Parameters>& all, DbResult& out)
    {
        constexpr size_t Batch = 256;
        for (size_t first = 0; first < all.size(); first += Batch) {
            const size_t end = std::min(all.size(), first + Batch);
            if (!PQenterPipelineMode(m_conn.get()))
                throw failure(nullptr);
            std::optional<AppError> failed;
            for (size_t i = first; i < end && !failed; ++i) {
                const Parameters& p = all[i];
                if (!PQsendQueryParams(m_conn.get(), sql.constData(), p.count(), p.types.data(),
                                       p.values.data(), p.lengths.data(), p.formats.data(), 0))
                    failed = failure(nullptr);
            }
            if (!failed && !PQpipelineSync(m_conn.get()))
                failed = failure(nullptr);
            if (failed) {
                if (!m_lost)
                    close(); // a pipeline cut short cannot be read to its end
                throw *failed;
            }
            // One answer per statement, each followed by a null, then the sync.
            // After a failure the server skips the rest of the batch.
            for (size_t nulls = 0;;) {
                const Result res(PQgetResult(m_conn.get()));
                if (!res) {
                    if (PQstatus(m_conn.get()) != CONNECTION_OK || ++nulls > 2 * Batch + 2) {
                        const AppError lost = failure(nullptr);
                        throw failed ? *failed : lost;
                    }
                    continue;
                }
                const ExecStatusType status = PQresultStatus(res.get());
                if (status == PGRES_PIPELINE_SYNC)
                    break;
                if (status == PGRES_PIPELINE_ABORTED)
                    continue;
                if (isError(res.get())) {
                    if (!failed)
                        failed = failure(res.get());
                    continue;
                }
                collect(res.get(), out);
            }
            PQexitPipelineMode(m_conn.get());
            if (failed)
                throw *failed;
        }
    }

    static void collect(const PGresult* res, DbResult& out)
    {
        const int columns = PQnfields(res);
        if (columns == 0)
            return;
        if (out.columns.isEmpty())
            for (int c = 0; c < columns; ++c)
                out.columns << QString::fromUtf8(PQfname(res, c));
        std::vector<Oid> types(size_t(columns), 0);
        for (int c = 0; c < columns; ++c)
            types[size_t(c)] = PQftype(res, c);
        const int rows = PQntuples(res);
        DbResult part;
        part.columns = out.columns;
        part.rows.reserve(rows);
        for (int r = 0; r < rows; ++r) {
            QVariantList row;
            row.reserve(columns);
            for (int c = 0; c < columns; ++c)
                row << valueOf(res, r, c, types[size_t(c)]);
            part.rows << std::move(row);
        }
        Storage::fromStorage(part);
        out.rows << std::move(part.rows);
    }

    static void append(const PGresult* res, int r, int c, Oid type, Storage::Form form,
                       Recordset::Builder& out)
    {
        if (PQgetisnull(res, r, c))
            return out.addNull();
        switch (type) {
        case Int2Oid:
        case Int4Oid:
        case Int8Oid:
        case OidOid:
            return out.addInteger(std::strtoll(PQgetvalue(res, r, c), nullptr, 10));
        case Float4Oid:
        case Float8Oid:
            return out.addDouble(std::strtod(PQgetvalue(res, r, c), nullptr));
        case NumericOid:
        case BoolOid:
        case ByteaOid:
            return out.addValue(valueOf(res, r, c, type));
        default:
            return Storage::appendText(PQgetvalue(res, r, c), PQgetlength(res, r, c), form, out);
        }
    }

    static bool isError(const PGresult* res)
    {
        const ExecStatusType status = res ? PQresultStatus(res) : PGRES_FATAL_ERROR;
        return status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK &&
               status != PGRES_EMPTY_QUERY;
    }

    // Throws the failure a result carries, if any.
    void check(const PGresult* res)
    {
        if (isError(res))
            throw failure(res);
    }

    // What a failed result (or a call that gave none) means; marks the
    // connection lost when it is.
    AppError failure(const PGresult* res)
    {
        const QByteArray state =
            res ? QByteArray(PQresultErrorField(res, PG_DIAG_SQLSTATE)) : QByteArray();
        QString engine =
            res ? engineText(PQresultErrorField(res, PG_DIAG_MESSAGE_PRIMARY)) : QString();
        if (engine.isEmpty())
            engine = engineText(PQerrorMessage(m_conn.get()));
        if (lostBy(m_conn.get(), state)) {
            m_lost = true;
            return lostError(engine);
        }
        if (state == "42501")
            return withEngineText(SQLITE_PERM,
                                  QStringLiteral("Permission denied: the role %1 has no right to "
                                                 "do this; the owner of the database must grant "
                                                 "it.")
                                      .arg(quoted(PQuser(m_conn.get()))),
                                  engine);
        return AppError(numberOf(state), engine);
    }

public:
    // The warning for a connection made over TCP without the server's
    // certificate verified; empty on a Unix socket or with verify-full.
    QString weakTransport() const
    {
        if (!m_conn)
            return {};
        const QString host = QString::fromUtf8(PQhost(m_conn.get()));
        if (host.isEmpty() || host.startsWith(QLatin1Char('/')) ||
            host.startsWith(QLatin1Char('@')))
            return {};
        QString mode;
        if (PQconninfoOption* options = PQconninfo(m_conn.get())) {
            for (PQconninfoOption* o = options; o->keyword; ++o)
                if (qstrcmp(o->keyword, "sslmode") == 0 && o->val)
                    mode = QString::fromUtf8(o->val);
            PQconninfoFree(options);
        }
        if (mode == QLatin1String("verify-full"))
            return {};
        const bool encrypted = PQsslInUse(m_conn.get()) != 0;
        const QString risk =
            mode == QLatin1String("verify-ca")
                ? QStringLiteral("the server's certificate is checked, but not that it was made "
                                 "out to this server's name")
            : encrypted ? QStringLiteral("the traffic is encrypted, but nothing checks that "
                                         "the server is the real one")
                        : QStringLiteral("the traffic, the password included, travels "
                                         "unencrypted");
        return QStringLiteral("The connection to the database server at %1 uses sslmode=%2: %3, "
                              "so a machine posing as the server could receive the desk's "
                              "password and every ticket. Remove sslmode from Connection= in "
                              "corvane.ini (verify-full, the default) once the server has a "
                              "certificate the desk trusts.")
            .arg(whereOf(m_conn.get()), mode.isEmpty() ? QStringLiteral("prefer") : mode, risk);
    }

private:
    QString m_conninfo;
    bool m_checksSchema = false;
    Connection m_conn;
    bool m_began = false; // a transaction was begun and not yet ended
    bool m_lost = false;  // the connection broke during a call
};

} // namespace

std::unique_ptr<DbConnection> makePostgresConnection(const QString& conninfo, bool checksSchema)
{
    return std::make_unique<PgConnection>(conninfo, checksSchema);
}

namespace Postgres {

QString weakTransportWarning(DbConnection& db)
{
    const auto* pg = dynamic_cast<const PgConnection*>(&db);
    return pg ? pg->weakTransport() : QString();
}

QString lostConnectionText()
{
    return QStringLiteral("The connection to the database server was lost.");
}

void checkConnectionSetting(const QString& conninfo)
{
    // libpq takes a setting without '=' and no URI for a database name alone.
    if (!conninfo.contains(QLatin1Char('=')) && !conninfo.startsWith(QLatin1String("postgres")))
        return;
    char* error = nullptr;
    const QByteArray text = conninfo.toUtf8();
    PQconninfoOption* options = PQconninfoParse(text.constData(), &error);
    if (!options) {
        const QString why = error ? engineText(error) : QStringLiteral("out of memory");
        PQfreemem(error);
        throw AppError(5, QStringLiteral("The connection setting cannot be read: ") + why);
    }
    bool password = false;
    for (PQconninfoOption* o = options; o->keyword; ++o)
        if (qstrcmp(o->keyword, "password") == 0 && o->val && *o->val)
            password = true;
    PQconninfoFree(options);
    if (password)
        throw AppError(5, QStringLiteral("The connection setting holds a password, which "
                                         "must never be kept in corvane.ini. Remove it and "
                                         "put the password in libpq's password file "
                                         "(~/.pgpass, mode 0600) or use a service file "
                                         "entry (service=name) instead."));
}

} // namespace Postgres
