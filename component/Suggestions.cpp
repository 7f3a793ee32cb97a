#include "Suggestions.h"

#include "EngineOps.h"
#include "PgSearch.h"
#include "SearchIndex.h"
#include "TextMatch.h"
#include "sql/SuggestionStatements.h"

#include <QSet>
#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>

namespace Suggestions {

namespace {

using Sql::SuggestionStatement;

const QString& sql(DbConnection& db, SuggestionStatement id)
{
    return Sql::sql(db.dialect(), id);
}

QString toText(const std::u32string& word)
{
    return QString::fromUcs4(word.data(), static_cast<qsizetype>(word.size()));
}

qint64 highestTicket(DbConnection& db)
{
    const qint64 highest =
        db.execute(sql(db, SuggestionStatement::HighestTicket)).rows.value(0).value(0).toLongLong();
    return std::max<qint64>(highest, 1);
}

double rarity(qint64 tickets, qint64 highest)
{
    return std::log1p(double(std::max(highest, tickets)) / double(std::max<qint64>(tickets, 1)));
}

bool better(const Ranked& a, const Ranked& b)
{
    return a.score != b.score ? a.score > b.score : a.id > b.id;
}

// The best `limit` of all, best first.
std::vector<Ranked> best(std::vector<Ranked> all, int limit)
{
    const auto keep = std::min(all.size(), size_t(std::max(limit, 0)));
    std::partial_sort(all.begin(), all.begin() + long(keep), all.end(), better);
    all.resize(keep);
    return all;
}

// The words' positions, those in the fewest tickets first (equal counts in
// the typed order): the order in which both engines add up a ticket's words.
std::vector<size_t> rarestFirst(const std::vector<qint64>& tickets)
{
    std::vector<size_t> order(tickets.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return tickets[a] < tickets[b]; });
    return order;
}

QList<Correction> nearestFirst(QList<Correction> found, int limit)
{
    std::sort(found.begin(), found.end(), [](const Correction& a, const Correction& b) {
        if (a.distance != b.distance)
            return a.distance < b.distance;
        if (a.tickets != b.tickets)
            return a.tickets > b.tickets;
        return a.word < b.word;
    });
    if (found.size() > limit)
        found.resize(std::max(limit, 0));
    return found;
}

// The server's text array literal of the patterns containing each word.
// Words hold letters and digits only, and the server's pattern of one adds
// only '_': nothing in an element needs escaping inside its quotes.
QString containing(const std::vector<std::u32string>& words)
{
    QStringList patterns;
    for (const auto& word : words)
        patterns << QStringLiteral("\"%%1%\"").arg(PgSearch::serverPattern(toText(word)));
    return QLatin1Char('{') + patterns.join(QLatin1Char(',')) + QLatin1Char('}');
}

std::unordered_set<std::u32string> wordSet(const QString& problem)
{
    const auto list = TextMatch::words(TextMatch::fold(problem));
    return {list.begin(), list.end()};
}

// Words at most one step from a short word: few enough to look up one by one,
// and a short word shares no three-letter fragment with many of them ("teh"
// and "the").
std::set<std::u32string> oneStepFrom(const std::u32string& word)
{
    std::u32string letters = U"abcdefghijklmnopqrstuvwxyz0123456789";
    for (const char32_t c : word)
        if (letters.find(c) == std::u32string::npos)
            letters.push_back(c);
    std::set<std::u32string> out;
    for (size_t i = 0; i <= word.size(); ++i) {
        for (const char32_t c : letters) {
            std::u32string added = word;
            added.insert(added.begin() + long(i), c);
            out.insert(std::move(added));
            if (i < word.size() && word[i] != c) {
                std::u32string changed = word;
                changed[i] = c;
                out.insert(std::move(changed));
            }
        }
        if (i < word.size()) {
            std::u32string shorter = word;
            shorter.erase(i, 1);
            out.insert(std::move(shorter));
        }
        if (i + 1 < word.size() && word[i] != word[i + 1]) {
            std::u32string swapped = word;
            std::swap(swapped[i], swapped[i + 1]);
            out.insert(std::move(swapped));
        }
    }
    out.erase(word);
    return out;
}

constexpr size_t GramSize = 3;
// Candidates read whole for a long word, those sharing the most fragments.
constexpr size_t MostCandidates = 4000;
// Problems the server offers for a near word, and near words it counts.
constexpr int MostNearProblems = 2000;
constexpr qsizetype MostCounted = 20;

} // namespace

std::vector<std::u32string> typedWords(const QString& text)
{
    std::vector<std::u32string> out;
    std::unordered_set<std::u32string> seen;
    for (auto& word : TextMatch::words(TextMatch::fold(text)))
        if (word.size() >= ShortestWord && seen.insert(word).second)
            out.push_back(std::move(word));
    return out;
}

