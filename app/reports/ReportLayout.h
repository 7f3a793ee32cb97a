#pragma once

#include "ReportModel.h"

#include <QDateTime>
#include <QFont>
#include <QRectF>
#include <vector>

class QPagedPaintDevice;
class QPainter;

namespace report {

// One text on a laid-out page: its field rectangle and its lines, already
// broken and positioned, so that painting is the same on every device.
struct PlacedText
{
    QRectF rect;  // twips, from the top-left corner of the page's printable area
    int font = 0; // index into Pages::fonts
    Align align = Align::Left;
    QStringList lines;
    QList<qreal> lineX; // left edge of each line
    qreal baseline = 0; // of the first line
    qreal lineHeight = 0;
    QString source;         // the column name, or the literal text before page codes
    bool pageCodes = false; // holds %p or %P, filled in once the pages are counted
};

struct Page
{
    std::vector<PlacedText> texts;
    QList<QLineF> rules;
};

struct Pages
{
    QList<QFont> fonts;
    std::vector<Page> pages;
    QSizeF pageSize; // printable area, twips
    int pageCount() const { return static_cast<int>(pages.size()); }
};

struct LayoutContext
{
    QString title;   // %i
    QDateTime now;   // %D and %d
    QSizeF pageSize; // printable area in twips; empty: the definition's Letter page
};

// The page set-up of a report: Letter, its orientation and margins.
QPageLayout pageLayoutOf(const Definition& definition);
// Printable area of a page layout, in twips.
QSizeF printableTwips(const QPageLayout& layout);

// The report's face for a font description (Liberation Sans stands in for
// Arial). Sized in twips, so that it measures the same on every device.
QFont fontFor(const FontSpec& spec);

// A value as the report writes it; null gives an empty text.
QString formatValue(const QVariant& value, ValueFormat format, const QString& pattern);

// The one layout pass: bands placed on pages with their paging rules.
Pages layOut(const Definition& definition, const Result& result, const LayoutContext& context);

// Paints pages [from, to] (zero-based) on a painter whose device is a page of
// the report; calls newPage() on the device between pages. The same code serves
// the preview, a printer and the PDF export.
void paintPages(QPainter& painter, QPagedPaintDevice& device, const Pages& pages, int from = 0,
                int to = -1);

// Writes every page into a PDF file. False with a reason in *error when the
// file cannot be written.
bool exportPdf(const Definition& definition, const Pages& pages, const QString& path,
               const QString& title, QString* error);

// One CSV cell: quoted when it holds a comma, a quote or a line break; a text
// that a spreadsheet would run as a formula gets a leading quote.
QString csvCell(const QString& text);

// The report's rows for spreadsheets: one column per exported field, values as
// the report writes them (grouped reports lead with the group's value).
QString toCsv(const Definition& definition, const Result& result);

} // namespace report
