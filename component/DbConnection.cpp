/*
 * The default fetch runs execute, converts the stored dates and times, and feeds the values into
 * the builder row by row.
 */
#include "DbConnection.h"

#include "EngineOps.h"
#include "Storage.h"

DbConnection::~DbConnection() = default;

void DbConnection::fetch(const QString& sql, const QVariantList& params, Recordset::Builder& out)
{
    DbResult result = execute(sql, params);
    Storage::fromStorage(result);
    // Columns are set only by the first fetch into a builder.
    if (!out.hasColumns())
        out.setColumns(std::move(result.columns));
    for (const QVariantList& row : result.rows) {
        for (const QVariant& v : row)
            out.addValue(v);
        out.endRow();
    }
}
