#pragma once

#include "ReportModel.h"
#include "ReportPages.h"

#include <QDateTime>
#include <QFont>
#include <QList>
#include <QSizeF>
#include <memory>

namespace report {

struct LayoutContext
{
    QString title;   // %i
    QDateTime now;   // %D and %d
    QSizeF pageSize; // printable area in twips; empty: the definition's Letter page
};

// The report's face for a font description (Liberation Sans stands in for
// Arial). Sized in twips, so that it measures the same on every device.
QFont fontFor(const FontSpec& spec);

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

} // namespace report
