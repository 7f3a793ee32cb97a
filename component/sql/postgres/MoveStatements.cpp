#include "sql/MoveStatements.h"

// Record numbers are given explicitly (the identity columns take a number
// given to them), and the sequences are set past the highest one afterwards.
namespace Sql::postgres {

const std::vector<QString>& move()
{
    using S = MoveStatement;
    static const std::vector<QString> texts = textTable<S>({
        {S::ReadPage, "SELECT %2 FROM \"%1\" WHERE \"ID\" > $1 ORDER BY \"ID\" LIMIT %3"},
        {S::ReadAll, "SELECT %2 FROM \"%1\" ORDER BY %3 COLLATE \"C\""},
        {S::CountRows, "SELECT count(*) FROM \"%1\""},
        {S::InsertRow, "INSERT INTO \"%1\" (%2) VALUES (%3)"},
        {S::SetSequence, "SELECT setval('\"%1_ID_seq\"', $1::bigint)"},
        {S::Placeholder, "$%1"},
    });
    return texts;
}

} // namespace Sql::postgres
