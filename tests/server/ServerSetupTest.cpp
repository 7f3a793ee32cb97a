/*
 * Tests how an installation's encrypted embedded database moves to a PostgreSQL server, and how
 * the setup program lays, fills, grants and upgrades the server tables. The helper `message` turns
 * an AppError into its text, so each refusal is checked by its wording and an empty text means
 * success. `rowsOf` and `countOf` read tables the same way through either engine.
 * `AwkwardInstallation` builds a throwaway installation full of hard rows, and `setup` runs the
 * separate setup program as a child process. Every test that needs a server starts with
 * REQUIRE_CLUSTER and makes its own ScratchDatabase, so no rows or tables pass from one test to
 * the next.
 */
#include "ServerSetup.h"

#include "AppError.h"
#include "DbConnection.h"
#include "Engine.h"
#include "Installation.h"
#include "Jobs.h"
#include "PgSchema.h"
#include "Schema.h"
#include "ScratchDatabase.h"
#include "SqlCipherConnection.h"
#include "Storage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <functional>

namespace {

// Runs call and returns the description of any AppError it throws, or an empty string when it
// returns normally. Other exception types are not caught and fail the test, so an empty result
// really means the call went through, which works() and the EXPECT_EQ(..., QString()) checks rely
// on.
QString message(const std::function<void()>& call)
{
    try {
        call();
    } catch (const AppError& e) {
        return e.description();
    }
    return {};
}

// The rows of a table as an engine reads them, integers of any width alike.
QList<QVariantList> rowsOf(DbConnection& db, const QString& table, const QString& order)
{
    // Table and column names go inside double quotes, which both engines read as identifier
    // quoting, so PostgreSQL keeps their mixed case. Ordering by the key gives rows from the file
    // and from the server in the same sequence.
    QList<QVariantList> rows =
        db.execute(QStringLiteral("SELECT * FROM \"%1\" ORDER BY \"%2\"").arg(table, order)).rows;
    // An integer read as Int by one engine and as LongLong by the other would hold different
    // QVariant types. Widening every Int here gives both sides one type before the cell-by-cell
    // comparison.
    for (QVariantList& row : rows)
        for (QVariant& v : row)
            if (v.metaType().id() == QMetaType::Int)
                v = QVariant(v.toLongLong());
    return rows;
}

qint64 countOf(DbConnection& db, const QString& table)
{
    // A query that yields no row gives 0, because value(0) on an empty list returns a default
    // QVariant whose toLongLong() is 0.
    return db.execute(QStringLiteral("SELECT count(*) FROM \"%1\"").arg(table))
        .rows.value(0)
        .value(0)
        .toLongLong();
}

// These are the five tables a set-up lays and a move fills; the tests loop over them for counts
// and row comparisons. tblConfig is the only one keyed by ConfigID rather than ID, and the
// comparison loop picks its order column to match.
const QStringList kTables = {QStringLiteral("tblLocations"), QStringLiteral("tblDepts"),
                             QStringLiteral("tblTechs"), QStringLiteral("tblTickets"),
                             QStringLiteral("tblConfig")};

// An embedded installation whose rows hold what a move can get wrong: quotes,
// markup, text beyond the first Unicode plane and combining marks, empty
// texts beside nulls, dates that are not dates, record numbers with gaps, and
// a newest ticket deleted (its number stays taken).
class AwkwardInstallation
{
public:
    // Creates a fresh installation in the temporary folder and writes every row in one write
    // transaction. It then closes the connection, so the file holds the rows before a move or the
    // setup program opens it.
    AwkwardInstallation()
    {
        EXPECT_TRUE(Installation::create(m_dir.path()));
        auto db = connect();
        db->beginWrite();
        // There are eighteen placeholders for the eighteen named columns, and each execute below
        // passes exactly eighteen values in this order.
        const QString ticket = QStringLiteral(
            "INSERT INTO tblTickets (ID, TicketID, Caller, Dept, Phone1, Ext1, Email, DateIn, "
            "TimeIn, Tech, Problem, Location, Status, Priority, Solution, DateOut, TimeOut, "
            "ModDate) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
        // A default QVariant binds as SQL NULL. It stands beside the empty strings "" placed in
        // the same columns of other rows, so a move that mixes the two is caught.
        const QVariant null;
        // Row 1 holds apostrophes, double quotes, markup, an ampersand, %1, $1 and backslashes.
        // These texts go wrong if values are pasted into SQL or passed through QString::arg
        // instead of being bound.
        db->execute(ticket, {1, "T-1", "O'Brien \"Bob\"", "Radiology", "613-555-0101", "12",
                             "bob@example.org", "2025-01-31", "09:05:00", "Ann O'Neil",
                             "<b>bold</b> & <img src=/dev/zero> 'it''s' %1 $1 \\ back\\slash",
                             "North", "OPEN", "High", null, null, null, "2025-01-31 09:05:00"});
        // Row 4 holds an impossible date and an unpadded time, which are later read back as raw
        // text to show they were not converted. It also holds an empty Dept and Solution beside
        // null columns.
        db->execute(ticket, {4, "T-4", QString::fromUtf8("Zoë Ångström"), "", null, null, null,
                             "2025-02-30", "9:5", QString::fromUtf8("Łukasz Żółw"),
                             QString::fromUtf8("naïve café — 日本語 😀 e\u0301 \t tab\nnew line"),
                             null, "CLOSED", "Low", "", "2025-03-01", "17:45:00", null});
        // Row 9 is null in every column but its keys, Status and a 5000-character Solution, which
        // checks that long text moves whole.
        db->execute(ticket, {9, "T-9", null, null, null, null, null, null, null, null, null, null,
                             "CLOSED", null, QString(5000, QLatin1Char('x')), null, null, null});
        // Ticket 12 is inserted and then deleted. The highest number used (12) is then above the
        // highest one left (9), and the ticket-number check later expects 12, not 9.
        db->execute(ticket, {12, "T-12", "gone", null, null, null, null, "2025-04-01", "10:00:00",
                             null, "deleted", null, "OPEN", null, null, null, null, null});
        db->execute(QStringLiteral("DELETE FROM tblTickets WHERE ID = 12"));
        // The techs have numbers 3 and 7 with a gap between them. After the move, a tech inserted
        // without an ID is expected to get 8, one past the highest moved ID.
        db->execute(QStringLiteral("INSERT INTO tblTechs (ID, TechID, FName, LName, Tech, "
                                   "AddDate) VALUES (3, 'T-3', 'Ann', 'O''Neil', 'Ann O''Neil', "
                                   "'2024-12-01 08:00:00'), (7, 'T-7', '<i>', NULL, '', NULL)"));
        db->execute(QStringLiteral("INSERT INTO tblDepts (ID, DeptID, Dept) VALUES (2, 'D-2', "
                                   "'Radiology & \"Imaging\"')"));
        db->execute(QStringLiteral("INSERT INTO tblLocations (ID, LocationID, Location, City) "
                                   "VALUES (5, 'L-5', 'North', 'Saint-Étienne')"));
        // The single config row puts an empty State beside a null URL, and its company name holds
        // markup, an ampersand and an apostrophe.
        db->execute(QStringLiteral("INSERT INTO tblConfig (ConfigID, Company, State, URL) VALUES "
                                   "('C0', 'Orrimoor <Health> & Co''s', '', NULL)"));
        db->commit();
        db->close();
    }

    // Opens the installation's database file with the key kept in its ini file. Each call returns
    // a new open connection that the caller owns and may close.
    std::unique_ptr<DbConnection> connect() const
    {
        const QDir dir(m_dir.path());
        auto db = makeSqlCipherConnection(dir.filePath(QStringLiteral("mdb/tessaly.db")),
                                          dir.filePath(QStringLiteral("corvane.ini")));
        db->open();
        return db;
    }
    QString folder() const { return m_dir.path(); }

private:
    // The folder and everything in it are removed when the object is destroyed, so the
    // installation lasts as long as the test that made it.
    QTemporaryDir m_dir;
};

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened reads as an empty array. A missing ini therefore compares equal
    // only to an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// A database with no tables is first reported as holding no schema. create then lays all five
// tables empty. A second create is refused and leaves the existing rows alone, and a database
// holding any table of its own is refused before anything is laid.
TEST(ServerSetup, SchemaIsLaidOnceAndNeverOverAnything)
{
    REQUIRE_CLUSTER();
    ScratchDatabase scratch;
    auto db = scratch.connect();
    EXPECT_FALSE(ServerSetup::holdsSchema(*db));
    ServerSetup::create(*db);
    EXPECT_TRUE(ServerSetup::holdsSchema(*db));
    for (const QString& table : kTables)
        EXPECT_EQ(countOf(*db, table), 0) << table;

    // A second set-up refuses and leaves the rows there alone.
    db->execute(QStringLiteral("INSERT INTO \"tblDepts\" (\"DeptID\") VALUES ('D-1')"));
    const QString again = message([&] { ServerSetup::create(*db); });
    EXPECT_TRUE(again.contains(QStringLiteral("already holds Corvane's tables"))) << again;
    EXPECT_EQ(countOf(*db, QStringLiteral("tblDepts")), 1);

    // Another program's table: refused, and nothing of Corvane's is laid.
    ScratchDatabase other;
    auto foreign = other.connect();
    foreign->execute(QStringLiteral("CREATE TABLE invoices (n integer)"));
    const QString refused = message([&] { ServerSetup::create(*foreign); });
    EXPECT_TRUE(refused.contains(QStringLiteral("1 table(s) of another program"))) << refused;
    // No tblTickets in pg_tables shows the refusal came before any table was created, not after a
    // partial set-up.
    EXPECT_TRUE(foreign
                    ->execute(QStringLiteral("SELECT 1 FROM pg_tables WHERE tablename = "
                                             "'tblTickets'"))
                    .rows.isEmpty());
}

// moveFrom is called on a bare database with no create first, so the move lays the tables itself.
// It returns a count for each table; tickets count 3 because ticket 12 was deleted.
TEST(ServerSetup, MovedRowsEqualTheFileAndKeysGoOnAfterThem)
{
    REQUIRE_CLUSTER();
    AwkwardInstallation install;
    ScratchDatabase scratch;
    auto server = scratch.connect();
    const ServerSetup::Moved moved = ServerSetup::moveFrom(install.folder(), *server);
    const ServerSetup::Moved expected = {{QStringLiteral("tblLocations"), 1},
                                         {QStringLiteral("tblDepts"), 1},
                                         {QStringLiteral("tblTechs"), 2},
                                         {QStringLiteral("tblTickets"), 3},
                                         {QStringLiteral("tblConfig"), 1}};
    EXPECT_EQ(moved, expected);

    auto file = install.connect();
    for (const QString& table : kTables) {
        // Rows are read in key order on both sides, so row r of the file is matched with row r of
        // the server.
        const QString order =
            table == QLatin1String("tblConfig") ? QStringLiteral("ConfigID") : QStringLiteral("ID");
        const QList<QVariantList> a = rowsOf(*file, table, order);
        const QList<QVariantList> b = rowsOf(*server, table, order);
        // ASSERT stops the loop before b is indexed past its end when the row counts differ.
        ASSERT_EQ(a.size(), b.size()) << table;
        for (qsizetype r = 0; r < a.size(); ++r)
            for (qsizetype c = 0; c < a[r].size(); ++c) {
                // isNull is compared on its own so that a null arriving as empty text, or the
                // reverse, fails with its table, row and column.
                EXPECT_EQ(a[r][c].isNull(), b[r][c].isNull()) << table << " " << r << " " << c;
                EXPECT_EQ(a[r][c], b[r][c]) << table << " " << r << " " << c;
            }
    }
    // The stored texts themselves, not only what they read as.
    EXPECT_EQ(server
                  ->execute(QStringLiteral("SELECT \"DateIn\" || '|' || \"TimeIn\" FROM "
                                           "\"tblTickets\" WHERE \"ID\" = 4"))
                  .rows.value(0)
                  .value(0)
                  .toString(),
              QStringLiteral("2025-02-30|9:5"));

    // The deleted newest ticket's number stays taken: the next ticket is T-13,
    // and a row added without a number gets 13.
    {
        // Jobs reads the next ticket number through its own PostgreSQL connection built from the
        // scratch database's conninfo. The expected 12 comes from the deleted ticket, not from the
        // surviving ID 9.
        Jobs jobs;
        jobs.conDataBase = makePostgresConnection(scratch.conninfo());
        const Jobs::List highest = jobs.FetchTicketID();
        ASSERT_TRUE(highest && !highest->isEmpty());
        highest->MoveFirst();
        EXPECT_EQ(highest->value(QStringLiteral("NewTicketID")).toLongLong(), 12);
    }
    // No ID is given, so the server assigns one; 8 follows 7, the highest moved tech ID, rather
    // than restarting at 1.
    server->execute(QStringLiteral("INSERT INTO \"tblTechs\" (\"TechID\") VALUES ('T-8')"));
    EXPECT_EQ(server
                  ->execute(QStringLiteral("SELECT \"ID\" FROM \"tblTechs\" WHERE "
                                           "\"TechID\" = 'T-8'"))
                  .rows.value(0)
                  .value(0)
                  .toLongLong(),
              8);

    // Never a second time into the same database.
    const QString again = message([&] { ServerSetup::moveFrom(install.folder(), *server); });
    // A second move into a database that already holds rows is refused with a message naming the
    // rule.
    EXPECT_TRUE(again.contains(QStringLiteral("only into an empty database"))) << again;
    // The three tickets from the first move are still the only ones, so the refusal added nothing.
    EXPECT_EQ(countOf(*server, QStringLiteral("tblTickets")), 3);
}

TEST(ServerSetup, AMoveThatFailsLeavesTheDatabaseAsItWasAndCanBeRunAgain)
{
    REQUIRE_CLUSTER();
    AwkwardInstallation install;
    {
        // A value the server's text column cannot take, in the last ticket.
        auto file = install.connect();
        // The change is made and the connection closed before the move, so the move reads the
        // changed row from the file.
        file->execute(QStringLiteral("UPDATE tblTickets SET Problem = x'00ff10' WHERE ID = 9"));
        file->close();
    }
    ScratchDatabase scratch;
    auto server = scratch.connect();
    const QString failed = message([&] { ServerSetup::moveFrom(install.folder(), *server); });
    // The whole move is undone on failure, and the message says so.
    EXPECT_TRUE(failed.contains(QStringLiteral("Nothing was moved"))) << failed;
    // Not even the tables the move laid stay behind.
    EXPECT_TRUE(server
                    ->execute(QStringLiteral("SELECT tablename FROM pg_tables WHERE schemaname = "
                                             "current_schema()"))
                    .rows.isEmpty());

    // Mended, the move goes through; so it does into tables laid and left empty.
    {
        auto file = install.connect();
        file->execute(QStringLiteral("UPDATE tblTickets SET Problem = 'mended' WHERE ID = 9"));
        file->close();
    }
    // After the failed attempt the same database is bare again, so a second move into it is
    // allowed and brings in all three tickets.
    EXPECT_EQ(message([&] { ServerSetup::moveFrom(install.folder(), *server); }), QString());
    EXPECT_EQ(countOf(*server, QStringLiteral("tblTickets")), 3);
    ScratchDatabase laid;
    auto empty = laid.connect();
    // Tables laid by create and left empty are also accepted as a target, unlike tables that
    // already hold rows.
    ServerSetup::create(*empty);
    EXPECT_EQ(message([&] { ServerSetup::moveFrom(install.folder(), *empty); }), QString());
    EXPECT_EQ(countOf(*empty, QStringLiteral("tblTechs")), 2);

    // A folder with no installation database gives its own message instead of an empty move.
    const QString missing = message(
        [&] { ServerSetup::moveFrom(QDir(install.folder()).filePath("nothing"), *server); });
    EXPECT_TRUE(missing.contains(QStringLiteral("There is no database"))) << missing;
}

// A server that stores a value differently from the one sent makes the move fail and roll back,
// and the message names the exact cell.
TEST(ServerSetup, ARowTheServerDoesNotKeepAsSentUndoesTheMove)
{
    REQUIRE_CLUSTER();
    AwkwardInstallation install;
    ScratchDatabase scratch;
    auto server = scratch.connect();
    ServerSetup::create(*server);
    // The server quietly changes one value as it stores it.
    server->execute(
        QStringLiteral("CREATE FUNCTION shout() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                       "IF NEW.\"ID\" = 4 THEN NEW.\"Caller\" := upper(NEW.\"Caller\"); END IF; "
                       "RETURN NEW; END $$"));
    server->execute(QStringLiteral("CREATE TRIGGER shouting BEFORE INSERT ON \"tblTickets\" "
                                   "FOR EACH ROW EXECUTE FUNCTION shout()"));
    const QString failed = message([&] { ServerSetup::moveFrom(install.folder(), *server); });
    EXPECT_TRUE(failed.contains(QStringLiteral("tblTickets, row 2 (ID \"4\"), column Caller")))
        << failed;
    EXPECT_TRUE(failed.contains(QStringLiteral("Nothing was moved"))) << failed;
    // Every table is empty afterwards, including the rows that were stored before the mismatch was
    // found.
    for (const QString& table : kTables)
        EXPECT_EQ(countOf(*server, table), 0) << table;
}

// This test needs no server: it only writes and reads the folder's ini file through Installation,
// Engine and Storage.
TEST(ServerSetup, EngineSettingKeepsTheKeyAndRefusesAPassword)
{
    QTemporaryDir dir;
    ASSERT_TRUE(Installation::create(dir.path()));
    const QString ini = QDir(dir.path()).filePath(QStringLiteral("corvane.ini"));
    // The key is read before any change, so each later check can compare it with the original.
    const QByteArray key = Storage::readKey(ini);
    ASSERT_FALSE(key.isEmpty());

    QString error;
    ASSERT_TRUE(Installation::writeEngineSetting(
        dir.path(), QStringLiteral("postgresql"),
        QStringLiteral("host=/run/db dbname=corvane user=desk"), &error))
        << error;
    Engine::Setting setting = Engine::read(ini);
    EXPECT_EQ(setting.kind, Engine::Kind::PostgreSQL);
    EXPECT_EQ(setting.connection, QStringLiteral("host=/run/db dbname=corvane user=desk"));
    EXPECT_EQ(Storage::readKey(ini), key);
    // Neither the group nor other users may read the ini after the write, since it holds the key.
    EXPECT_EQ(QFileInfo(ini).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
              QFileDevice::Permissions());

    // This snapshot lets each refused write be shown to leave the file unchanged byte for byte.
    const QByteArray before = fileBytes(ini);
    struct Refused
    {
        const char* engine;
        const char* connection;
        const char* says;
    };
    // Five refusals: a password keyword, a URI holding a password, an empty connection, a newline
    // that would add a second line, and an unknown engine. Each expected word is matched
    // case-insensitively.
    for (const Refused& r :
         {Refused{"postgresql", "host=/run/db password=secret", "password"},
          Refused{"postgresql", "postgresql://desk:secret@db/corvane", "password"},
          Refused{"postgresql", "", "needs a connection"},
          Refused{"postgresql", "host=/run/db\nPassword=00", "one line"},
          Refused{"oracle", "", "Unknown engine"}}) {
        error.clear();
        EXPECT_FALSE(Installation::writeEngineSetting(dir.path(), QString::fromUtf8(r.engine),
                                                      QString::fromUtf8(r.connection), &error))
            << r.connection;
        EXPECT_TRUE(error.contains(QLatin1String(r.says), Qt::CaseInsensitive)) << error;
        EXPECT_EQ(fileBytes(ini), before) << r.connection;
    }

    // Back to the file: the connection goes, the key stays.
    ASSERT_TRUE(
        Installation::writeEngineSetting(dir.path(), QStringLiteral("sqlcipher"), QString()));
    setting = Engine::read(ini);
    EXPECT_EQ(setting.kind, Engine::Kind::SqlCipher);
    EXPECT_FALSE(fileBytes(ini).contains("Connection"));
    EXPECT_EQ(Storage::readKey(ini), key);
}

namespace {

// Holds the exit code and the standard output and error of one setup program run, with both
// outputs decoded as UTF-8.
struct SetupRun
{
    int code = -1;
    QString out;
    QString err;
};

// Starts the program at the path the CORVANE_SETUP macro names and waits up to 120000 ms (two
// minutes) for it to finish. Both outputs are read only after that wait.
SetupRun setup(const QStringList& args)
{
    QProcess process;
    process.start(QStringLiteral(CORVANE_SETUP), args);
    process.waitForFinished(120000);
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

// Returns true when the statement runs without an AppError; the tests use it to probe what a role
// may and may not do.
bool works(DbConnection& db, const QString& statement)
{
    return message([&] { db.execute(statement); }).isEmpty();
}

} // namespace

// The setup program lays the tables and fills demo rows as the owner. It only prints the grant
// statements unless --grant is given, and it only writes the setting when pointed at tables that
// already exist.
TEST(ServerSetup, SetupProgramLaysTablesAndGivesTheDeskRoleRowsOnly)
{
    REQUIRE_CLUSTER();
    ScratchDatabase scratch;
    QTemporaryDir dir;
    const QStringList engine = {QStringLiteral("--folder"), dir.path(), QStringLiteral("--engine"),
                                QStringLiteral("postgresql"), QStringLiteral("--connection")};
    const QString ini = QDir(dir.path()).filePath(QStringLiteral("corvane.ini"));

    // A password in the setting: refused before anything is written.
    SetupRun run = setup(engine + QStringList{scratch.conninfo() + QStringLiteral(" password=x")});
    // Exit code 1 marks a refusal or failure in these tests; 2 is used for options that do not fit
    // the folder's engine.
    EXPECT_EQ(run.code, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("password"))) << run.err;
    EXPECT_FALSE(QFileInfo::exists(ini));

