#include "sql/ReportStatements.h"

#include <QStringList>
#include <array>
#include <optional>

// As on the embedded engine: names in the NAMES order (the function
// corvane_names gives it), other texts byte by byte (COLLATE "C"), nulls
// first in an ascending order and last in a descending one; a slice goes on
// after the sort values and ID of the last row it read. Parameters are typed
// where they stand, since a null alone says nothing of its type. Each set is
// described once, by its rows and its order, and its three forms are made
// from that description.
namespace Sql::postgres {

namespace {

enum class Sort
{
    Name, // by corvane_names, ascending
    Ascending,
    Descending,
    IdAscending,
    IdDescending,
};

struct Key
{
    const char* column;
    Sort sort;
};

struct Set
{
    ReportStatement whole; // followed by its First and After forms
    const char* table;
    const char* rows;       // the condition that chooses them
    std::vector<Key> order; // ends on the ID
    // The closed tickets' sets: a slice after a row seeks to it in the set's
    // index (schema version 3).
    bool seeks = false;
    // Sets grouped by name: the statement of the first name after a given
    // one, sought in the set's index.
    std::optional<ReportStatement> nextName = {};
};

QString quoted(const char* column)
{
    return QLatin1Char('"') + QLatin1String(column) + QLatin1Char('"');
}

QString sortTerm(const Key& key)
{
    QString c = quoted(key.column);
    switch (key.sort) {
    case Sort::Name:
        return QStringLiteral("corvane_names(%1) COLLATE \"C\" NULLS FIRST").arg(c);
    case Sort::Ascending:
        return c + QStringLiteral(" COLLATE \"C\" NULLS FIRST");
    case Sort::Descending:
        return c + QStringLiteral(" COLLATE \"C\" DESC NULLS LAST");
    case Sort::IdAscending:
        return c;
    case Sort::IdDescending:
        return c + QStringLiteral(" DESC");
    }
    return c;
}

// The rows after the last row read from key `i` on, its value as $`p`.
QString after(const std::vector<Key>& order, std::size_t i, int p)
{
    const Key& key = order[i];
    const QString c = quoted(key.column);
    const QString v = QStringLiteral("$%1::text").arg(p);
    switch (key.sort) {
    case Sort::IdAscending:
        return QStringLiteral("%1 > $%2::bigint").arg(c).arg(p);
    case Sort::IdDescending:
        return QStringLiteral("%1 < $%2::bigint").arg(c).arg(p);
    default:
        break;
    }
    const QString equal = QStringLiteral("(%1 IS NOT DISTINCT FROM %2 AND %3))")
                              .arg(c, v, after(order, i + 1, p + 1));
    switch (key.sort) {
    case Sort::Name:
        return QStringLiteral("((%1 IS NOT NULL AND (%2 IS NULL OR corvane_names(%1) COLLATE \"C\" "
                              "> corvane_names(%2) COLLATE \"C\")) OR ")
                   .arg(c, v) +
               equal;
    case Sort::Ascending:
        return QStringLiteral("(%1 COLLATE \"C\" > %2 OR (%2 IS NULL AND %1 IS NOT NULL) OR ")
                   .arg(c, v) +
               equal;
    default:
        return QStringLiteral("(%1 COLLATE \"C\" < %2 OR (%1 IS NULL AND %2 IS NOT NULL) OR ")
                   .arg(c, v) +
               equal;
    }
}

// The same rows as one row comparison that the index can seek to. The server
// plans each statement with its values, so the comparison stays only when the
// last row's sort values are not null (a null starts no range; the slice then
// reads the index from its start, the condition of `after` choosing the rows).
QString seek(const std::vector<Key>& order, int first)
{
    QStringList keys, values, nulls;
    int p = first;
    for (const Key& key : order) {
        const QString c = quoted(key.column);
        if (key.sort == Sort::IdAscending) {
            keys << c;
            values << QStringLiteral("$%1::bigint").arg(p++);
            continue;
        }
        const QString v = QStringLiteral("$%1::text").arg(p++);
        keys << (key.sort == Sort::Name ? QStringLiteral("corvane_names(%1) COLLATE \"C\"").arg(c)
                                        : c + QStringLiteral(" COLLATE \"C\""));
        values << (key.sort == Sort::Name ? QStringLiteral("corvane_names(%1) COLLATE \"C\"").arg(v)
                                          : v);
        nulls << v + QStringLiteral(" IS NULL");
    }
    return QStringLiteral("(ROW(%1) > ROW(%2) OR %3)")
        .arg(keys.join(QLatin1Char(',')), values.join(QLatin1Char(',')),
             nulls.join(QStringLiteral(" OR ")));
}

// Whole, First and After.
std::array<QString, 3> forms(const Set& set)
{
    QStringList terms, sortKeys;
    for (std::size_t i = 0; i < set.order.size(); ++i) {
        terms << sortTerm(set.order[i]);
        sortKeys
            << QStringLiteral("%1 AS \"SortKey%2\"").arg(quoted(set.order[i].column)).arg(i + 1);
    }
    const QString from = QStringLiteral(" FROM \"%1\" WHERE %2")
                             .arg(QLatin1String(set.table), QLatin1String(set.rows));
    const QString orderBy = QStringLiteral(" ORDER BY ") + terms.join(QLatin1Char(','));
    const QString withKeys = QStringLiteral("SELECT *,") + sortKeys.join(QLatin1Char(',')) + from;
    // A set that takes a value has it as $1; the sort values follow, the limit last.
    const int first = QLatin1String(set.rows).contains(QLatin1String("$1")) ? 2 : 1;
    const int limit = first + int(set.order.size());
    QString afterRows = QStringLiteral(" AND ") + after(set.order, 0, first);
    if (set.seeks)
        afterRows += QStringLiteral(" AND ") + seek(set.order, first);
    return {QStringLiteral("SELECT *") + from + orderBy,
            withKeys + orderBy + QStringLiteral(" LIMIT $%1").arg(first),
            withKeys + afterRows + orderBy + QStringLiteral(" LIMIT $%1").arg(limit)};
}

// The first name after $1 among the rows of a set grouped by name.
QString nextName(const Set& set)
{
    const QString c = quoted(set.order.front().column);
    return QStringLiteral("SELECT %1 FROM \"%2\" WHERE %3 AND corvane_names(%1) COLLATE \"C\" > "
                          "corvane_names($1::text) COLLATE \"C\" ORDER BY %4 LIMIT 1")
        .arg(c, QLatin1String(set.table), QLatin1String(set.rows), sortTerm(set.order.front()));
}

const char* const Open = "\"Status\" = 'OPEN'";
const char* const Closed = "\"Status\" = 'CLOSED'";
const Key DateInDesc{"DateIn", Sort::Descending};
const Key DateOut{"DateOut", Sort::Ascending};
const Key IdAsc{"ID", Sort::IdAscending};
const Key IdDesc{"ID", Sort::IdDescending};

} // namespace

const std::vector<QString>& reports()
{
    using S = ReportStatement;
    static const std::vector<QString> texts = [] {
        const Set sets[] = {
            {S::OpenTickets, "tblTickets", Open, {DateInDesc, IdDesc}},
            {S::ClosedTickets, "tblTickets", Closed, {DateOut, IdAsc}, true},
            {S::OpenByDept,
             "tblTickets",
             Open,
             {{"Dept", Sort::Name}, DateInDesc, IdDesc},
             false,
             S::OpenByDeptNextName},
            {S::OpenByTech,
             "tblTickets",
             Open,
             {{"Tech", Sort::Name}, DateInDesc, IdDesc},
             false,
             S::OpenByTechNextName},
            {S::OpenByPriority,
             "tblTickets",
             Open,
             {{"Priority", Sort::Descending}, DateInDesc, IdDesc}},
            {S::ClosedByDept,
             "tblTickets",
             Closed,
             {{"Dept", Sort::Name}, DateOut, IdAsc},
             true,
             S::ClosedByDeptNextName},
            {S::ClosedByTech,
             "tblTickets",
             Closed,
             {{"Tech", Sort::Name}, DateOut, IdAsc},
             true,
             S::ClosedByTechNextName},
            {S::DeptList, "tblDepts", "TRUE", {{"Dept", Sort::Name}, IdAsc}},
            {S::TicketOpen, "tblTickets", "\"TicketID\" = $1::text", {IdAsc}},
        };
        std::vector<QString> table = textTable<S>({
            // Every transaction the report connection begins reads only; the
            // server keeps its own cache, so there is none to give back.
            {S::ReadOnly, "SET default_transaction_read_only = on"},
        });
        auto put = [&table](ReportStatement id, QString text) {
            const auto index = static_cast<std::size_t>(id);
            if (table.size() <= index)
                table.resize(index + 1);
            table[index] = std::move(text);
        };
        for (const Set& set : sets) {
            std::array<QString, 3> made = forms(set);
            for (int i = 0; i < 3; ++i)
                put(static_cast<S>(int(set.whole) + i), std::move(made[std::size_t(i)]));
            if (set.nextName)
                put(*set.nextName, nextName(set));
        }
        return table;
    }();
    return texts;
}

} // namespace Sql::postgres
