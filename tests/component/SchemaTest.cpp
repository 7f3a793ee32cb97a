#include "Schema.h"

#include "ComponentFixture.h"
#include "History.h"
#include "NameOrder.h"
#include "SearchIndex.h"
#include "SqlCipherConnection.h"
#include "sql/JobsStatements.h"
#include "sql/ReportStatements.h"
#include "sql/SearchStatements.h"

#include <QFile>

namespace {

// The tables as the first databases had them: record numbers could come back.
const char* const kVersion0[] = {
    "CREATE TABLE tblTickets (ID INTEGER PRIMARY KEY, TicketID TEXT NOT NULL UNIQUE, Caller TEXT, "
    "Dept TEXT, Phone1 TEXT, Ext1 TEXT, Email TEXT, DateIn TEXT, TimeIn TEXT, Tech TEXT, "
    "Problem TEXT, Location TEXT, Status TEXT, Priority TEXT, Solution TEXT, DateOut TEXT, "
    "TimeOut TEXT, ModDate TEXT)",
    "CREATE INDEX ixTicketsStatus ON tblTickets (Status, TicketID)",
    "CREATE TABLE tblTechs (ID INTEGER PRIMARY KEY, TechID TEXT NOT NULL UNIQUE, FName TEXT, "
    "LName TEXT, Tech TEXT, Location TEXT, Phone1 TEXT, Ext1 TEXT, Email TEXT, Dept TEXT, "
    "AddDate TEXT, ModDate TEXT)",
    "CREATE TABLE tblDepts (ID INTEGER PRIMARY KEY, DeptID TEXT NOT NULL UNIQUE, Dept TEXT, "
    "DeptNo TEXT, Location TEXT, Phone1 TEXT, Ext1 TEXT, Email TEXT, Contact TEXT, AddDate TEXT, "
    "ModDate TEXT)",
    "CREATE TABLE tblLocations (ID INTEGER PRIMARY KEY, LocationID TEXT NOT NULL UNIQUE, "
    "Location TEXT, Add1 TEXT, Add2 TEXT, City TEXT, State TEXT, Zip TEXT, Phone1 TEXT, "
    "Ext1 TEXT, Contact TEXT, Email TEXT, URL TEXT)",
    "CREATE TABLE tblConfig (ConfigID TEXT NOT NULL PRIMARY KEY, Company TEXT, Add1 TEXT, "
    "Add2 TEXT, City TEXT, State TEXT, Zip TEXT, Phone1 TEXT, Email TEXT, URL TEXT, "
    "ModDate TEXT)",
    "INSERT INTO tblConfig (ConfigID, Company) VALUES ('C0', 'Orrimoor Health')",
    "INSERT INTO tblTickets (ID, TicketID, Caller, Problem, Status, DateIn) VALUES "
    "(3, 'T-3', 'Ann', 'Printer jams', 'OPEN', '2024-02-01'), "
    "(7, 'T-7', 'Bo', 'Scanner lamp error', 'CLOSED', '2024-02-02'), "
    "(41, 'T-41', 'Cy', 'Laptop will not start', 'CLOSED', '2024-02-03')",
    ("INSERT INTO tblTechs (ID, TechID, Tech) VALUES (2, 'T-2', 'Anna Abbott'), "
     "(5, 'T-5', 'Brian Bauer')"),
    "INSERT INTO tblDepts (ID, DeptID, Dept) VALUES (9, 'D-9', 'Payroll')",
    "INSERT INTO tblLocations (ID, LocationID, Location) VALUES (1, 'L-1', 'Annex')",
};

// Concatenates every value of the six tables into one string separated by '|', with each table's
// rows ordered by their first column. Two dumps are equal only if every row and value survived,
// including the ID numbers. Column names and types are not part of the dump, and a null value and
// empty text look alike.
QString dump(DbConnection& db)
{
    QString out;
    for (const char* table :
         {"tblTickets", "tblTechs", "tblDepts", "tblLocations", "tblConfig", "tblSearchWords"})
        for (const QVariantList& row :
             db.execute(QStringLiteral("SELECT * FROM %1 ORDER BY 1").arg(QLatin1String(table)))
                 .rows)
            for (const QVariant& v : row)
                out += v.toString() + QLatin1Char('|');
    return out;
}

// Steps past the latest version, for the runner alone: each notes that it ran.
QStringList ranSteps;

// Creates a table, so a test can see whether the step's work was kept or rolled back.
void stepSix(DbConnection& db)
{
    ranSteps << QStringLiteral("6");
    db.execute(QStringLiteral("CREATE TABLE tblStepSix (n INTEGER)"));
}

// Adds a settings row, which shows up in the dump whenever the step's work was kept.
void stepSeven(DbConnection& db)
{
    ranSteps << QStringLiteral("7");
    db.execute(QStringLiteral("INSERT INTO tblConfig (ConfigID, Company) VALUES ('C7', 'Seven')"));
}

// Records that it ran and then throws an AppError, so the runner fails partway through.
void failingStepEight(DbConnection&)
{
    ranSteps << QStringLiteral("8");
    throw AppError(19, QStringLiteral("UNIQUE constraint failed"));
}

class SchemaTest : public ComponentTest
{
protected:
    // Replaces the installation's database by a version-0 one; returns its content.
    QString makeVersion0(const QStringList& extra = {})
    {
        // The database and its WAL and shared-memory files are removed, so the new file starts
        // empty.
        const QString path = inst.databasePath();
        for (const char* suffix : {"", "-wal", "-shm"})
            QFile::remove(path + QLatin1String(suffix));
        // Opened without upgrading, so the version-0 tables are created as written and
        // user_version stays 0.
        auto db = makeSqlCipherConnection(path, Jobs::settingsPath(), true);
        db->open();
        db->beginWrite();
        for (const char* sql : kVersion0)
            db->execute(QLatin1String(sql));
        // The search schema and a rebuild give the old file search rows built from its tickets.
        for (const QString& sql : SearchIndex::schema(SqlDialect::SQLite))
            db->execute(sql);
        SearchIndex::rebuild(*db);
        // Extra statements run in the same transaction, after the data.
        for (const QString& sql : extra)
            db->execute(sql);
        db->commit();
        QString content = dump(*db);
        db->close();
        return content;
    }