    // --demo small fills 240 tickets and one config row. With the server engine no embedded file
    // appears under mdb, as the next check shows.
    run = setup(engine + QStringList{scratch.conninfo(), QStringLiteral("--demo"),
                                     QStringLiteral("small"), QStringLiteral("--desk-role"),
                                     QStringLiteral("corvane_desk")});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_FALSE(QFileInfo::exists(QDir(dir.path()).filePath(QStringLiteral("mdb/tessaly.db"))));
    auto owner = scratch.connect();
    EXPECT_EQ(countOf(*owner, QStringLiteral("tblTickets")), 240);
    EXPECT_EQ(countOf(*owner, QStringLiteral("tblConfig")), 1);
    QString printed;
    // The same grant statements, each followed by ";\n", must appear in the program's output
    // exactly as printed.
    for (const QString& statement : PgSchema::grantStatements(*owner, "corvane_desk"))
        printed += statement + QStringLiteral(";\n");
    EXPECT_TRUE(run.out.contains(printed)) << run.out;

    // Printed only: the desk role has no rights yet.
    auto desk = scratch.connect(QStringLiteral("corvane_desk"));
    // Without --grant the statements are only printed, so the desk role cannot even read tickets
    // yet.
    EXPECT_FALSE(works(*desk, QStringLiteral("SELECT count(*) FROM \"tblTickets\"")));
    desk->close();

