#pragma once

#include "Database.h"
#include "TessalyExport.h"

// The database's tables and their numbered versions (kept in PRAGMA
// user_version). A new database is created at the latest version; an older one
// is brought up to it when it is first opened, in one transaction, every row and
// record number kept.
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
inline constexpr int Latest = 5;

// Creates whatever is missing of the latest schema (IF NOT EXISTS), search
// table included, and marks the database as the latest version.
TESSALY_EXPORT void create(DbConnection& db);

TESSALY_EXPORT int version(DbConnection& db);

// Brings the database to the latest version in a write transaction of its own;
// at the latest version (also when another program got there first) it only
// fills the name keys another tool left missing. Throws AppError and leaves
// the database as it was on any failure.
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

} // namespace Schema