    // Replaces the installation's database by a version-1 one as the set-up made
    // it: the index over every status with the statistic that made reads of
    // whole tickets scan, and a search table without word fragments.
    QString makeVersion1()
    {
        // Starts from version 0 and lets open() upgrade it to the latest version, then takes the
        // later changes back by hand.
        makeVersion0();
        {
            auto db = open(); // upgraded to the latest version, then taken back to 1
            db->beginWrite();
            // The statistic says the table has 100000 rows that all share one Status value, so the
            // planner sees no gain in the status index for the open-ticket read.
            const char* const statistic = "INSERT INTO sqlite_stat1 (tbl, idx, stat) VALUES "
                                          "('tblTickets', 'ixTicketsStatus', '100000 100000 1')";
            // ANALYZE creates sqlite_stat1 if it is missing, and any row it wrote for the status
            // index is deleted before the statistic is inserted.
            for (const char* sql :
                 {"DROP INDEX ixTicketsOpen",
                  "CREATE INDEX ixTicketsStatus ON tblTickets (Status, TicketID)",
                  "ANALYZE tblConfig", "DELETE FROM sqlite_stat1 WHERE idx = 'ixTicketsStatus'",
                  statistic, "DROP TABLE tblSearchGrams", "PRAGMA user_version = 1"})
                db->execute(QLatin1String(sql));
            db->commit();
        }
        // Reopened without upgrading, to confirm version 1 before the dump is taken.
        auto db = openAsItIs();
        EXPECT_EQ(Schema::version(*db), 1);
        return dump(*db);
    }

