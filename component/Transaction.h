#pragma once

#include "TessalyExport.h"

class DbConnection;

// One transaction on a connection, begun when made and rolled back when it
// goes out of scope uncommitted: an exception or an early return can never
// leave a transaction open or half a write committed.
class TESSALY_EXPORT Transaction
{
public:
    enum class Kind
    {
        Read,  // takes a lock only when it first reads
        Write, // takes the write lock at once, waiting its turn
    };

    // Throws AppError when the transaction cannot begin.
    Transaction(DbConnection& db, Kind kind);
    ~Transaction(); // never throws
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // Throws when the commit fails; the transaction is then still rolled back
    // by the destructor.
    void commit();
    // Ends it now, throwing when the engine refuses.
    void rollback();

private:
    DbConnection& m_db;
    bool m_open = true;
};
