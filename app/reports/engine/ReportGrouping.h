#pragma once

#include "ReportModel.h"

#include <QHash>
#include <functional>

namespace report {

// Groups rows by a column, groups in the order their values first appear.
// Values that differ only in letter case are one group, headed by the first
// seen, as a person reads them as one name.
QList<Result::Group> groupRows(const Result& result, const QString& column);

// The same grouping taken as the rows come in slices: add() puts the new rows
// of a result into its groups, settle() makes final, in order, the groups that
// no row still to come may join (every group once the result is complete).
class Grouper
{
public:
    // Told a group's value; true while a row still to come may belong to it.
    using MayJoinLater = std::function<bool(const QVariant&)>;
    // True when the rows still to come of the last group read all follow its
    // rows so far.
    using GoesOnInOrder = std::function<bool()>;

    void add(Result& result, const QString& column);
    void settle(Result& result, const MayJoinLater& mayJoinLater = {},
                const GoesOnInOrder& goesOnInOrder = {});

private:
    QHash<QString, int> m_position; // by case-folded value
    QList<bool> m_joined;           // by group: holds rows of more than one spelling
    qsizetype m_next = 0;           // first row not yet grouped
};

} // namespace report
