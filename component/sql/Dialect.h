#pragma once

#include "DbConnection.h"
#include "TessalyExport.h"

#include <QString>
#include <cstddef>
#include <initializer_list>
#include <vector>

// Every statement of the component is named by an id of its group
// (<Group>Statements.h) and written once per dialect, in
// sql/<dialect>/<Group>Statements.cpp. The code that runs a statement asks for
// it by the dialect of its connection and never holds SQL text of its own.
namespace Sql {

// Thrown when a dialect has no text for a statement: a clear failure instead
// of SQL of another engine sent to the wrong server.
[[noreturn]] TESSALY_EXPORT void notAvailable(SqlDialect dialect);

// One text of a dialect's table.
template <typename Id> struct Text
{
    Id id;
    const char* sql;
};

// A dialect's texts, indexed by id; an id without a text stays empty.
template <typename Id> std::vector<QString> textTable(std::initializer_list<Text<Id>> texts)
{
    std::vector<QString> table;
    for (const Text<Id>& t : texts) {
        const auto index = static_cast<std::size_t>(t.id);
        if (table.size() <= index)
            table.resize(index + 1);
        table[index] = QString::fromUtf8(t.sql);
    }
    return table;
}

// The text of `id` in a table made by textTable; throws for an id it lacks.
template <typename Id>
const QString& pick(const std::vector<QString>& table, Id id, SqlDialect dialect)
{
    const auto index = static_cast<std::size_t>(id);
    if (index >= table.size() || table[index].isEmpty())
        notAvailable(dialect);
    return table[index];
}

// The text of `id` in the table of `dialect`; a dialect given no table has
// no text for any statement yet.
using Texts = const std::vector<QString>& (*)();
template <typename Id>
const QString& choose(SqlDialect dialect, Id id, Texts sqlite, Texts postgres = nullptr)
{
    const Texts texts = dialect == SqlDialect::SQLite ? sqlite : postgres;
    if (!texts)
        notAvailable(dialect);
    return pick(texts(), id, dialect);
}

} // namespace Sql
