#pragma once

#include "Dialect.h"

namespace Sql {

// The set-up's own statements: demonstration records and the checks of the
// start-up backup copy.
enum class SetupStatement
{
    ConfigRows,
    AddDemoConfig,
    AddDemoLocation,
    AddDemoDept,
    AddDemoTech,
    AddDemoTicket,
    // Room for the ticket table's key index while a large history goes in.
    BulkLoadCache,
    CountTables,
    // One self-contained file, whatever journal the source keeps.
    SingleFileJournal,
    QuickCheck,
    // Not a statement: one past the last, for the checks that walk the group.
    End,
};

namespace sqlite {
TESSALY_EXPORT const std::vector<QString>& setup();
}
namespace postgres {
TESSALY_EXPORT const std::vector<QString>& setup();
}

inline const QString& sql(SqlDialect dialect, SetupStatement id)
{
    return choose(dialect, id, &sqlite::setup, &postgres::setup);
}

} // namespace Sql
