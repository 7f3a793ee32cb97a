#include "sql/SetupStatements.h"

namespace Sql::sqlite {

const std::vector<QString>& setup()
{
    using S = SetupStatement;
    // BulkLoadCache's negative size is in KiB, so -262144 asks for 256 MiB of page cache. In
    // DELETE journal mode the journal is removed after each transaction, leaving only the database
    // file. AddDemoConfig always writes the row with ConfigID C0.
    static const std::vector<QString> texts = textTable<S>({
        {S::ConfigRows, "SELECT ConfigID FROM tblConfig"},
        {S::AddDemoConfig, "INSERT INTO tblConfig (ConfigID,Company,Add1,Add2,City,State,Zip,"
                           "Phone1,Email,URL,ModDate) VALUES ('C0',?,?,?,?,?,?,?,?,?,?)"},
        {S::AddDemoLocation, "INSERT INTO tblLocations (LocationID,Location,Add1,Add2,City,State,"
                             "Zip,Phone1,Ext1,Contact,Email,URL) VALUES (?,?,?,?,?,?,?,?,?,?,?,?)"},
        {S::AddDemoDept, "INSERT INTO tblDepts (DeptID,Dept,DeptNo,Location,Phone1,Ext1,Email,"
                         "Contact,AddDate) VALUES (?,?,?,?,?,?,?,?,?)"},
        {S::AddDemoTech, "INSERT INTO tblTechs (TechID,FName,LName,Tech,Location,Phone1,Ext1,"
                         "Email,Dept,AddDate) VALUES (?,?,?,?,?,?,?,?,?,?)"},
        {S::AddDemoTicket, "INSERT INTO tblTickets (TicketID,Caller,Dept,Phone1,Ext1,Email,DateIn,"
                           "TimeIn,Tech,Problem,Location,Status,Priority,Solution,DateOut,TimeOut) "
                           "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"},
        {S::BulkLoadCache, "PRAGMA cache_size = -262144"},
        {S::CountTables, "SELECT count(*) FROM sqlite_master WHERE type = 'table'"},
        {S::SingleFileJournal, "PRAGMA journal_mode = DELETE"},
        {S::QuickCheck, "PRAGMA quick_check"},
    });
    return texts;
}

} // namespace Sql::sqlite
