/*
 * Raises the failure for a statement a dialect has no text for, naming PostgreSQL for that dialect
 * and SQLite for any other.
 */
#include "Dialect.h"

#include "AppError.h"

namespace Sql {

void notAvailable(SqlDialect dialect)
{
    const QString engine =
        dialect == SqlDialect::PostgreSQL ? QStringLiteral("PostgreSQL") : QStringLiteral("SQLite");
    throw AppError(
        AppError::ItemNotFound,
        QStringLiteral("This statement is not available for the %1 engine.").arg(engine));
}

} // namespace Sql
