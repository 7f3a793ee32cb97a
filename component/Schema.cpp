#include "Schema.h"

#include "AppError.h"
#include "SearchIndex.h"

namespace Schema {

namespace {

// The four tables with record numbers, as the latest version creates them.
struct Table
{
    const char* name;
    const char* columns; // after the ID column
};

const Table kTables[] = {
    {"tblTickets",
     "TicketID TEXT NOT NULL UNIQUE, Caller TEXT, Dept TEXT, Phone1 TEXT, Ext1 TEXT, Email TEXT, "
     "DateIn TEXT, TimeIn TEXT, Tech TEXT, Problem TEXT, Location TEXT, Status TEXT, "
     "Priority TEXT, Solution TEXT, DateOut TEXT, TimeOut TEXT, ModDate TEXT"},
    {"tblTechs", "TechID TEXT NOT NULL UNIQUE, FName TEXT, LName TEXT, Tech TEXT, Location TEXT, "
                 "Phone1 TEXT, Ext1 TEXT, Email TEXT, Dept TEXT, AddDate TEXT, ModDate TEXT"},
    {"tblDepts", "DeptID TEXT NOT NULL UNIQUE, Dept TEXT, DeptNo TEXT, Location TEXT, "
                 "Phone1 TEXT, Ext1 TEXT, Email TEXT, Contact TEXT, AddDate TEXT, ModDate TEXT"},
    {"tblLocations",
     "LocationID TEXT NOT NULL UNIQUE, Location TEXT, Add1 TEXT, Add2 TEXT, City TEXT, "
     "State TEXT, Zip TEXT, Phone1 TEXT, Ext1 TEXT, Contact TEXT, Email TEXT, URL TEXT"},
};

QString createTable(const QString& name, const char* columns)
{
    return QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (ID INTEGER PRIMARY KEY AUTOINCREMENT, "
                          "%2)")
        .arg(name, QLatin1String(columns));
}

// Everything but the four record tables, each statement safe to run again.
const QStringList& otherStatements()
{
    static const QStringList statements = {
        QStringLiteral("CREATE TABLE IF NOT EXISTS tblConfig (ConfigID TEXT NOT NULL PRIMARY KEY, "
                       "Company TEXT, Add1 TEXT, Add2 TEXT, City TEXT, State TEXT, Zip TEXT, "
                       "Phone1 TEXT, Email TEXT, URL TEXT, ModDate TEXT)"),
        // Only the open tickets: the calls that need them read a few hundred
        // entries whatever the closed history. A query for the closed tickets
        // finds no index to use and reads the table in order, which for whole
        // rows is the cheapest way.
        QStringLiteral("CREATE INDEX IF NOT EXISTS ixTicketsOpen ON tblTickets (DateIn) WHERE "
                       "Status = 'OPEN'"),
    };
    return statements;
}

QString tableSql(DbConnection& db, const QString& name)
{
    return db
        .execute(QStringLiteral("SELECT sql FROM sqlite_master WHERE type='table' AND name=?"),
                 {name})
        .rows.value(0)
        .value(0)
        .toString();
}

void setVersion(DbConnection& db, int v)
{
    db.execute(QStringLiteral("PRAGMA user_version = %1").arg(v));
}

// 0 -> 1: each record table is rebuilt with AUTOINCREMENT, rows copied with
// their record numbers (so the search table's references stay right), and the
// engine's counter starts at the highest number present. The copy fires no
// trigger; the triggers and the index go with the old table and are made again.
void toVersion1(DbConnection& db)
{
    for (const Table& t : kTables) {
        const QString name = QLatin1String(t.name);
        const QString sql = tableSql(db, name);
        if (sql.contains(QLatin1String("AUTOINCREMENT"), Qt::CaseInsensitive))
            continue;
        if (sql.isEmpty()) {
            db.execute(createTable(name, t.columns));
            continue;
        }
        const QString building = name + QStringLiteral("_v1");
        db.execute(QStringLiteral("DROP TABLE IF EXISTS %1").arg(building));
        db.execute(createTable(building, t.columns));
        QStringList columns;
        for (const QVariantList& row :
             db.execute(QStringLiteral("PRAGMA table_info(%1)").arg(name)).rows)
            columns << row.value(1).toString();
        const QString list = columns.join(QLatin1Char(','));
        db.execute(QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3 ORDER BY ID")
                       .arg(building, list, name));
        db.execute(QStringLiteral("DROP TABLE %1").arg(name));
        db.execute(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(building, name));
    }
}

// 1 -> 2: the index over every ticket's status and the planner statistic that
// made reads of the open tickets scan the whole table give way to an index of
// the open tickets alone (made with the other statements); the search table
// gets its word fragments, filled from the words it holds.
void toVersion2(DbConnection& db)
{
    db.execute(QStringLiteral("DROP INDEX IF EXISTS ixTicketsStatus"));
    if (!db.execute(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = "
                                   "'sqlite_stat1'"))
             .rows.isEmpty())
        db.execute(QStringLiteral("DELETE FROM sqlite_stat1 WHERE idx = 'ixTicketsStatus'"));
}

} // namespace

void create(DbConnection& db)
{
    for (const Table& t : kTables)
        db.execute(createTable(QLatin1String(t.name), t.columns));
    for (const QString& sql : otherStatements())
        db.execute(sql);
    for (const QString& sql : SearchIndex::schema())
        db.execute(sql);
    setVersion(db, Latest);
}

int version(DbConnection& db)
{
    return db.execute(QStringLiteral("PRAGMA user_version")).rows.value(0).value(0).toInt();
}

void upgrade(DbConnection& db)
{
    if (version(db) >= Latest)
        return;
    db.beginWrite();
    try {
        const int from = version(db); // another program may have upgraded meanwhile
        const bool hadSearch = !db.execute(QStringLiteral("SELECT 1 FROM sqlite_master WHERE "
                                                          "type = 'table' AND name = "
                                                          "'tblSearchPending'"))
                                    .rows.isEmpty();
        if (from < 1)
            toVersion1(db);
        if (from < 2)
            toVersion2(db);
        if (from < Latest) {
            for (const QString& sql : otherStatements())
                db.execute(sql);
            for (const QString& sql : SearchIndex::schema())
                db.execute(sql);
            if (!hadSearch)
                SearchIndex::rebuild(db);
            else if (from < 2)
                SearchIndex::rebuildFragments(db);
            setVersion(db, Latest);
        }
        db.commit();
    } catch (...) {
        try {
            db.rollback();
        } catch (...) {
        }
        throw;
    }
}

QString highestNumberQuery(const QString& table, const QString& column)
{
    // The engine's counter holds the highest number ever handed out; a row put in
    // with a higher number of its own would still count.
    return QStringLiteral("SELECT NULLIF(MAX(IFNULL((SELECT seq FROM sqlite_sequence WHERE "
                          "name = '%1'), 0), IFNULL((SELECT MAX(ID) FROM %1), 0)), 0) AS [%2];")
        .arg(table, column);
}

} // namespace Schema
