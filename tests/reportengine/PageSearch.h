#pragma once

#include "ReportPages.h"

#include <QString>
#include <QStringList>

// Finding the texts of laid-out pages, for the engine's tests and the
// reports' own.
namespace pagesearch {

// The nth text of a page with the given source (column name or literal).
inline const report::PlacedText* findText(const report::Page& page, const QString& source,
                                          int nth = 0)
{
    for (const report::PlacedText& text : page.texts) {
        if (text.source == source && nth-- == 0)
            return &text;
    }
    return nullptr;
}

struct PlacedAt
{
    int page = -1;
    const report::PlacedText* text = nullptr;
};

// The first text of a column whose first line begins with the given words.
inline PlacedAt locate(const report::Pages& pages, const QString& source, const QString& start)
{
    for (int p = 0; p < pages.pageCount(); ++p) {
        for (const report::PlacedText& text : pages.pages.at(p).texts) {
            if (text.source == source && !text.lines.isEmpty() &&
                text.lines.first().startsWith(start))
                return {p, &text};
        }
    }
    return {};
}

// Every line of a column's texts over all pages, in page order.
inline QStringList allLines(const report::Pages& pages, const QString& source)
{
    QStringList out;
    for (const report::Page& page : pages.pages) {
        for (const report::PlacedText& text : page.texts) {
            if (text.source == source)
                out.append(text.lines);
        }
    }
    return out;
}

// "pw1 pw2 ... pwN": words whose order a test can follow over pages.
inline QString numberedWords(const QString& prefix, int count)
{
    QStringList words;
    for (int i = 1; i <= count; ++i)
        words.append(QString("%1w%2").arg(prefix).arg(i));
    return words.join(' ');
}

} // namespace pagesearch
