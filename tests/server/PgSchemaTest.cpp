/*
 * Integration tests for the server side of the schema, run against a fresh scratch PostgreSQL
 * database per test. They cover laying the schema twice with no change, version checks and
 * owner-only upgrades, the desk role's grants, the server's name order matched against nameLess,
 * read-only report sessions, report query plans, and the numbered upgrade steps. Each test gets an
 * owner connection from the fixture and calls PgSchema or Schema on it. The tests then read the
 * PostgreSQL catalogs through the small helpers, and failureOf turns each expected AppError into a
 * value whose number and description can be checked.
 */
#include "PgSchema.h"

#include "AppError.h"
#include "Engine.h"
#include "Installation.h"
#include "NameOrder.h"
#include "Schema.h"
#include "ScratchDatabase.h"
#include "SqlCipherConnection.h"
#include "sql/ReportStatements.h"
#include "sql/SchemaStatements.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <sqlcipher/sqlite3.h>

namespace {

// The five tables whose server columns must match the embedded file's columns, name for name and
// in the same order.
const char* const kTables[] = {"tblTickets", "tblTechs", "tblDepts", "tblLocations", "tblConfig"};

// Runs the dialect's TableColumns statement with the table name substituted. It takes the second
// field of each row as a column name, so the list keeps the order in which the statement returns
// the columns.
QStringList columnsOf(DbConnection& db, const char* table)
{
    QStringList names;
    for (const QVariantList& row :
         db.execute(
               Sql::sql(db.dialect(), Sql::SchemaStatement::TableColumns).arg(QLatin1String(table)))
             .rows)
        names << row.value(1).toString();
    return names;
}

// Only AppError is caught, and any other exception propagates out of the test. A call that returns
// normally records a non-fatal failure and yields an error numbered 0 with an empty description,
// so the caller's checks on the description fail as well.
template <typename Call> AppError failureOf(Call&& call)
{
    try {
        call();
    } catch (const AppError& e) {
        return e;
    }
    ADD_FAILURE() << "the call did not fail";
    return AppError(0, QString());
}

// QList::value yields an invalid QVariant past the end, so an empty result reads as 0 rather than
// failing.
qint64 scalar(DbConnection& db, const QString& sql)
{
    return db.execute(sql).rows.value(0).value(0).toLongLong();
}

class PgSchemaTest : public ::testing::Test
{
protected:
    // The owner connection is made only after the scratch database exists, so every test starts
    // from an empty database.
    void SetUp() override
    {
        REQUIRE_CLUSTER();
        scratch = std::make_unique<ScratchDatabase>();
        owner = scratch->connect();
    }

    // Declared before owner, so destruction closes the owner connection before the scratch
    // database is destroyed.
    std::unique_ptr<ScratchDatabase> scratch;
    std::unique_ptr<DbConnection> owner;
};

} // namespace

TEST_F(PgSchemaTest, TablesHaveTheEmbeddedColumnsAndTheVersionReadsBack)
{
    // Installation::create lays an embedded database in a temporary folder, and its columns are
    // the reference for the server's.
    QTemporaryDir dir;
    ASSERT_TRUE(Installation::create(dir.path()));
    auto file = makeSqlCipherConnection(QDir(dir.path()).filePath(QStringLiteral("mdb/tessaly.db")),
                                        QDir(dir.path()).filePath(QStringLiteral("corvane.ini")));
    file->open();

    // A database with no schema reads as version 0.
    EXPECT_EQ(Schema::version(*owner), 0);
    PgSchema::create(*owner);
    PgSchema::create(*owner); // laying it again changes nothing
    for (const char* table : kTables) {
        SCOPED_TRACE(table);
        const QStringList server = columnsOf(*owner, table);
        EXPECT_FALSE(server.isEmpty());
        // Compares whole lists, so a column missing, added or out of order on either side fails
        // here.
        EXPECT_EQ(server, columnsOf(*file, table));
    }
    EXPECT_EQ(Schema::version(*owner), Schema::Latest);
    EXPECT_NO_THROW(PgSchema::check(*owner));
    // Both index names must exist, so the count is exactly 2.
    EXPECT_EQ(scalar(*owner, QStringLiteral("SELECT count(*) FROM pg_indexes WHERE indexname IN "
                                            "('ixTicketsOpen', 'ixTicketsProblemFolded')")),
              2);
    // Result columns keep their letter case, as the windows read them.
    const DbResult empty = owner->execute(QStringLiteral("SELECT * FROM \"tblTickets\""));
    // The tables use quoted identifiers, so the server returns mixed-case column names instead of
    // folding them to lower case.
    EXPECT_EQ(empty.columns.value(1), QStringLiteral("TicketID"));
}

