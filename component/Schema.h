#pragma once

#include "DbConnection.h"
#include "TessalyExport.h"

#include <span>

// The database's tables and their numbered versions (in the file PRAGMA
// user_version, on a server a note on "tblTickets"). Each engine has its list
// of numbered steps (`EngineOps::schemaSteps`); a new database is created at
// the latest version, an older file is brought up to it when a connection for
// the installation opens it (`prepare`), in one transaction, every row and
// record number kept. A server's schema is upgraded by its owner only.
namespace Schema {

// 0: the first databases (record numbers could be handed out again).
// 1: record numbers AUTOINCREMENT: the highest one ever handed out is kept.
// 2: an index of the open tickets alone (no statistic forcing scans); the
//    search table's words found by their three-letter fragments.
// 3: the closed tickets indexed in the orders the reports read them in.
// 4: so are the open tickets, for the reports that group them.
// 5: no collation of the program's own in the file: names are indexed by
//    their sort keys (tblTicketOrder), so the engine's own tools can check,
//    repair, copy and write it.
// 6: the tickets' history (tblHistory), starting empty: old tickets' history
//    begins at the upgrade.
inline constexpr int Latest = 6;

// One numbered step: what brings a database of the version before to this one.
struct Step
{
    int version;
    void (*run)(DbConnection& db);
};

// Runs, in order, each step of a higher version than `from` and marks the
// database with the last one's version, in one write transaction (the
// caller's, when one is open): a failed step leaves the database as it was.
TESSALY_EXPORT void runSteps(DbConnection& db, std::span<const Step> steps, int from);

// The embedded file's steps, from 1 to Latest.
TESSALY_EXPORT std::span<const Step> fileSteps();

// Through the connection's engine: an upgraded file, or a checked server.
// Read-only files are read as they are.
TESSALY_EXPORT void prepare(DbConnection& db);

// Creates whatever is missing of the latest schema (IF NOT EXISTS), search
// table included, and marks the database as the latest version (on a server
// PgSchema::create).
TESSALY_EXPORT void create(DbConnection& db);

TESSALY_EXPORT int version(DbConnection& db);

// Brings the file to the latest version in a write transaction of its own;
// at the latest version (also when another program got there first) it only
// fills the name keys another tool left missing. Throws AppError and leaves
// the database as it was on any failure. On a server PgSchema::check.
TESSALY_EXPORT void upgrade(DbConnection& db);

// Whether the file holds the name keys (schema version 5 on); a read-only
// file of an older version is read as it is. False on a server.
TESSALY_EXPORT bool hasNameKeys(DbConnection& db);

// Whether a ticket's name lacks its sort key (a row another tool wrote or
// renamed). One seek; false on a server, or a file without the keys.
TESSALY_EXPORT bool nameKeysMissing(DbConnection& db);

// Gives every ticket whose name lacks its sort key the key, inside the
// caller's write transaction; cheap when none is missing. Nothing on a server.
TESSALY_EXPORT void fillNameKeys(DbConnection& db);

// The file's own ways, which its engine object calls.
void createFile(DbConnection& db);
void upgradeFile(DbConnection& db);
bool fileHasNameKeys(DbConnection& db);

} // namespace Schema
