#include "Transaction.h"

#include "DbConnection.h"

Transaction::Transaction(DbConnection& db, Kind kind) : m_db(db)
{
    if (kind == Kind::Write)
        m_db.beginWrite();
    else
        m_db.begin();
}

Transaction::~Transaction()
{
    if (!m_open)
        return;
    try {
        m_db.rollback();
    } catch (...) {
        // A connection that cannot roll back is closed by its owner, which the
        // engine takes as a roll-back.
    }
}

void Transaction::commit()
{
    m_db.commit();
    m_open = false;
}

void Transaction::rollback()
{
    m_open = false;
    m_db.rollback();
}
