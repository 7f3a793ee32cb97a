#include "SearchIndex.h"

#include "AppError.h"
#include "TextMatch.h"

#include <algorithm>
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
// Ticket IDs fetched by one statement (the engine allows 999 parameters).
constexpr size_t FetchBatch = 900;

using Ids = std::vector<qint64>;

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

// Word numbers of the given words, adding the words that are new.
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
        const DbResult r =
            db.execute(QStringLiteral("SELECT Word, WordNo FROM tblSearchWords WHERE Word IN (%1)")
                           .arg(placeholders(params.size())),
                       params);
        for (const QVariantList& row : r.rows)
            numbers[TextMatch::fold(row[0].toString())] = row[1].toLongLong();
    }
    QList<QVariantList> added;
    for (const auto& w : all)
        if (!numbers.count(w))
            added << QVariantList{toText(w)};
    if (!added.isEmpty()) {
        db.executeMany(QStringLiteral("INSERT INTO tblSearchWords (Word) VALUES (?)"), added);
        for (const QVariantList& a : added) {
            const DbResult r =
                db.execute(QStringLiteral("SELECT WordNo FROM tblSearchWords WHERE Word = ?"), a);
            numbers[TextMatch::fold(a[0].toString())] = r.rows.value(0).value(0).toLongLong();
        }
    }
    return numbers;
}

void changePosting(DbConnection& db, qint64 wordNo, qint64 id, bool add)
{
    const qint64 chunk = id >> ChunkBits;
    const DbResult r = db.execute(
        QStringLiteral("SELECT IDs FROM tblSearchPostings WHERE WordNo = ? AND Chunk = ?"),
        {wordNo, chunk});
    Ids ids = r.rows.isEmpty() ? Ids() : decode(r.rows[0][0].toByteArray());
    const auto it = std::lower_bound(ids.begin(), ids.end(), id);
    const bool present = it != ids.end() && *it == id;
    if (add == present)
        return;
    if (add)
        ids.insert(it, id);
    else
        ids.erase(it);
    if (ids.empty())
        db.execute(QStringLiteral("DELETE FROM tblSearchPostings WHERE WordNo = ? AND Chunk = ?"),
                   {wordNo, chunk});
    else
        db.execute(QStringLiteral("INSERT OR REPLACE INTO tblSearchPostings (WordNo, Chunk, IDs) "
                                  "VALUES (?,?,?)"),
                   {wordNo, chunk, encode(ids)});
}

void reindex(DbConnection& db, qint64 id)
{
    const DbResult doc =
        db.execute(QStringLiteral("SELECT WordNos FROM tblSearchDocs WHERE ID = ?"), {id});
    const Ids oldNos = doc.rows.isEmpty() ? Ids() : decode(doc.rows[0][0].toByteArray());

    const DbResult ticket = db.execute(
        QStringLiteral("SELECT Problem FROM tblTickets WHERE ID = ? AND Status = 'CLOSED'"), {id});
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
        db.execute(QStringLiteral("DELETE FROM tblSearchDocs WHERE ID = ?"), {id});
    else if (newNos != oldNos)
        db.execute(
            QStringLiteral("INSERT OR REPLACE INTO tblSearchDocs (ID, WordNos) VALUES (?,?)"),
            {id, encode(newNos)});
}

