/*
 * Builds the server's texts for the jobs statements, each looked up by its JobsStatement value,
 * from macros that spell out fragments shared by many statements. A write wrapped in COUNTED
 * stores its row count in the transaction-local setting corvane.changed_rows, and ChangedRows
 * reads that back as 0 when no counted write has set it, so it has to run after the write and in
 * the same transaction. The Shown statements change or delete a row only while each compared
 * column still holds what the window showed, so a count of 0 tells the caller the row has changed
 * or is gone.
 */
#include "sql/JobsStatements.h"

// Identifiers are quoted so that result columns come back named as on the
// embedded engine. Rows come in record-number order where the embedded engine
// reads its table in that order; a server hands back a changed row wherever it
// now lies. Texts compare and sort byte by byte (COLLATE "C"), as the embedded
// engine's BINARY, whatever the server's locale; nulls come first in an
// ascending order, as there.
#define NAMES(column) "corvane_names(" column ") COLLATE \"C\" NULLS FIRST"

// Rows changed by the last write, kept for its transaction: the server has no
// counter a later statement could read.
#define COUNTED(write)                                                                             \
    "WITH changed AS (" write " RETURNING 1) SELECT set_config('corvane.changed_rows', "           \
    "count(*)::text, true) FROM changed"

// The highest record number ever handed out: the identity's sequence, or a
// row put in with a higher number of its own.
#define HIGHEST(table, alias)                                                                      \
    "SELECT NULLIF(GREATEST((SELECT CASE WHEN is_called THEN last_value ELSE 0 END FROM \"" table  \
    "_ID_seq\"), (SELECT COALESCE(MAX(\"ID\"), 0) FROM \"" table "\")), 0) AS \"" alias "\""

// A new record's number, taken in turn with the other desks adding to the
// same table (the lock lasts to the end of the transaction): one past the
// highest ever handed out, as the sequence and the table tell it now. The
// sequence is moved on only once the row is in, so an add that fails hands
// out no number, as on the embedded engine, where the counter rolls back.
#define NUMBERED_INSERT(table, columns, values)                                                    \
    "WITH turn AS MATERIALIZED (SELECT pg_advisory_xact_lock(hashtext('corvane numbers " table     \
    "'))), added AS (INSERT INTO \"" table "\" (\"ID\"," columns ") VALUES ((SELECT GREATEST("     \
    "(SELECT CASE WHEN is_called THEN last_value ELSE 0 END FROM \"" table "_ID_seq\"), "          \
    "(SELECT COALESCE(MAX(\"ID\"), 0) FROM \"" table "\")) + 1 FROM turn)," values                 \
    ") RETURNING \"ID\") SELECT nextval('\"" table "_ID_seq\"') FROM added"

// The ticket as a window showed it, compared null-safe; the numbers of its
// ten parameters follow the statement's own.
#define SHOWN_TICKET(a, b, c, d, e, f, g, h, i, j)                                                 \
    " AND \"Caller\" IS NOT DISTINCT FROM $" a " AND \"Dept\" IS NOT DISTINCT FROM $" b            \
    " AND \"Phone1\" IS NOT DISTINCT FROM $" c " AND \"Ext1\" IS NOT DISTINCT FROM $" d            \
    " AND \"Email\" IS NOT DISTINCT FROM $" e " AND \"Tech\" IS NOT DISTINCT FROM $" f             \
    " AND \"Problem\" IS NOT DISTINCT FROM $" g " AND \"Location\" IS NOT DISTINCT FROM $" h       \
    " AND \"Status\" IS NOT DISTINCT FROM $" i " AND \"Priority\" IS NOT DISTINCT FROM $" j

