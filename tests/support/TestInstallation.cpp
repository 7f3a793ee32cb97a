/*
 * Builds a throwaway installation for tests: a temporary folder laid out by Installation::create
 * and filled with image, text and help files from the build. For the server engine, when a scratch
 * database is available, the folder is pointed at that database instead of the embedded file.
 * While the object lives, Jobs uses its folder, and the destructor restores the previous one. Each
 * query, scalar and exec call opens a fresh connection, runs one statement and closes it again.
 * The add helpers derive their keys from the table's highest ID and write through insert, whose
 * SQL must suit both engines.
 */
#include "TestInstallation.h"

#include "DbConnection.h"
#include "Installation.h"
#include "Jobs.h"
#include "PgSchema.h"
#include "Schema.h"
#include "ScratchDatabase.h"
#include "ServerSetup.h"
#include "SqlCipherConnection.h"
#include "Storage.h"
#include "Transaction.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <stdexcept>

namespace {

// Mirrors every file below `from` into `to`, keeping relative paths (from/a/b.png becomes
// to/a/b.png) and creating each target's folder first. A source that is not a folder is skipped
// without error. QFile::copy does not overwrite a file already at the target.
void copyTree(const QString& from, const QString& to)
{
    if (!QFileInfo(from).isDir())
        return;
    QDir().mkpath(to);
    QDirIterator it(from, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString target = QDir(to).filePath(QDir(from).relativeFilePath(source));
        QDir().mkpath(QFileInfo(target).absolutePath());
        QFile::copy(source, target);
    }
}

// Real local time from QDateTime, formatted as text for the AddDate and ModDate columns.
QString nowText()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// The role the desks of a server installation connect as (tools/pg-cluster).
const QString DeskRole = QStringLiteral("corvane_desk");

} // namespace

// m_previousFolder is read in the initialiser list, before anything changes.
// Jobs::setProgramFolder runs only as the last step, so a constructor that throws leaves the
// program folder as it found it.
TestInstallation::TestInstallation(TestEngine engine) : m_previousFolder(Jobs::programFolder())
{
    // An invalid QTemporaryDir means no folder was made; a valid one is removed together with the
    // object.
    if (!m_dir.isValid())
        throw std::runtime_error("cannot create a temporary program folder");
    QString error;
    if (!Installation::create(folder(), &error))
        throw std::runtime_error(error.toStdString());
    const QDir source(QStringLiteral(CORVANE_INSTALL_TREE));
    for (const char* sub : {"images", "text"})
        copyTree(source.filePath(QLatin1String(sub)), QDir(folder()).filePath(QLatin1String(sub)));
    // The help collection is compiled by the build.
    copyTree(QStringLiteral(CORVANE_BUILT_HELP), QDir(folder()).filePath(QStringLiteral("Help")));
    if (engine == TestEngine::Server) {
        // With no scratch database available, m_ready turns false and the installation stays on
        // the embedded file that Installation::create made.
        m_ready = ScratchDatabase::available();
        if (m_ready) {
            // As corvane-setup lays a server database for several desks.
            m_scratch = std::make_unique<ScratchDatabase>();
            // This first connection is the owner's. It lays the server schema and grants the desk
            // role its rights before the engine setting points the folder's configuration at the
            // desk role's conninfo.
            auto owner = m_scratch->connect();
            ServerSetup::create(*owner);
            PgSchema::grant(*owner, DeskRole);
            if (!Installation::writeEngineSetting(folder(), QStringLiteral("postgresql"),
                                                  m_scratch->conninfo(DeskRole), &error))
                throw std::runtime_error(error.toStdString());
            // Nothing may read the file by mistake.
            QFile::remove(databasePath());
        }
    }
    Jobs::setProgramFolder(folder());
}

TestInstallation::~TestInstallation()
{
    Jobs::setProgramFolder(m_previousFolder);
}

// True only when a scratch database was made, so an embedded installation, or a server one that
// fell back to the file, answers false.
bool TestInstallation::onServer() const
{
    return m_scratch != nullptr;
}

QString TestInstallation::noServerReason()
{
    return QStringLiteral("no test cluster configured (CORVANE_PG_CONNINFO); the ctest entries "
                          "*_server start one with tools/pg-cluster");
}

QString TestInstallation::databasePath() const
{
    return QDir(folder()).filePath(QStringLiteral("mdb/tessaly.db"));
}

