/*
 * Holds the SQLite statements that read the closed tickets' word index one row at a time: a word
 * and its number, a word's postings, a fragment's word numbers, and a closed ticket's row or
 * Problem text.
 */
#include "sql/SuggestionStatements.h"

namespace Sql::sqlite {

const std::vector<QString>& suggestions()
{
    using S = SuggestionStatement;
    // PendingTickets skips any ID of zero or below.
    static const std::vector<QString> texts = textTable<S>({
        {S::HighestTicket, "SELECT MAX(ID) FROM tblTickets"},
        {S::ClosedTicket, "SELECT * FROM tblTickets WHERE ID = ? AND Status = 'CLOSED'"},
        {S::WordNumber, "SELECT Word, WordNo FROM tblSearchWords WHERE Word = ?"},
        {S::WordTickets, "SELECT WordNo, IDs FROM tblSearchPostings WHERE WordNo = ?"},
        {S::FragmentWords, "SELECT WordNos FROM tblSearchGrams WHERE Gram = ?"},
        {S::NumberedWord, "SELECT WordNo, Word FROM tblSearchWords WHERE WordNo = ?"},
        {S::PendingTickets, "SELECT ID FROM tblSearchPending WHERE ID > 0"},
        {S::ClosedProblem, "SELECT ID, Problem FROM tblTickets WHERE ID = ? AND Status = 'CLOSED'"},
    });
    return texts;
}

} // namespace Sql::sqlite
