#include "ServerSetup.h"

#include "AppError.h"
#include "PgSchema.h"
#include "Schema.h"
#include "SqlCipherConnection.h"
#include "Transaction.h"
#include "sql/JobsStatements.h"
#include "sql/MoveStatements.h"
#include "sql/SchemaStatements.h"
#include "sql/SetupStatements.h"

#include <QDir>
#include <QFileInfo>
#include <QMetaType>
#include <optional>

namespace ServerSetup {

namespace {

// The embedded engine's number for a database that cannot be used.
constexpr int CannotOpen = 14;

// Rows read and written at a time, so that a long history never sits in
// memory whole.
constexpr int PageRows = 2000;

using Sql::MoveStatement;

struct Table
{
    const char* name;
    // The record-number look-up of the table; none for the company table,
    // whose rows are ordered by their key.
    std::optional<Sql::JobsStatement> highest;
    const char* order;
};

// Reference tables before the tickets that name their entries.
const Table kTables[] = {
    {"tblLocations", Sql::JobsStatement::HighestLocationNumber, "ID"},
    {"tblDepts", Sql::JobsStatement::HighestDeptNumber, "ID"},
    {"tblTechs", Sql::JobsStatement::HighestTechNumber, "ID"},
    {"tblTickets", Sql::JobsStatement::HighestTicketNumber, "ID"},
    {"tblConfig", std::nullopt, "ConfigID"},
};

const QString& sql(DbConnection& db, MoveStatement id)
{
    return Sql::sql(db.dialect(), id);
}

QString quoted(const QString& name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}

qint64 scalar(DbConnection& db, const QString& statement, const QVariantList& params = {})
{
    return db.execute(statement, params).rows.value(0).value(0).toLongLong();
}

qint64 rowCount(DbConnection& db, const QString& table)
{
    return scalar(db, sql(db, MoveStatement::CountRows).arg(table));
}

qint64 tableCount(DbConnection& db)
{
    return scalar(db, Sql::sql(db.dialect(), Sql::SetupStatement::CountTables));
}

QStringList columnsOf(DbConnection& db, const QString& table)
{
    QStringList names;
    for (const QVariantList& row :
         db.execute(Sql::sql(db.dialect(), Sql::SchemaStatement::TableColumns).arg(table)).rows)
        names << row.value(1).toString();
    return names;
}

// Column lists for a statement: the names alone, or each under a neutral
// alias so that the engine hands the stored value over as it is (a date read
// under its own name would come back as a date, and be written back in the
// engine's form rather than the stored one).
QString columnList(const QStringList& columns, bool aliased)
{
    QStringList parts;
    for (qsizetype i = 0; i < columns.size(); ++i)
        parts << (aliased ? quoted(columns[i]) + QStringLiteral(" AS c%1").arg(i)
                          : quoted(columns[i]));
    return parts.join(QLatin1Char(','));
}

// Engines hand integers over in different widths; anything else must be the
// same type and value. A null is only ever equal to a null.
bool sameValue(const QVariant& a, const QVariant& b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    auto isInteger = [](const QVariant& v) {
        switch (v.metaType().id()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
            return true;
        default:
            return false;
        }
    };
    if (isInteger(a) && isInteger(b))
        return a.toLongLong() == b.toLongLong();
    return a.metaType() == b.metaType() && a == b;
}

QString shown(const QVariant& v)
{
    if (v.isNull())
        return QStringLiteral("null");
    QString text = v.toString();
    if (text.size() > 60)
        text = text.left(57) + QStringLiteral("...");
    return QLatin1Char('"') + text + QLatin1Char('"');
}

[[noreturn]] void differs(const QString& what)
{
    throw AppError(CannotOpen, QStringLiteral("The rows on the server differ from those of the "
                                              "file: %1.")
                                   .arg(what));
}

// Reads the rows of a table page by page, in the same order on either engine.
class Pages
{
public:
    Pages(DbConnection& db, const Table& table, const QStringList& columns, bool aliased)
        : m_db(db), m_table(table), m_columns(columnList(columns, aliased)),
          m_id(columns.indexOf(QStringLiteral("ID")))
    {
    }

