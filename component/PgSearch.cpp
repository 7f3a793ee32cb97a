#include "PgSearch.h"

#include "TextMatch.h"
#include "sql/SearchStatements.h"

#include <algorithm>

namespace PgSearch {

QString serverPattern(const QString& pattern)
{
    QString out;
    out.reserve(pattern.size());
    for (const char32_t c : TextMatch::fold(pattern)) {
        if (c >= 0x80)
            out += QLatin1Char('_'); // one character, whatever the server folds it to
        else if (c == U'\\')
            out += QStringLiteral("\\\\"); // the server's LIKE escapes with it
        else
            out += QLatin1Char(char(c));
    }
    return out;
}

void search(DbConnection& db, const QString& pattern, Recordset::Builder& out)
{
    const QString& statement = Sql::sql(db.dialect(), Sql::SearchStatement::ScanClosed);
    const QString onServer = serverPattern(pattern);
    const bool plain =
        std::all_of(pattern.cbegin(), pattern.cend(), [](QChar c) { return c.unicode() < 0x80; });
    const int first = out.rowCount();
    // The server hands the rows over in no set order: sorting ten thousand
    // whole rows there costs more than ordering the list's row index here.
    const auto inRecordOrder = [&] {
        const int id = out.hasColumns() ? out.columnIndex(QStringLiteral("ID")) : -1;
        if (id >= 0)
            out.sortRows(first, id);
    };
    if (plain) {
        db.fetch(statement, {onServer}, out);
        inRecordOrder();
        return;
    }
    const DbResult rows = db.execute(statement, {onServer});
    if (!out.hasColumns())
        out.setColumns(rows.columns);
    const int problem = int(rows.columns.indexOf(QStringLiteral("Problem")));
    const QByteArray utf8 = pattern.toUtf8();
    const TextMatch::LikePattern like(std::string_view(utf8.constData(), size_t(utf8.size())));
    for (const QVariantList& row : rows.rows) {
        const QVariant text = row.value(problem);
        if (text.isNull() || !like.matches(TextMatch::fold(text.toString())))
            continue;
        for (const QVariant& value : row)
            out.addValue(value);
        out.endRow();
    }
    inRecordOrder();
}

} // namespace PgSearch
