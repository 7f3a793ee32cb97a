#pragma once

#include "ReportModel.h"
#include "ReportPages.h"

#include <QString>

// The report's rows for spreadsheets.
namespace report {

// One CSV cell: quoted when it holds a comma, a quote or a line break; a text
// that a spreadsheet would run as a formula gets a leading quote.
QString csvCell(const QString& text);

// The report's rows for spreadsheets: one column per exported field, values as
// the report writes them (grouped reports lead with the group's value).
// Progress is told the rows done now and then; when it cancels, the text is
// empty and *cancelled true.
QString toCsv(const Definition& definition, const Result& result, const Progress& progress = {},
              bool* cancelled = nullptr);

} // namespace report