// On the server this returns the owner's connection, not the desk role that the folder's setting
// names. On the file it opens the database with the folder's ini path alongside it. The caller
// owns the connection and closes it.
std::unique_ptr<DbConnection> TestInstallation::connect() const
{
    if (m_scratch)
        return m_scratch->connect();
    auto db = makeSqlCipherConnection(databasePath(),
                                      QDir(folder()).filePath(QStringLiteral("corvane.ini")));
    db->open();
    return db;
}

QList<QVariantList> TestInstallation::query(const QString& sql, const QVariantList& params) const
{
    // A fresh connection per call, so nothing stays open between arranging steps and the
    // component's own connections.
    auto db = connect();
    DbResult result = db->execute(sql, params);
    // Arranged tickets are left as the component's writes leave them, their
    // names keyed; what another tool leaves is a test of its own.
    if (Schema::nameKeysMissing(*db)) {
        Transaction transaction(*db, Transaction::Kind::Write);
        Schema::fillNameKeys(*db);
        transaction.commit();
    }
    db->close();
    // Storage::fromStorage is applied to the whole result after the connection is closed, and only
    // then are the rows returned.
    Storage::fromStorage(result);
    return result.rows;
}

QVariant TestInstallation::scalar(const QString& sql, const QVariantList& params) const
{
    const QList<QVariantList> rows = query(sql, params);
    // An empty result or an empty first row yields an invalid QVariant, which converts to 0 or an
    // empty string. MAX over an empty table gives a NULL that behaves the same way.
    return rows.isEmpty() || rows.first().isEmpty() ? QVariant() : rows.first().first();
}

// Goes through query so that the name-key filling also follows writes; the rows are discarded.
void TestInstallation::exec(const QString& sql, const QVariantList& params) const
{
    query(sql, params);
}

QString TestInstallation::addLocation(const QString& name)
{
    // The next key comes from the highest ID, not from existing key texts. With MAX(ID) 4 the key
    // is L-5; on an empty table MAX is NULL, toLongLong gives 0 and the key is L-1.
    QString key = QStringLiteral("L-%1").arg(
        scalar(QStringLiteral("SELECT MAX(\"ID\") FROM \"tblLocations\"")).toLongLong() + 1);
    insert(QStringLiteral("tblLocations"),
           {"LocationID", "Location", "Add1", "Add2", "City", "State", "Zip", "Phone1", "Ext1",
            "Contact", "Email", "URL"},
           {key, name, QStringLiteral("1 Main Street"), QString(), QStringLiteral("Orrimoor"),
            QStringLiteral("ON"), QStringLiteral("K7L 3N6"), QStringLiteral("613-555-0101"),
            QStringLiteral("12"), QStringLiteral("Pat Doe"), QStringLiteral("site@example.com"),
            QStringLiteral("www.example.com")});
    return key;
}

QString TestInstallation::addDepartment(const QString& name, const QString& location)
{
    QString key = QStringLiteral("D-%1").arg(
        scalar(QStringLiteral("SELECT MAX(\"ID\") FROM \"tblDepts\"")).toLongLong() + 1);
    insert(
        QStringLiteral("tblDepts"),
        {"DeptID", "Dept", "DeptNo", "Location", "Phone1", "Ext1", "Email", "Contact", "AddDate"},
        {key, name, QStringLiteral("100"), location, QStringLiteral("613-555-0102"),
         QStringLiteral("34"), QStringLiteral("dept@example.com"), QStringLiteral("Sam Roe"),
         nowText()});
    return key;
}

QString TestInstallation::addTechnician(const QString& first, const QString& last,
                                        const QString& dept, const QString& location)
{
    // Same scheme as the other add helpers, numbered from tblTechs' IDs.
    QString key = QStringLiteral("T-%1").arg(
        scalar(QStringLiteral("SELECT MAX(\"ID\") FROM \"tblTechs\"")).toLongLong() + 1);
    insert(QStringLiteral("tblTechs"),
           {"TechID", "FName", "LName", "Tech", "Location", "Phone1", "Ext1", "Email", "Dept",
            "AddDate"},
           {key, first, last, first + QLatin1Char(' ') + last, location,
            QStringLiteral("613-555-0103"), QStringLiteral("56"),
            (first + QLatin1Char('.') + last).toLower() + QStringLiteral("@example.com"), dept,
            nowText()});
    return key;
}

