#pragma once

#include <QByteArray>
#include <vector>

// Record numbers handed to one statement of the file engine as a single
// value: the table-valued function `corvane_ids(list)` yields the numbers of
// a list packed by `pack`, in their order, one row each (column `value`). It
// is there on every connection the engine opens, so a statement can join the
// rows of any number of records without a parameter per record.
namespace IdList {

QByteArray pack(const std::vector<qint64>& ids);

} // namespace IdList
