/*
 * Turns a report's result into CSV text: csvCell makes one cell safe, and toCsv writes a header of
 * exported captions, then one line per row ending in CRLF. Grouped definitions lead each line with
 * the group's value and write rows group by group, reusing the result's groups when made by the
 * same column (case ignored), else grouping afresh.
 */
#include "ReportCsv.h"

#include "ReportGrouping.h"
#include "ReportValues.h"

namespace report {

QString csvCell(const QString& text)
{
    // Spreadsheets run a cell that begins with one of these as a formula; a
    // leading quote makes it plain text again.
    static const QString formulaStarts = QStringLiteral("=+-@\t\r");
    QString cell = text;
    // The check is on the first character only: "-5" becomes "'-5".
    if (!cell.isEmpty() && formulaStarts.contains(cell.front()))
        cell.prepend(QLatin1Char('\''));
    // Quoting is needed only for a comma, a quote or a line break; any other cell is written bare.
    if (!cell.contains(QLatin1Char(',')) && !cell.contains(QLatin1Char('"')) &&
        !cell.contains(QLatin1Char('\n')) && !cell.contains(QLatin1Char('\r')))
        return cell;
    // Inner quotes are doubled inside the quotes, so a"b becomes "a""b".
    cell.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + cell + QLatin1Char('"');
}

QString toCsv(const Definition& definition, const Result& result, const Progress& progress,
              bool* cancelled)
{
    if (cancelled)
        *cancelled = false;
    const int total = static_cast<int>(result.rows.size());
    int done = 0;
    QList<const Field*> fields;
    for (const Field& field : definition.detail.fields) {
        // Literal and count fields, and columns without a caption, are left out of the export.
        if (!field.caption.isEmpty() && field.kind == FieldKind::Column)
            fields.append(&field);
    }
    const bool grouped = !definition.groupColumn.isEmpty();
    QStringList header;
    if (grouped)
        header.append(csvCell(definition.groupCaption));
    for (const Field* field : fields)
        header.append(csvCell(field->caption));

    QString out = header.join(QLatin1Char(',')) + QLatin1String("\r\n");
    auto writeRow = [&](int row, const QString& groupValue) {
        // Progress is asked before rows 0, 500, 1000 and so on; a false answer cancels.
        if (progress && done % 500 == 0 && !progress(done, total)) {
            if (cancelled)
                *cancelled = true;
            return false;
        }
        ++done;
        QStringList cells;
        if (grouped)
            cells.append(csvCell(groupValue));
        for (const Field* field : fields) {
            // An unknown column gives an empty cell, so the later cells stay under their captions.
            const int index = result.columnIndex(field->text);
            cells.append(csvCell(index < 0 ? QString()
                                           : formatValue(result.rows.at(row).at(index),
                                                         field->format, field->pattern)));
        }
        out += cells.join(QLatin1Char(',')) + QLatin1String("\r\n");
        return true;
    };
    if (grouped) {
        const QList<Result::Group> groups =
            result.groupColumn.compare(definition.groupColumn, Qt::CaseInsensitive) == 0
                ? result.groups
                : groupRows(result, definition.groupColumn);
        for (const Result::Group& group : groups) {
            for (const int row : group.rows) {
                // On cancel, the text built so far is dropped.
                if (!writeRow(row, group.value.toString()))
                    return {};
            }
        }
    } else {
        for (int row = 0; row < total; ++row) {
            if (!writeRow(row, QString()))
                return {};
        }
    }
    return out;
}

} // namespace report
