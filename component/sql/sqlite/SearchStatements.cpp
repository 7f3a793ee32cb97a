/*
 * Holds the SQLite statements of the closed tickets' word index, built on the first call and kept
 * for the program's run. Words get numbers in tblSearchWords. tblSearchPostings keeps a blob of
 * ticket IDs per word and chunk, tblSearchDocs keeps a blob of word numbers per ticket, and
 * tblSearchGrams maps three-letter fragments to word numbers. Triggers on tblTickets note every
 * touched closed ticket in tblSearchPending, which PendingFirst reads in ID order, a batch at a
 * time. Searches either scan the closed tickets with LIKE or fetch candidate IDs and check them
 * against Problem with LIKE.
 */
#include "sql/SearchStatements.h"

namespace Sql::sqlite {

// The %1 in WordNumbersIn, WordsNumbered and PendingFirst marks text the caller supplies: a list
// for IN, a count for LIMIT. FetchCandidates reads IDs from the value column of the table-valued
// function corvane_ids over ?2. It joins each ID to its ticket by primary key and keeps only
// closed tickets whose Problem matches the pattern ?1.
const std::vector<QString>& search()
{
    using S = SearchStatement;
    // The update trigger fires when a ticket was closed or becomes closed, and notes both IDs, so
    // a renumbered ticket queues its old number and its new one. With ID as the primary key,
    // INSERT OR IGNORE keeps one note per ticket however often the ticket changes. The Write forms
    // replace an existing chunk; the Insert forms fail on a key that exists. WITHOUT ROWID stores
    // each word's or fragment's chunks together in key order. ClosedProblem returns no row for a
    // ticket that is gone or no longer closed. NoTickets gives the table's columns with no rows.
    static const std::vector<QString> texts = textTable<S>({
        {S::CreateWords, "CREATE TABLE IF NOT EXISTS tblSearchWords (WordNo INTEGER PRIMARY KEY, "
                         "Word TEXT NOT NULL UNIQUE)"},
        {S::CreatePostings,
         "CREATE TABLE IF NOT EXISTS tblSearchPostings (WordNo INTEGER NOT NULL, Chunk INTEGER "
         "NOT NULL, IDs BLOB NOT NULL, PRIMARY KEY (WordNo, Chunk)) WITHOUT ROWID"},
        {S::CreateDocs, "CREATE TABLE IF NOT EXISTS tblSearchDocs (ID INTEGER PRIMARY KEY, "
                        "WordNos BLOB NOT NULL)"},
        {S::CreatePending, "CREATE TABLE IF NOT EXISTS tblSearchPending (ID INTEGER PRIMARY KEY)"},
        // Per three-letter fragment, the numbers of the words that hold it.
        {S::CreateGrams,
         "CREATE TABLE IF NOT EXISTS tblSearchGrams (Gram TEXT NOT NULL, Chunk INTEGER NOT NULL, "
         "WordNos BLOB NOT NULL, PRIMARY KEY (Gram, Chunk)) WITHOUT ROWID"},
        // Any writer, also one that knows nothing of this table, leaves a note.
        {S::CreateInsertTrigger,
         "CREATE TRIGGER IF NOT EXISTS trgTicketsSearchInsert AFTER INSERT ON tblTickets WHEN "
         "NEW.Status = 'CLOSED' BEGIN INSERT OR IGNORE INTO tblSearchPending (ID) VALUES "
         "(NEW.ID); END"},
        {S::CreateUpdateTrigger,
         "CREATE TRIGGER IF NOT EXISTS trgTicketsSearchUpdate AFTER UPDATE OF ID, Problem, Status "
         "ON tblTickets WHEN OLD.Status = 'CLOSED' OR NEW.Status = 'CLOSED' BEGIN INSERT OR "
         "IGNORE INTO tblSearchPending (ID) VALUES (OLD.ID); INSERT OR IGNORE INTO "
         "tblSearchPending (ID) VALUES (NEW.ID); END"},
        {S::CreateDeleteTrigger,
         "CREATE TRIGGER IF NOT EXISTS trgTicketsSearchDelete AFTER DELETE ON tblTickets WHEN "
         "OLD.Status = 'CLOSED' BEGIN INSERT OR IGNORE INTO tblSearchPending (ID) VALUES "
         "(OLD.ID); END"},
        {S::WordsTableName, "tblSearchWords"},
        {S::PendingTableName, "tblSearchPending"},
        {S::GramsTableName, "tblSearchGrams"},
        {S::ReadPostingChunk, "SELECT IDs FROM tblSearchPostings WHERE WordNo = ? AND Chunk = ?"},
        {S::DeletePostingChunk, "DELETE FROM tblSearchPostings WHERE WordNo = ? AND Chunk = ?"},
        {S::WritePostingChunk,
         "INSERT OR REPLACE INTO tblSearchPostings (WordNo, Chunk, IDs) VALUES (?,?,?)"},
        {S::InsertPostingChunk,
         "INSERT INTO tblSearchPostings (WordNo, Chunk, IDs) VALUES (?,?,?)"},
        {S::ReadGramChunk, "SELECT WordNos FROM tblSearchGrams WHERE Gram = ? AND Chunk = ?"},
        {S::DeleteGramChunk, "DELETE FROM tblSearchGrams WHERE Gram = ? AND Chunk = ?"},
        {S::WriteGramChunk,
         "INSERT OR REPLACE INTO tblSearchGrams (Gram, Chunk, WordNos) VALUES (?,?,?)"},
        {S::InsertGramChunk, "INSERT INTO tblSearchGrams (Gram, Chunk, WordNos) VALUES (?,?,?)"},
        {S::ReadGramLists, "SELECT WordNos FROM tblSearchGrams WHERE Gram = ? ORDER BY Chunk"},
        {S::ReadPostingLists, "SELECT IDs FROM tblSearchPostings WHERE WordNo = ?"},
        {S::WordNumbersIn, "SELECT Word, WordNo FROM tblSearchWords WHERE Word IN (%1)"},
        {S::AddWord, "INSERT INTO tblSearchWords (Word) VALUES (?)"},
        {S::InsertWord, "INSERT INTO tblSearchWords (WordNo, Word) VALUES (?,?)"},
        {S::WordNumber, "SELECT WordNo FROM tblSearchWords WHERE Word = ?"},
        {S::WordsNumbered, "SELECT WordNo, Word FROM tblSearchWords WHERE WordNo IN (%1)"},
        {S::AllWords, "SELECT WordNo, Word FROM tblSearchWords"},
        {S::AllWordsInOrder, "SELECT WordNo, Word FROM tblSearchWords ORDER BY WordNo"},
        {S::ReadDoc, "SELECT WordNos FROM tblSearchDocs WHERE ID = ?"},
        {S::WriteDoc, "INSERT OR REPLACE INTO tblSearchDocs (ID, WordNos) VALUES (?,?)"},
        {S::InsertDoc, "INSERT INTO tblSearchDocs (ID, WordNos) VALUES (?,?)"},
        {S::DeleteDoc, "DELETE FROM tblSearchDocs WHERE ID = ?"},
        {S::ClosedProblem, "SELECT Problem FROM tblTickets WHERE ID = ? AND Status = 'CLOSED'"},
        {S::ClosedProblems,
         "SELECT ID, Problem FROM tblTickets WHERE Status = 'CLOSED' ORDER BY ID"},
        {S::PendingFirst, "SELECT ID FROM tblSearchPending ORDER BY ID LIMIT %1"},
        {S::AllPending, "SELECT ID FROM tblSearchPending"},
        {S::NotePending, "INSERT OR IGNORE INTO tblSearchPending (ID) VALUES (?)"},
        {S::ClearPending, "DELETE FROM tblSearchPending"},
        {S::ClearPostings, "DELETE FROM tblSearchPostings"},
        {S::ClearDocs, "DELETE FROM tblSearchDocs"},
        {S::ClearWords, "DELETE FROM tblSearchWords"},
        {S::ClearGrams, "DELETE FROM tblSearchGrams"},
        {S::HighestTicket, "SELECT MAX(ID) FROM tblTickets"},
        {S::ScanClosed, "SELECT * FROM tblTickets WHERE Status = 'CLOSED' AND Problem LIKE ?;"},
        {S::ScanClosedBackwards, "SELECT * FROM tblTickets WHERE Status = 'CLOSED' AND Problem "
                                 "LIKE ? ORDER BY ID DESC"},
        // The candidates in the list's (ascending) order, each found by its
        // record number.
        {S::FetchCandidates,
         "SELECT t.* FROM corvane_ids(?2) AS c CROSS JOIN tblTickets AS t ON t.ID = c.value "
         "WHERE t.Problem LIKE ?1 AND t.Status = 'CLOSED'"},
        {S::NoTickets, "SELECT * FROM tblTickets WHERE 0"},
    });
    // The vector is const, so the reference returned stays valid and unchanged for the program's
    // run.
    return texts;
}

} // namespace Sql::sqlite
