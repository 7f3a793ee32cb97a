#include "SearchIndex.h"

namespace SearchIndex {

const QStringList& schema()
{
    static const QStringList statements;
    return statements;
}

void flush(DbConnection&) {}

void rebuild(DbConnection&) {}

DbResult search(DbConnection& db, const QString& pattern)
{
    return db.execute(
        QStringLiteral("SELECT * FROM tblTickets WHERE Status = 'CLOSED' AND Problem LIKE ?;"),
        {pattern});
}

} // namespace SearchIndex
