#pragma once

#include "DbConnection.h"
#include "TessalySetupExport.h"

#include <QList>
#include <QString>
#include <utility>

// Setting up a server database for several desks: the schema laid on an empty
// database, and an installation's embedded file moved into one.
namespace ServerSetup {

// Whether the database holds this program's tables at its schema version.
TESSALY_SETUP_EXPORT bool holdsSchema(DbConnection& server);

// Lays the schema on an empty server database as the connecting role (its
// owner). Throws AppError, touching nothing, when the database already holds
// Corvane's tables or any other table: an existing schema is never laid again.
TESSALY_SETUP_EXPORT void create(DbConnection& server);

// Rows moved, table by table.
using Moved = QList<std::pair<QString, qint64>>;

// Copies every row of the five tables of the installation in `programFolder`
// (its mdb/tessaly.db, opened with the key of its corvane.ini) into the server
// database, record numbers and keys kept, and sets the record-number
// sequences past the highest numbers the file ever handed out. The server
// database must hold no table, or this program's tables without any row. The
// schema (when missing) and all rows go in one transaction, which is
// committed only after both sides have been counted and every row compared
// as each engine reads it. Throws AppError naming the difference or the
// failure; the server database is then as it was.
TESSALY_SETUP_EXPORT Moved moveFrom(const QString& programFolder, DbConnection& server);

} // namespace ServerSetup