TEST_F(PgSchemaTest, MissingOlderOrNewerSchemaIsNamed)
{
    // Before create, check must name the missing schema and point to the setup command.
    const AppError missing = failureOf([&] { PgSchema::check(*owner); });
    EXPECT_TRUE(missing.description().contains(QLatin1String("schema missing"))) << missing.what();
    EXPECT_TRUE(missing.description().contains(QLatin1String("corvane-setup"))) << missing.what();

    PgSchema::create(*owner);
    // Writing version 1 over a laid schema makes it look older than the program.
    owner->execute(Sql::sql(SqlDialect::PostgreSQL, Sql::SchemaStatement::WriteVersion).arg(1));
    const AppError older = failureOf([&] { PgSchema::check(*owner); });
    EXPECT_TRUE(older.description().contains(QLatin1String("schema version 1"))) << older.what();
    EXPECT_TRUE(older.description().contains(QLatin1String("schema too old"))) << older.what();
    EXPECT_TRUE(older.description().contains(QLatin1String("corvane-setup --upgrade")))
        << older.what();

    // Version 99 is newer than Latest: check refuses, and upgrade refuses without touching the
    // version, which still reads 99 afterwards.
    owner->execute(Sql::sql(SqlDialect::PostgreSQL, Sql::SchemaStatement::WriteVersion).arg(99));
    const AppError newer = failureOf([&] { PgSchema::check(*owner); });
    EXPECT_TRUE(newer.description().contains(QLatin1String("schema too new"))) << newer.what();
    // Nothing this program can upgrade either.
    const AppError notDown = failureOf([&] { PgSchema::upgrade(*owner); });
    EXPECT_TRUE(notDown.description().contains(QLatin1String("schema too new"))) << notDown.what();
    EXPECT_EQ(Schema::version(*owner), 99);
}

TEST_F(PgSchemaTest, ADatabaseThatCannotHoldNamesGetsNothing)
{
    // The owner's session is closed first, so dropping the database ends no connection the test
    // still uses.
    owner.reset();
    auto admin = makePostgresConnection(ScratchDatabase::baseConninfo());
    admin->open();
    admin->execute(QStringLiteral("DROP DATABASE %1 WITH (FORCE)").arg(scratch->name()));
    // The database is recreated under the same name with SQL_ASCII encoding, which create must
    // refuse.
    admin->execute(QStringLiteral("CREATE DATABASE %1 OWNER corvane ENCODING 'SQL_ASCII' "
                                  "LC_COLLATE 'C' LC_CTYPE 'C' TEMPLATE template0")
                       .arg(scratch->name()));
    // The same scratch name now opens the recreated database.
    owner = scratch->connect();
    const AppError e = failureOf([&] { PgSchema::create(*owner); });
    EXPECT_TRUE(e.description().contains(QLatin1String("ENCODING 'UTF8'"))) << e.what();
    // The failed create leaves no open transaction and, as the next check shows, no table in the
    // current schema.
    EXPECT_FALSE(owner->inTransaction());
    EXPECT_EQ(scalar(*owner, QStringLiteral("SELECT count(*) FROM pg_tables WHERE schemaname = "
                                            "current_schema()")),
              0);
}

TEST_F(PgSchemaTest, GrantedDeskReadsAndWritesRowsAndNothingElse)
{
    PgSchema::create(*owner);
    const QStringList grants = PgSchema::grantStatements(*owner, QStringLiteral("corvane_desk"));
    ASSERT_FALSE(grants.isEmpty());
    // Every statement is either a GRANT to the desk role or a REVOKE from both PUBLIC and the desk
    // role.
    for (const QString& g : grants)
        EXPECT_TRUE((g.startsWith(QLatin1String("GRANT ")) &&
                     g.endsWith(QLatin1String("TO corvane_desk"))) ||
                    (g.startsWith(QLatin1String("REVOKE ")) &&
                     g.endsWith(QLatin1String("FROM PUBLIC, corvane_desk"))))
            << g;

    // The desk connects before any grant, and the connection reports the server's refusal as
    // SQLITE_PERM.
    auto desk = scratch->connect(QStringLiteral("corvane_desk"));
    // Before the grants a desk may not even read.
    EXPECT_EQ(
        failureOf([&] { desk->execute(QStringLiteral("SELECT * FROM \"tblTickets\"")); }).number(),
        SQLITE_PERM);

    PgSchema::grant(*owner, QStringLiteral("corvane_desk"));
    const char* const rows[] = {
        "INSERT INTO \"tblTickets\" (\"TicketID\", \"Status\") VALUES ('T-1', 'OPEN')",
        "INSERT INTO \"tblTechs\" (\"TechID\") VALUES ('TE-1')",
        "INSERT INTO \"tblDepts\" (\"DeptID\") VALUES ('D-1')",
        "INSERT INTO \"tblLocations\" (\"LocationID\") VALUES ('L-1')",
        "INSERT INTO \"tblConfig\" (\"ConfigID\") VALUES ('C0')",
        "UPDATE \"tblTickets\" SET \"Status\" = 'CLOSED', \"Problem\" = 'x'",
        "SELECT * FROM \"tblTickets\", \"tblTechs\", \"tblDepts\"",
        "SELECT * FROM \"tblLocations\", \"tblConfig\"",
        "SELECT last_value FROM \"tblTickets_ID_seq\"",
        "DELETE FROM \"tblDepts\"",
    };
    // Each row statement runs outside an explicit transaction, so each one takes effect on its
    // own.
    for (const char* sql : rows)
        EXPECT_NO_THROW(desk->execute(QLatin1String(sql))) << sql;
    // One ticket row is left: the single insert followed by an update, and only tblDepts was
    // emptied.
    EXPECT_EQ(scalar(*owner, QStringLiteral("SELECT count(*) FROM \"tblTickets\"")), 1);

    const char* const forbidden[] = {
        "CREATE TABLE \"tblOther\" (v int)",
        "DROP TABLE \"tblTickets\"",
        "ALTER TABLE \"tblTickets\" ADD COLUMN \"Extra\" text",
        "TRUNCATE \"tblTickets\"",
        "CREATE INDEX \"ixMine\" ON \"tblTickets\" (\"Caller\")",
        "COMMENT ON TABLE \"tblTickets\" IS 'Corvane schema version 9'",
        "DROP INDEX \"ixTicketsOpen\"",
        "SELECT setval('\"tblTickets_ID_seq\"', 1)",
        "CREATE SCHEMA mine",
    };
    // Each forbidden statement runs in its own transaction that is rolled back, since a failed
    // statement aborts a PostgreSQL transaction and would otherwise spoil the next one.
    for (const char* sql : forbidden) {
        SCOPED_TRACE(sql);
        desk->beginWrite();
        const AppError e = failureOf([&] { desk->execute(QLatin1String(sql)); });
        desk->rollback();
        EXPECT_EQ(e.number(), SQLITE_PERM) << e.what();
    }
    // The refused COMMENT and DROP statements left the version and the ticket row as they were.
    EXPECT_EQ(Schema::version(*owner), Schema::Latest);
    EXPECT_EQ(scalar(*owner, QStringLiteral("SELECT count(*) FROM \"tblTickets\"")), 1);
}

