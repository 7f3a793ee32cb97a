#include "sql/SearchStatements.h"

#include "sql/postgres/ProblemText.h"

// The server keeps no search table of its own making: its trigram index on
// the closed tickets' problems serves the search (ServerStatements). The
// names below are asked for by the embedded search's upkeep, which then finds
// no such table and leaves the server alone.
namespace Sql::postgres {

const std::vector<QString>& search()
{
    using S = SearchStatement;
    static const std::vector<QString> texts = textTable<S>({
        {S::WordsTableName, "tblSearchWords"},
        {S::PendingTableName, "tblSearchPending"},
        {S::GramsTableName, "tblSearchGrams"},
        {S::HighestTicket, "SELECT MAX(\"ID\") FROM \"tblTickets\""},
        // $1 is the pattern folded as the index holds the text: the rows that
        // may match, in no set order (the caller puts them in record-number
        // order, as the embedded search gives them).
        {S::ScanClosed,
         "SELECT * FROM \"tblTickets\" WHERE \"Status\" = 'CLOSED' AND " PG_PROBLEM_FOLDED
         " LIKE $1"},
        {S::NoTickets, "SELECT * FROM \"tblTickets\" WHERE false"},
    });
    return texts;
}

} // namespace Sql::postgres
