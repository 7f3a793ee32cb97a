/*
 * Holds the server database's setup statements: a check for config rows, inserts for the demo
 * config, location, department, tech and ticket, a larger sort memory for bulk loading, and a
 * count of the current schema's tables. The demo config row is always keyed 'C0', so its $1 to $10
 * begin at the company, while each other insert binds its own key as $1.
 */
#include "sql/SetupStatements.h"

// The backup copy's checks belong to the embedded file; the server's own
// backup tools serve a server database.
namespace Sql::postgres {

const std::vector<QString>& setup()
{
    using S = SetupStatement;
    // BulkLoadCache uses SET LOCAL, which PostgreSQL undoes when the transaction ends, so it has
    // effect only when run inside the load's transaction. The function-local static is built once,
    // on the first call, even when threads race to it, and every call returns that same vector.
    static const std::vector<QString> texts = textTable<S>({
        {S::ConfigRows, "SELECT \"ConfigID\" FROM \"tblConfig\""},
        {S::AddDemoConfig,
         "INSERT INTO \"tblConfig\" (\"ConfigID\",\"Company\",\"Add1\",\"Add2\",\"City\","
         "\"State\",\"Zip\",\"Phone1\",\"Email\",\"URL\",\"ModDate\") VALUES "
         "('C0',$1,$2,$3,$4,$5,$6,$7,$8,$9,$10)"},
        {S::AddDemoLocation,
         "INSERT INTO \"tblLocations\" (\"LocationID\",\"Location\",\"Add1\",\"Add2\",\"City\","
         "\"State\",\"Zip\",\"Phone1\",\"Ext1\",\"Contact\",\"Email\",\"URL\") VALUES "
         "($1,$2,$3,$4,$5,$6,$7,$8,$9,$10,$11,$12)"},
        {S::AddDemoDept, "INSERT INTO \"tblDepts\" (\"DeptID\",\"Dept\",\"DeptNo\",\"Location\","
                         "\"Phone1\",\"Ext1\",\"Email\",\"Contact\",\"AddDate\") VALUES "
                         "($1,$2,$3,$4,$5,$6,$7,$8,$9)"},
        {S::AddDemoTech, "INSERT INTO \"tblTechs\" (\"TechID\",\"FName\",\"LName\",\"Tech\","
                         "\"Location\",\"Phone1\",\"Ext1\",\"Email\",\"Dept\",\"AddDate\") VALUES "
                         "($1,$2,$3,$4,$5,$6,$7,$8,$9,$10)"},
        {S::AddDemoTicket,
         "INSERT INTO \"tblTickets\" (\"TicketID\",\"Caller\",\"Dept\",\"Phone1\",\"Ext1\","
         "\"Email\",\"DateIn\",\"TimeIn\",\"Tech\",\"Problem\",\"Location\",\"Status\","
         "\"Priority\",\"Solution\",\"DateOut\",\"TimeOut\") VALUES "
         "($1,$2,$3,$4,$5,$6,$7,$8,$9,$10,$11,$12,$13,$14,$15,$16)"},
        // Room to sort while the indexes take a large history.
        {S::BulkLoadCache, "SET LOCAL maintenance_work_mem = '256MB'"},
        {S::CountTables, "SELECT count(*) FROM pg_catalog.pg_tables WHERE schemaname = "
                         "current_schema()"},
    });
    return texts;
}

} // namespace Sql::postgres
