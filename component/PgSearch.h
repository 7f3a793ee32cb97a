#pragma once

#include "DbConnection.h"
#include "TessalyExport.h"

#include <QString>

// The problem search on a database server. The server's trigram index holds
// each closed ticket's problem with ASCII letters in one case (its locale
// plays no part); the pattern is brought to the same form, each other letter
// made a one-character wildcard, so that the server returns every ticket the
// embedded engine's LIKE can match (Unicode simple case folding), and no
// other when the pattern is plain ASCII. With other letters in the pattern,
// the rows the server returns are checked with that same LIKE in the
// component, so the answer is exactly the embedded engine's.
namespace PgSearch {

// The pattern as the server compares it (see above).
TESSALY_EXPORT QString serverPattern(const QString& pattern);

// Every column of the closed tickets whose Problem LIKE pattern, in
// record-number order, appended to a list being built.
TESSALY_EXPORT void search(DbConnection& db, const QString& pattern, Recordset::Builder& out);

} // namespace PgSearch
