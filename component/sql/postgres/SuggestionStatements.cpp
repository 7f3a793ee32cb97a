#include "sql/SuggestionStatements.h"

#include "sql/postgres/ProblemText.h"

namespace Sql::postgres {

const std::vector<QString>& suggestions()
{
    using S = SuggestionStatement;
    static const std::vector<QString> texts = textTable<S>({
        {S::HighestTicket, "SELECT MAX(\"ID\") FROM \"tblTickets\""},
        {S::ClosedTicket,
         "SELECT * FROM \"tblTickets\" WHERE \"ID\" = $1 AND \"Status\" = 'CLOSED'"},
        {S::ProblemsHolding, "SELECT \"ID\", \"Problem\" FROM \"tblTickets\" WHERE \"Status\" = "
                             "'CLOSED' AND " PG_PROBLEM_FOLDED " LIKE ANY ($1::text[])"},
        // Far below the default 0.6: a word two steps from the word meant
        // ("printr", "pointer") may share only a fifth of its fragments.
        {S::NearWordsLikeness,
         "SELECT set_config('pg_trgm.word_similarity_threshold', '0.15', true)"},
        {S::ProblemsNear,
         "SELECT \"Problem\" FROM \"tblTickets\" WHERE \"Status\" = 'CLOSED' AND " PG_PROBLEM_FOLDED
         " %> $1 LIMIT %1"},
    });
    return texts;
}

} // namespace Sql::postgres
