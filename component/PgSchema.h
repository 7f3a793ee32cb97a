#pragma once

#include "DbConnection.h"
#include "Schema.h"
#include "TessalyExport.h"

#include <QString>
#include <QStringList>

// The schema on a database server: the same five tables as the embedded file,
// the open-ticket index, the problem search's trigram index (pg_trgm) and the
// name order. Laid by the database's owner; desks connect with a role that
// may only read and write the tables' rows.
namespace PgSchema {

// Lays whatever is missing of the schema on the connection's database, in one
// transaction (the caller's, when one is open), as the connecting role (which owns what it makes),
// and marks it with the schema version. Throws AppError, leaving nothing half-made, when the
// database cannot hold it (not UTF8, no pg_trgm, no right to create).
TESSALY_EXPORT void create(DbConnection& db);

// Throws AppError naming what is wrong when the server database has no schema
// or one of another version than this program's; an older one is to be
// upgraded with the set-up program.
TESSALY_EXPORT void check(DbConnection& db);

// The server's numbered steps, from 3 (what the oldest schema lacks) to
// Schema::Latest.
TESSALY_EXPORT std::span<const Schema::Step> steps();

// Brings an older schema to this program's version, in one transaction (the
// caller's, when one is open), as the database's owner: a desk role cannot.
// Returns the version found; nothing changes when it is this program's
// already. Throws AppError, leaving the schema as it was, when there is no
// schema, a newer one, or the role may not change it.
TESSALY_EXPORT int upgrade(DbConnection& db);

// The statements that let `role` connect and read and write the five tables'
// rows (taking record numbers from their sequences), and nothing else.
TESSALY_EXPORT QStringList grantStatements(DbConnection& db, const QString& role);
// Runs them, in one transaction.
TESSALY_EXPORT void grant(DbConnection& db, const QString& role);

// The statement that makes the name order's function, its tables filled in
// from the Unicode data the program sorts names by.
TESSALY_EXPORT QString namesFunction();

} // namespace PgSchema