namespace Sql::postgres {

// Hands back one vector, built on the first call and kept for the program's life as a
// function-local static; every later call returns the same texts. HIGHEST yields null when nothing
// was ever numbered: a sequence not yet called counts as 0 and an empty table as 0, so GREATEST
// gives 0 and NULLIF turns that into null. With a last_value of 7 and a highest ID of 12 it gives
// 12. NUMBERED_INSERT puts the new row at that figure plus one, 13 here, and calls nextval only
// after the row is in, all while holding that table's advisory lock.
const std::vector<QString>& jobs()
{
    using S = JobsStatement;
    // Parameters bind by position. In UpdateShownTicket, $1 to $11 are the new values, $12 is the
    // key, and $13 to $22 are the shown Caller, Dept, Phone1, Ext1, Email, Tech, Problem,
    // Location, Status and Priority. CloseShownTicket moves that list to $7 to $16, and
    // DeleteShownTicket to $2 to $11. IS NOT DISTINCT FROM lets a shown null match a stored null,
    // where = would match nothing. The ticket Shown updates also require Status 'OPEN', so a
    // ticket closed meanwhile stays as it is. AddConfigRow adds row C0 only when it is absent,
    // which gives UpdateConfig, bound to C0, a row to change.
    static const std::vector<QString> texts = textTable<S>({
        {S::LoadConfig, "SELECT * FROM \"tblConfig\" ORDER BY \"ConfigID\" COLLATE \"C\""},
        {S::LoadDepartments, "SELECT * FROM \"tblDepts\" ORDER BY \"ID\""},
        {S::LoadTechs, "SELECT * FROM \"tblTechs\" ORDER BY \"ID\""},
        {S::LoadLocations, "SELECT * FROM \"tblLocations\" ORDER BY \"ID\""},
        {S::LoadClosedTickets,
         "SELECT * FROM \"tblTickets\" WHERE \"Status\" = 'CLOSED' ORDER BY \"ID\""},
        {S::LoadSolutions,
         "SELECT \"TicketID\",\"Caller\",\"Dept\",\"Problem\",\"Solution\",\"Location\","
         "\"DateIn\",\"TimeIn\",\"Tech\" FROM \"tblTickets\" WHERE \"Status\" = 'CLOSED' "
         "ORDER BY " NAMES("\"Dept\"") ",\"DateIn\" COLLATE \"C\" NULLS FIRST,"
                                       "\"TimeIn\" COLLATE \"C\" NULLS FIRST,\"ID\""},
        // In no order: the component sorts them (PgOrder::openTickets), for a
        // fraction of what the name order's keys cost the server.
        {S::LoadOpenTickets, "SELECT * FROM \"tblTickets\" WHERE \"Status\" = 'OPEN'"},
        {S::ChangedRows,
         "SELECT COALESCE(NULLIF(current_setting('corvane.changed_rows', true), ''), '0')::bigint "
         "AS \"changes()\""},
        {S::AddTicket,
         NUMBERED_INSERT("tblTickets",
                         "\"TicketID\",\"Caller\",\"Dept\",\"Phone1\",\"Ext1\",\"Email\","
                         "\"DateIn\",\"TimeIn\",\"Tech\",\"Problem\",\"Location\",\"Status\","
                         "\"Priority\"",
                         "$1,$2,$3,$4,$5,$6,$7,$8,$9,$10,$11,$12,$13")},
        {S::UpdateTicket,
         COUNTED("UPDATE \"tblTickets\" SET \"Caller\"=$1,\"Dept\"=$2,\"Phone1\"=$3,\"Ext1\"=$4,"
                 "\"Email\"=$5,\"Tech\"=$6,\"Problem\"=$7,\"Location\"=$8,\"Status\"=$9,"
                 "\"Priority\"=$10,\"ModDate\"=$11 WHERE \"TicketID\"=$12")},
        {S::CloseTicket,
         COUNTED("UPDATE \"tblTickets\" SET \"Solution\"=$1,\"DateOut\"=$2,\"TimeOut\"=$3,"
                 "\"Tech\"=$4,\"Status\"=$5 WHERE \"TicketID\"=$6")},
        {S::UpdateShownTicket,
         COUNTED("UPDATE \"tblTickets\" SET \"Caller\"=$1,\"Dept\"=$2,\"Phone1\"=$3,\"Ext1\"=$4,"
                 "\"Email\"=$5,\"Tech\"=$6,\"Problem\"=$7,\"Location\"=$8,\"Status\"=$9,"
                 "\"Priority\"=$10,\"ModDate\"=$11 WHERE \"TicketID\"=$12 AND "
                 "\"Status\"='OPEN'" SHOWN_TICKET("13", "14", "15", "16", "17", "18", "19", "20",
                                                  "21", "22"))},
        {S::CloseShownTicket,
         COUNTED(
             "UPDATE \"tblTickets\" SET \"Solution\"=$1,\"DateOut\"=$2,\"TimeOut\"=$3,"
             "\"Tech\"=$4,\"Status\"=$5 WHERE \"TicketID\"=$6 AND \"Status\"='OPEN'" SHOWN_TICKET(
                 "7", "8", "9", "10", "11", "12", "13", "14", "15", "16"))},
        {S::DeleteShownTicket,
         COUNTED("DELETE FROM \"tblTickets\" WHERE \"TicketID\"=$1" SHOWN_TICKET(
             "2", "3", "4", "5", "6", "7", "8", "9", "10", "11"))},
        {S::ReadTicket, "SELECT * FROM \"tblTickets\" WHERE \"TicketID\"=$1"},
        // In turn with the other desks that look for a free key (the function
        // takes a lock until the transaction ends).
        {S::FindTicket, "SELECT 1 WHERE corvane_ticket_taken($1)"},
        {S::DeleteTicket, COUNTED("DELETE FROM \"tblTickets\" WHERE \"TicketID\"=$1")},
        {S::FindTech, "SELECT 1 FROM \"tblTechs\" WHERE \"TechID\"=$1"},
        {S::DeleteTech, COUNTED("DELETE FROM \"tblTechs\" WHERE \"TechID\"=$1")},
        {S::FindDept, "SELECT 1 FROM \"tblDepts\" WHERE \"DeptID\"=$1"},
        {S::DeleteDept, COUNTED("DELETE FROM \"tblDepts\" WHERE \"DeptID\"=$1")},
        {S::FindLocation, "SELECT 1 FROM \"tblLocations\" WHERE \"LocationID\"=$1"},
        {S::DeleteLocation, COUNTED("DELETE FROM \"tblLocations\" WHERE \"LocationID\"=$1")},
        {S::AddConfigRow,
         "INSERT INTO \"tblConfig\" (\"ConfigID\") VALUES ('C0') ON CONFLICT DO NOTHING"},
        {S::UpdateConfig,
         "UPDATE \"tblConfig\" SET \"Company\"=$1,\"Add1\"=$2,\"Add2\"=$3,\"City\"=$4,"
         "\"State\"=$5,\"Zip\"=$6,\"Phone1\"=$7,\"Email\"=$8,\"URL\"=$9,\"ModDate\"=$10 "
         "WHERE \"ConfigID\"='C0'"},
        {S::AddDept, NUMBERED_INSERT("tblDepts",
                                     "\"DeptID\",\"Dept\",\"DeptNo\",\"Location\",\"Phone1\","
                                     "\"Ext1\",\"Email\",\"Contact\",\"AddDate\"",
                                     "$1,$2,$3,$4,$5,$6,$7,$8,$9")},
        {S::UpdateDept, "UPDATE \"tblDepts\" SET \"Dept\"=$1,\"DeptNo\"=$2,\"Location\"=$3,"
                        "\"Phone1\"=$4,\"Ext1\"=$5,\"Email\"=$6,\"Contact\"=$7,\"ModDate\"=$8 "
                        "WHERE \"DeptID\"=$9"},
        {S::RenameDeptInOpenTickets, "UPDATE \"tblTickets\" SET \"Dept\"=$1,\"ModDate\"=$2 "
                                     "WHERE \"Status\"='OPEN' AND \"Dept\"=$3"},
        {S::AddLocation,
         NUMBERED_INSERT("tblLocations",
                         "\"LocationID\",\"Location\",\"Add1\",\"Add2\",\"City\",\"State\","
                         "\"Zip\",\"Phone1\",\"Ext1\",\"Contact\",\"Email\",\"URL\"",
                         "$1,$2,$3,$4,$5,$6,$7,$8,$9,$10,$11,$12")},
        {S::UpdateLocation,
         "UPDATE \"tblLocations\" SET \"Location\"=$1,\"Add1\"=$2,\"Add2\"=$3,\"City\"=$4,"
         "\"State\"=$5,\"Zip\"=$6,\"Phone1\"=$7,\"Ext1\"=$8,\"Contact\"=$9,\"Email\"=$10,"
         "\"URL\"=$11 WHERE \"LocationID\"=$12"},
        {S::RenameLocationInOpenTickets, "UPDATE \"tblTickets\" SET \"Location\"=$1,\"ModDate\"=$2 "
                                         "WHERE \"Status\"='OPEN' AND \"Location\"=$3"},
        {S::AddTech, NUMBERED_INSERT("tblTechs",
                                     "\"TechID\",\"FName\",\"LName\",\"Tech\",\"Location\","
                                     "\"Phone1\",\"Ext1\",\"Email\",\"Dept\",\"AddDate\"",
                                     "$1,$2,$3,$4,$5,$6,$7,$8,$9,$10")},
        {S::UpdateTech, "UPDATE \"tblTechs\" SET \"FName\"=$1,\"LName\"=$2,\"Tech\"=$3,"
                        "\"Location\"=$4,\"Phone1\"=$5,\"Ext1\"=$6,\"Email\"=$7,\"Dept\"=$8,"
                        "\"ModDate\"=$9 WHERE \"TechID\"=$10"},
        {S::RenameTechInOpenTickets, "UPDATE \"tblTickets\" SET \"Tech\"=$1,\"ModDate\"=$2 "
                                     "WHERE \"Status\"='OPEN' AND \"Tech\"=$3"},
        {S::UpdateShownTech, COUNTED("UPDATE \"tblTechs\" SET \"FName\"=$1,\"LName\"=$2,"
                                     "\"Tech\"=$3,\"Location\"=$4,\"Phone1\"=$5,\"Ext1\"=$6,"
                                     "\"Email\"=$7,\"Dept\"=$8,\"ModDate\"=$9 WHERE \"TechID\"=$10 "
                                     "AND \"FName\" IS NOT DISTINCT FROM $11 AND \"LName\" IS "
                                     "NOT DISTINCT FROM $12 AND \"Tech\" IS NOT DISTINCT "
                                     "FROM $13 AND \"Location\" IS NOT DISTINCT FROM $14 AND "
                                     "\"Phone1\" IS NOT DISTINCT FROM $15 AND \"Ext1\" IS NOT "
                                     "DISTINCT FROM $16 AND \"Email\" IS NOT DISTINCT FROM "
                                     "$17 AND \"Dept\" IS NOT DISTINCT FROM $18")},
        {S::DeleteShownTech, COUNTED("DELETE FROM \"tblTechs\" WHERE \"TechID\"=$1 AND \"FName\" "
                                     "IS NOT DISTINCT FROM $2 AND \"LName\" IS NOT DISTINCT "
                                     "FROM $3 AND \"Tech\" IS NOT DISTINCT FROM $4 AND "
                                     "\"Location\" IS NOT DISTINCT FROM $5 AND \"Phone1\" IS "
                                     "NOT DISTINCT FROM $6 AND \"Ext1\" IS NOT DISTINCT FROM "
                                     "$7 AND \"Email\" IS NOT DISTINCT FROM $8 AND \"Dept\" IS "
                                     "NOT DISTINCT FROM $9")},
        {S::ReadTech, "SELECT * FROM \"tblTechs\" WHERE \"TechID\"=$1"},
        {S::UpdateShownDept, COUNTED("UPDATE \"tblDepts\" SET \"Dept\"=$1,\"DeptNo\"=$2,"
                                     "\"Location\"=$3,\"Phone1\"=$4,\"Ext1\"=$5,\"Email\"=$6,"
                                     "\"Contact\"=$7,\"ModDate\"=$8 WHERE \"DeptID\"=$9 AND "
                                     "\"Dept\" IS NOT DISTINCT FROM $10 AND \"DeptNo\" IS NOT "
                                     "DISTINCT FROM $11 AND \"Location\" IS NOT DISTINCT "
                                     "FROM $12 AND \"Phone1\" IS NOT DISTINCT FROM $13 AND "
                                     "\"Ext1\" IS NOT DISTINCT FROM $14 AND \"Email\" IS NOT "
                                     "DISTINCT FROM $15 AND \"Contact\" IS NOT DISTINCT FROM $16")},
        {S::DeleteShownDept, COUNTED("DELETE FROM \"tblDepts\" WHERE \"DeptID\"=$1 AND \"Dept\" "
                                     "IS NOT DISTINCT FROM $2 AND \"DeptNo\" IS NOT DISTINCT "
                                     "FROM $3 AND \"Location\" IS NOT DISTINCT FROM $4 AND "
                                     "\"Phone1\" IS NOT DISTINCT FROM $5 AND \"Ext1\" IS NOT "
                                     "DISTINCT FROM $6 AND \"Email\" IS NOT DISTINCT FROM $7 "
                                     "AND \"Contact\" IS NOT DISTINCT FROM $8")},
        {S::ReadDept, "SELECT * FROM \"tblDepts\" WHERE \"DeptID\"=$1"},
        {S::UpdateShownLocation,
         COUNTED("UPDATE \"tblLocations\" SET \"Location\"=$1,\"Add1\"=$2,"
                 "\"Add2\"=$3,\"City\"=$4,\"State\"=$5,\"Zip\"=$6,\"Phone1\"=$7,"
                 "\"Ext1\"=$8,\"Contact\"=$9,\"Email\"=$10,\"URL\"=$11 WHERE "
                 "\"LocationID\"=$12 AND \"Location\" IS NOT DISTINCT FROM "
                 "$13 AND \"Add1\" IS NOT DISTINCT FROM $14 AND \"Add2\" "
                 "IS NOT DISTINCT FROM $15 AND \"City\" IS NOT DISTINCT "
                 "FROM $16 AND \"State\" IS NOT DISTINCT FROM $17 AND "
                 "\"Zip\" IS NOT DISTINCT FROM $18 AND \"Phone1\" IS NOT "
                 "DISTINCT FROM $19 AND \"Ext1\" IS NOT DISTINCT FROM "
                 "$20 AND \"Contact\" IS NOT DISTINCT FROM $21 AND "
                 "\"Email\" IS NOT DISTINCT FROM $22 AND \"URL\" IS NOT "
                 "DISTINCT FROM $23")},
        {S::DeleteShownLocation, COUNTED("DELETE FROM \"tblLocations\" WHERE \"LocationID\"=$1 AND "
                                         "\"Location\" IS NOT DISTINCT FROM $2 AND \"Add1\" IS NOT "
                                         "DISTINCT FROM $3 AND \"Add2\" IS NOT DISTINCT FROM $4 "
                                         "AND \"City\" IS NOT DISTINCT FROM $5 AND \"State\" IS "
                                         "NOT DISTINCT FROM $6 AND \"Zip\" IS NOT DISTINCT FROM "
                                         "$7 AND \"Phone1\" IS NOT DISTINCT FROM $8 AND \"Ext1\" "
                                         "IS NOT DISTINCT FROM $9 AND \"Contact\" IS NOT "
                                         "DISTINCT FROM $10 AND \"Email\" IS NOT DISTINCT FROM "
                                         "$11 AND \"URL\" IS NOT DISTINCT FROM $12")},
        {S::ReadLocation, "SELECT * FROM \"tblLocations\" WHERE \"LocationID\"=$1"},
        {S::UpdateShownConfig,
         COUNTED("UPDATE \"tblConfig\" SET \"Company\"=$1,\"Add1\"=$2,"
                 "\"Add2\"=$3,\"City\"=$4,\"State\"=$5,\"Zip\"=$6,\"Phone1\"=$7,"
                 "\"Email\"=$8,\"URL\"=$9,\"ModDate\"=$10 WHERE "
                 "\"ConfigID\"='C0' AND \"Company\" IS NOT DISTINCT FROM "
                 "$11 AND \"Add1\" IS NOT DISTINCT FROM $12 AND \"Add2\" "
                 "IS NOT DISTINCT FROM $13 AND \"City\" IS NOT DISTINCT "
                 "FROM $14 AND \"State\" IS NOT DISTINCT FROM $15 AND "
                 "\"Zip\" IS NOT DISTINCT FROM $16 AND \"Phone1\" IS NOT "
                 "DISTINCT FROM $17 AND \"Email\" IS NOT DISTINCT FROM "
                 "$18 AND \"URL\" IS NOT DISTINCT FROM $19")},
        {S::ReadConfig, "SELECT * FROM \"tblConfig\" WHERE \"ConfigID\"=$1"},
        {S::HighestDeptNumber, HIGHEST("tblDepts", "NewDeptID")},
        {S::HighestLocationNumber, HIGHEST("tblLocations", "NewLocationID")},
        {S::HighestTicketNumber, HIGHEST("tblTickets", "NewTicketID")},
        {S::HighestTechNumber, HIGHEST("tblTechs", "NewTechID")},
        {S::VerifyTickets, "SELECT \"TicketID\" FROM \"tblTickets\" ORDER BY \"ID\""},
        {S::VerifyOpenTickets,
         "SELECT \"TicketID\" FROM \"tblTickets\" WHERE \"Status\" = 'OPEN' ORDER BY \"ID\""},
        {S::VerifyClosedTicket,
         "SELECT \"TicketID\" FROM \"tblTickets\" WHERE \"Status\" = 'CLOSED' LIMIT 1"},
        {S::VerifyTechs, "SELECT \"TechID\" FROM \"tblTechs\" ORDER BY \"ID\""},
        {S::VerifyDeptTickets,
         "SELECT \"TicketID\" FROM \"tblTickets\" WHERE \"Dept\" = $1 ORDER BY \"ID\""},
        {S::VerifyTechTickets,
         "SELECT \"TicketID\" FROM \"tblTickets\" WHERE \"Tech\" = $1 ORDER BY \"ID\""},
        {S::VerifyDepts, "SELECT \"DeptID\" FROM \"tblDepts\" ORDER BY \"ID\""},
        {S::VerifyLocations, "SELECT \"LocationID\" FROM \"tblLocations\" ORDER BY \"ID\""},
    });
    // In the returned table, LoadSolutions sorts by corvane_names of Dept compared byte by byte,
    // then by DateIn and TimeIn the same way with nulls first, and last by ID, so tickets with
    // equal names and times still come in record-number order. FindTicket returns one row when the
    // key is taken and none otherwise. VerifyClosedTicket has no ORDER BY and returns whichever
    // closed ticket the server reaches first, or no row when none is closed.
    return texts;
}

} // namespace Sql::postgres