int distance(const std::u32string& a, const std::u32string& b, int most)
{
    const auto n = long(a.size());
    const auto m = long(b.size());
    if (std::abs(n - m) > most)
        return most + 1;
    // Three rows of the table: two back (for a swap), one back, this one.
    std::vector<int> before(size_t(m) + 1), last(size_t(m) + 1), row(size_t(m) + 1);
    for (long j = 0; j <= m; ++j)
        last[size_t(j)] = int(j);
    for (long i = 1; i <= n; ++i) {
        row[0] = int(i);
        int least = row[0];
        for (long j = 1; j <= m; ++j) {
            const int cost = a[size_t(i - 1)] == b[size_t(j - 1)] ? 0 : 1;
            int d =
                std::min({last[size_t(j)] + 1, row[size_t(j - 1)] + 1, last[size_t(j - 1)] + cost});
            if (i > 1 && j > 1 && a[size_t(i - 1)] == b[size_t(j - 2)] &&
                a[size_t(i - 2)] == b[size_t(j - 1)])
                d = std::min(d, before[size_t(j - 2)] + 1);
            row[size_t(j)] = d;
            least = std::min(least, d);
        }
        if (least > most)
            return most + 1;
        std::swap(before, last);
        std::swap(last, row);
    }
    return std::min(last[size_t(m)], most + 1);
}

int reach(const std::u32string& word)
{
    return word.size() <= 4 ? 1 : 2;
}

void similar(DbConnection& db, const QString& text, int limit, Recordset::Builder& out)
{
    const std::vector<std::u32string> words = typedWords(text);
    std::vector<Ranked> ranked;
    if (!words.empty() && limit > 0)
        ranked = db.engine().rankSimilar(db, words, limit);
    const QString& one = sql(db, SuggestionStatement::ClosedTicket);
    for (const Ranked& r : ranked)
        db.fetch(one, {r.id}, out);
    if (!out.hasColumns()) // nothing like it: the columns of an empty list
        db.fetch(one, {qint64(-1)}, out);
}

QList<Correction> closeWords(DbConnection& db, const QString& word, int limit)
{
    const std::vector<std::u32string> words = TextMatch::words(TextMatch::fold(word));
    if (words.size() != 1 || words.front().size() < GramSize || limit <= 0)
        return {};
    return db.engine().closeWords(db, words.front(), limit);
}

std::vector<Ranked> rankFromSearchTable(DbConnection& db, const std::vector<std::u32string>& words,
                                        int limit)
{
    if (!SearchIndex::indexed(db))
        return {};
    std::unordered_map<std::u32string, size_t> index;
    for (size_t i = 0; i < words.size(); ++i)
        index.emplace(words[i], i);
    // Tickets written since the table's last upkeep: their words are read
    // from the problems themselves, and the table's lists of them passed by.
    std::unordered_set<qint64> pending;
    QList<QVariantList> pendingIds;
    for (const QVariantList& row : db.execute(sql(db, SuggestionStatement::PendingTickets)).rows) {
        pending.insert(row.value(0).toLongLong());
        pendingIds << QVariantList{row.value(0)};
    }
    std::vector<qint64> tickets(words.size(), 0);
    std::vector<std::pair<qint64, std::vector<size_t>>> pendingHeld;
    for (const QVariantList& row :
         db.executeMany(sql(db, SuggestionStatement::ClosedProblem), pendingIds).rows) {
        std::vector<size_t> shared;
        for (const auto& word : wordSet(row.value(1).toString()))
            if (const auto it = index.find(word); it != index.end())
                shared.push_back(it->second);
        for (const size_t i : shared)
            ++tickets[i];
        if (!shared.empty())
            pendingHeld.emplace_back(row.value(0).toLongLong(), std::move(shared));
    }

    QList<QVariantList> lookups;
    for (const auto& word : words)
        lookups << QVariantList{toText(word)};
    const DbResult numbers = db.executeMany(sql(db, SuggestionStatement::WordNumber), lookups);
    const qint64 highest = highestTicket(db);
    const auto stale = [&](qint64 id) {
        return id <= 0 || id > highest || (!pending.empty() && pending.count(id));
    };
    // Each word's stored lists, and the tickets they hold counted.
    std::vector<std::vector<QByteArray>> lists(words.size());
    const QString& read = sql(db, SuggestionStatement::WordTickets);
    for (const QVariantList& number : numbers.rows) {
        const auto word = index.find(TextMatch::fold(number.value(0).toString()));
        if (word == index.end())
            continue;
        const size_t i = word->second;
        for (const QVariantList& row : db.execute(read, {number.value(1)}).rows) {
            lists[i].push_back(row.value(1).toByteArray());
            if (pending.empty()) {
                tickets[i] += SearchIndex::storedCount(lists[i].back());
            } else {
                const std::vector<qint64> ids = SearchIndex::storedNumbers(lists[i].back());
                tickets[i] += qint64(
                    std::count_if(ids.begin(), ids.end(), [&](qint64 id) { return !stale(id); }));
            }
        }
    }
    std::vector<double> weights(words.size(), 0.0);
    for (size_t i = 0; i < words.size(); ++i)
        if (tickets[i] > 0)
            weights[i] = rarity(tickets[i], highest);
    const std::vector<size_t> order = rarestFirst(tickets);

    // Every word adds its weight to each of its tickets, the rarest first.
    // One sum per record number, in single precision: the sums of a million
    // tickets stay in 4 MB, which the common words walk through in turn.
    std::vector<float> scores(size_t(highest) + 1, 0.0F);
    for (const size_t i : order) {
        const auto weight = float(weights[i]);
        for (const QByteArray& blob : lists[i])
            for (const qint64 id : SearchIndex::storedNumbers(blob))
                if (!stale(id))
                    scores[size_t(id)] += weight;
    }
    // The best so far in a heap whose top is the weakest kept.
    std::vector<Ranked> kept;
    kept.reserve(size_t(limit) + 1);
    const auto offer = [&](const Ranked& here) {
        if (kept.size() < size_t(limit)) {
            kept.push_back(here);
            std::push_heap(kept.begin(), kept.end(), better);
        } else if (better(here, kept.front())) {
            std::pop_heap(kept.begin(), kept.end(), better);
            kept.back() = here;
            std::push_heap(kept.begin(), kept.end(), better);
        }
    };
    float weakest = 0;
    for (size_t id = scores.size(); id-- > 1;) {
        // From the newest down: an equal sum never displaces one kept.
        if (scores[id] <= weakest)
            continue;
        offer({qint64(id), scores[id]});
        if (kept.size() == size_t(limit))
            weakest = float(kept.front().score);
    }
    for (auto& [id, shared] : pendingHeld) {
        // Added in the same order as the lists add them, so that equal words
        // give equal sums.
        float score = 0;
        for (const size_t i : order)
            if (std::find(shared.begin(), shared.end(), i) != shared.end())
                score += float(weights[i]);
        offer({id, score});
    }
    return best(std::move(kept), limit);
}

