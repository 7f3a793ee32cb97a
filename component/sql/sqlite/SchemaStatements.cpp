#include "sql/SchemaStatements.h"

namespace Sql::sqlite {

const std::vector<QString>& schema()
{
    using S = SchemaStatement;
    static const std::vector<QString> texts = textTable<S>({
        {S::CreateTickets,
         "CREATE TABLE IF NOT EXISTS %1 (ID INTEGER PRIMARY KEY AUTOINCREMENT, TicketID TEXT NOT "
         "NULL UNIQUE, Caller TEXT, Dept TEXT, Phone1 TEXT, Ext1 TEXT, Email TEXT, DateIn TEXT, "
         "TimeIn TEXT, Tech TEXT, Problem TEXT, Location TEXT, Status TEXT, Priority TEXT, "
         "Solution TEXT, DateOut TEXT, TimeOut TEXT, ModDate TEXT)"},
        {S::CreateTechs,
         "CREATE TABLE IF NOT EXISTS %1 (ID INTEGER PRIMARY KEY AUTOINCREMENT, TechID TEXT NOT "
         "NULL UNIQUE, FName TEXT, LName TEXT, Tech TEXT, Location TEXT, Phone1 TEXT, Ext1 TEXT, "
         "Email TEXT, Dept TEXT, AddDate TEXT, ModDate TEXT)"},
        {S::CreateDepts,
         "CREATE TABLE IF NOT EXISTS %1 (ID INTEGER PRIMARY KEY AUTOINCREMENT, DeptID TEXT NOT "
         "NULL UNIQUE, Dept TEXT, DeptNo TEXT, Location TEXT, Phone1 TEXT, Ext1 TEXT, Email TEXT, "
         "Contact TEXT, AddDate TEXT, ModDate TEXT)"},
        {S::CreateLocations,
         "CREATE TABLE IF NOT EXISTS %1 (ID INTEGER PRIMARY KEY AUTOINCREMENT, LocationID TEXT "
         "NOT NULL UNIQUE, Location TEXT, Add1 TEXT, Add2 TEXT, City TEXT, State TEXT, Zip TEXT, "
         "Phone1 TEXT, Ext1 TEXT, Contact TEXT, Email TEXT, URL TEXT)"},
        {S::CreateConfig,
         "CREATE TABLE IF NOT EXISTS tblConfig (ConfigID TEXT NOT NULL PRIMARY KEY, Company TEXT, "
         "Add1 TEXT, Add2 TEXT, City TEXT, State TEXT, Zip TEXT, Phone1 TEXT, Email TEXT, URL "
         "TEXT, ModDate TEXT)"},
        // Only the open tickets: the calls that need them read a few hundred
        // entries whatever the closed history. A query for the closed tickets
        // finds no index to use and reads the table in order, which for whole
        // rows is the cheapest way.
        {S::CreateOpenTicketsIndex,
         "CREATE INDEX IF NOT EXISTS ixTicketsOpen ON tblTickets (DateIn) WHERE Status = 'OPEN'"},
        // The closed-ticket reports read their slices as ranges of these. The
        // condition is the reports' own (COLLATE BINARY), not the plain one of
        // the other reads of closed tickets, which stay in the table's order.
        // Names are ordered by their sort keys in tblTicketOrder, byte by
        // byte, so that the engine's own tools can check, copy and write the
        // file.
        {S::CreateClosedByDateIndex,
         "CREATE INDEX IF NOT EXISTS ixTicketsClosedOut ON tblTickets (DateOut) "
         "WHERE Status = 'CLOSED' COLLATE BINARY"},
        {S::CreateClosedByDeptIndex,
         "CREATE INDEX IF NOT EXISTS ixOrderClosedDept ON tblTicketOrder (DeptKey, DateOut) "
         "WHERE Status = 'CLOSED' COLLATE BINARY"},
        {S::CreateClosedByTechIndex,
         "CREATE INDEX IF NOT EXISTS ixOrderClosedTech ON tblTicketOrder (TechKey, DateOut) "
         "WHERE Status = 'CLOSED' COLLATE BINARY"},
        {S::CreateOpenByDeptIndex,
         "CREATE INDEX IF NOT EXISTS ixOrderOpenDept ON tblTicketOrder (DeptKey, DateIn DESC, "
         "ID DESC) WHERE Status = 'OPEN' COLLATE BINARY"},
        {S::CreateOpenByTechIndex,
         "CREATE INDEX IF NOT EXISTS ixOrderOpenTech ON tblTicketOrder (TechKey, DateIn DESC, "
         "ID DESC) WHERE Status = 'OPEN' COLLATE BINARY"},
        {S::CreateOpenByPriorityIndex,
         "CREATE INDEX IF NOT EXISTS ixTicketsOpenPriority ON tblTickets (Priority DESC, "
         "DateIn DESC, ID DESC) WHERE Status = 'OPEN' COLLATE BINARY"},
        {S::CreateTicketOrder,
         "CREATE TABLE IF NOT EXISTS tblTicketOrder (ID INTEGER PRIMARY KEY, Status TEXT, "
         "DateIn TEXT, DateOut TEXT, DeptKey BLOB, TechKey BLOB)"},
        {S::TicketOrderTableName, "tblTicketOrder"},
        {S::CreateTicketOrderMissingIndex,
         "CREATE INDEX IF NOT EXISTS ixOrderKeysMissing ON tblTicketOrder (ID) "
         "WHERE DeptKey IS NULL OR TechKey IS NULL"},
        // Whoever writes a ticket, also a tool that knows nothing of the order
        // table, keeps its row: a name changed without its key loses the key.
        {S::CreateTicketOrderInsertTrigger,
         "CREATE TRIGGER IF NOT EXISTS trgTicketsOrderInsert AFTER INSERT ON tblTickets BEGIN "
         "INSERT OR REPLACE INTO tblTicketOrder (ID, Status, DateIn, DateOut) VALUES (NEW.ID, "
         "NEW.Status, NEW.DateIn, NEW.DateOut); END"},
        {S::CreateTicketOrderUpdateTrigger,
         "CREATE TRIGGER IF NOT EXISTS trgTicketsOrderUpdate AFTER UPDATE OF ID, Status, DateIn, "
         "DateOut, Dept, Tech ON tblTickets WHEN NEW.ID IS NOT OLD.ID OR NEW.Status IS NOT "
         "OLD.Status OR NEW.DateIn IS NOT OLD.DateIn OR NEW.DateOut IS NOT OLD.DateOut OR "
         "NEW.Dept IS NOT OLD.Dept OR NEW.Tech IS NOT OLD.Tech BEGIN "
         "DELETE FROM tblTicketOrder WHERE ID = NEW.ID AND NEW.ID IS NOT OLD.ID; "
         "UPDATE tblTicketOrder SET ID = NEW.ID, Status = NEW.Status, DateIn = NEW.DateIn, "
         "DateOut = NEW.DateOut, DeptKey = CASE WHEN NEW.Dept IS OLD.Dept THEN DeptKey END, "
         "TechKey = CASE WHEN NEW.Tech IS OLD.Tech THEN TechKey END WHERE ID = OLD.ID; "
         "INSERT OR IGNORE INTO tblTicketOrder (ID, Status, DateIn, DateOut) VALUES (NEW.ID, "
         "NEW.Status, NEW.DateIn, NEW.DateOut); END"},
        {S::CreateTicketOrderDeleteTrigger,
         "CREATE TRIGGER IF NOT EXISTS trgTicketsOrderDelete AFTER DELETE ON tblTickets BEGIN "
         "DELETE FROM tblTicketOrder WHERE ID = OLD.ID; END"},
        {S::DropIndexIfExists, "DROP INDEX IF EXISTS %1"},
        {S::CopyTicketOrder,
         "INSERT OR REPLACE INTO tblTicketOrder (ID, Status, DateIn, DateOut) SELECT ID, Status, "
         "DateIn, DateOut FROM tblTickets ORDER BY ID"},
        {S::TicketOrderKeysMissing,
         "SELECT 1 FROM tblTicketOrder WHERE DeptKey IS NULL OR TechKey IS NULL LIMIT 1"},
        {S::TicketOrderMissingRows,
         "SELECT o.ID, t.ID, t.Dept, t.Tech FROM tblTicketOrder o LEFT JOIN tblTickets t ON "
         "t.ID = o.ID WHERE (o.DeptKey IS NULL OR o.TechKey IS NULL) AND o.ID > ?1 ORDER BY o.ID "
         "LIMIT %1"},
        {S::WriteTicketOrderKeys,
         "UPDATE tblTicketOrder SET DeptKey = ?2, TechKey = ?3 WHERE ID = ?1"},
        {S::DeleteTicketOrderRow, "DELETE FROM tblTicketOrder WHERE ID = ?1"},
        {S::TableDefinition, "SELECT sql FROM sqlite_master WHERE type='table' AND name=?"},
        {S::TableExists, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"},
        {S::TableColumns, "PRAGMA table_info(%1)"},
        {S::DropTable, "DROP TABLE %1"},
        {S::DropTableIfExists, "DROP TABLE IF EXISTS %1"},
        {S::CopyRows, "INSERT INTO %1 (%2) SELECT %2 FROM %3 ORDER BY ID"},
        {S::RenameTable, "ALTER TABLE %1 RENAME TO %2"},
        {S::DropStatusIndex, "DROP INDEX IF EXISTS ixTicketsStatus"},
        {S::StatisticsTable, "sqlite_stat1"},
        {S::DropStatusStatistic, "DELETE FROM sqlite_stat1 WHERE idx = 'ixTicketsStatus'"},
        {S::ReadVersion, "PRAGMA user_version"},
        {S::WriteVersion, "PRAGMA user_version = %1"},
    });
    return texts;
}

} // namespace Sql::sqlite
