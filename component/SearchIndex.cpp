#include "SearchIndex.h"

#include "AppError.h"
#include "EngineOps.h"
#include "IdList.h"
#include "TextMatch.h"
#include "sql/SchemaStatements.h"
#include "sql/SearchStatements.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>

namespace SearchIndex {

namespace {

// Tickets per stored list of one word; keeps the rewrite of one list small.
constexpr int ChunkBits = 11;
// Up to this many noted tickets are indexed one by one; beyond, the table is rebuilt.
constexpr int RebuildThreshold = 2000;
// Parameters of one IN list (the engine allows 999).
constexpr int InBatch = 500;
// Word numbers read by one statement (the engine allows 999 parameters).
constexpr size_t FetchBatch = 900;

using Ids = std::vector<qint64>;
using Sql::SearchStatement;

const QString& sql(DbConnection& db, SearchStatement id)
{
    return Sql::sql(db.dialect(), id);
}

// A pending note under no ticket's number: rebuild the whole table.
constexpr qint64 RebuildNote = 0;

QByteArray encode(const Ids& sorted)
{
    QByteArray out;
    qint64 previous = 0;
    for (qint64 v : sorted) {
        quint64 delta = static_cast<quint64>(v - previous);
        previous = v;
        do {
            char byte = static_cast<char>(delta & 0x7F);
            delta >>= 7;
            if (delta)
                byte = static_cast<char>(byte | 0x80);
            out.append(byte);
        } while (delta);
    }
    return out;
}

// A stored list that is not one encode() can have written: the table is no
// longer to be trusted and is rebuilt from the tickets.
struct BadEntry
{
};

// Longest stored list accepted: a chunk of postings or one ticket's word
// numbers takes a small part of it.
constexpr qsizetype MaxEntryBytes = 1 << 20;

// Ascending positive numbers, each a gap of 7-bit groups, low group first.
Ids decode(const QByteArray& blob)
{
    if (blob.size() > MaxEntryBytes)
        throw BadEntry{};
    Ids out;
    quint64 previous = 0;
    quint64 value = 0;
    int shift = 0;
    for (char c : blob) {
        const auto byte = static_cast<unsigned char>(c);
        const quint64 bits = byte & 0x7F;
        // The last group of a 64-bit value sits at shift 63 and holds one bit.
        if (shift > 63 || (shift == 63 && bits > 1))
            throw BadEntry{};
        value |= bits << shift;
        if (byte & 0x80) {
            shift += 7;
            continue;
        }
        if (value == 0 || value > quint64(std::numeric_limits<qint64>::max()) - previous)
            throw BadEntry{};
        previous += value;
        out.push_back(static_cast<qint64>(previous));
        value = 0;
        shift = 0;
    }
    if (shift != 0) // cut off inside a value
        throw BadEntry{};
    return out;
}

QString toText(const std::u32string& word)
{
    return QString::fromUcs4(word.data(), static_cast<qsizetype>(word.size()));
}

// Letters of a word's fragments: a fragment of the search text of at least
// this many letters lies inside only the words that hold all its fragments.
constexpr size_t GramSize = 3;

std::set<std::u32string> gramsOf(const std::u32string& word)
{
    std::set<std::u32string> grams;
    for (size_t i = 0; i + GramSize <= word.size(); ++i)
        grams.insert(word.substr(i, GramSize));
    return grams;
}

// Sorted numbers, stored in chunks of (key, number >> ChunkBits) rows.
void writeChunks(DbConnection& db, SearchStatement insert, const QVariant& key, const Ids& sorted)
{
    QList<QVariantList> rows;
    size_t start = 0;
    while (start < sorted.size()) {
        const qint64 chunk = sorted[start] >> ChunkBits;
        size_t end = start;
        while (end < sorted.size() && (sorted[end] >> ChunkBits) == chunk)
            ++end;
        rows << QVariantList{key, chunk,
                             encode(Ids(sorted.begin() + long(start), sorted.begin() + long(end)))};
        start = end;
    }
    db.executeMany(sql(db, insert), rows);
}

std::set<std::u32string> wordsOf(const QString& problem)
{
    const auto list = TextMatch::words(TextMatch::fold(problem));
    return {list.begin(), list.end()};
}

QString placeholders(qsizetype n)
{
    QString s;
    for (qsizetype i = 0; i < n; ++i)
        s += i ? QStringLiteral(",?") : QStringLiteral("?");
    return s;
}

// The statements of one kind of chunked list.
struct ChunkedList
{
    SearchStatement read, remove, write;
};
constexpr ChunkedList Postings{SearchStatement::ReadPostingChunk,
                               SearchStatement::DeletePostingChunk,
                               SearchStatement::WritePostingChunk};
constexpr ChunkedList Grams{SearchStatement::ReadGramChunk, SearchStatement::DeleteGramChunk,
                            SearchStatement::WriteGramChunk};

// Adds or removes one number in the chunked lists of `key`.
void changeEntry(DbConnection& db, const ChunkedList& list, const QVariant& key, qint64 number,
                 bool add)
{
    const qint64 chunk = number >> ChunkBits;
    const DbResult r = db.execute(sql(db, list.read), {key, chunk});
    Ids ids = r.rows.isEmpty() ? Ids() : decode(r.rows[0][0].toByteArray());
    const auto it = std::lower_bound(ids.begin(), ids.end(), number);
    const bool present = it != ids.end() && *it == number;
    if (add == present)
        return;
    if (add)
        ids.insert(it, number);
    else
        ids.erase(it);
    if (ids.empty())
        db.execute(sql(db, list.remove), {key, chunk});
    else
        db.execute(sql(db, list.write), {key, chunk, encode(ids)});
}

void changePosting(DbConnection& db, qint64 wordNo, qint64 id, bool add)
{
    changeEntry(db, Postings, wordNo, id, add);
}

// Word numbers of the given words, adding the words that are new (with their
// fragments).
std::map<std::u32string, qint64> wordNumbers(DbConnection& db,
                                             const std::set<std::u32string>& words)
{
    std::map<std::u32string, qint64> numbers;
    const std::vector<std::u32string> all(words.begin(), words.end());
    for (size_t start = 0; start < all.size(); start += InBatch) {
        const size_t end = std::min(all.size(), start + InBatch);
        QVariantList params;
        for (size_t i = start; i < end; ++i)
            params << toText(all[i]);
        const DbResult r = db.execute(
            sql(db, SearchStatement::WordNumbersIn).arg(placeholders(params.size())), params);
        for (const QVariantList& row : r.rows)
            numbers[TextMatch::fold(row[0].toString())] = row[1].toLongLong();
    }
    QList<QVariantList> added;
    for (const auto& w : all)
        if (!numbers.count(w))
            added << QVariantList{toText(w)};
    if (!added.isEmpty()) {
        db.executeMany(sql(db, SearchStatement::AddWord), added);
        std::map<std::u32string, Ids> grams;
        for (const QVariantList& a : added) {
            const DbResult r = db.execute(sql(db, SearchStatement::WordNumber), a);
            const std::u32string word = TextMatch::fold(a[0].toString());
            const qint64 no = r.rows.value(0).value(0).toLongLong();
            numbers[word] = no;
            for (const auto& gram : gramsOf(word))
                grams[gram].push_back(no);
        }
        for (auto& [gram, nos] : grams) {
            std::sort(nos.begin(), nos.end());
            for (qint64 no : nos)
                changeEntry(db, Grams, toText(gram), no, true);
        }
    }
    return numbers;
}

void reindex(DbConnection& db, qint64 id)
{
    const DbResult doc = db.execute(sql(db, SearchStatement::ReadDoc), {id});
    const Ids oldNos = doc.rows.isEmpty() ? Ids() : decode(doc.rows[0][0].toByteArray());

    const DbResult ticket = db.execute(sql(db, SearchStatement::ClosedProblem), {id});
    Ids newNos;
    if (!ticket.rows.isEmpty()) {
        const auto numbers = wordNumbers(db, wordsOf(ticket.rows[0][0].toString()));
        for (const auto& [word, no] : numbers)
            newNos.push_back(no);
        std::sort(newNos.begin(), newNos.end());
    }
    Ids removed, added;
    std::set_difference(oldNos.begin(), oldNos.end(), newNos.begin(), newNos.end(),
                        std::back_inserter(removed));
    std::set_difference(newNos.begin(), newNos.end(), oldNos.begin(), oldNos.end(),
                        std::back_inserter(added));
    for (qint64 no : removed)
        changePosting(db, no, id, false);
    for (qint64 no : added)
        changePosting(db, no, id, true);
    if (newNos.empty())
        db.execute(sql(db, SearchStatement::DeleteDoc), {id});
    else if (newNos != oldNos)
        db.execute(sql(db, SearchStatement::WriteDoc), {id, encode(newNos)});
}

Ids unite(const Ids& a, const Ids& b)
{
    Ids out;
    std::set_union(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
    return out;
}

// Numbers stored in the chunked lists of one key, ascending.
Ids readChunks(DbConnection& db, SearchStatement read, const QVariant& key)
{
    Ids out;
    for (const QVariantList& row : db.execute(sql(db, read), {key}).rows) {
        const Ids part = decode(row[0].toByteArray());
        if (!out.empty() && !part.empty() && part.front() <= out.back())
            throw BadEntry{};
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

// Numbers of the words that contain `fragment`, found through its three-letter
// fragments: the cost follows the words that share them, not the vocabulary.
Ids wordsByGrams(DbConnection& db, const std::u32string& fragment)
{
    std::optional<Ids> nos;
    for (const auto& gram : gramsOf(fragment)) {
        Ids these = readChunks(db, SearchStatement::ReadGramLists, toText(gram));
        if (nos) {
            Ids both;
            std::set_intersection(nos->begin(), nos->end(), these.begin(), these.end(),
                                  std::back_inserter(both));
            nos = std::move(both);
        } else {
            nos = std::move(these);
        }
        if (nos->empty())
            return {};
    }
    if (fragment.size() == GramSize)
        return *nos; // the fragment is the one gram: every word found holds it
    // Longer: the words holding every gram, checked for the fragment itself.
    Ids out;
    for (size_t start = 0; start < nos->size(); start += FetchBatch) {
        const size_t end = std::min(nos->size(), start + FetchBatch);
        QVariantList params;
        for (size_t i = start; i < end; ++i)
            params << (*nos)[i];
        const DbResult r = db.execute(
            sql(db, SearchStatement::WordsNumbered).arg(placeholders(params.size())), params);
        for (const QVariantList& row : r.rows)
            if (TextMatch::fold(row[1].toString()).find(fragment) != std::u32string::npos)
                out.push_back(row[0].toLongLong());
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Numbers of the words that contain a fragment too short for the fragments
// table: every word is read.
Ids wordsByScan(DbConnection& db, const std::u32string& fragment)
{
    Ids out;
    for (const QVariantList& row : db.execute(sql(db, SearchStatement::AllWords)).rows)
        if (TextMatch::fold(row[1].toString()).find(fragment) != std::u32string::npos)
            out.push_back(row[0].toLongLong());
    std::sort(out.begin(), out.end());
    return out;
}

// The tickets of the given words, ascending; nullopt when there are more than
// `limit` (a pass over the table then reads less). IDs above `highest` belong
// to no ticket.
std::optional<Ids> ticketsOf(DbConnection& db, const Ids& words, qint64 highest, qint64 limit)
{
    // One bit a ticket, read back a 64-bit word at a time: the cost follows
    // the tickets found, not the table.
    std::vector<quint64> seen(size_t(highest) / 64 + 1);
    qint64 count = 0;
    const QString& read = sql(db, SearchStatement::ReadPostingLists);
    constexpr size_t Batch = 256;
    for (size_t start = 0; start < words.size(); start += Batch) {
        QList<QVariantList> params;
        for (size_t i = start; i < std::min(words.size(), start + Batch); ++i)
            params << QVariantList{words[i]};
        for (const QVariantList& row : db.executeMany(read, params).rows) {
            for (qint64 id : decode(row[0].toByteArray())) {
                if (id > highest)
                    continue;
                quint64& bits = seen[size_t(id) / 64];
                const quint64 bit = quint64(1) << (id % 64);
                count += (bits & bit) ? 0 : 1;
                bits |= bit;
            }
            if (count > limit) // the rest of the lists would be read for nothing
                return std::nullopt;
        }
    }
    Ids ids;
    ids.reserve(size_t(count));
    for (size_t w = 0; w < seen.size(); ++w)
        for (quint64 bits = seen[w]; bits; bits &= bits - 1)
            ids.push_back(qint64(w * 64 + size_t(std::countr_zero(bits))));
    return ids;
}

// Tickets whose indexed words can hold every fragment; nullopt when the
// pattern gives nothing to look up or its fragments are in more than `limit`
// tickets.
std::optional<Ids> candidates(DbConnection& db, const QString& pattern, bool grams, qint64 highest,
                              qint64 limit)
{
    const QByteArray utf8 = pattern.toUtf8();
    auto fragments =
        TextMatch::patternFragments(std::string_view(utf8.constData(), size_t(utf8.size())));
    // Longer fragments match fewer words; look them up first.
    std::sort(fragments.begin(), fragments.end(),
              [](const auto& a, const auto& b) { return a.size() > b.size(); });
    fragments.resize(std::min<size_t>(fragments.size(), 3));

    std::optional<Ids> result;
    for (const auto& fragment : fragments) {
        const Ids words = grams && fragment.size() >= GramSize ? wordsByGrams(db, fragment)
                                                               : wordsByScan(db, fragment);
        std::optional<Ids> ids = ticketsOf(db, words, highest, limit);
        if (!ids)
            continue; // too broad to narrow the search
        if (result) {
            Ids both;
            std::set_intersection(result->begin(), result->end(), ids->begin(), ids->end(),
                                  std::back_inserter(both));
            result = std::move(both);
        } else {
            result = std::move(ids);
        }
        if (result->size() < 64)
            break;
    }
    return result;
}

// A backward scan's rows are put back in ID order.
void fullScan(DbConnection& db, const QString& pattern, Recordset::Builder& out)
{
    if (db.nextScanForward())
        return db.fetch(sql(db, SearchStatement::ScanClosed), {pattern}, out);
    const int first = out.rowCount();
    db.fetch(sql(db, SearchStatement::ScanClosedBackwards), {pattern}, out);
    out.reverseRows(first);
}

// A database laid down before the search table existed has none until the
// set-up adds it; until then searches scan and writes skip the indexing.
bool hasTable(DbConnection& db, SearchStatement name)
{
    return !db.execute(Sql::sql(db.dialect(), Sql::SchemaStatement::TableExists), {sql(db, name)})
                .rows.isEmpty();
}

bool present(DbConnection& db)
{
    return hasTable(db, SearchStatement::PendingTableName);
}

// A file of an older version that could not be upgraded (read-only) has no
// fragments table; its words are then read whole.
bool hasGrams(DbConnection& db)
{
    return hasTable(db, SearchStatement::GramsTableName);
}

} // namespace

QStringList schema(SqlDialect dialect)
{
    QStringList statements;
    for (const SearchStatement id :
         {SearchStatement::CreateWords, SearchStatement::CreatePostings,
          SearchStatement::CreateDocs, SearchStatement::CreatePending, SearchStatement::CreateGrams,
          SearchStatement::CreateInsertTrigger, SearchStatement::CreateUpdateTrigger,
          SearchStatement::CreateDeleteTrigger})
        statements << Sql::sql(dialect, id);
    return statements;
}

void flush(DbConnection& db)
{
    if (!present(db))
        return;
    const DbResult pending =
        db.execute(sql(db, SearchStatement::PendingFirst).arg(RebuildThreshold + 1));
    if (pending.rows.isEmpty())
        return;
    if (pending.rows.size() > RebuildThreshold) {
        rebuild(db);
        return;
    }
    // A search that met a bad entry left the note RebuildNote.
    if (pending.rows[0][0].toLongLong() == RebuildNote) {
        rebuild(db);
        return;
    }
    try {
        for (const QVariantList& row : pending.rows)
            reindex(db, row[0].toLongLong());
    } catch (const BadEntry&) {
        rebuild(db);
        return;
    }
    db.execute(sql(db, SearchStatement::ClearPending));
}

namespace {
void writeGrams(DbConnection& db, const std::map<std::u32string, Ids>& grams)
{
    for (const auto& [gram, nos] : grams)
        writeChunks(db, SearchStatement::InsertGramChunk, toText(gram), nos);
}
} // namespace

void rebuildFragments(DbConnection& db)
{
    db.execute(sql(db, SearchStatement::ClearGrams));
    std::map<std::u32string, Ids> grams;
    for (const QVariantList& row : db.execute(sql(db, SearchStatement::AllWordsInOrder)).rows)
        for (const auto& gram : gramsOf(TextMatch::fold(row[1].toString())))
            grams[gram].push_back(row[0].toLongLong());
    writeGrams(db, grams);
}

void rebuild(DbConnection& db)
{
    for (const SearchStatement clear :
         {SearchStatement::ClearPostings, SearchStatement::ClearDocs, SearchStatement::ClearWords,
          SearchStatement::ClearPending, SearchStatement::ClearGrams})
        db.execute(sql(db, clear));

    const DbResult tickets = db.execute(sql(db, SearchStatement::ClosedProblems));
    std::unordered_map<std::u32string, qint64> numbers;
    std::vector<std::u32string> vocabulary;
    std::vector<Ids> postings;
    QList<QVariantList> docs;
    for (const QVariantList& row : tickets.rows) {
        const qint64 id = row[0].toLongLong();
        Ids nos;
        for (const auto& word : wordsOf(row[1].toString())) {
            auto [it, isNew] = numbers.emplace(word, qint64(vocabulary.size()) + 1);
            if (isNew) {
                vocabulary.push_back(word);
                postings.emplace_back();
            }
            nos.push_back(it->second);
            postings[size_t(it->second - 1)].push_back(id);
        }
        if (nos.empty())
            continue;
        std::sort(nos.begin(), nos.end());
        docs << QVariantList{id, encode(nos)};
    }
    QList<QVariantList> wordRows;
    std::map<std::u32string, Ids> grams;
    for (size_t i = 0; i < vocabulary.size(); ++i) {
        const qint64 no = qint64(i) + 1;
        wordRows << QVariantList{no, toText(vocabulary[i])};
        for (const auto& gram : gramsOf(vocabulary[i]))
            grams[gram].push_back(no); // numbers rise with i
    }
    db.executeMany(sql(db, SearchStatement::InsertWord), wordRows);
    wordRows.clear();
    for (size_t i = 0; i < vocabulary.size(); ++i)
        writeChunks(db, SearchStatement::InsertPostingChunk, qint64(i) + 1, postings[i]);
    writeGrams(db, grams);
    db.executeMany(sql(db, SearchStatement::InsertDoc), docs);
}

void search(DbConnection& db, const QString& pattern, Recordset::Builder& out)
{
    // No stored text holds a NUL (every write drops it), so nothing contains
    // such a word: both engines give the list with no rows. The scan is asked
    // with no pattern, which matches nothing, for the list's columns.
    if (pattern.contains(QChar(u'\0')))
        return db.fetch(sql(db, SearchStatement::ScanClosed), {QVariant()}, out);
    db.engine().search(db, pattern, out);
}

void searchTable(DbConnection& db, const QString& pattern, Recordset::Builder& out)
{
    if (!present(db))
        return fullScan(db, pattern, out);
    // When more than a tenth of the tickets are candidates, one pass over the
    // table reads less.
    const qint64 highest =
        db.execute(sql(db, SearchStatement::HighestTicket)).rows.value(0).value(0).toLongLong();
    std::optional<Ids> ids;
    try {
        ids = candidates(db, pattern, hasGrams(db), highest, highest / 10);
    } catch (const BadEntry&) {
        // The plain query gives the right rows; the next ticket write rebuilds
        // the table (if the note cannot be left now, the search still answers).
        try {
            db.execute(sql(db, SearchStatement::NotePending), {RebuildNote});
        } catch (const AppError&) {
        }
        return fullScan(db, pattern, out);
    }
    if (!ids)
        return fullScan(db, pattern, out);
    // Tickets written by others since the last indexing are checked as well.
    Ids pending;
    for (const QVariantList& row : db.execute(sql(db, SearchStatement::AllPending)).rows)
        pending.push_back(row[0].toLongLong());
    std::sort(pending.begin(), pending.end());
    ids = unite(*ids, pending);

    if (qint64(ids->size()) * 10 > highest)
        return fullScan(db, pattern, out);

    // One statement for every candidate: the engine visits them in ascending
    // order (each page read once, in file order) and compiles the LIKE
    // pattern once.
    if (!ids->empty())
        db.fetch(sql(db, SearchStatement::FetchCandidates), {pattern, IdList::pack(*ids)}, out);
    if (!out.hasColumns()) // no candidates: the columns of an empty result
        db.fetch(sql(db, SearchStatement::NoTickets), {}, out);
}

DbResult search(DbConnection& db, const QString& pattern)
{
    Recordset::Builder builder;
    search(db, pattern, builder);
    const std::unique_ptr<Recordset> list = builder.finish();
    DbResult result;
    result.columns = list->columns();
    for (int r = 0; r < list->rowCount(); ++r) {
        QVariantList row;
        for (int c = 0; c < list->columnCount(); ++c)
            row << list->at(r, c);
        result.rows << std::move(row);
    }
    return result;
}

bool indexed(DbConnection& db)
{
    return present(db);
}

bool hasFragments(DbConnection& db)
{
    return present(db) && hasGrams(db);
}

std::vector<qint64> storedNumbers(const QByteArray& blob)
{
    try {
        return decode(blob);
    } catch (const BadEntry&) {
        throw AppError(5, QStringLiteral("The problem search table holds a damaged list."));
    }
}

qint64 storedCount(const QByteArray& blob)
{
    // Each number ends with the one byte of its groups whose high bit is clear.
    return std::count_if(blob.cbegin(), blob.cend(),
                         [](char c) { return (static_cast<unsigned char>(c) & 0x80) == 0; });
}

} // namespace SearchIndex
