#pragma once

#include "Dialect.h"

namespace Sql {

// The problem search table and its upkeep. %1 in an IN list is filled with
// the caller's placeholders, in a LIMIT with a number.
enum class SearchStatement
{
    CreateWords,
    CreatePostings,
    CreateDocs,
    CreatePending,
    CreateGrams,
    CreateInsertTrigger,
    CreateUpdateTrigger,
    CreateDeleteTrigger,
    // The tables whose presence tells what a file has.
    WordsTableName,
    PendingTableName,
    GramsTableName,
    // The chunked lists of one word (postings) or one fragment (grams).
    ReadPostingChunk,
    DeletePostingChunk,
    WritePostingChunk,
    InsertPostingChunk,
    ReadGramChunk,
    DeleteGramChunk,
    WriteGramChunk,
    InsertGramChunk,
    ReadGramLists,
    ReadPostingLists,
    WordNumbersIn,
    AddWord,
    InsertWord,
    WordNumber,
    WordsNumbered,
    AllWords,
    AllWordsInOrder,
    ReadDoc,
    WriteDoc,
    InsertDoc,
    DeleteDoc,
    ClosedProblem,
    ClosedProblems,
    PendingFirst,
    AllPending,
    NotePending,
    ClearPending,
    ClearPostings,
    ClearDocs,
    ClearWords,
    ClearGrams,
    HighestTicket,
    ScanClosed,
    // The same rows from the highest ID down.
    ScanClosedBackwards,
    // ?1 the pattern, ?2 the candidates' record numbers (IdList::pack).
    FetchCandidates,
    NoTickets,
    // Not a statement: one past the last, for the checks that walk the group.
    End,
};

namespace sqlite {
TESSALY_EXPORT const std::vector<QString>& search();
}
namespace postgres {
TESSALY_EXPORT const std::vector<QString>& search();
}

inline const QString& sql(SqlDialect dialect, SearchStatement id)
{
    return choose(dialect, id, &sqlite::search, &postgres::search);
}

} // namespace Sql