    // Run again: the tables are not laid twice, but the rights are given.
    run = setup({QStringLiteral("--folder"), dir.path()});
    // The folder now holds the server setting, so a bare run would lay the tables again; it is
    // refused with exit code 1.
    EXPECT_EQ(run.code, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("already holds Corvane's tables"))) << run.err;
    // With --grant on the same folder the program runs the statements it prints, and it leaves the
    // 240 tickets in place.
    run = setup({QStringLiteral("--folder"), dir.path(), QStringLiteral("--desk-role"),
                 QStringLiteral("corvane_desk"), QStringLiteral("--grant")});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_TRUE(run.out.contains(printed)) << run.out;
    EXPECT_EQ(countOf(*owner, QStringLiteral("tblTickets")), 240);

    desk = scratch.connect(QStringLiteral("corvane_desk"));
    // The desk role may insert, update, read and delete rows, but may not create, drop, alter or
    // truncate tables.
    EXPECT_TRUE(works(*desk, QStringLiteral("INSERT INTO \"tblLocations\" (\"LocationID\") "
                                            "VALUES ('L-99')")));
    EXPECT_TRUE(works(*desk, QStringLiteral("UPDATE \"tblLocations\" SET \"City\" = 'x' WHERE "
                                            "\"LocationID\" = 'L-99'")));
    EXPECT_TRUE(works(*desk, QStringLiteral("SELECT * FROM \"tblTickets\" LIMIT 1")));
    EXPECT_TRUE(works(*desk, QStringLiteral("DELETE FROM \"tblLocations\" WHERE "
                                            "\"LocationID\" = 'L-99'")));
    EXPECT_FALSE(works(*desk, QStringLiteral("CREATE TABLE notes (n integer)")));
    EXPECT_FALSE(works(*desk, QStringLiteral("DROP TABLE \"tblTickets\"")));
    EXPECT_FALSE(works(*desk, QStringLiteral("ALTER TABLE \"tblTickets\" ADD COLUMN x text")));
    EXPECT_FALSE(works(*desk, QStringLiteral("TRUNCATE \"tblTickets\"")));
    // The count is still 240, which shows the DROP and TRUNCATE attempts really failed.
    EXPECT_EQ(countOf(*owner, QStringLiteral("tblTickets")), 240);

