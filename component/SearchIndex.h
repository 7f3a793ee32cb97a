#pragma once

#include "DbConnection.h"

// The problem search table: the words of every closed ticket's problem, folded
// to one letter case, with the tickets that hold each word. Triggers on
// tblTickets note every ticket whose problem or status changes; the ticket
// writes bring the table up to date in their own transaction. A search reads
// the words that can match, then checks only those tickets (and any noted but
// not yet indexed) with the real LIKE, so the result is exactly that of the
// plain query.
namespace SearchIndex {

// Schema of the search table, its triggers and indexes (IF NOT EXISTS).
TESSALY_EXPORT QStringList schema(SqlDialect dialect);

// Indexes the tickets noted by the triggers.
void flush(DbConnection& db);
// Rebuilds the whole table from tblTickets.
TESSALY_EXPORT void rebuild(DbConnection& db);
// Rebuilds the words' three-letter fragments from the words held.
TESSALY_EXPORT void rebuildFragments(DbConnection& db);

// Every column of the closed tickets whose Problem LIKE pattern, appended to a
// list being built.
TESSALY_EXPORT void search(DbConnection& db, const QString& pattern, Recordset::Builder& out);
// The same as engine rows (dates and times already read into their types).
TESSALY_EXPORT DbResult search(DbConnection& db, const QString& pattern);
// The file's way: through the search table where it serves, else a scan.
void searchTable(DbConnection& db, const QString& pattern, Recordset::Builder& out);

// For the other readers of the table (Suggestions): whether the file has the
// table and its fragments, and the ascending numbers of one stored list
// (ticket IDs of a word, word numbers of a fragment or a ticket); a list the
// table cannot have written throws AppError.
TESSALY_EXPORT bool indexed(DbConnection& db);
TESSALY_EXPORT bool hasFragments(DbConnection& db);
TESSALY_EXPORT std::vector<qint64> storedNumbers(const QByteArray& blob);
// How many numbers one stored list holds, without reading them.
TESSALY_EXPORT qint64 storedCount(const QByteArray& blob);

} // namespace SearchIndex
