#pragma once

#include "ReportModel.h"

#include <QFont>
#include <QLineF>
#include <QList>
#include <QPageLayout>
#include <QRectF>
#include <QSizeF>
#include <QStringList>
#include <functional>
#include <vector>

// What the layout hands to painting: pages of placed texts and rules, and the
// page set-up they are laid out for.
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

// The page set-up of a report: Letter, its orientation and margins.
QPageLayout pageLayoutOf(const Definition& definition);
// Printable area of a page layout, in twips.
QSizeF printableTwips(const QPageLayout& layout);

// Told the pages done and the pages in all before each page; false cancels.
using Progress = std::function<bool(int done, int total)>;

} // namespace report