    // A desk's own folder: only the setting is written, the tables stay.
    QTemporaryDir deskFolder;
    // A new folder connecting as the desk role to a database that already holds the tables gets
    // only its setting written, and the output reports the tables as left as they are.
    run = setup({QStringLiteral("--folder"), deskFolder.path(), QStringLiteral("--engine"),
                 QStringLiteral("postgresql"), QStringLiteral("--connection"),
                 scratch.conninfo(QStringLiteral("corvane_desk"))});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_TRUE(run.out.contains(QStringLiteral("left as they are"))) << run.out;
    EXPECT_EQ(
        Engine::read(QDir(deskFolder.path()).filePath(QStringLiteral("corvane.ini"))).connection,
        scratch.conninfo(QStringLiteral("corvane_desk")));
    EXPECT_EQ(countOf(*owner, QStringLiteral("tblTickets")), 240);
}

// A setting that does not work is never written: the server not reached, no
// such database, or a role that may not lay the tables leave corvane.ini byte
// for byte as it was; once everything worked, the setting is there.
TEST(ServerSetup, SetupProgramWritesTheSettingOnlyOnceItWorked)
{
    REQUIRE_CLUSTER();
    ScratchDatabase scratch;
    QTemporaryDir dir;
    // This empty folder is used as the socket directory in a host= path, where no server listens,
    // so the first setting cannot be reached.
    QTemporaryDir noServer;
    ASSERT_TRUE(Installation::create(dir.path()));
    const QString ini = QDir(dir.path()).filePath(QStringLiteral("corvane.ini"));
    const QByteArray before = fileBytes(ini);
    const QByteArray key = Storage::readKey(ini);
    const QStringList engine = {QStringLiteral("--folder"), dir.path(), QStringLiteral("--engine"),
                                QStringLiteral("postgresql"), QStringLiteral("--connection")};
    struct Failing
    {
        QString connection;
        QStringList more;
        const char* says;
    };
    // The three settings fail differently: no server, a missing database even with --demo, and the
    // desk role lacking rights to lay tables. "ermission denied" matches the message whichever
    // case its first letter takes.
    for (const Failing& f :
         {Failing{QStringLiteral("host=%1 dbname=corvane user=corvane").arg(noServer.path()),
                  {},
                  "cannot be reached"},
          Failing{QStringLiteral("host=%1 dbname=corvane_missing user=corvane")
                      .arg(qEnvironmentVariable("CORVANE_PG_FOLDER")),
                  {QStringLiteral("--demo"), QStringLiteral("small")},
                  "does not exist"},
          Failing{scratch.conninfo(QStringLiteral("corvane_desk")), {}, "ermission denied"}}) {
        const SetupRun run = setup(engine + QStringList{f.connection} + f.more);
        EXPECT_EQ(run.code, 1) << f.connection << run.out;
        EXPECT_TRUE(run.err.contains(QLatin1String(f.says))) << run.err;
        EXPECT_EQ(fileBytes(ini), before) << f.connection;
    }
    // After all three failures the folder still names the embedded engine.
    EXPECT_EQ(Engine::read(ini).kind, Engine::Kind::SqlCipher);

    // Once the connection works and the demo rows are laid, the setting is written with the
    // owner's conninfo, and the key read earlier is unchanged.
    const SetupRun run = setup(engine + QStringList{scratch.conninfo(), QStringLiteral("--demo"),
                                                    QStringLiteral("small")});
    ASSERT_EQ(run.code, 0) << run.err;
    const Engine::Setting setting = Engine::read(ini);
    EXPECT_EQ(setting.kind, Engine::Kind::PostgreSQL);
    EXPECT_EQ(setting.connection, scratch.conninfo());
    EXPECT_EQ(Storage::readKey(ini), key);
    EXPECT_EQ(countOf(*scratch.connect(), QStringLiteral("tblTickets")), 240);
}

TEST(ServerSetup, SetupProgramMovesAnInstallation)
{
    REQUIRE_CLUSTER();
    AwkwardInstallation install;
    ScratchDatabase scratch;
    QTemporaryDir dir;
    SetupRun run = setup({QStringLiteral("--folder"), dir.path(), QStringLiteral("--engine"),
                          QStringLiteral("postgresql"), QStringLiteral("--connection"),
                          scratch.conninfo(), QStringLiteral("--move-from"), install.folder()});
    ASSERT_EQ(run.code, 0) << run.err;
    // The output lists a row count for each moved table, here 3 tickets.
    EXPECT_TRUE(run.out.contains(QStringLiteral("tblTickets: 3 rows"))) << run.out;
    auto owner = scratch.connect();
    EXPECT_EQ(countOf(*owner, QStringLiteral("tblTechs")), 2);

    // The file's own options make no sense for the embedded engine.
    run = setup({QStringLiteral("--folder"), install.folder(), QStringLiteral("--desk-role"),
                 QStringLiteral("x")});
    EXPECT_EQ(run.code, 2);
    EXPECT_TRUE(run.err.contains(QStringLiteral("Engine=postgresql"))) << run.err;
}

// A server database laid by the version before: a desk's set-up cannot
// upgrade it and says who can; the owner's upgrade keeps every row, and a
// second one changes nothing. The embedded file needs no such step.
TEST(ServerSetup, SetupProgramUpgradesAnOlderSchemaAsTheOwner)
{
    REQUIRE_CLUSTER();
    ScratchDatabase scratch;
    {
        // Lays the current schema and grants the desk role. It then removes three indexes and the
        // corvane_ticket_taken function and sets the tblTickets comment to version 2, so the
        // database reads as an older schema.
        auto owner = scratch.connect();
        PgSchema::create(*owner);
        PgSchema::grant(*owner, QStringLiteral("corvane_desk"));
        owner->execute(QStringLiteral("INSERT INTO \"tblTickets\" (\"TicketID\", \"Status\") "
                                      "VALUES ('T-1', 'CLOSED')"));
        for (const char* index :
             {"ixTicketsClosedOut", "ixTicketsClosedDept", "ixTicketsClosedTech"})
            owner->execute(QStringLiteral("DROP INDEX \"%1\"").arg(QLatin1String(index)));
        owner->execute(QStringLiteral("DROP FUNCTION corvane_ticket_taken(text)"));
        owner->execute(QStringLiteral("COMMENT ON TABLE \"tblTickets\" IS 'Corvane schema "
                                      "version 2'"));
    }
    // Builds the arguments for a folder that uses the server engine and connects as the given
    // role.
    auto serverFolder = [&](const QTemporaryDir& dir, const QString& role) {
        return QStringList{QStringLiteral("--folder"),     dir.path(),
                           QStringLiteral("--engine"),     QStringLiteral("postgresql"),
                           QStringLiteral("--connection"), scratch.conninfo(role)};
    };
    const QStringList upgrade{QStringLiteral("--upgrade")};

    QTemporaryDir deskFolder;
    // The desk role is refused twice: a plain run is pointed to --upgrade, and --upgrade itself
    // says it must run as the database's owner.
    SetupRun run = setup(serverFolder(deskFolder, QStringLiteral("corvane_desk")));
    EXPECT_EQ(run.code, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("corvane-setup --upgrade"))) << run.err;
    run = setup(serverFolder(deskFolder, QStringLiteral("corvane_desk")) + upgrade);
    EXPECT_EQ(run.code, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("as the database's owner"))) << run.err;

    QTemporaryDir ownerFolder;
    // The owner's upgrade reports going from version 2 to Schema::Latest and keeps the one ticket.
    run = setup(serverFolder(ownerFolder, QStringLiteral("corvane")) + upgrade);
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_TRUE(run.out.contains(
        QStringLiteral("upgraded from schema version 2 to %1").arg(Schema::Latest)))
        << run.out;
    auto owner = scratch.connect();
    EXPECT_EQ(Schema::version(*owner), Schema::Latest);
    EXPECT_EQ(countOf(*owner, QStringLiteral("tblTickets")), 1);

    // The function a desk's save asks whether a key is taken is there again.
    auto desk = scratch.connect(QStringLiteral("corvane_desk"));
    EXPECT_TRUE(works(*desk, QStringLiteral("SELECT corvane_ticket_taken('T-1')")));

    // The owner's folder now holds its setting, so --upgrade alone reaches the same database and
    // reports it is already current.
    run = setup({QStringLiteral("--folder"), ownerFolder.path(), QStringLiteral("--upgrade")});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_TRUE(run.out.contains(QStringLiteral("already"))) << run.out;

    QTemporaryDir file;
    ASSERT_TRUE(Installation::create(file.path()));
    // An embedded-engine folder rejects --upgrade with exit code 2, since its file is upgraded
    // when it is opened.
    run = setup({QStringLiteral("--folder"), file.path(), QStringLiteral("--upgrade")});
    EXPECT_EQ(run.code, 2);
    EXPECT_TRUE(run.err.contains(QStringLiteral("upgraded whenever Corvane opens it"))) << run.err;
}
