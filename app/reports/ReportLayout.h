#pragma once

#include "ReportModel.h"

#include <QDateTime>
#include <QFont>
#include <QRectF>
#include <functional>
#include <memory>
#include <vector>

class QPagedPaintDevice;
class QPaintDevice;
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

class Layouter;

// The one layout pass, taken in steps: bands placed on pages with their paging
// rules. A report window shows its first pages while the rest are laid out,
// so a page is final (footer placed) as soon as the next one begins; page
// numbers %p and %P are filled in as a page is handed out (%P is
// pageCountText(): the ready pages, marked "+" until the last row is placed).
// The result may still grow while it is laid out: the layout waits at the end
// of its ready rows until more come or the result is complete. Only a few
// bytes are kept for each page (where it begins) and the few pages drawn last;
// any other page is laid out again from where it began when it is asked for.
// The definition and the result must outlive the layout.
class Layout
{
public:
    Layout(const Definition& definition, const Result& result, const LayoutContext& context);
    ~Layout();
    Layout(const Layout&) = delete;
    Layout& operator=(const Layout&) = delete;

    // Lays out up to `rows` more detail rows; true once the report is complete.
    bool step(int rows);
    bool isComplete() const;
    // The last step stopped at the end of the rows read so far.
    bool isWaiting() const;
    int rowsLaidOut() const;
    // Pages whose content is final: every page once complete, else all but the last.
    int readyPages() const;
    // The pages in all as a page and the window show them: "498+" while the
    // layout may still add pages, "8394" once complete.
    QString pageCountText() const;
    const QList<QFont>& fonts() const;
    QSizeF pageSize() const; // printable area, twips
    // A ready page (zero-based) with its page codes filled.
    Page page(int index);
    // Every ready page, for a small report or a test.
    Pages allPages();
    // How many of the pages drawn last are kept whole (0: none).
    void keepPages(int pages);
    int keptPages() const;

private:
    std::unique_ptr<Layouter> d;
};

// The whole layout in one go.
Pages layOut(const Definition& definition, const Result& result, const LayoutContext& context);

// Told the pages done and the pages in all before each page; false cancels.
using Progress = std::function<bool(int done, int total)>;

// One laid-out page on a painter whose device is a page of the report.
void paintPage(QPainter& painter, const QPaintDevice& device, const QList<QFont>& fonts,
               const Page& page);

// Paints pages [from, to] (zero-based) on a painter whose device is a page of
// the report; calls newPage() on the device between pages. The same code serves
// the preview, a printer and the PDF export. False when progress cancelled.
bool paintPages(QPainter& painter, QPagedPaintDevice& device, const Pages& pages, int from = 0,
                int to = -1, const Progress& progress = {});
// The same for the ready pages of a layout, each laid out again as needed.
bool paintPages(QPainter& painter, QPagedPaintDevice& device, Layout& layout, int from = 0,
                int to = -1, const Progress& progress = {});

enum class Written
{
    Done,
    Failed,
    Cancelled
};

// Writes every page into a PDF file, put in place only when complete. Failed
// with a reason in *error when the file cannot be written; Cancelled (nothing
// written) when progress says so.
Written exportPdf(const Definition& definition, const Pages& pages, const QString& path,
                  const QString& title, QString* error, const Progress& progress = {});
Written exportPdf(const Definition& definition, Layout& layout, const QString& path,
                  const QString& title, QString* error, const Progress& progress = {});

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
