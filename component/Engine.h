#pragma once

#include "DbConnection.h"
#include "Storage.h"
#include "TessalyExport.h"

#include <QString>
#include <memory>

// Which engine an installation's database lives in, as its setting file
// (corvane.ini) names it under [Database]:
//   Engine=sqlcipher    the encrypted file mdb/tessaly.db (also when missing)
//   Engine=postgresql   a server database; Connection= gives the libpq
//                       connection string or service=name
namespace Engine {

enum class Kind
{
    SqlCipher,
    PostgreSQL
};

struct Setting
{
    Kind kind = Kind::SqlCipher;
    QString connection; // for PostgreSQL only
};

// Reads the setting file; a missing file or section is the embedded engine.
// A value that names no engine, a server engine without a connection, or a
// connection that carries a password fails with a message naming the mending.
TESSALY_EXPORT Setting read(const QString& settingsPath);

} // namespace Engine

// The connection an installation's setting file asks for: the embedded file
// of the program folder (with the given page cache), or the server database.
// `lent`: the file's connection is one the Jobs objects share in turn
// (makeLentSqlCipherConnection).
TESSALY_EXPORT std::unique_ptr<DbConnection>
makeConfiguredConnection(const QString& programFolder, int pageCacheKiB = Storage::PageCacheKiB,
                         bool lent = false);

// Connects the engine the installation names and checks its schema as the
// program's own connection does, then closes. Answers the warning a server
// connection over TCP with a weaker sslmode than verify-full gets (else
// empty); throws AppError with the connection's or the check's own text (not
// reached, authentication failed, schema missing, too old, too new).
TESSALY_EXPORT QString checkConfiguredConnection(const QString& programFolder);