// The desk's rights as the catalogs hold them: no temporary tables or
// functions, nothing created in any schema of the database (one made by the
// owner beforehand, with CREATE for everyone, included); the owner keeps its
// own. A right the desk keeps through another role stops the grant.
TEST_F(PgSchemaTest, DeskCreatesNothingAnywhere)
{
    PgSchema::create(*owner);
    // A schema made by the owner and opened to everyone for CREATE, to show that the grant removes
    // the desk's right there as well.
    owner->execute(QStringLiteral("CREATE SCHEMA shared"));
    owner->execute(QStringLiteral("GRANT USAGE, CREATE ON SCHEMA shared, public TO PUBLIC"));
    const QString desk = QStringLiteral("corvane_desk");
    // Binds the desk's name as $1 and the database name as $2 on every call, and returns the
    // check's single number.
    auto rightOf = [&](const QString& check) {
        return owner->execute(check, {desk, scratch->name()}).rows.value(0).value(0).toLongLong();
    };
    const QString temporary =
        QStringLiteral("SELECT has_database_privilege($1::text, $2::text, 'TEMPORARY')::int");
    // The 0 * length($2::text) term adds nothing to the count but gives the always-bound $2 a use
    // and a type.
    const QString creating = QStringLiteral(
        "SELECT count(*) FILTER (WHERE has_schema_privilege($1::text, oid, 'CREATE')) + "
        "0 * length($2::text) FROM pg_namespace");
    ASSERT_EQ(rightOf(temporary), 1); // PUBLIC's, as on every new database
    // Two schemas, shared and public, give CREATE to PUBLIC after the grant above, so the desk can
    // create in exactly those two.
    ASSERT_EQ(rightOf(creating), 2);

    // After the grant both rights read 0, because the grant also revokes them from PUBLIC.
    PgSchema::grant(*owner, desk);
    EXPECT_EQ(rightOf(temporary), 0);
    EXPECT_EQ(rightOf(creating), 0);
    auto session = scratch->connect(desk);
    // Temporary tables, temporary functions, and objects in public or shared must each fail with
    // SQLITE_PERM.
    for (const char* sql : {"CREATE TEMP TABLE mine (v int)",
                            "CREATE FUNCTION pg_temp.mine() RETURNS int LANGUAGE sql RETURN 1",
                            "CREATE FUNCTION public.mine() RETURNS int LANGUAGE sql RETURN 1",
                            "CREATE TABLE shared.mine (v int)"}) {
        session->beginWrite();
        const AppError e = failureOf([&] { session->execute(QLatin1String(sql)); });
        session->rollback();
        EXPECT_EQ(e.number(), SQLITE_PERM) << sql << e.what();
    }
    // The owner keeps its own TEMPORARY right.
    EXPECT_NO_THROW(owner->execute(QStringLiteral("CREATE TEMP TABLE owners (v int)")));

    // Through a group: the grant says what is left and gives nothing.
    const QString group = QStringLiteral("corvane_group_%1").arg(scratch->name());
    owner->execute(QStringLiteral("CREATE ROLE %1 NOLOGIN").arg(group));
    owner->execute(
        QStringLiteral("GRANT TEMPORARY ON DATABASE %1 TO %2").arg(scratch->name(), group));
    owner->execute(QStringLiteral("GRANT %1 TO corvane_desk").arg(group));
    // Revoking the table rights first lets the last check show whether the refused grant gave
    // anything back.
    owner->execute(QStringLiteral("REVOKE ALL ON ALL TABLES IN SCHEMA public FROM corvane_desk"));
    const AppError e = failureOf([&] { PgSchema::grant(*owner, desk); });
    // Cleanup runs before the checks. DROP OWNED BY removes the group's database right so that
    // DROP ROLE can succeed.
    owner->execute(QStringLiteral("REVOKE %1 FROM corvane_desk").arg(group));
    owner->execute(QStringLiteral("DROP OWNED BY %1").arg(group));
    owner->execute(QStringLiteral("DROP ROLE %1").arg(group));
    EXPECT_EQ(e.number(), SQLITE_PERM);
    EXPECT_TRUE(e.description().contains(QLatin1String("TEMPORARY on the database"))) << e.what();
    // Still 0, so the refused grant gave the desk no table right.
    EXPECT_EQ(rightOf(QStringLiteral("SELECT has_table_privilege($1::text, '\"tblTickets\"', "
                                     "'SELECT')::int + 0 * length($2::text)")),
              0);
}

