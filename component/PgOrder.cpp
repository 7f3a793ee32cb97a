#include "PgOrder.h"

#include "NameOrder.h"
#include "Storage.h"

#include <QHash>
#include <algorithm>
#include <functional>
#include <vector>

namespace PgOrder {

namespace {

// The text a value was stored as: a call date in its stored form comes back
// as a date, and that form is the text it was read from.
QByteArray storedText(const QVariant& value)
{
    return Storage::toStorage(value).toString().toUtf8();
}

// Each row's rank among the distinct values of a column, 0 for none, the
// others from 1 in the order `less` gives their UTF-8 texts.
std::vector<int> ranks(const Recordset::Builder& rows, int first, int column,
                       const std::function<bool(const QByteArray&, const QByteArray&)>& less)
{
    const int count = rows.rowCount() - first;
    std::vector<int> rankOf(size_t(count), 0);
    if (column < 0)
        return rankOf;
    QHash<QByteArray, int> distinct;
    std::vector<QByteArray> texts(static_cast<size_t>(count));
    std::vector<bool> present(size_t(count), false);
    for (int i = 0; i < count; ++i) {
        const QVariant value = rows.value(first + i, column);
        if (value.isNull())
            continue;
        present[size_t(i)] = true;
        texts[size_t(i)] = storedText(value);
        distinct.insert(texts[size_t(i)], 0);
    }
    std::vector<QByteArray> sorted(distinct.keyBegin(), distinct.keyEnd());
    std::sort(sorted.begin(), sorted.end(), less);
    for (size_t r = 0; r < sorted.size(); ++r)
        distinct[sorted[r]] = int(r) + 1;
    for (size_t i = 0; i < rankOf.size(); ++i)
        if (present[i])
            rankOf[i] = distinct.value(texts[i]);
    return rankOf;
}

} // namespace

void openTickets(Recordset::Builder& rows, int first)
{
    if (first < 0 || first >= rows.rowCount())
        return;
    const auto codePoints = [](const QByteArray& a, const QByteArray& b) { return a < b; };
    const auto names = [](const QByteArray& a, const QByteArray& b) {
        return NameOrder::compareUtf8(a.constData(), int(a.size()), b.constData(), int(b.size())) <
               0;
    };
    const std::vector<int> date =
        ranks(rows, first, rows.columnIndex(QStringLiteral("DateIn")), codePoints);
    const std::vector<int> dept =
        ranks(rows, first, rows.columnIndex(QStringLiteral("Dept")), names);
    const int idColumn = rows.columnIndex(QStringLiteral("ID"));
    std::vector<qint64> id(date.size(), 0);
    if (idColumn >= 0)
        for (size_t i = 0; i < id.size(); ++i)
            id[i] = rows.value(first + int(i), idColumn).toLongLong();
    rows.sortRows(first, [&](int a, int b) {
        return std::tie(date[size_t(a)], dept[size_t(a)], id[size_t(a)]) <
               std::tie(date[size_t(b)], dept[size_t(b)], id[size_t(b)]);
    });
}

} // namespace PgOrder