std::vector<Ranked> rankFromProblems(DbConnection& db, const std::vector<std::u32string>& words,
                                     int limit)
{
    const DbResult rows =
        db.execute(sql(db, SuggestionStatement::ProblemsHolding), {containing(words)});
    if (rows.rows.isEmpty())
        return {};
    std::unordered_map<std::u32string, size_t> index;
    for (size_t i = 0; i < words.size(); ++i)
        index.emplace(words[i], i);
    // Which typed words each ticket holds, and in how many tickets each is.
    std::vector<qint64> tickets(words.size(), 0);
    std::vector<std::pair<qint64, std::vector<size_t>>> held;
    held.reserve(size_t(rows.rows.size()));
    for (const QVariantList& row : rows.rows) {
        std::vector<size_t> shared;
        for (const auto& word : wordSet(row.value(1).toString()))
            if (const auto it = index.find(word); it != index.end())
                shared.push_back(it->second);
        if (shared.empty())
            continue;
        for (const size_t i : shared)
            ++tickets[i];
        held.emplace_back(row.value(0).toLongLong(), std::move(shared));
    }
    const qint64 highest = highestTicket(db);
    // The same words in the same order as the file adds them, so that equal
    // sets of words give equal sums on both engines.
    const std::vector<size_t> order = rarestFirst(tickets);
    std::vector<size_t> rank(words.size());
    for (size_t r = 0; r < order.size(); ++r)
        rank[order[r]] = r;
    std::vector<Ranked> all;
    all.reserve(held.size());
    for (auto& [id, shared] : held) {
        std::sort(shared.begin(), shared.end(),
                  [&](size_t a, size_t b) { return rank[a] < rank[b]; });
        float score = 0;
        for (const size_t i : shared)
            score += float(rarity(tickets[i], highest));
        all.push_back({id, score});
    }
    return best(std::move(all), limit);
}

