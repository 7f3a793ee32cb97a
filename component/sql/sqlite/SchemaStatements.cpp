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
        // Names are in the NAMES order, so every connection that writes
        // tickets must know that collation.
        {S::CreateClosedByDateIndex,
         "CREATE INDEX IF NOT EXISTS ixTicketsClosedOut ON tblTickets (DateOut) "
         "WHERE Status = 'CLOSED' COLLATE BINARY"},
        {S::CreateClosedByDeptIndex,
         "CREATE INDEX IF NOT EXISTS ixTicketsClosedDept ON tblTickets (Dept COLLATE NAMES, "
         "DateOut) WHERE Status = 'CLOSED' COLLATE BINARY"},
        {S::CreateClosedByTechIndex,
         "CREATE INDEX IF NOT EXISTS ixTicketsClosedTech ON tblTickets (Tech COLLATE NAMES, "
         "DateOut) WHERE Status = 'CLOSED' COLLATE BINARY"},
        {S::CreateOpenByDeptIndex,
         "CREATE INDEX IF NOT EXISTS ixTicketsOpenDept ON tblTickets (Dept COLLATE NAMES, "
         "DateIn DESC, ID DESC) WHERE Status = 'OPEN' COLLATE BINARY"},
        {S::CreateOpenByTechIndex,
         "CREATE INDEX IF NOT EXISTS ixTicketsOpenTech ON tblTickets (Tech COLLATE NAMES, "
         "DateIn DESC, ID DESC) WHERE Status = 'OPEN' COLLATE BINARY"},
        {S::CreateOpenByPriorityIndex,
         "CREATE INDEX IF NOT EXISTS ixTicketsOpenPriority ON tblTickets (Priority DESC, "
         "DateIn DESC, ID DESC) WHERE Status = 'OPEN' COLLATE BINARY"},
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