// The server sorts names as the embedded engine's NAMES does: case and accents
// do not split the alphabet, and equal letters still have one order.
TEST_F(PgSchemaTest, NamesSortAsTheEmbeddedEngineSortsThem)
{
    PgSchema::create(*owner);
    // Mixed case, accents, combining marks, compatibility letters, wide forms, punctuation,
    // digits, an empty string and non-Latin scripts.
    const QStringList names = {
        QStringLiteral("zeta"),       QStringLiteral("Émergence"),
        QStringLiteral("emergence"),  QStringLiteral("Emergence"),
        QStringLiteral("accounting"), QStringLiteral("Billing"),
        QStringLiteral("ÉMERGENCE"),  QStringLiteral("Äpfel"),
        QStringLiteral("apfel"),      QStringLiteral("Zoë"),
        QStringLiteral("ZOE"),        QStringLiteral("Straße"),
        QStringLiteral("STRASSE"),    QStringLiteral("ſtrand"),
        QStringLiteral("strand"),     QStringLiteral("Ωmega"),
        QStringLiteral("ωmega"),      QStringLiteral("Øst"),
        QStringLiteral("ost"),        QStringLiteral("Åsa"),
        QStringLiteral("Ångström"),   QStringLiteral("a-b"),
        QStringLiteral("a b"),        QStringLiteral("a_b"),
        QStringLiteral("1st floor"),  QStringLiteral(""),
        QStringLiteral("ǅemal"),      QStringLiteral("DŽEMAL"),
        QStringLiteral("日本"),       QStringLiteral("Ｗide"),
        QStringLiteral("wide"),       QStringLiteral("Ke\u0301vin"),
        QStringLiteral("K\u00e9vin"), QStringLiteral("\u212Aelvin"),
        QStringLiteral("kelvin"),
    };
    owner->execute(QStringLiteral("CREATE TEMP TABLE names (n text)"));
    QList<QVariantList> rows;
    for (const QString& n : names)
        rows << QVariantList{n};
    // One NULL row is added beyond the names, so the result has names.size() + 1 rows.
    rows << QVariantList{QVariant()};
    owner->executeMany(QStringLiteral("INSERT INTO names VALUES ($1)"), rows);

    QStringList expected = names;
    // The program's own order, from nameLess, is the expected one.
    std::sort(expected.begin(), expected.end(), nameLess);
    QStringList got;
    const DbResult sorted = owner->execute(
        QStringLiteral("SELECT n FROM names ORDER BY corvane_names(n) COLLATE \"C\" NULLS FIRST"));
    ASSERT_EQ(sorted.rows.size(), names.size() + 1);
    EXPECT_TRUE(sorted.rows.first().first().isNull()); // a missing name first, as there
    // Starts at 1 to skip the NULL row already checked.
    for (qsizetype i = 1; i < sorted.rows.size(); ++i)
        got << sorted.rows[i].first().toString();
    EXPECT_EQ(got, expected);
}

// The report connection reads only, on the server as in the file.
TEST_F(PgSchemaTest, ReportConnectionReadsOnly)
{
    PgSchema::create(*owner);
    // Switches this session to read-only with the report dialect's statement.
    owner->execute(Sql::sql(SqlDialect::PostgreSQL, Sql::ReportStatement::ReadOnly));
    const char* insert = "INSERT INTO \"tblConfig\" (\"ConfigID\") VALUES ('C0')";
    // Refused both outside and inside an explicit transaction, and the table stays empty.
    EXPECT_EQ(failureOf([&] { owner->execute(QLatin1String(insert)); }).number(), SQLITE_READONLY);
    owner->begin();
    EXPECT_EQ(failureOf([&] { owner->execute(QLatin1String(insert)); }).number(), SQLITE_READONLY);
    owner->rollback();
    EXPECT_EQ(scalar(*owner, QStringLiteral("SELECT count(*) FROM \"tblConfig\"")), 0);
}