QString TestInstallation::addTicket(const QString& caller, const QString& status,
                                    const QString& problem)
{
    QString key = QStringLiteral("T-%1").arg(
        scalar(QStringLiteral("SELECT MAX(\"ID\") FROM \"tblTickets\"")).toLongLong() + 1);
    // Only a CLOSED ticket gets a solution and an out date and time. Any other status leaves those
    // three columns NULL.
    const bool closed = status == QLatin1String("CLOSED");
    insert(QStringLiteral("tblTickets"),
           {"TicketID", "Caller", "Dept", "Phone1", "Ext1", "Email", "DateIn", "TimeIn", "Tech",
            "Problem", "Location", "Status", "Priority", "Solution", "DateOut", "TimeOut"},
           {key, caller, QStringLiteral("Accounting"), QStringLiteral("613-555-0104"),
            QStringLiteral("78"), QStringLiteral("caller@example.com"), QDate(2025, 3, 14),
            QTime(9, 30), QStringLiteral("Anna Abbott"), problem, QStringLiteral("Main Campus"),
            status, QStringLiteral("MEDIUM"),
            closed ? QVariant(QStringLiteral("Replaced the toner cartridge.")) : QVariant(),
            closed ? QVariant(QDate(2025, 3, 15)) : QVariant(),
            closed ? QVariant(QTime(11, 0)) : QVariant()});
    return key;
}

void TestInstallation::setCompany(const QString& company, const QString& city, const QString& state,
                                  const QString& zip)
{
    // The C0 row is deleted first, so insert replaces the single company row instead of adding a
    // second one.
    exec(QStringLiteral("DELETE FROM \"tblConfig\" WHERE \"ConfigID\" = 'C0'"));
    insert(QStringLiteral("tblConfig"),
           {"ConfigID", "Company", "Add1", "Add2", "City", "State", "Zip", "Phone1", "Email", "URL",
            "ModDate"},
           {QStringLiteral("C0"), company, QStringLiteral("1 Main Street"), QString(), city, state,
            zip, QStringLiteral("613-555-0100"), QStringLiteral("info@example.com"),
            QStringLiteral("www.example.com"), nowText()});
}

void TestInstallation::insert(const QString& table, const QStringList& columns,
                              const QVariantList& values) const
{
    QStringList names;
    QStringList places;
    for (const QString& column : columns) {
        names << QLatin1Char('"') + column + QLatin1Char('"');
        // places.size() is read before the append, so three columns give $1,$2,$3 in column order,
        // matching the values by position.
        places << QStringLiteral("$%1").arg(places.size() + 1);
    }
    exec(QStringLiteral("INSERT INTO \"%1\" (%2) VALUES (%3)")
             .arg(table, names.join(QLatin1Char(',')), places.join(QLatin1Char(','))),
         values);
}

void TestInstallation::refuse(const QString& event, const QString& table, const QString& message,
                              const QString& when)
{
    // Single quotes are doubled because the message is pasted into an SQL string literal: can't
    // becomes can''t.
    QString literal = message;
    literal.replace(QLatin1Char('\''), QStringLiteral("''"));
    // The embedded engine takes the WHEN condition and RAISE(ABORT) directly in the trigger body.
    if (!m_scratch) {
        exec(QStringLiteral("CREATE TRIGGER \"refuse\" BEFORE %1 ON \"%2\" WHEN %3 BEGIN SELECT "
                            "RAISE(ABORT, '%4'); END")
                 .arg(event, table, when, literal));
        return;
    }
    // An integrity violation, as the embedded engine's RAISE(ABORT) is.
    exec(QStringLiteral("CREATE OR REPLACE FUNCTION \"refuse\"() RETURNS trigger LANGUAGE plpgsql "
                        "AS $body$BEGIN IF %1 THEN RAISE EXCEPTION '%2' USING ERRCODE = '23000'; "
                        "END IF; IF TG_OP = 'DELETE' THEN RETURN OLD; END IF; RETURN NEW; "
                        "END$body$")
             .arg(when, literal));
    // On the server a row-level trigger calls the function just replaced. That function returns
    // OLD for DELETE and NEW otherwise, so writes for which the condition is false go through
    // unchanged.
    exec(QStringLiteral("CREATE TRIGGER \"refuse\" BEFORE %1 ON \"%2\" FOR EACH ROW EXECUTE "
                        "FUNCTION \"refuse\"()")
             .arg(event, table));
}

void TestInstallation::allow(const QString& table)
{
    // On the server, trigger names belong to a table, so the table must be named; the embedded
    // DROP names the trigger alone.
    exec(m_scratch ? QStringLiteral("DROP TRIGGER \"refuse\" ON \"%1\"").arg(table)
                   : QStringLiteral("DROP TRIGGER \"refuse\""));
}