    // Replaces the installation's database by a version-2 one (no report
    // indexes), a version-3 one (the closed tickets' only) or a version-4 one
    // (the names indexed in the collation NAMES, no order table).
    QString makeVersion(int version)
    {
        makeVersion0();
        {
            auto db = open();
            db->beginWrite();
            // All three versions built here lose the ticket order table and its three triggers.
            QStringList steps = {"DROP TRIGGER trgTicketsOrderInsert",
                                 "DROP TRIGGER trgTicketsOrderUpdate",
                                 "DROP TRIGGER trgTicketsOrderDelete", "DROP TABLE tblTicketOrder"};
            // Below version 4 the open-priority index goes. Version 4 instead gets the
            // NAMES-collated open indexes, which the upgrade must remove again.
            if (version < 4)
                steps << "DROP INDEX ixTicketsOpenPriority";
            else
                steps << "CREATE INDEX ixTicketsOpenDept ON tblTickets (Dept COLLATE NAMES, "
                         "DateIn DESC, ID DESC) WHERE Status = 'OPEN' COLLATE BINARY"
                      << "CREATE INDEX ixTicketsOpenTech ON tblTickets (Tech COLLATE NAMES, "
                         "DateIn DESC, ID DESC) WHERE Status = 'OPEN' COLLATE BINARY";
            // Below version 3 the closed-ticket DateOut index goes. Versions 3 and 4 keep it and
            // add the NAMES-collated closed indexes.
            if (version < 3)
                steps << "DROP INDEX ixTicketsClosedOut";
            else
                steps << "CREATE INDEX ixTicketsClosedDept ON tblTickets (Dept COLLATE NAMES, "
                         "DateOut) WHERE Status = 'CLOSED' COLLATE BINARY"
                      << "CREATE INDEX ixTicketsClosedTech ON tblTickets (Tech COLLATE NAMES, "
                         "DateOut) WHERE Status = 'CLOSED' COLLATE BINARY";
            steps << QStringLiteral("PRAGMA user_version = %1").arg(version);
            for (const QString& sql : steps)
                db->execute(sql);
            db->commit();
        }
        auto db = openAsItIs();
        EXPECT_EQ(Schema::version(*db), version);
        return dump(*db);
    }

    QString planOf(const QString& statement, const QVariantList& params = {})
    {
        QString plan;
        for (const QVariantList& row :
             openAsItIs()->execute(QStringLiteral("EXPLAIN QUERY PLAN ") + statement, params).rows)
            plan += row.value(3).toString() + QLatin1Char('\n');
        return plan;
    }

    QString openTicketsPlan()
    {
        QString plan;
        for (const QVariantList& row :
             openAsItIs()
                 ->execute(QStringLiteral("EXPLAIN QUERY PLAN SELECT * FROM tblTickets WHERE "
                                          "Status = 'OPEN' ORDER BY DateIn,Dept COLLATE NAMES"))
                 .rows)
            plan += row.value(3).toString() + QLatin1Char('\n');
        return plan;
    }

    std::unique_ptr<DbConnection> open()
    {
        auto db = makeSqlCipherConnection(inst.databasePath(), Jobs::settingsPath());
        db->open();
        return db;
    }

    // Opened as the set-up opens a file it builds: never upgraded.
    std::unique_ptr<DbConnection> openAsItIs()
    {
        auto db = makeSqlCipherConnection(inst.databasePath(), Jobs::settingsPath(), true);
        db->open();
        return db;
    }