    // The next page; empty at the end.
    QList<QVariantList> next()
    {
        if (!m_table.highest) {
            if (m_done)
                return {};
            m_done = true;
            return m_db
                .execute(sql(m_db, MoveStatement::ReadAll)
                             .arg(QLatin1String(m_table.name), m_columns,
                                  quoted(QLatin1String(m_table.order))))
                .rows;
        }
        QList<QVariantList> rows = m_db.execute(sql(m_db, MoveStatement::ReadPage)
                                                    .arg(QLatin1String(m_table.name), m_columns)
                                                    .arg(PageRows),
                                                {m_last})
                                       .rows;
        if (!rows.isEmpty())
            m_last = rows.back().value(m_id).toLongLong();
        return rows;
    }

private:
    DbConnection& m_db;
    const Table& m_table;
    QString m_columns;
    qsizetype m_id;
    qint64 m_last = 0;
    bool m_done = false;
};

void copyTable(DbConnection& file, DbConnection& server, const Table& table,
               const QStringList& columns)
{
    QStringList places;
    for (qsizetype i = 0; i < columns.size(); ++i)
        places << sql(server, MoveStatement::Placeholder).arg(i + 1);
    const QString insert = sql(server, MoveStatement::InsertRow)
                               .arg(QLatin1String(table.name), columnList(columns, false),
                                    places.join(QLatin1Char(',')));
    Pages pages(file, table, columns, true);
    for (QList<QVariantList> rows = pages.next(); !rows.isEmpty(); rows = pages.next())
        server.executeMany(insert, rows);
    if (!table.highest)
        return;
    // The numbers the file ever handed out stay taken, deleted rows' too.
    const qint64 highest = scalar(file, Sql::sql(file.dialect(), *table.highest));
    if (highest > 0)
        server.execute(sql(server, MoveStatement::SetSequence).arg(QLatin1String(table.name)),
                       {highest});
}

void compareTable(DbConnection& file, DbConnection& server, const Table& table,
                  const QStringList& columns)
{
    const QString name = QLatin1String(table.name);
    const qint64 fileRows = rowCount(file, name);
    const qint64 serverRows = rowCount(server, name);
    if (fileRows != serverRows)
        differs(QStringLiteral("%1 holds %2 rows in the file and %3 on the server")
                    .arg(name)
                    .arg(fileRows)
                    .arg(serverRows));
    Pages fromFile(file, table, columns, false);
    Pages fromServer(server, table, columns, false);
    qint64 row = 0;
    for (;;) {
        const QList<QVariantList> a = fromFile.next();
        const QList<QVariantList> b = fromServer.next();
        if (a.size() != b.size())
            differs(QStringLiteral("%1 holds other rows on the server").arg(name));
        if (a.isEmpty())
            break;
        for (qsizetype r = 0; r < a.size(); ++r, ++row) {
            for (qsizetype c = 0; c < columns.size(); ++c) {
                if (!sameValue(a[r].value(c), b[r].value(c)))
                    differs(QStringLiteral("%1, row %2 (%3 %4), column %5: %6 in the file, %7 "
                                           "on the server")
                                .arg(name, QString::number(row + 1), columns.value(0),
                                     shown(a[r].value(0)), columns[c], shown(a[r].value(c)),
                                     shown(b[r].value(c))));
            }
        }
    }
    if (table.highest && scalar(file, Sql::sql(file.dialect(), *table.highest)) !=
                             scalar(server, Sql::sql(server.dialect(), *table.highest)))
        differs(QStringLiteral("the next record number of %1").arg(name));
}

// True when the database holds this program's tables and not a row in them.
bool emptySchema(DbConnection& server)
{
    // The tables moved, and the history, which starts anew on the server.
    if (!holdsSchema(server) || tableCount(server) != qint64(std::size(kTables)) + 1)
        return false;
    for (const Table& table : kTables)
        if (rowCount(server, QLatin1String(table.name)) != 0)
            return false;
    return true;
}

} // namespace

bool holdsSchema(DbConnection& server)
{
    std::optional<Transaction> own;
    if (!server.inTransaction())
        own.emplace(server, Transaction::Kind::Read);
    return Schema::version(server) == Schema::Latest;
}

void create(DbConnection& server)
{
    // Looked at and laid in one transaction: nothing can be laid meanwhile.
    Transaction transaction(server, Transaction::Kind::Write);
    const qint64 tables = tableCount(server);
    const int version = Schema::version(server);
    if (version > 0)
        throw AppError(CannotOpen,
                       QStringLiteral("The server database already holds Corvane's tables "
                                      "(schema version %1). They are left as they are: the "
                                      "set-up lays the tables only on an empty database.%2")
                           .arg(version)
                           .arg(version < Schema::Latest
                                    ? QStringLiteral(" The database's owner brings them to "
                                                     "version %1 with corvane-setup --upgrade.")
                                          .arg(Schema::Latest)
                                    : QString()));
    if (tables > 0)
        throw AppError(CannotOpen, QStringLiteral("The server database already holds %1 "
                                                  "table(s) of another program. Corvane's "
                                                  "tables are laid only on an empty database; "
                                                  "nothing was changed.")
                                       .arg(tables));
    PgSchema::create(server);
    transaction.commit();
}

Moved moveFrom(const QString& programFolder, DbConnection& server)
{
    const QDir folder(programFolder);
    const QString dbPath = folder.filePath(QStringLiteral("mdb/tessaly.db"));
    if (!QFileInfo(dbPath).isFile())
        throw AppError(53, QStringLiteral("There is no database %1 to move.")
                               .arg(QDir::toNativeSeparators(dbPath)));
    auto file = makeSqlCipherConnection(dbPath, folder.filePath(QStringLiteral("corvane.ini")));
    Moved moved;
    try {
        file->open();
        // One picture of the file for the copy and the comparison alike.
        Transaction reading(*file, Transaction::Kind::Read);
        // The schema, when laid here, goes with the rows: a move that fails
        // leaves the database as it found it.
        Transaction writing(server, Transaction::Kind::Write);
        const qint64 tables = tableCount(server);
        if (tables != 0 && !emptySchema(server))
            throw AppError(CannotOpen,
                           QStringLiteral("The server database already holds tables with rows "
                                          "or tables of another program. An installation is "
                                          "moved only into an empty database."));
        if (tables == 0)
            PgSchema::create(server);
        QList<QStringList> columns;
        for (const Table& table : kTables) {
            const QString name = QLatin1String(table.name);
            columns << columnsOf(*file, name);
            if (columns.back() != columnsOf(server, name))
                differs(QStringLiteral("the columns of %1 are not the same").arg(name));
            copyTable(*file, server, table, columns.back());
        }
        for (qsizetype i = 0; i < columns.size(); ++i) {
            compareTable(*file, server, kTables[i], columns[i]);
            moved << std::pair(QString::fromLatin1(kTables[i].name),
                               rowCount(server, QLatin1String(kTables[i].name)));
        }
        writing.commit();
    } catch (...) {
        file->close();
        const AppError error = AppError::from(std::current_exception());
        throw AppError(error.number(),
                       error.description() + QStringLiteral(" Nothing was moved: the server "
                                                            "database is as it was."));
    }
    file->close();
    return moved;
}

} // namespace ServerSetup
