#include "ReportGrouping.h"

#include <algorithm>

namespace report {

void Grouper::add(Result& result, const QString& column)
{
    const int index = result.columnIndex(column);
    if (index < 0) {
        m_next = result.rows.size();
        return;
    }
    for (; m_next < result.rows.size(); ++m_next) {
        const QVariant& value = result.rows.at(m_next).at(index);
        // Null and empty text are one group, as the report prints them alike.
        const QString key = value.toString().toCaseFolded();
        auto it = m_position.constFind(key);
        if (it == m_position.constEnd()) {
            it = m_position.insert(key, static_cast<int>(result.groups.size()));
            result.groups.append({value, {}});
            m_joined.append(false);
        } else if (value.toString() != result.groups.at(*it).value.toString() ||
                   value.isNull() != result.groups.at(*it).value.isNull()) {
            m_joined[*it] = true;
        }
        result.groups[*it].rows.append(static_cast<int>(m_next));
    }
}

void Grouper::settle(Result& result, const MayJoinLater& mayJoinLater,
                     const GoesOnInOrder& goesOnInOrder)
{
    const int order = result.columnIndex(result.orderColumn);
    qsizetype g = result.settledGroups;
    for (; g < result.groups.size(); ++g) {
        if (!result.complete && (!mayJoinLater || mayJoinLater(result.groups.at(g).value)))
            break;
        if (order < 0 || !m_joined.at(g))
            continue;
        // Each spelling came in the command's order; joined, they take it again.
        // Dates read back as ISO text, which sorts as the engine compared them.
        QList<int>& rows = result.groups[g].rows;
        std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
            const int cmp = QString::compare(result.rows.at(a).at(order).toString(),
                                             result.rows.at(b).at(order).toString());
            return result.orderDescending ? cmp > 0 : cmp < 0;
        });
    }
    result.settledGroups = g;
    // A group still read in one spelling, with none still to come, is final
    // as far as it is read: page 1 need not wait for the end of a long group.
    const bool last = g + 1 == result.groups.size();
    result.settledRows =
        !result.complete && last && !m_joined.at(g) && goesOnInOrder && goesOnInOrder()
            ? result.groups.at(g).rows.size()
            : 0;
}

QList<Result::Group> groupRows(const Result& result, const QString& column)
{
    Result grouped = result; // the rows are shared, not copied
    grouped.groups.clear();
    grouped.complete = true;
    grouped.settledGroups = 0;
    Grouper grouper;
    grouper.add(grouped, column);
    grouper.settle(grouped);
    return grouped.groups;
}

} // namespace report