    QString tableSql(const QString& name)
    {
        return openAsItIs()
            ->execute(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = ?"), {name})
            .rows.value(0)
            .value(0)
            .toString();
    }
};

} // namespace

TEST_F(SchemaTest, ANewDatabaseIsAtTheLatestVersion)
{
    EXPECT_EQ(inst.scalar(QStringLiteral("PRAGMA user_version")).toInt(), Schema::Latest);
    // The four tables are created with AUTOINCREMENT, so SQLite does not hand out the number of a
    // deleted row again.
    for (const char* table : {"tblTickets", "tblTechs", "tblDepts", "tblLocations"})
        EXPECT_TRUE(tableSql(QLatin1String(table)).contains(QLatin1String("AUTOINCREMENT")))
            << table;
}

TEST_F(SchemaTest, AVersion0DatabaseIsUpgradedAtItsFirstOpenKeepingEveryRowAndNumber)
{
    const QString before = makeVersion0();
    auto open = jobs.LoadOpenTickets(); // the first open upgrades
    ASSERT_NE(open, nullptr);
    // Only the ticket with status OPEN is listed.
    EXPECT_EQ(column(open.get(), QStringLiteral("TicketID")), QSet<QString>{"T-3"});

    auto db = this->open();
    EXPECT_EQ(Schema::version(*db), Schema::Latest);
    // Every row and value survives the upgrade, the original ID numbers included.
    EXPECT_EQ(dump(*db), before);
    for (const char* table : {"tblTickets", "tblTechs", "tblDepts", "tblLocations"})
        EXPECT_TRUE(tableSql(QLatin1String(table)).contains(QLatin1String("AUTOINCREMENT")))
            << table;
    // Nothing is left of the rebuilding; the index and the search still work.
    EXPECT_EQ(inst.scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name LIKE "
                                         "'%\\_v1' ESCAPE '\\'"))
                  .toInt(),
              0);
    EXPECT_FALSE(tableSql(QStringLiteral("ixTicketsOpen")).isEmpty());
    // The search still finds the word in the closed ticket's problem text.
    auto found = jobs.SearchProblem(QStringLiteral("lamp"));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(column(found.get(), QStringLiteral("TicketID")), QSet<QString>{"T-7"});

    // From now on the newest number stays taken.
    msgs.answer(MsgAnswer::Yes);
    ASSERT_TRUE(jobs.DeleteClosedTicket(QStringLiteral("T-41")));
    auto next = jobs.FetchTicketID();
    ASSERT_NE(next, nullptr);
    // The reported ticket number is still 41, that of the deleted ticket, and the technician
    // number is 5, the highest one. Deleting the highest-numbered row did not lower either number.
    EXPECT_EQ(next->value(QStringLiteral("NewTicketID")).toLongLong(), 41);
    auto techs = jobs.FetchTechID();
    ASSERT_NE(techs, nullptr);
    EXPECT_EQ(techs->value(QStringLiteral("NewTechID")).toLongLong(), 5);
    EXPECT_EQ(errorBoxes(), 0);
}

TEST_F(SchemaTest, UpgradingIsDoneOnceAndAgainChangesNothing)
{
    makeVersion0();
    QString upgraded;
    QString tickets;
    {
        // The first open upgrades the file; its dump and its tblTickets definition become the
        // reference.
        auto db = open();
        upgraded = dump(*db);
        tickets = tableSql(QStringLiteral("tblTickets"));
    }
    {
        auto db = open();
        // Running the upgrade again on a latest-version file must change neither the rows nor the
        // table definition.
        Schema::upgrade(*db);
        EXPECT_EQ(Schema::version(*db), Schema::Latest);
        EXPECT_EQ(dump(*db), upgraded);
    }
    EXPECT_EQ(tableSql(QStringLiteral("tblTickets")), tickets);
}

// A step that fails half-way leaves the database as it was: one transaction.
TEST_F(SchemaTest, AFailedUpgradeLeavesTheOldDatabaseWhole)
{
    // A view under the name the rebuilding of tblTechs needs makes it fail after
    // tblTickets was rebuilt.
    const QString before = makeVersion0({QStringLiteral("CREATE VIEW tblTechs_v1 AS SELECT 1")});
    // The upgrade throws out of open(), and the component cannot load technicians from the file
    // either.
    EXPECT_THROW(open(), AppError);
    EXPECT_EQ(jobs.LoadTechs(), nullptr);
    // tblTickets was rebuilt before the failure, yet it is back to its definition without
    // AUTOINCREMENT, so the rollback covered the earlier step too.
    EXPECT_FALSE(tableSql(QStringLiteral("tblTickets")).contains(QLatin1String("AUTOINCREMENT")));

    // Without the obstacle the next open upgrades it whole.
    auto db = openAsItIs();
    // The file is still at version 0, with every row intact.
    EXPECT_EQ(Schema::version(*db), 0);
    EXPECT_EQ(dump(*db), before);
    db->execute(QStringLiteral("DROP VIEW tblTechs_v1"));
    db->close();
    auto upgraded = open();
    EXPECT_EQ(Schema::version(*upgraded), Schema::Latest);
    EXPECT_EQ(dump(*upgraded), before);
}

