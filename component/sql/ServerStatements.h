#pragma once

#include "Dialect.h"

namespace Sql {

// What only a database server has: the trigram search, the name order as a
// function of the database, the encoding check and the rights of a desk role.
// Names given as %1, %2 are quoted identifiers, quoted by the server.
enum class ServerStatement
{
    CreateTrigramExtension,
    // %1 the combining marks (a bracket expression's contents), %2 the
    // letters whose case folding differs, %3 their foldings.
    CreateNamesFunction,
    // Whether a ticket key is taken, asked in turn by one desk at a time.
    CreateTicketTakenFunction,
    CreateProblemIndex,
    CreateProblemStatistics,
    DropTranslatedProblemIndex,
    DropTranslatedProblemStatistics,
    AnalyzeTickets,
    DatabaseEncoding,
    // The current database, schema and the role given as $1, quoted.
    QuotedNames,
    // %1 the database or schema, %2 the role.
    GrantConnect,
    GrantSchemaUsage,
    // %1 the role.
    GrantRows,
    GrantSequences,
    // %1 the database, %2 the role: no temporary tables or functions.
    RevokeTemporary,
    // The schemas of the database that are not the server's own, quoted.
    DatabaseSchemas,
    // %1 a schema, %2 the role.
    RevokeSchemaCreate,
    // What the role given as $1 may still create: one row per right.
    CreatingRightsOf,
};

namespace postgres {
TESSALY_EXPORT const std::vector<QString>& server();
}

inline const QString& sql(SqlDialect dialect, ServerStatement id)
{
    return choose(dialect, id, nullptr, &postgres::server);
}

} // namespace Sql
