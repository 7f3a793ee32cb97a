#include "Schema.h"

#include "AppError.h"
#include "EngineOps.h"
#include "NameOrder.h"
#include "SearchIndex.h"
#include "Transaction.h"
#include "sql/HistoryStatements.h"
#include "sql/SchemaStatements.h"
#include "sql/SearchStatements.h"

#include <QHash>
#include <optional>

namespace Schema {

namespace {

using Sql::SchemaStatement;

const QString& sql(DbConnection& db, SchemaStatement id)
{
    return Sql::sql(db.dialect(), id);
}

// The four tables with record numbers, as the latest version creates them.
struct Table
{
    const char* name;
    SchemaStatement create; // its name given as %1
};

const Table kTables[] = {
    {"tblTickets", SchemaStatement::CreateTickets},
    {"tblTechs", SchemaStatement::CreateTechs},
    {"tblDepts", SchemaStatement::CreateDepts},
    {"tblLocations", SchemaStatement::CreateLocations},
};

void createHistory(DbConnection& db)
{
    db.execute(Sql::sql(db.dialect(), Sql::HistoryStatement::CreateTable));
    db.execute(Sql::sql(db.dialect(), Sql::HistoryStatement::CreateTicketIndex));
}

// Everything but the four record tables, each statement safe to run again.
void createOthers(DbConnection& db)
{
    db.execute(sql(db, SchemaStatement::CreateConfig));
    db.execute(sql(db, SchemaStatement::CreateOpenTicketsIndex));
    for (const SchemaStatement id :
         {SchemaStatement::CreateTicketOrder, SchemaStatement::CreateTicketOrderMissingIndex,
          SchemaStatement::CreateTicketOrderInsertTrigger,
          SchemaStatement::CreateTicketOrderUpdateTrigger,
          SchemaStatement::CreateTicketOrderDeleteTrigger})
        db.execute(sql(db, id));
    for (const SchemaStatement index : Sql::ReportIndexes)
        db.execute(sql(db, index));
    for (const QString& statement : SearchIndex::schema(db.dialect()))
        db.execute(statement);
    createHistory(db);
}

bool hasTable(DbConnection& db, const QString& name)
{
    return !db.execute(sql(db, SchemaStatement::TableExists), {name}).rows.isEmpty();
}

QString tableSql(DbConnection& db, const QString& name)
{
    return db.execute(sql(db, SchemaStatement::TableDefinition), {name})
        .rows.value(0)
        .value(0)
        .toString();
}

void setVersion(DbConnection& db, int v)
{
    db.execute(sql(db, SchemaStatement::WriteVersion).arg(v));
}

// 0 -> 1: each record table is rebuilt with AUTOINCREMENT, rows copied with
// their record numbers (so the search table's references stay right), and the
// engine's counter starts at the highest number present. The copy fires no
// trigger; the triggers and the index go with the old table and are made again.
void toVersion1(DbConnection& db)
{
    for (const Table& t : kTables) {
        const QString name = QLatin1String(t.name);
        const QString definition = tableSql(db, name);
        if (definition.contains(QLatin1String("AUTOINCREMENT"), Qt::CaseInsensitive))
            continue;
        if (definition.isEmpty()) {
            db.execute(sql(db, t.create).arg(name));
            continue;
        }
        const QString building = name + QStringLiteral("_v1");
        db.execute(sql(db, SchemaStatement::DropTableIfExists).arg(building));
        db.execute(sql(db, t.create).arg(building));
        QStringList columns;
        for (const QVariantList& row :
             db.execute(sql(db, SchemaStatement::TableColumns).arg(name)).rows)
            columns << row.value(1).toString();
        const QString list = columns.join(QLatin1Char(','));
        db.execute(sql(db, SchemaStatement::CopyRows).arg(building, list, name));
        db.execute(sql(db, SchemaStatement::DropTable).arg(name));
        db.execute(sql(db, SchemaStatement::RenameTable).arg(building, name));
    }
}

// 1 -> 2: the index over every ticket's status and the planner statistic that
// made reads of the open tickets scan the whole table give way to an index of
// the open tickets alone (made with the other statements); the search table
// gets its word fragments, filled from the words it holds.
void toVersion2(DbConnection& db)
{
    db.execute(sql(db, SchemaStatement::DropStatusIndex));
    if (hasTable(db, sql(db, SchemaStatement::StatisticsTable)))
        db.execute(sql(db, SchemaStatement::DropStatusStatistic));
    db.execute(sql(db, SchemaStatement::CreateOpenTicketsIndex));
    // A file without the search table gets it whole after the steps.
    if (hasTable(db, Sql::sql(db.dialect(), Sql::SearchStatement::PendingTableName))) {
        for (const QString& statement : SearchIndex::schema(db.dialect()))
            db.execute(statement);
        SearchIndex::rebuildFragments(db);
    }
}

// 2 -> 3: the closed tickets indexed by closing date (their indexes by name
// came in the collation NAMES, replaced at 5).
void toVersion3(DbConnection& db)
{
    db.execute(sql(db, SchemaStatement::CreateClosedByDateIndex));
}

// 3 -> 4: the open tickets indexed by priority (by name: as at 3).
void toVersion4(DbConnection& db)
{
    db.execute(sql(db, SchemaStatement::CreateOpenByPriorityIndex));
}

// 4 -> 5: the name indexes of version 4 were in the collation NAMES, which
// only this program knows; every ticket gets its row in the order table, its
// keys filled before the indexes are made from them.
void toVersion5(DbConnection& db)
{
    for (const char* index :
         {"ixTicketsClosedDept", "ixTicketsClosedTech", "ixTicketsOpenDept", "ixTicketsOpenTech"})
        db.execute(sql(db, SchemaStatement::DropIndexIfExists).arg(QLatin1String(index)));
    db.execute(sql(db, SchemaStatement::CreateTicketOrder));
    db.execute(sql(db, SchemaStatement::CopyTicketOrder));
    db.execute(sql(db, SchemaStatement::CreateTicketOrderMissingIndex));
    fillNameKeys(db);
    for (const SchemaStatement id :
         {SchemaStatement::CreateTicketOrderInsertTrigger,
          SchemaStatement::CreateTicketOrderUpdateTrigger,
          SchemaStatement::CreateTicketOrderDeleteTrigger, SchemaStatement::CreateClosedByDeptIndex,
          SchemaStatement::CreateClosedByTechIndex, SchemaStatement::CreateOpenByDeptIndex,
          SchemaStatement::CreateOpenByTechIndex})
        db.execute(sql(db, id));
}

// 5 -> 6: the tickets' history, empty: what happened before is not known.
void toVersion6(DbConnection& db)
{
    createHistory(db);
}

const Step kFileSteps[] = {
    {1, toVersion1}, {2, toVersion2}, {3, toVersion3},
    {4, toVersion4}, {5, toVersion5}, {6, toVersion6},
};

} // namespace

std::span<const Step> fileSteps()
{
    return kFileSteps;
}

void runSteps(DbConnection& db, std::span<const Step> steps, int from)
{
    std::optional<Transaction> own;
    if (!db.inTransaction())
        own.emplace(db, Transaction::Kind::Write);
    int reached = from;
    for (const Step& step : steps) {
        if (step.version <= from)
            continue;
        step.run(db);
        reached = step.version;
    }
    if (reached != from)
        setVersion(db, reached);
    if (own)
        own->commit();
}

void prepare(DbConnection& db)
{
    db.engine().prepare(db);
}

bool hasNameKeys(DbConnection& db)
{
    return db.engine().hasNameKeys(db);
}

bool fileHasNameKeys(DbConnection& db)
{
    return hasTable(db, sql(db, SchemaStatement::TicketOrderTableName));
}

bool nameKeysMissing(DbConnection& db)
{
    if (!hasNameKeys(db))
        return false;
    return !db.execute(sql(db, SchemaStatement::TicketOrderKeysMissing)).rows.isEmpty();
}

void fillNameKeys(DbConnection& db)
{
    if (!nameKeysMissing(db))
        return;
    // Few names, many tickets: each name is keyed once.
    QHash<QString, QByteArray> keys;
    const auto keyOf = [&](const QVariant& name) {
        if (name.isNull())
            return NameOrder::sortKey(name);
        const QString text = name.toString();
        auto found = keys.find(text);
        if (found == keys.end())
            found = keys.insert(text, NameOrder::sortKey(text));
        return *found;
    };
    constexpr int Page = 5000;
    const QString& missing = sql(db, SchemaStatement::TicketOrderMissingRows);
    const QString page = QString(missing).arg(Page);
    qint64 after = -1;
    for (;;) {
        const DbResult rows = db.execute(page, {after});
        QList<QVariantList> writes;
        QList<QVariantList> gone;
        for (const QVariantList& row : rows.rows) {
            if (row.value(1).isNull())
                gone << QVariantList{row.value(0)};
            else
                writes << QVariantList{row.value(0), keyOf(row.value(2)), keyOf(row.value(3))};
        }
        if (!writes.isEmpty())
            db.executeMany(sql(db, SchemaStatement::WriteTicketOrderKeys), writes);
        if (!gone.isEmpty())
            db.executeMany(sql(db, SchemaStatement::DeleteTicketOrderRow), gone);
        if (rows.rows.size() < Page)
            break;
        after = rows.rows.constLast().value(0).toLongLong();
    }
}

void create(DbConnection& db)
{
    db.engine().createSchema(db);
}

void createFile(DbConnection& db)
{
    for (const Table& t : kTables)
        db.execute(sql(db, t.create).arg(QLatin1String(t.name)));
    createOthers(db);
    setVersion(db, Latest);
}

int version(DbConnection& db)
{
    return db.execute(sql(db, SchemaStatement::ReadVersion)).rows.value(0).value(0).toInt();
}

void upgrade(DbConnection& db)
{
    db.engine().upgradeSchema(db);
}

void upgradeFile(DbConnection& db)
{
    if (version(db) >= Latest) {
        // Tickets another tool wrote or renamed get their name keys at once.
        if (nameKeysMissing(db)) {
            Transaction transaction(db, Transaction::Kind::Write);
            fillNameKeys(db);
            transaction.commit();
        }
        return;
    }
    Transaction transaction(db, Transaction::Kind::Write);
    const int from = version(db); // another program may have upgraded meanwhile
    if (from >= Latest)
        return;
    const bool hadSearch =
        hasTable(db, Sql::sql(db.dialect(), Sql::SearchStatement::PendingTableName));
    runSteps(db, fileSteps(), from);
    // A rebuilt record table lost its triggers: whatever of the latest schema
    // is missing is laid again.
    createOthers(db);
    if (!hadSearch)
        SearchIndex::rebuild(db);
    transaction.commit();
}

} // namespace Schema
