#include "sql/MoveStatements.h"

// The embedded file is only read when an installation moves to a server.
namespace Sql::sqlite {

const std::vector<QString>& move()
{
    using S = MoveStatement;
    static const std::vector<QString> texts = textTable<S>({
        {S::ReadPage, "SELECT %2 FROM %1 WHERE ID > ? ORDER BY ID LIMIT %3"},
        {S::ReadAll, "SELECT %2 FROM %1 ORDER BY %3"},
        {S::CountRows, "SELECT count(*) FROM %1"},
        {S::Placeholder, "?"},
    });
    return texts;
}

} // namespace Sql::sqlite
