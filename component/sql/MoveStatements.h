#pragma once

#include "Dialect.h"

namespace Sql {

// Moving an installation's rows from the embedded file into an empty server
// database. %1 is a table name, %2 a list of quoted column names (with or
// without aliases), %3 a list of parameter places or a row limit: filled in
// by the caller, never values.
enum class MoveStatement
{
    // A page of rows of %1 with a record number above the parameter, in
    // record-number order, at most %3 of them.
    ReadPage,
    // Every row of %1 in the order of its column %3 (the company table, which
    // has no record numbers).
    ReadAll,
    CountRows,
    // One row into %1: columns %2, values %3.
    InsertRow,
    // The record-number sequence of %1 set to the parameter, so that the next
    // number handed out is the one after it.
    SetSequence,
    // One placeholder, numbered from 1 by the parameter's place %1.
    Placeholder,
};

namespace sqlite {
const std::vector<QString>& move();
}
namespace postgres {
const std::vector<QString>& move();
}

inline const QString& sql(SqlDialect dialect, MoveStatement id)
{
    return choose(dialect, id, &sqlite::move, &postgres::move);
}

} // namespace Sql
