#pragma once

#include "Dialect.h"

namespace Sql {

// The suggestions while a problem is typed and the words offered for a key
// word that found nothing (Suggestions.h). The file reads its search table;
// the server, which keeps none, the problems through its trigram index.
enum class SuggestionStatement
{
    HighestTicket,
    // Every column of one closed ticket by its record number.
    ClosedTicket,
    // The file's search table: a folded word and its number (no row when no
    // closed ticket holds it), a word's ticket lists, a fragment's word lists,
    // a word by its number.
    WordNumber,
    WordTickets,
    FragmentWords,
    NumberedWord,
    // The file: tickets whose words the table does not hold yet (written
    // since its last upkeep), and a closed ticket's ID and problem.
    PendingTickets,
    ClosedProblem,
    // The server: ID and problem of the closed tickets whose folded problem
    // is LIKE any pattern of the text array $1.
    ProblemsHolding,
    // The server: how alike a word and a part of a problem must be for the
    // next statement, for this transaction only; then the problems holding a
    // part like the folded word $1, at most %1.
    NearWordsLikeness,
    ProblemsNear,
};

namespace sqlite {
TESSALY_EXPORT const std::vector<QString>& suggestions();
}
namespace postgres {
TESSALY_EXPORT const std::vector<QString>& suggestions();
}

inline const QString& sql(SqlDialect dialect, SuggestionStatement id)
{
    return choose(dialect, id, &sqlite::suggestions, &postgres::suggestions);
}

} // namespace Sql