QList<Correction> wordsFromSearchTable(DbConnection& db, const std::u32string& word, int limit)
{
    if (!SearchIndex::hasFragments(db))
        return {};
    const int most = reach(word);
    std::set<std::u32string> grams;
    for (size_t i = 0; i + GramSize <= word.size(); ++i)
        grams.insert(word.substr(i, GramSize));
    QList<QVariantList> lookups;
    for (const auto& gram : grams)
        lookups << QVariantList{toText(gram)};
    // A step changes at most four of a word's fragments (a swap of two
    // neighbours): a near word shares the rest.
    const int need = std::max(1, int(grams.size()) - 4 * most);
    std::unordered_map<qint64, int> shared;
    for (const QVariantList& row :
         db.executeMany(sql(db, SuggestionStatement::FragmentWords), lookups).rows)
        for (const qint64 no : SearchIndex::storedNumbers(row.value(0).toByteArray()))
            ++shared[no];
    std::vector<std::pair<int, qint64>> candidates;
    for (const auto& [no, count] : shared)
        if (count >= need)
            candidates.emplace_back(count, no);
    std::sort(candidates.begin(), candidates.end(), std::greater<>());
    if (candidates.size() > MostCandidates)
        candidates.resize(MostCandidates);
    QList<QVariantList> numbered;
    for (const auto& candidate : candidates)
        numbered << QVariantList{candidate.second};
    DbResult texts = db.executeMany(sql(db, SuggestionStatement::NumberedWord), numbered);
    if (word.size() <= 4) {
        QList<QVariantList> variants;
        for (const auto& variant : oneStepFrom(word))
            variants << QVariantList{toText(variant)};
        // Rows of (Word, WordNo): turned round to (WordNo, Word).
        for (const QVariantList& row :
             db.executeMany(sql(db, SuggestionStatement::WordNumber), variants).rows)
            texts.rows << QVariantList{row.value(1), row.value(0)};
    }
    std::map<qint64, Correction> near;
    for (const QVariantList& row : texts.rows) {
        const std::u32string other = TextMatch::fold(row.value(1).toString());
        if (other == word)
            continue;
        const int d = distance(word, other, most);
        if (d <= most)
            near[row.value(0).toLongLong()] = Correction{toText(other), 0, d};
    }
    // Tickets written since the table's last upkeep count by their problems.
    std::unordered_set<qint64> pending;
    QList<QVariantList> pendingIds;
    for (const QVariantList& row : db.execute(sql(db, SuggestionStatement::PendingTickets)).rows) {
        pending.insert(row.value(0).toLongLong());
        pendingIds << QVariantList{row.value(0)};
    }
    std::map<QString, Correction> byWord;
    QList<QVariantList> counted;
    for (const auto& entry : near)
        counted << QVariantList{entry.first};
    for (const QVariantList& row :
         db.executeMany(sql(db, SuggestionStatement::WordTickets), counted).rows) {
        Correction& c = near[row.value(0).toLongLong()];
        for (const qint64 id : SearchIndex::storedNumbers(row.value(1).toByteArray()))
            if (!pending.count(id))
                ++c.tickets;
    }
    for (const auto& entry : near)
        byWord[entry.second.word] = entry.second;
    for (const QVariantList& row :
         db.executeMany(sql(db, SuggestionStatement::ClosedProblem), pendingIds).rows)
        for (const auto& other : wordSet(row.value(1).toString())) {
            if (other == word)
                continue;
            const QString text = toText(other);
            auto it = byWord.find(text);
            if (it == byWord.end()) {
                const int d = distance(word, other, most);
                if (d > most)
                    continue;
                it = byWord.emplace(text, Correction{text, 0, d}).first;
            }
            ++it->second.tickets;
        }
    QList<Correction> found;
    for (const auto& entry : byWord)
        if (entry.second.tickets > 0)
            found << entry.second;
    return nearestFirst(std::move(found), limit);
}

QList<Correction> wordsFromProblems(DbConnection& db, const std::u32string& word, int limit)
{
    const int most = reach(word);
    db.execute(sql(db, SuggestionStatement::NearWordsLikeness));
    const DbResult problems =
        db.execute(sql(db, SuggestionStatement::ProblemsNear).arg(MostNearProblems),
                   {PgSearch::serverPattern(toText(word))});
    std::map<std::u32string, int> near;
    for (const QVariantList& row : problems.rows)
        for (const auto& other : wordSet(row.value(0).toString()))
            if (other != word && !near.count(other)) {
                const int d = distance(word, other, most);
                if (d <= most)
                    near.emplace(other, d);
            }
    QList<Correction> found;
    for (const auto& [other, d] : near)
        found << Correction{toText(other), 0, d};
    // The nearest are counted: a count reads every problem holding the word.
    std::stable_sort(found.begin(), found.end(), [](const Correction& a, const Correction& b) {
        return a.distance < b.distance;
    });
    if (found.size() > MostCounted)
        found.resize(MostCounted);
    for (Correction& c : found) {
        const std::u32string other = TextMatch::fold(c.word);
        for (const QVariantList& row :
             db.execute(sql(db, SuggestionStatement::ProblemsHolding), {containing({other})}).rows)
            if (wordSet(row.value(1).toString()).count(other))
                ++c.tickets;
    }
    found.erase(std::remove_if(found.begin(), found.end(),
                               [](const Correction& c) { return c.tickets == 0; }),
                found.end());
    return nearestFirst(std::move(found), limit);
}

} // namespace Suggestions
