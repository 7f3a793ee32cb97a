/*
 * Lets a SQLite statement read a list of ids passed as one blob parameter, through an eponymous
 * virtual table registered on every connection. pack lays the ids out as native 8-byte integers.
 * bestIndex accepts only an equality on the hidden list column, so the blob arrives as filter's
 * single argument. filter copies it into the cursor's vector, which next and eof step through, and
 * column yields each id as value.
 */
#include "IdList.h"

#include <cstring>
#include <sqlcipher/sqlite3.h>

namespace IdList {

// Native 64-bit integers one after the other: the list is made and read by
// the same process.
QByteArray pack(const std::vector<qint64>& ids)
{
    // Three ids give 24 bytes; an empty vector gives an empty array.
    return QByteArray(reinterpret_cast<const char*>(ids.data()),
                      qsizetype(ids.size() * sizeof(qint64)));
}

namespace {

struct Table
{
    sqlite3_vtab base{};
};

struct Cursor
{
    sqlite3_vtab_cursor base{};
    std::vector<qint64> ids;
    size_t at = 0;
};

enum Column
{
    Value,
    List
};

int connect(sqlite3* db, void*, int, const char* const*, sqlite3_vtab** out, char**)
{
    // The hidden list column takes the blob as a table argument and is not returned as a result
    // column.
    const int rc = sqlite3_declare_vtab(db, "CREATE TABLE x(value INTEGER, list HIDDEN)");
    if (rc != SQLITE_OK)
        return rc;
    auto* table = new (std::nothrow) Table;
    if (!table)
        return SQLITE_NOMEM;
    *out = &table->base;
    return SQLITE_OK;
}

int disconnect(sqlite3_vtab* table)
{
    delete reinterpret_cast<Table*>(table);
    return SQLITE_OK;
}

// Only with its list given: without it the function yields nothing.
int bestIndex(sqlite3_vtab*, sqlite3_index_info* info)
{
    for (int i = 0; i < info->nConstraint; ++i) {
        const auto& c = info->aConstraint[i];
        // argvIndex 1 routes the constraint's value to filter's argv[0]. omit stops SQLite
        // rechecking it, since list always reads back as null.
        if (c.iColumn == List && c.op == SQLITE_INDEX_CONSTRAINT_EQ && c.usable) {
            info->aConstraintUsage[i].argvIndex = 1;
            info->aConstraintUsage[i].omit = 1;
            info->idxNum = 1;
            info->estimatedCost = 1000;
            info->estimatedRows = 1000;
            return SQLITE_OK;
        }
    }
    // Without the list, the huge cost steers the planner away, and idxNum 0 makes filter yield no
    // rows.
    info->idxNum = 0;
    info->estimatedCost = 1e12;
    return SQLITE_OK;
}

int open(sqlite3_vtab*, sqlite3_vtab_cursor** out)
{
    auto* cursor = new (std::nothrow) Cursor;
    if (!cursor)
        return SQLITE_NOMEM;
    *out = &cursor->base;
    return SQLITE_OK;
}

int close(sqlite3_vtab_cursor* cursor)
{
    delete reinterpret_cast<Cursor*>(cursor);
    return SQLITE_OK;
}

int filter(sqlite3_vtab_cursor* base, int idxNum, const char*, int argc, sqlite3_value** argv)
{
    auto* cursor = reinterpret_cast<Cursor*>(base);
    cursor->ids.clear();
    cursor->at = 0;
    // A null, text or number in place of a blob gives an empty list, not an error.
    if (idxNum != 1 || argc != 1 || sqlite3_value_type(argv[0]) != SQLITE_BLOB)
        return SQLITE_OK;
    const void* blob = sqlite3_value_blob(argv[0]);
    const auto bytes = size_t(sqlite3_value_bytes(argv[0]));
    // 16 bytes give two ids; 20 bytes give SQLITE_MISMATCH.
    if (bytes % sizeof(qint64) != 0)
        return SQLITE_MISMATCH;
    cursor->ids.resize(bytes / sizeof(qint64));
    // An empty blob may come with a null pointer, so the copy is skipped.
    if (bytes)
        std::memcpy(cursor->ids.data(), blob, bytes);
    return SQLITE_OK;
}

int next(sqlite3_vtab_cursor* base)
{
    ++reinterpret_cast<Cursor*>(base)->at;
    return SQLITE_OK;
}

int eof(sqlite3_vtab_cursor* base)
{
    const auto* cursor = reinterpret_cast<Cursor*>(base);
    return cursor->at >= cursor->ids.size() ? 1 : 0;
}

int column(sqlite3_vtab_cursor* base, sqlite3_context* ctx, int column)
{
    const auto* cursor = reinterpret_cast<Cursor*>(base);
    if (column == Value)
        sqlite3_result_int64(ctx, cursor->ids[cursor->at]);
    else
        sqlite3_result_null(ctx);
    return SQLITE_OK;
}

int rowid(sqlite3_vtab_cursor* base, sqlite3_int64* out)
{
    const auto* cursor = reinterpret_cast<Cursor*>(base);
    *out = sqlite3_int64(cursor->at);
    return SQLITE_OK;
}

// No xCreate: the table exists in every schema under the module's own name.
const sqlite3_module Module = {
    .iVersion = 0,
    .xCreate = nullptr,
    .xConnect = connect,
    .xBestIndex = bestIndex,
    .xDisconnect = disconnect,
    .xDestroy = disconnect,
    .xOpen = open,
    .xClose = close,
    .xFilter = filter,
    .xNext = next,
    .xEof = eof,
    .xColumn = column,
    .xRowid = rowid,
    .xUpdate = nullptr,
    .xBegin = nullptr,
    .xSync = nullptr,
    .xCommit = nullptr,
    .xRollback = nullptr,
    .xFindFunction = nullptr,
    .xRename = nullptr,
    .xSavepoint = nullptr,
    .xRelease = nullptr,
    .xRollbackTo = nullptr,
};

int addToConnection(sqlite3* db, const char**, const sqlite3_api_routines*)
{
    // With no xCreate, this module name is the table name statements use.
    return sqlite3_create_module_v2(db, "corvane_ids", &Module, nullptr, nullptr);
}

// Every connection opened after the library is loaded gets the function.
const bool Registered = [] {
    // Runs during static initialisation; Registered only records whether the hook was accepted.
    return sqlite3_auto_extension(reinterpret_cast<void (*)()>(&addToConnection)) == SQLITE_OK;
}();

} // namespace

} // namespace IdList