TEST_F(SchemaTest, AVersion1DatabaseReadsOpenTicketsThroughTheirOwnIndexKeepingEveryRow)
{
    const QString before = makeVersion1();
    // Before the upgrade, the inserted statistic makes the open-ticket read use no index.
    EXPECT_FALSE(openTicketsPlan().contains(QLatin1String("INDEX"))) << "scanned before";

    auto open = jobs.LoadOpenTickets(); // the first open upgrades
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(column(open.get(), QStringLiteral("TicketID")), QSet<QString>{"T-3"});
    auto db = openAsItIs();
    EXPECT_EQ(Schema::version(*db), Schema::Latest);
    EXPECT_EQ(dump(*db), before);
    // The upgrade drops the old status index together with its statistic row.
    EXPECT_TRUE(tableSql(QStringLiteral("ixTicketsStatus")).isEmpty());
    EXPECT_EQ(db->execute(QStringLiteral("SELECT COUNT(*) FROM sqlite_stat1 WHERE idx = "
                                         "'ixTicketsStatus'"))
                  .rows.value(0)
                  .value(0)
                  .toInt(),
              0);
    // After the upgrade, the open read goes through ixTicketsOpen.
    EXPECT_TRUE(openTicketsPlan().contains(QLatin1String("ixTicketsOpen"))) << openTicketsPlan();

    // The search table's words got their fragments: a search inside a word finds it.
    EXPECT_GT(db->execute(QStringLiteral("SELECT COUNT(*) FROM tblSearchGrams"))
                  .rows.value(0)
                  .value(0)
                  .toInt(),
              0);
    // 'anne' lies inside a word of the closed ticket's problem text, so only the restored word
    // fragments can find it.
    auto found = jobs.SearchProblem(QStringLiteral("anne"));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(column(found.get(), QStringLiteral("TicketID")), QSet<QString>{"T-7"});
    EXPECT_EQ(errorBoxes(), 0);
}