Ids unite(const Ids& a, const Ids& b)
{
    Ids out;
    std::set_union(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
    return out;
}

// Tickets whose indexed words can hold every fragment; nullopt when the
// pattern gives nothing to look up.
std::optional<Ids> candidates(DbConnection& db, const QString& pattern)
{
    const QByteArray utf8 = pattern.toUtf8();
    auto fragments =
        TextMatch::patternFragments(std::string_view(utf8.constData(), size_t(utf8.size())));
    if (fragments.empty())
        return std::nullopt;
    // Longer fragments match fewer words; look them up first.
    std::sort(fragments.begin(), fragments.end(),
              [](const auto& a, const auto& b) { return a.size() > b.size(); });
    fragments.resize(std::min<size_t>(fragments.size(), 3));

    const DbResult vocabulary =
        db.execute(QStringLiteral("SELECT WordNo, Word FROM tblSearchWords"));
    std::vector<std::pair<qint64, std::u32string>> words;
    words.reserve(size_t(vocabulary.rows.size()));
    for (const QVariantList& row : vocabulary.rows)
        words.emplace_back(row[0].toLongLong(), TextMatch::fold(row[1].toString()));

    std::optional<Ids> result;
    for (const auto& fragment : fragments) {
        QList<QVariantList> params;
        for (const auto& [no, word] : words)
            if (word.find(fragment) != std::u32string::npos)
                params << QVariantList{no};
        Ids ids;
        if (!params.isEmpty()) {
            const DbResult postings = db.executeMany(
                QStringLiteral("SELECT IDs FROM tblSearchPostings WHERE WordNo = ?"), params);
            for (const QVariantList& row : postings.rows)
                ids = unite(ids, decode(row[0].toByteArray()));
        }
        if (result) {
            Ids both;
            std::set_intersection(result->begin(), result->end(), ids.begin(), ids.end(),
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

DbResult fullScan(DbConnection& db, const QString& pattern)
{
    return db.execute(
        QStringLiteral("SELECT * FROM tblTickets WHERE Status = 'CLOSED' AND Problem LIKE ?;"),
        {pattern});
}

// A database laid down before the search table existed has none until the
// set-up adds it; until then searches scan and writes skip the indexing.
bool present(DbConnection& db)
{
    return !db.execute(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = "
                                      "'tblSearchPending'"))
                .rows.isEmpty();
}

} // namespace

const QStringList& schema()
{
    static const QStringList statements = {
        QStringLiteral("CREATE TABLE IF NOT EXISTS tblSearchWords (WordNo INTEGER PRIMARY KEY, "
                       "Word TEXT NOT NULL UNIQUE)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS tblSearchPostings (WordNo INTEGER NOT NULL, "
                       "Chunk INTEGER NOT NULL, IDs BLOB NOT NULL, PRIMARY KEY (WordNo, Chunk)) "
                       "WITHOUT ROWID"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS tblSearchDocs (ID INTEGER PRIMARY KEY, "
                       "WordNos BLOB NOT NULL)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS tblSearchPending (ID INTEGER PRIMARY KEY)"),
        // Any writer, also one that knows nothing of this table, leaves a note.
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS trgTicketsSearchInsert AFTER INSERT ON "
                       "tblTickets WHEN NEW.Status = 'CLOSED' BEGIN INSERT OR IGNORE INTO "
                       "tblSearchPending (ID) VALUES (NEW.ID); END"),
        QStringLiteral(
            "CREATE TRIGGER IF NOT EXISTS trgTicketsSearchUpdate AFTER UPDATE OF ID, "
            "Problem, Status ON tblTickets WHEN OLD.Status = 'CLOSED' OR NEW.Status = "
            "'CLOSED' BEGIN INSERT OR IGNORE INTO tblSearchPending (ID) VALUES "
            "(OLD.ID); INSERT OR IGNORE INTO tblSearchPending (ID) VALUES (NEW.ID); END"),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS trgTicketsSearchDelete AFTER DELETE ON "
                       "tblTickets WHEN OLD.Status = 'CLOSED' BEGIN INSERT OR IGNORE INTO "
                       "tblSearchPending (ID) VALUES (OLD.ID); END"),
    };
    return statements;
}

void flush(DbConnection& db)
{
    if (!present(db))
        return;
    const DbResult pending =
        db.execute(QStringLiteral("SELECT ID FROM tblSearchPending ORDER BY ID LIMIT %1")
                       .arg(RebuildThreshold + 1));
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
    db.execute(QStringLiteral("DELETE FROM tblSearchPending"));
}

void rebuild(DbConnection& db)
{
    for (const char* table :
         {"tblSearchPostings", "tblSearchDocs", "tblSearchWords", "tblSearchPending"})
        db.execute(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));

    const DbResult tickets = db.execute(
        QStringLiteral("SELECT ID, Problem FROM tblTickets WHERE Status = 'CLOSED' ORDER BY ID"));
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
    QList<QVariantList> wordRows, postingRows;
    for (size_t i = 0; i < vocabulary.size(); ++i) {
        const qint64 no = qint64(i) + 1;
        wordRows << QVariantList{no, toText(vocabulary[i])};
        const Ids& ids = postings[i];
        size_t start = 0;
        while (start < ids.size()) {
            const qint64 chunk = ids[start] >> ChunkBits;
            size_t end = start;
            while (end < ids.size() && (ids[end] >> ChunkBits) == chunk)
                ++end;
            postingRows << QVariantList{
                no, chunk, encode(Ids(ids.begin() + long(start), ids.begin() + long(end)))};
            start = end;
        }
    }
    db.executeMany(QStringLiteral("INSERT INTO tblSearchWords (WordNo, Word) VALUES (?,?)"),
                   wordRows);
    db.executeMany(
        QStringLiteral("INSERT INTO tblSearchPostings (WordNo, Chunk, IDs) VALUES (?,?,?)"),
        postingRows);
    db.executeMany(QStringLiteral("INSERT INTO tblSearchDocs (ID, WordNos) VALUES (?,?)"), docs);
}

DbResult search(DbConnection& db, const QString& pattern)
{
    if (!present(db))
        return fullScan(db, pattern);
    std::optional<Ids> ids;
    try {
        ids = candidates(db, pattern);
    } catch (const BadEntry&) {
        // The plain query gives the right rows; the next ticket write rebuilds
        // the table (if the note cannot be left now, the search still answers).
        try {
            db.execute(QStringLiteral("INSERT OR IGNORE INTO tblSearchPending (ID) VALUES (?)"),
                       {RebuildNote});
        } catch (const AppError&) {
        }
        return fullScan(db, pattern);
    }
    if (!ids)
        return fullScan(db, pattern);
    // Tickets written by others since the last indexing are checked as well.
    Ids pending;
    for (const QVariantList& row :
         db.execute(QStringLiteral("SELECT ID FROM tblSearchPending")).rows)
        pending.push_back(row[0].toLongLong());
    std::sort(pending.begin(), pending.end());
    ids = unite(*ids, pending);

    // When most tickets are candidates, one pass over the table reads less.
    const qint64 highest = db.execute(QStringLiteral("SELECT MAX(ID) FROM tblTickets"))
                               .rows.value(0)
                               .value(0)
                               .toLongLong();
    if (qint64(ids->size()) * 10 > highest)
        return fullScan(db, pattern);

    // A few statements with long ID lists rather than one run per ticket: the
    // engine still visits the IDs in ascending order (each page read once, in
    // file order), and compiles the LIKE pattern once per statement.
    DbResult result;
    QString sql;
    for (size_t start = 0; start < ids->size(); start += FetchBatch) {
        const size_t end = std::min(ids->size(), start + FetchBatch);
        QVariantList params;
        params.reserve(qsizetype(end - start) + 1);
        params << pattern;
        for (size_t i = start; i < end; ++i)
            params << (*ids)[i];
        if (sql.isEmpty() || end - start != FetchBatch)
            sql = QStringLiteral("SELECT * FROM tblTickets WHERE Problem LIKE ? AND Status = "
                                 "'CLOSED' AND ID IN (%1)")
                      .arg(placeholders(params.size() - 1));
        DbResult part = db.execute(sql, params);
        if (result.columns.isEmpty())
            result.columns = std::move(part.columns);
        result.rows.append(std::move(part.rows));
    }
    if (result.columns.isEmpty()) // no candidates: the columns of an empty result
        return db.execute(QStringLiteral("SELECT * FROM tblTickets WHERE 0"));
    return result;
}

} // namespace SearchIndex