// Names drawn from letters that fold, decompose or both, in every case: the
// server's order is the program's, name for name. (Characters beyond U+FFFF
// are left out: the program compares UTF-16, the server code points.)
TEST_F(PgSchemaTest, DrawnNamesSortAsTheProgramSortsThem)
{
    PgSchema::create(*owner);
    const QString alphabet = QStringLiteral("aAáÁàäÄåÅæÆeEéÉèëiIıİoOöÖøØsSßẞſkK\u212Azž"
                                            "ŽΣσςΩωǅǄǆ\u0301\u0308 -_.,'0123456789日本ｗＷ");
    // A fixed seed, so every run draws the same 1500 names.
    quint32 state = 12345;
    auto draw = [&](quint32 bound) {
        // A linear congruential step. Dropping the low 8 bits before the modulus avoids the short
        // cycles of the low bits.
        state = state * 1103515245u + 12345u;
        return (state >> 8) % bound;
    };
    QStringList names;
    for (int i = 0; i < 1500; ++i) {
        QString name;
        // Lengths from 1 to 6 characters.
        const quint32 length = 1 + draw(6);
        for (quint32 c = 0; c < length; ++c)
            name += alphabet[qsizetype(draw(quint32(alphabet.size())))];
        names << name;
    }
    owner->execute(QStringLiteral("CREATE TEMP TABLE names (n text)"));
    QList<QVariantList> rows;
    for (const QString& n : names)
        rows << QVariantList{n};
    owner->executeMany(QStringLiteral("INSERT INTO names VALUES ($1)"), rows);

    QStringList expected = names;
    std::sort(expected.begin(), expected.end(), nameLess);
    QStringList got;
    for (const QVariantList& row :
         owner
             ->execute(QStringLiteral("SELECT n FROM names ORDER BY corvane_names(n) COLLATE "
                                      "\"C\""))
             .rows)
        got << row.first().toString();
    ASSERT_EQ(got.size(), expected.size());
    for (qsizetype i = 0; i < got.size(); ++i)
        ASSERT_EQ(got[i], expected[i]) << "at " << i;
}

// The component's schema calls follow the connection's dialect: on a server
// the check names what is wrong and never changes the schema.
TEST_F(PgSchemaTest, SchemaCallsFollowTheDialect)
{
    // On a server connection, Schema::upgrade names the missing schema instead of laying it.
    const AppError missing = failureOf([&] { Schema::upgrade(*owner); });
    EXPECT_TRUE(missing.description().contains(QLatin1String("schema missing"))) << missing.what();
    EXPECT_EQ(Schema::version(*owner), 0);
    // create joins the caller's transaction, so the rollback removes the whole schema and the
    // version reads 0 again.
    owner->beginWrite();
    Schema::create(*owner); // within the caller's transaction
    owner->rollback();
    EXPECT_EQ(Schema::version(*owner), 0);
    Schema::create(*owner);
    EXPECT_EQ(Schema::version(*owner), Schema::Latest);
    // Upgrading a schema already at Latest succeeds.
    EXPECT_NO_THROW(Schema::upgrade(*owner));
}

namespace {

// The six indexes the report slices read. The version 2 test removes all of them and expects
// upgrade to restore all six.
const char* const kReportIndexes[] = {"ixTicketsClosedOut",  "ixTicketsClosedDept",
                                      "ixTicketsClosedTech", "ixTicketsOpenDept",
                                      "ixTicketsOpenTech",   "ixTicketsOpenPriority"};

// Builds a quoted, comma-separated list such as 'a','b' from the constant names and counts how
// many of those indexes exist.
qint64 reportIndexCount(DbConnection& db)
{
    QStringList names;
    for (const char* index : kReportIndexes)
        names << QStringLiteral("'%1'").arg(QLatin1String(index));
    return scalar(db, QStringLiteral("SELECT count(*) FROM pg_indexes WHERE indexname IN (%1)")
                          .arg(names.join(QLatin1Char(','))));
}

// Every field of every ticket, ordered by ID and joined with '|'. Comparing two of these strings
// shows whether an upgrade changed any row.
QString ticketRows(DbConnection& db)
{
    QString out;
    for (const QVariantList& row :
         db.execute(QStringLiteral("SELECT * FROM \"tblTickets\" ORDER BY \"ID\"")).rows)
        for (const QVariant& v : row)
            out += v.toString() + QLatin1Char('|');
    return out;
}

} // namespace

