#pragma once

#include "ReportModel.h"

#include <QString>
#include <QVariant>

namespace report {

// A value as the report writes it; null gives an empty text. Dates and times
// come typed (QDate, QTime, QDateTime): a text is written as it is.
QString formatValue(const QVariant& value, ValueFormat format, const QString& pattern);

} // namespace report