TEST_F(SchemaTest, AnOlderDatabaseGetsTheReportIndexesKeepingEveryRow)
{
    using Sql::ReportStatement;
    // Each older version is built fresh and then upgraded by a closed-ticket read.
    for (const int version : {2, 3, 4}) {
        SCOPED_TRACE(version);
        const QString before = makeVersion(version);
        const QString byCollation =
            Sql::sql(SqlDialect::SQLite, ReportStatement::OpenByDeptByCollationFirst);
        // Before the upgrade, only version 4 has the NAMES-collated department index this
        // statement can use.
        EXPECT_EQ(planOf(byCollation, {100}).contains(QLatin1String("ixTicketsOpenDept")),
                  version == 4)
            << "sorted before";

        auto closed = jobs.LoadClosedTickets(); // the first open upgrades
        ASSERT_NE(closed, nullptr);
        EXPECT_EQ(column(closed.get(), QStringLiteral("TicketID")), (QSet<QString>{"T-7", "T-41"}));
        EXPECT_EQ(Schema::version(*openAsItIs()), Schema::Latest);
        EXPECT_EQ(dump(*openAsItIs()), before);
        // Nothing of the program's own is left in the schema; every ticket
        // has its row of the name order, keyed.
        EXPECT_EQ(openAsItIs()
                      ->execute(QStringLiteral("SELECT name FROM sqlite_master WHERE sql LIKE "
                                               "'%NAMES%'"))
                      .rows.size(),
                  0);
        // The left join turns a ticket without an order row into null keys, which then fail the
        // comparison. Each stored key must equal NameOrder::sortKey of the ticket's current Dept
        // or Tech.
        const auto order = openAsItIs()->execute(QStringLiteral(
            "SELECT t.ID, o.DeptKey, t.Dept, o.TechKey, t.Tech FROM tblTickets t LEFT JOIN "
            "tblTicketOrder o ON o.ID = t.ID ORDER BY t.ID"));
        // The three tickets of the version-0 data.
        ASSERT_EQ(order.rows.size(), 3);
        for (const QVariantList& row : order.rows) {
            EXPECT_EQ(row[1].toByteArray(), NameOrder::sortKey(row[2])) << row[0].toInt();
            EXPECT_EQ(row[3].toByteArray(), NameOrder::sortKey(row[4])) << row[0].toInt();
        }
    }

    // Every slice of a closed-ticket report is a range of its index: the
    // first from the start, the next ones from the last row read.
    struct Case
    {
        ReportStatement statement;
        QVariantList params;
        const char* plan;
    };
    // The First statements read a slice from the start of their index. Each After statement takes
    // the last row read: its grouping value (a sort key for names, the priority otherwise), its
    // date and its ID, followed by the same trailing parameter as the First statements.
    const Case cases[] = {
        {ReportStatement::ClosedTicketsFirst,
         {100},
         "SCAN TABLE tblTickets USING INDEX "
         "ixTicketsClosedOut"},
        {ReportStatement::ClosedTicketsAfter,
         {"2024-02-02", 7, 100},
         "SEARCH TABLE tblTickets USING INDEX ixTicketsClosedOut (DateOut>?)"},
        {ReportStatement::ClosedByDeptFirst,
         {100},
         "SCAN TABLE tblTicketOrder AS o USING INDEX ixOrderClosedDept"},
        {ReportStatement::ClosedByDeptAfter,
         {NameOrder::sortKey("Payroll"), "2024-02-02", 7, 100},
         "SEARCH TABLE tblTicketOrder AS o USING INDEX ixOrderClosedDept (DeptKey=? AND "
         "DateOut>?)"},
        {ReportStatement::ClosedByTechFirst,
         {100},
         "SCAN TABLE tblTicketOrder AS o USING INDEX ixOrderClosedTech"},
        {ReportStatement::ClosedByTechAfter,
         {NameOrder::sortKey("Anna Abbott"), "2024-02-02", 7, 100},
         "SEARCH TABLE tblTicketOrder AS o USING INDEX ixOrderClosedTech (TechKey=? AND "
         "DateOut>?)"},
        // The open tickets' groupings read their index in order, no sort.
        {ReportStatement::OpenByDeptFirst, {100}, "USING INDEX ixOrderOpenDept"},
        {ReportStatement::OpenByDeptAfter,
         {NameOrder::sortKey("Payroll"), "2024-02-02", 7, 100},
         "USING INDEX ixOrderOpenDept"},
        {ReportStatement::OpenByTechFirst, {100}, "USING INDEX ixOrderOpenTech"},
        {ReportStatement::OpenByTechAfter,
         {NameOrder::sortKey("Anna Abbott"), "2024-02-02", 7, 100},
         "USING INDEX ixOrderOpenTech"},
        {ReportStatement::OpenByPriorityFirst, {100}, "USING INDEX ixTicketsOpenPriority"},
        {ReportStatement::OpenByPriorityAfter,
         {"HIGH", "2024-02-02", 7, 100},
         "USING INDEX ixTicketsOpenPriority"},
    };
    // No plan may contain TEMP B-TREE, so every slice is read in order from an index without a
    // sort.
    for (const Case& c : cases) {
        const QString plan = planOf(Sql::sql(SqlDialect::SQLite, c.statement), c.params);
        EXPECT_TRUE(plan.contains(QLatin1String(c.plan))) << plan.toStdString();
        EXPECT_FALSE(plan.contains(QLatin1String("TEMP B-TREE"))) << plan.toStdString();
    }

    // The other reads of every closed ticket keep to the table and its order.
    for (const QString& statement :
         {Sql::sql(SqlDialect::SQLite, Sql::JobsStatement::LoadClosedTickets),
          Sql::sql(SqlDialect::SQLite, Sql::SearchStatement::ScanClosed)}) {
        // The search scan gets a LIKE pattern when its statement has a placeholder; the full load
        // gets no parameters.
        const QString plan = planOf(statement, statement.contains(QLatin1Char('?'))
                                                   ? QVariantList{QStringLiteral("%lamp%")}
                                                   : QVariantList{});
        // Both reads must scan the table directly, with no index and no sort.
        EXPECT_EQ(plan, QStringLiteral("SCAN TABLE tblTickets\n")) << statement.toStdString();
    }
    EXPECT_EQ(errorBoxes(), 0);
}