// A database laid at version 2, before the next-key function existed: the
// owner's upgrade adds the report indexes and the function in one go, every
// row kept; a desk may not upgrade, and a second upgrade changes nothing.
TEST_F(PgSchemaTest, AVersion2SchemaIsUpgradedByItsOwnerOnly)
{
    PgSchema::create(*owner);
    PgSchema::grant(*owner, QStringLiteral("corvane_desk"));
    // Three tickets, one with a NULL department and one whose department differs from another only
    // in case.
    owner->execute(QStringLiteral(
        "INSERT INTO \"tblTickets\" (\"ID\", \"TicketID\", \"Dept\", \"Status\", \"DateOut\") "
        "VALUES (4, 'T-4', 'Payroll', 'CLOSED', '2025-03-01'), (9, 'T-9', NULL, 'CLOSED', NULL), "
        "(12, 'T-12', 'payroll', 'OPEN', NULL)"));
    // Dropping the report indexes and the next-key function makes the schema look as version 2
    // left it.
    for (const char* index : kReportIndexes)
        owner->execute(QStringLiteral("DROP INDEX \"%1\"").arg(QLatin1String(index)));
    owner->execute(QStringLiteral("DROP FUNCTION corvane_ticket_taken(text)"));
    // Version 2's problem index and statistics folded the text with translate().
    const QString translated =
        QStringLiteral("translate(lower(\"Problem\" COLLATE \"C\"), U&'\\212A\\017F', 'ks')");
    owner->execute(QStringLiteral("DROP INDEX \"ixTicketsProblemFolded\""));
    owner->execute(QStringLiteral("DROP STATISTICS \"stTicketsProblemFolded\""));
    // Rebuilds version 2's trigram index and statistics over the translate() expression, so the
    // upgrade must replace both.
    owner->execute(QStringLiteral("CREATE INDEX \"ixTicketsProblemTrgm\" ON \"tblTickets\" USING "
                                  "gin ((%1) gin_trgm_ops) WHERE \"Status\" = 'CLOSED'")
                       .arg(translated));
    owner->execute(
        QStringLiteral("CREATE STATISTICS \"stTicketsProblem\" ON (%1) FROM \"tblTickets\"")
            .arg(translated));
    owner->execute(Sql::sql(SqlDialect::PostgreSQL, Sql::SchemaStatement::WriteVersion).arg(2));
    const QString rows = ticketRows(*owner);

    auto desk = scratch->connect(QStringLiteral("corvane_desk"));
    // A desk session may not upgrade: the error points to the setup command, and the version and
    // indexes stay untouched.
    const AppError refused = failureOf([&] { PgSchema::upgrade(*desk); });
    EXPECT_TRUE(refused.description().contains(QLatin1String("corvane-setup --upgrade")))
        << refused.what();
    EXPECT_EQ(Schema::version(*owner), 2);
    EXPECT_EQ(reportIndexCount(*owner), 0);

    // upgrade returns the version it found: 2 here, and Latest on the second call, which changes
    // nothing.
    EXPECT_EQ(PgSchema::upgrade(*owner), 2);
    EXPECT_EQ(Schema::version(*owner), Schema::Latest);
    // After the upgrade, a desk session's check passes.
    EXPECT_NO_THROW(PgSchema::check(*desk));
    EXPECT_EQ(reportIndexCount(*owner), 6);
    EXPECT_EQ(scalar(*owner, QStringLiteral("SELECT count(*) FROM pg_proc WHERE proname = "
                                            "'corvane_ticket_taken'")),
              1);
    EXPECT_EQ(ticketRows(*owner), rows);
    // Lists the problem indexes together with every extended statistics name, sorted.
    const auto problemIndexes = [&] {
        QStringList names;
        for (const QVariantList& row :
             owner
                 ->execute(QStringLiteral(
                     "SELECT indexname FROM pg_indexes WHERE indexname LIKE 'ixTicketsProblem%' "
                     "UNION ALL SELECT stxname FROM pg_statistic_ext ORDER BY 1"))
                 .rows)
            names << row.value(0).toString();
        return names;
    };
    // Only the folded index and statistics remain, so the old trigram index and statistics were
    // removed.
    EXPECT_EQ(problemIndexes(), QStringList({"ixTicketsProblemFolded", "stTicketsProblemFolded"}));

    EXPECT_EQ(PgSchema::upgrade(*owner), Schema::Latest);
    EXPECT_EQ(reportIndexCount(*owner), 6);
    EXPECT_EQ(ticketRows(*owner), rows);
}

