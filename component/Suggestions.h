#pragma once

#include "DbConnection.h"
#include "TessalyExport.h"

#include <QList>
#include <QString>
#include <string>
#include <vector>

// What the knowledge base offers beside the search itself: the closed
// tickets most like a problem being typed, and the words of the closed
// tickets close to a key word that found nothing.
//
// Words are those of the search table (TextMatch::words of the folded text).
// A ticket's likeness to the typed text is the sum, over the words of three
// letters or more it shares with it, of each word's rarity ln(1 + N / n): N
// the highest ticket number, n the closed tickets holding the word. Equal
// sums put the newer ticket first. Both engines rank alike; the file reads
// the search table's word lists, the server the problems that hold the words.
namespace Suggestions {

// At most this many tickets are suggested, and this many words offered.
inline constexpr int MostTickets = 10;
inline constexpr int MostWords = 5;

// Shorter typed words are left out of the likeness: they are mostly the
// little words every problem has, and the server's index cannot look them up.
inline constexpr size_t ShortestWord = 3;

struct Ranked
{
    qint64 id = 0;
    double score = 0;
};

// A word of the closed tickets, the tickets it is in, and its distance from
// the word typed.
struct Correction
{
    QString word;
    qint64 tickets = 0;
    int distance = 0;
};

// The distinct folded words of `text` that count for the likeness, in the
// order they first stand.
TESSALY_EXPORT std::vector<std::u32string> typedWords(const QString& text);

// The edit distance between a and b counting a letter changed, added, left
// out, or two neighbours swapped as one step each; any distance above `most`
// is given as most + 1.
TESSALY_EXPORT int distance(const std::u32string& a, const std::u32string& b, int most);

// The farthest a word may be to be offered for `word`: one step for a word
// of up to four letters, two for a longer one.
TESSALY_EXPORT int reach(const std::u32string& word);

// Every column of the closed tickets most like `text`, best first, at most
// `limit`, appended to a list being built (its columns also without a row).
TESSALY_EXPORT void similar(DbConnection& db, const QString& text, int limit,
                            Recordset::Builder& out);

// The words of the closed tickets nearest to `word` (one word; a phrase or a
// word without three letters gives none), nearest first, then in more
// tickets, then in text order; at most `limit`. The word itself is not
// offered.
TESSALY_EXPORT QList<Correction> closeWords(DbConnection& db, const QString& word, int limit);

// The engines' halves, reached through EngineOps.
std::vector<Ranked> rankFromSearchTable(DbConnection& db, const std::vector<std::u32string>& words,
                                        int limit);
std::vector<Ranked> rankFromProblems(DbConnection& db, const std::vector<std::u32string>& words,
                                     int limit);
QList<Correction> wordsFromSearchTable(DbConnection& db, const std::u32string& word, int limit);
QList<Correction> wordsFromProblems(DbConnection& db, const std::u32string& word, int limit);

} // namespace Suggestions