TEST_F(SchemaTest, TheFileStepsAreNumberedFromOneToTheLatest)
{
    QList<int> versions;
    for (const Schema::Step& step : Schema::fileSteps())
        versions << step.version;
    // The steps are numbered one to six without gaps, and the last one equals Schema::Latest.
    EXPECT_EQ(versions, (QList<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(versions.constLast(), Schema::Latest);
}

// Each step of a later version runs once, in order; the database is marked
// with the last one's version, and a second run finds nothing to do.
TEST_F(SchemaTest, TheStepsAfterTheVersionRunOnceInOrder)
{
    constexpr int L = Schema::Latest;
    // The failing step carries the current version, so it must be skipped: only steps above the
    // starting version run, in the order listed.
    const Schema::Step steps[] = {{L, failingStepEight}, {L + 1, stepSix}, {L + 2, stepSeven}};
    auto db = openAsItIs();
    ranSteps.clear();
    Schema::runSteps(*db, steps, Schema::version(*db));
    EXPECT_EQ(ranSteps, (QStringList{"6", "7"}));
    // The file is marked with the version of the last step that ran.
    EXPECT_EQ(Schema::version(*db), L + 2);
    EXPECT_FALSE(tableSql(QStringLiteral("tblStepSix")).isEmpty());

    ranSteps.clear();
    // A second run from the new version finds nothing to do.
    Schema::runSteps(*db, steps, Schema::version(*db));
    EXPECT_TRUE(ranSteps.isEmpty());
    EXPECT_EQ(Schema::version(*db), L + 2);
}

TEST_F(SchemaTest, AFailingStepLeavesTheDatabaseAsItWas)
{
    constexpr int L = Schema::Latest;
    // Two steps that succeed, then one that fails: all three run, the exception propagates, and
    // the work of the first two is rolled back.
    const Schema::Step steps[] = {{L + 1, stepSix}, {L + 2, stepSeven}, {L + 3, failingStepEight}};
    auto db = openAsItIs();
    const QString before = dump(*db);
    ranSteps.clear();
    EXPECT_THROW(Schema::runSteps(*db, steps, Schema::Latest), AppError);
    EXPECT_EQ(ranSteps, (QStringList{"6", "7", "8"}));
    // After the failure no transaction is left open, and the version and the rows are as they
    // were.
    EXPECT_FALSE(db->inTransaction());
    EXPECT_EQ(Schema::version(*db), Schema::Latest);
    EXPECT_EQ(dump(*db), before);
    EXPECT_TRUE(tableSql(QStringLiteral("tblStepSix")).isEmpty());
}

// Version 6 brings the tickets' history, empty: every row of a version-5 file
// stays, and a ticket's history starts with its first write after the upgrade.
TEST_F(SchemaTest, AVersion5DatabaseGetsAnEmptyHistoryKeepingEveryRow)
{
    makeVersion0();
    {
        auto db = open();
        db->beginWrite();
        // Dropping the history table and setting version 5 gives the file as it was before version
        // 6.
        for (const char* sql : {"DROP TABLE tblHistory", "PRAGMA user_version = 5"})
            db->execute(QLatin1String(sql));
        db->commit();
    }
    const QString before = dump(*openAsItIs());
    ASSERT_TRUE(tableSql(QStringLiteral("tblHistory")).isEmpty());

    auto open = jobs.LoadOpenTickets(); // the first open upgrades
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(Schema::version(*openAsItIs()), Schema::Latest);
    EXPECT_EQ(dump(*openAsItIs()), before);
    // The upgrade creates the history table but writes nothing into it for the existing tickets.
    EXPECT_FALSE(tableSql(QStringLiteral("tblHistory")).isEmpty());
    EXPECT_EQ(openAsItIs()
                  ->execute(QStringLiteral("SELECT COUNT(*) FROM tblHistory"))
                  .rows.value(0)
                  .value(0)
                  .toInt(),
              0);
    // Takes the first open ticket's key, which is empty if the list has no rows, so the next check
    // fails.
    const QString key =
        open->rowCount() > 0 ? open->at(0, open->columnIndex("TicketID")).toString() : QString();
    ASSERT_FALSE(key.isEmpty());
    // The delete asks for confirmation, and the stub answers yes.
    msgs.answer(MsgAnswer::Yes);
    ASSERT_TRUE(jobs.DeleteOpenTicket(key));
    auto history = jobs.LoadTicketHistory(key);
    ASSERT_NE(history, nullptr);
    // The deleted ticket's history can still be loaded, and its newest entry is the deletion.
    EXPECT_EQ(History::entries(*history).value(0).action, QLatin1String(History::Deleted));
}
