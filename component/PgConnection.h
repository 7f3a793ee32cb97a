#pragma once

#include "DbConnection.h"
#include "TessalyExport.h"

#include <QString>
#include <memory>

// The server engine: a PostgreSQL database reached through libpq with a
// connection string ("host=... dbname=... user=...", a postgresql:// URI, or
// "service=name" for an entry of the service file). Passwords come from
// libpq's own password file or service file, never from the setting. Over
// TCP the server's certificate is verified (sslmode=verify-full) unless the
// setting (or PGSSLMODE) names another mode.
//
// A connection found lost before a transaction begins (the server restarted,
// the network dropped) is made again once, by itself; one lost within a
// transaction fails that call with one clear message, and the next
// transaction reconnects. With `checksSchema` (a connection for the
// installation) each open also checks the schema's version (Schema::prepare),
// failing with the text that names what is wrong.
TESSALY_EXPORT std::unique_ptr<DbConnection> makePostgresConnection(const QString& conninfo,
                                                                    bool checksSchema = false);

namespace Postgres {

// Refuses a connection setting that libpq cannot read or that carries a
// password, with a message that names the mending.
TESSALY_EXPORT void checkConnectionSetting(const QString& conninfo);

// For an open server connection that goes over TCP with a weaker sslmode
// than verify-full: the warning that names the risk; empty otherwise (a Unix
// socket, verify-full, or the embedded file).
TESSALY_EXPORT QString weakTransportWarning(DbConnection& db);

// The start of the message of every call that failed because the connection
// to the server was lost.
TESSALY_EXPORT QString lostConnectionText();

} // namespace Postgres
