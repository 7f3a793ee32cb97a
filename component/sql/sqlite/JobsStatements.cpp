/*
 * Holds the embedded engine's statements for the desk's daily work: loading config, departments,
 * techs, locations and tickets; adding, updating, closing and deleting rows; renaming a
 * department, location or tech in open tickets; reading the highest numbers handed out; and
 * listing which keys exist. The Shown forms add, after the key, each field as the window showed
 * it, so a write finds its row only if none of those fields changed meanwhile. SQLite's changes()
 * gives the rows the most recent write touched, so ChangedRows read right after a Shown write
 * tells whether that write found its row.
 */
#include "sql/JobsStatements.h"

// The ticket as a window showed it, compared null-safe.
#define SHOWN_TICKET                                                                               \
    " AND Caller IS ? AND Dept IS ? AND Phone1 IS ? AND Ext1 IS ? AND Email IS ? AND Tech IS ? "   \
    "AND Problem IS ? AND Location IS ? AND Status IS ? AND Priority IS ?"

namespace Sql::sqlite {

// SHOWN_TICKET binds ten values after the statement's own, Caller through Priority in its order;
// IS makes a null shown field match only a stored null, where = would match nothing.
// UpdateShownTicket thus takes eleven new values, the TicketID, then the ten shown ones,
// twenty-two in all; CloseShownTicket takes five, one and ten, sixteen. Update and close also
// require Status='OPEN', so a ticket closed elsewhere is left as it stands; DeleteShownTicket has
// no status test. The tech, department, location and config forms spell their shown fields out in
// the same way.
const std::vector<QString>& jobs()
{
    using S = JobsStatement;
    // SQLite rejects a statement naming a collation its connection lacks, so NAMES must be
    // registered before LoadSolutions or LoadOpenTickets is prepared. Each Highest...Number takes
    // the larger of the table's sqlite_sequence counter and its highest ID, a missing one read as
    // 0, and turns 0 into null: a counter of 12 with MAX(ID) 15 gives 15, and an empty table with
    // no counter row gives null. The Rename...InOpenTickets statements take the new name and
    // ModDate first and the old name last, touching open tickets only.
    static const std::vector<QString> texts = textTable<S>({
        {S::LoadConfig, "SELECT * FROM tblConfig;"},
        {S::LoadDepartments, "SELECT * FROM tblDepts;"},
        {S::LoadTechs, "SELECT * FROM tblTechs;"},
        {S::LoadLocations, "SELECT * FROM tblLocations;"},
        {S::LoadClosedTickets, "SELECT * FROM tblTickets WHERE Status = 'CLOSED';"},
        {S::LoadSolutions, "SELECT TicketID,Caller,Dept,Problem,Solution,Location,DateIn,TimeIn,"
                           "Tech FROM tblTickets WHERE Status = 'CLOSED' ORDER BY Dept COLLATE "
                           "NAMES,DateIn,TimeIn;"},
        {S::LoadOpenTickets,
         "SELECT * FROM tblTickets WHERE Status = 'OPEN' ORDER BY DateIn,Dept COLLATE NAMES;"},
        {S::ChangedRows, "SELECT changes()"},
        {S::AddTicket, "INSERT INTO tblTickets (TicketID,Caller,Dept,Phone1,Ext1,Email,DateIn,"
                       "TimeIn,Tech,Problem,Location,Status,Priority) VALUES "
                       "(?,?,?,?,?,?,?,?,?,?,?,?,?);"},
        {S::UpdateTicket, "UPDATE tblTickets SET Caller=?,Dept=?,Phone1=?,Ext1=?,Email=?,Tech=?,"
                          "Problem=?,Location=?,Status=?,Priority=?,ModDate=? WHERE TicketID=?;"},
        {S::CloseTicket, "UPDATE tblTickets SET Solution=?,DateOut=?,TimeOut=?,Tech=?,Status=? "
                         "WHERE TicketID=?;"},
        {S::UpdateShownTicket,
         "UPDATE tblTickets SET Caller=?,Dept=?,Phone1=?,Ext1=?,Email=?,Tech=?,Problem=?,"
         "Location=?,Status=?,Priority=?,ModDate=? WHERE TicketID=? AND Status='OPEN'" SHOWN_TICKET
         ";"},
        {S::CloseShownTicket, "UPDATE tblTickets SET Solution=?,DateOut=?,TimeOut=?,Tech=?,"
                              "Status=? WHERE TicketID=? AND Status='OPEN'" SHOWN_TICKET ";"},
        {S::DeleteShownTicket, "DELETE FROM tblTickets WHERE TicketID=?" SHOWN_TICKET ";"},
        {S::ReadTicket, "SELECT * FROM tblTickets WHERE TicketID=?;"},
        {S::FindTicket, "SELECT 1 FROM tblTickets WHERE TicketID=?;"},
        {S::DeleteTicket, "DELETE FROM tblTickets WHERE TicketID=?;"},
        {S::FindTech, "SELECT 1 FROM tblTechs WHERE TechID=?;"},
        {S::DeleteTech, "DELETE FROM tblTechs WHERE TechID=?;"},
        {S::FindDept, "SELECT 1 FROM tblDepts WHERE DeptID=?;"},
        {S::DeleteDept, "DELETE FROM tblDepts WHERE DeptID=?;"},
        {S::FindLocation, "SELECT 1 FROM tblLocations WHERE LocationID=?;"},
        {S::DeleteLocation, "DELETE FROM tblLocations WHERE LocationID=?;"},
        {S::AddConfigRow, "INSERT OR IGNORE INTO tblConfig (ConfigID) VALUES ('C0');"},
        {S::UpdateConfig, "UPDATE tblConfig SET Company=?,Add1=?,Add2=?,City=?,State=?,Zip=?,"
                          "Phone1=?,Email=?,URL=?,ModDate=? WHERE ConfigID='C0';"},
        {S::AddDept, "INSERT INTO tblDepts (DeptID,Dept,DeptNo,Location,Phone1,Ext1,Email,"
                     "Contact,AddDate) VALUES (?,?,?,?,?,?,?,?,?);"},
        {S::UpdateDept, "UPDATE tblDepts SET Dept=?,DeptNo=?,Location=?,Phone1=?,Ext1=?,Email=?,"
                        "Contact=?,ModDate=? WHERE DeptID=?;"},
        {S::RenameDeptInOpenTickets,
         "UPDATE tblTickets SET Dept=?,ModDate=? WHERE Status='OPEN' AND Dept=?;"},
        {S::AddLocation, "INSERT INTO tblLocations (LocationID,Location,Add1,Add2,City,State,Zip,"
                         "Phone1,Ext1,Contact,Email,URL) VALUES (?,?,?,?,?,?,?,?,?,?,?,?);"},
        {S::UpdateLocation, "UPDATE tblLocations SET Location=?,Add1=?,Add2=?,City=?,State=?,"
                            "Zip=?,Phone1=?,Ext1=?,Contact=?,Email=?,URL=? WHERE LocationID=?;"},
        {S::RenameLocationInOpenTickets,
         "UPDATE tblTickets SET Location=?,ModDate=? WHERE Status='OPEN' AND Location=?;"},
        {S::AddTech, "INSERT INTO tblTechs (TechID,FName,LName,Tech,Location,Phone1,Ext1,Email,"
                     "Dept,AddDate) VALUES (?,?,?,?,?,?,?,?,?,?);"},
        {S::UpdateTech, "UPDATE tblTechs SET FName=?,LName=?,Tech=?,Location=?,Phone1=?,Ext1=?,"
                        "Email=?,Dept=?,ModDate=? WHERE TechID=?;"},
        {S::RenameTechInOpenTickets,
         "UPDATE tblTickets SET Tech=?,ModDate=? WHERE Status='OPEN' AND Tech=?;"},
        {S::UpdateShownTech, "UPDATE tblTechs SET FName=?,LName=?,Tech=?,Location=?,"
                             "Phone1=?,Ext1=?,Email=?,Dept=?,ModDate=? WHERE TechID=? AND "
                             "FName IS ? AND LName IS ? AND Tech IS ? AND Location IS ? "
                             "AND Phone1 IS ? AND Ext1 IS ? AND Email IS ? AND Dept IS ?;"},
        {S::DeleteShownTech, "DELETE FROM tblTechs WHERE TechID=? AND FName IS ? AND LName "
                             "IS ? AND Tech IS ? AND Location IS ? AND Phone1 IS ? AND "
                             "Ext1 IS ? AND Email IS ? AND Dept IS ?;"},
        {S::ReadTech, "SELECT * FROM tblTechs WHERE TechID=?;"},
        {S::UpdateShownDept, "UPDATE tblDepts SET Dept=?,DeptNo=?,Location=?,Phone1=?,"
                             "Ext1=?,Email=?,Contact=?,ModDate=? WHERE DeptID=? AND Dept "
                             "IS ? AND DeptNo IS ? AND Location IS ? AND Phone1 IS ? AND "
                             "Ext1 IS ? AND Email IS ? AND Contact IS ?;"},
        {S::DeleteShownDept, "DELETE FROM tblDepts WHERE DeptID=? AND Dept IS ? AND DeptNo "
                             "IS ? AND Location IS ? AND Phone1 IS ? AND Ext1 IS ? AND "
                             "Email IS ? AND Contact IS ?;"},
        {S::ReadDept, "SELECT * FROM tblDepts WHERE DeptID=?;"},
        {S::UpdateShownLocation, "UPDATE tblLocations SET Location=?,Add1=?,Add2=?,City=?,"
                                 "State=?,Zip=?,Phone1=?,Ext1=?,Contact=?,Email=?,URL=? WHERE "
                                 "LocationID=? AND Location IS ? AND Add1 IS ? AND Add2 IS ? "
                                 "AND City IS ? AND State IS ? AND Zip IS ? AND Phone1 IS ? "
                                 "AND Ext1 IS ? AND Contact IS ? AND Email IS ? AND URL IS ?;"},
        {S::DeleteShownLocation, "DELETE FROM tblLocations WHERE LocationID=? AND Location IS "
                                 "? AND Add1 IS ? AND Add2 IS ? AND City IS ? AND State IS ? "
                                 "AND Zip IS ? AND Phone1 IS ? AND Ext1 IS ? AND Contact IS ? "
                                 "AND Email IS ? AND URL IS ?;"},
        {S::ReadLocation, "SELECT * FROM tblLocations WHERE LocationID=?;"},
        {S::UpdateShownConfig, "UPDATE tblConfig SET Company=?,Add1=?,Add2=?,City=?,State=?,"
                               "Zip=?,Phone1=?,Email=?,URL=?,ModDate=? WHERE ConfigID='C0' "
                               "AND Company IS ? AND Add1 IS ? AND Add2 IS ? AND City IS ? "
                               "AND State IS ? AND Zip IS ? AND Phone1 IS ? AND Email IS ? "
                               "AND URL IS ?;"},
        {S::ReadConfig, "SELECT * FROM tblConfig WHERE ConfigID=?;"},
        // The engine's counter holds the highest number ever handed out; a row
        // put in with a higher number of its own would still count.
        {S::HighestDeptNumber,
         "SELECT NULLIF(MAX(IFNULL((SELECT seq FROM sqlite_sequence WHERE name = 'tblDepts'), 0), "
         "IFNULL((SELECT MAX(ID) FROM tblDepts), 0)), 0) AS [NewDeptID];"},
        {S::HighestLocationNumber,
         "SELECT NULLIF(MAX(IFNULL((SELECT seq FROM sqlite_sequence WHERE name = "
         "'tblLocations'), 0), IFNULL((SELECT MAX(ID) FROM tblLocations), 0)), 0) AS "
         "[NewLocationID];"},
        {S::HighestTicketNumber,
         "SELECT NULLIF(MAX(IFNULL((SELECT seq FROM sqlite_sequence WHERE name = "
         "'tblTickets'), 0), IFNULL((SELECT MAX(ID) FROM tblTickets), 0)), 0) AS "
         "[NewTicketID];"},
        {S::HighestTechNumber,
         "SELECT NULLIF(MAX(IFNULL((SELECT seq FROM sqlite_sequence WHERE name = 'tblTechs'), 0), "
         "IFNULL((SELECT MAX(ID) FROM tblTechs), 0)), 0) AS [NewTechID];"},
        {S::VerifyTickets, "SELECT TicketID FROM tblTickets;"},
        {S::VerifyOpenTickets, "SELECT TicketID FROM tblTickets WHERE Status = 'OPEN';"},
        // Its callers ask only whether a closed ticket exists: the first one
        // found answers that without reading the whole history.
        {S::VerifyClosedTicket, "SELECT TicketID FROM tblTickets WHERE Status = 'CLOSED' LIMIT 1;"},
        {S::VerifyTechs, "SELECT TechID FROM tblTechs;"},
        {S::VerifyDeptTickets, "SELECT TicketID FROM tblTickets WHERE Dept = ?;"},
        {S::VerifyTechTickets, "SELECT TicketID FROM tblTickets WHERE Tech = ?;"},
        {S::VerifyDepts, "SELECT DeptID FROM tblDepts;"},
        {S::VerifyLocations, "SELECT LocationID FROM tblLocations;"},
    });
    // AddConfigRow inserts 'C0' only where no row holds that key, so running it on a file that has
    // one changes nothing; UpdateConfig and UpdateShownConfig touch only that row, while
    // ReadConfig takes the key as a parameter. VerifyDeptTickets and VerifyTechTickets compare
    // with =, so a null bound value finds no ticket. VerifyClosedTicket returns at most one row,
    // which is enough to show whether any closed ticket exists.
    return texts;
}

} // namespace Sql::sqlite