// Version 5 had no history: the upgrade adds it empty, every ticket kept, and
// the desk roles granted before may add entries and read them at once, but
// never change or remove one, nor name another database user in one.
TEST_F(PgSchemaTest, TheHistoryComesWithVersion6AndADeskMayOnlyAddAndReadIt)
{
    PgSchema::create(*owner);
    PgSchema::grant(*owner, QStringLiteral("corvane_desk"));
    owner->execute(QStringLiteral("INSERT INTO \"tblTickets\" (\"ID\", \"TicketID\", "
                                  "\"Status\") VALUES (4, 'T-4', 'OPEN')"));
    // Dropping the history table and its user function makes the schema look as version 5 left it.
    owner->execute(QStringLiteral("DROP TABLE \"tblHistory\""));
    owner->execute(QStringLiteral("DROP FUNCTION corvane_history_user()"));
    owner->execute(Sql::sql(SqlDialect::PostgreSQL, Sql::SchemaStatement::WriteVersion).arg(5));
    const QString rows = ticketRows(*owner);

    // Returns 5, the version found. The upgrade creates the history table empty and keeps every
    // ticket.
    EXPECT_EQ(PgSchema::upgrade(*owner), 5);
    EXPECT_EQ(Schema::version(*owner), Schema::Latest);
    EXPECT_EQ(ticketRows(*owner), rows);
    EXPECT_EQ(scalar(*owner, QStringLiteral("SELECT count(*) FROM \"tblHistory\"")), 0);

    auto desk = scratch->connect(QStringLiteral("corvane_desk"));
    // The desk was granted before the upgrade, yet it can insert at once while claiming another
    // user's name.
    EXPECT_NO_THROW(desk->execute(QStringLiteral(
        "INSERT INTO \"tblHistory\" (\"TicketID\", \"ChangedAt\", \"DbUser\", \"Action\") "
        "VALUES ('T-4', '2025-06-02 10:00:00', 'postgres', 'changed')")));
    // The stored DbUser is the session's user, not the value the insert supplied.
    EXPECT_EQ(desk->execute(QStringLiteral("SELECT \"DbUser\" FROM \"tblHistory\""))
                  .rows.value(0)
                  .value(0)
                  .toString(),
              QStringLiteral("corvane_desk"))
        << "the server names the session's user, whatever the desk wrote";
    // Changing, removing or emptying history rows, or dropping or disabling the table's triggers,
    // must each fail with SQLITE_PERM.
    const char* const forbidden[] = {
        "UPDATE \"tblHistory\" SET \"Operator\" = 'someone else'",
        "DELETE FROM \"tblHistory\"",
        "TRUNCATE \"tblHistory\"",
        "DROP TRIGGER \"trHistoryUser\" ON \"tblHistory\"",
        "ALTER TABLE \"tblHistory\" DISABLE TRIGGER USER",
    };
    for (const char* sql : forbidden) {
        SCOPED_TRACE(sql);
        desk->beginWrite();
        const AppError e = failureOf([&] { desk->execute(QLatin1String(sql)); });
        desk->rollback();
        EXPECT_EQ(e.number(), SQLITE_PERM) << e.what();
    }
    EXPECT_EQ(scalar(*owner, QStringLiteral("SELECT count(*) FROM \"tblHistory\"")), 1);

    // A desk granted on a database laid at the latest version has the same rights.
    const QStringList grants = PgSchema::grantStatements(*owner, QStringLiteral("corvane_desk"));
    // A fresh grant gives the same SELECT and INSERT rights on the history table.
    EXPECT_TRUE(grants.contains(
        QStringLiteral("GRANT SELECT, INSERT ON TABLE \"tblHistory\" TO corvane_desk")))
        << grants.join(QLatin1Char('\n')).toStdString();
}

// Each report read in slices reads them in the order of one of the indexes:
// with the other ways barred, the plan reads that index, the closed tickets'
// slices after a row from that row on.
TEST_F(PgSchemaTest, ReportSlicesReadTheirIndexes)
{
    using Sql::ReportStatement;
    PgSchema::create(*owner);
    // SET LOCAL lasts only until the rollback at the end, so the planner settings do not outlive
    // this test.
    owner->beginWrite();
    // With sequential scans, sorts and bitmap scans barred, a plan that still returns ordered rows
    // must read them from an index.
    owner->execute(QStringLiteral("SET LOCAL enable_seqscan = off"));
    owner->execute(QStringLiteral("SET LOCAL enable_sort = off"));
    owner->execute(QStringLiteral("SET LOCAL enable_bitmapscan = off"));
    struct Case
    {
        ReportStatement statement;
        QVariantList params;
        const char* index;
        // Cleared for the open-ticket slices after a row: their plans read the index without an
        // Index Cond.
        bool seeks = true; // a slice after a row
    };
    const Case cases[] = {
        {ReportStatement::ClosedTicketsFirst, {100}, "ixTicketsClosedOut"},
        {ReportStatement::ClosedTicketsAfter, {"2025-03-01", 4, 100}, "ixTicketsClosedOut"},
        {ReportStatement::ClosedByDeptFirst, {100}, "ixTicketsClosedDept"},
        {ReportStatement::ClosedByDeptAfter,
         {"Payroll", "2025-03-01", 4, 100},
         "ixTicketsClosedDept"},
        {ReportStatement::ClosedByTechFirst, {100}, "ixTicketsClosedTech"},
        {ReportStatement::ClosedByTechAfter, {"Ann", "2025-03-01", 4, 100}, "ixTicketsClosedTech"},
        {ReportStatement::OpenByDeptFirst, {100}, "ixTicketsOpenDept"},
        {ReportStatement::OpenByDeptAfter,
         {"Payroll", "2025-03-01", 4, 100},
         "ixTicketsOpenDept",
         false},
        {ReportStatement::OpenByTechFirst, {100}, "ixTicketsOpenTech"},
        {ReportStatement::OpenByTechAfter,
         {"Ann", "2025-03-01", 4, 100},
         "ixTicketsOpenTech",
         false},
        {ReportStatement::OpenByPriorityFirst, {100}, "ixTicketsOpenPriority"},
        {ReportStatement::OpenByPriorityAfter,
         {"HIGH", "2025-03-01", 4, 100},
         "ixTicketsOpenPriority",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        QString plan;
        for (const QVariantList& row :
             owner
                 ->execute(QStringLiteral("EXPLAIN ") +
                               Sql::sql(SqlDialect::PostgreSQL, c.statement),
                           c.params)
                 .rows)
            plan += row.value(0).toString() + QLatin1Char('\n');
        // The plan spells the name order's function out at length: only its head is shown.
        EXPECT_TRUE(plan.contains(QLatin1String(c.index))) << qPrintable(plan.left(200));
        // A slice after a row seeks to it.
        EXPECT_EQ(plan.contains(QLatin1String("Index Cond")), c.params.size() > 1 && c.seeks)
            << qPrintable(plan.left(200));
        EXPECT_FALSE(plan.contains(QLatin1String("Sort"))) << qPrintable(plan.left(200));
    }
    owner->rollback();
}

namespace {

// A step that succeeds: it creates a table the test later looks for.
void stepSix(DbConnection& db)
{
    db.execute(QStringLiteral("CREATE TABLE \"tblStepSix\" (n integer)"));
}

// A step that always fails with an unknown column error.
void failingStepSeven(DbConnection& db)
{
    db.execute(QStringLiteral("SELECT no_such_column FROM \"tblTickets\""));
}

} // namespace

// The server's list ends at the program's version, numbered in order; a step
// that fails takes the steps before it back with it.
TEST_F(PgSchemaTest, TheServerStepsAreNumberedInOrderAndAFailingStepChangesNothing)
{
    QList<int> versions;
    for (const Schema::Step& step : PgSchema::steps())
        versions << step.version;
    ASSERT_FALSE(versions.isEmpty());
    // Sorted with no two neighbours equal means strictly increasing, so no version appears twice.
    EXPECT_TRUE(std::is_sorted(versions.cbegin(), versions.cend()) &&
                std::adjacent_find(versions.cbegin(), versions.cend()) == versions.cend())
        << versions.size();
    EXPECT_EQ(versions.constLast(), Schema::Latest);

    PgSchema::create(*owner);
    constexpr int L = Schema::Latest;
    // Two steps past Latest: the first would add a table, the second fails.
    const Schema::Step steps[] = {{L + 1, stepSix}, {L + 2, failingStepSeven}};
    // runSteps starts after Latest, so both steps run and the second throws.
    EXPECT_THROW(Schema::runSteps(*owner, steps, Schema::Latest), AppError);
    // The failure leaves no open transaction, the version unchanged, and no trace of the first
    // step's table.
    EXPECT_FALSE(owner->inTransaction());
    EXPECT_EQ(Schema::version(*owner), Schema::Latest);
    EXPECT_EQ(scalar(*owner, QStringLiteral("SELECT count(*) FROM pg_tables WHERE tablename = "
                                            "'tblStepSix'")),
              0);
}

// The connection made for an installation checks the schema as it opens, as
// start-up does through the component; the owner's own connection does not.
TEST_F(PgSchemaTest, AConnectionForTheInstallationNamesAWrongSchemaAsItOpens)
{
    QTemporaryDir folder;
    QFile setting(QDir(folder.path()).filePath(QStringLiteral("corvane.ini")));
    ASSERT_TRUE(setting.open(QIODevice::WriteOnly));
    // A settings file that points the configured engine at the scratch database.
    setting.write("[Database]\nEngine=postgresql\nConnection=" + scratch->conninfo().toUtf8() +
                  "\n");
    setting.close();
    // Opening must fail with the given text and leave the connection closed. The start-up check
    // must report the very same description.
    const auto openFails = [&](const char* text) {
        auto db = makeConfiguredConnection(folder.path());
        const AppError e = failureOf([&] { db->open(); });
        EXPECT_TRUE(e.description().contains(QLatin1String(text))) << e.what();
        EXPECT_FALSE(db->isOpen());
        const AppError atStart = failureOf([&] { checkConfiguredConnection(folder.path()); });
        EXPECT_EQ(atStart.description(), e.description());
    };

    openFails("schema missing");
    PgSchema::create(*owner);
    auto db = makeConfiguredConnection(folder.path());
    EXPECT_NO_THROW(db->open());
    EXPECT_FALSE(db->inTransaction());
    db->close();
    // An empty result from the check means no warning for this connection.
    EXPECT_TRUE(checkConfiguredConnection(folder.path()).isEmpty()); // a socket: no warning
    // Version 4 makes the configured connection refuse to open because the schema is too old.
    owner->execute(Sql::sql(SqlDialect::PostgreSQL, Sql::SchemaStatement::WriteVersion).arg(4));
    openFails("schema too old");
}
