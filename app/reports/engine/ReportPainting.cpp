/*
 * Paints laid-out pages onto any paged device through one loop, paintEach, whether the pages are
 * held whole in Pages or laid out again on demand by a Layout. Each page is scaled from twips to
 * device units, then its rules are drawn, then its texts line by line. PDF export paints into an
 * in-memory buffer and saves it under the chosen path only after every page is painted.
 */
#include "ReportPainting.h"

#include <QBuffer>
#include <QPagedPaintDevice>
#include <QPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

namespace report {

void paintPage(QPainter& painter, const QPaintDevice& device, const QList<QFont>& fonts,
               const Page& page)
{
    QPen pen(Qt::black);
    pen.setWidthF(12); // about 1/120 inch
    painter.save();
    // Device units per twip: at 96 dpi, 1440 twips (one inch) become 96 units; save and restore
    // keep the scale from compounding across pages.
    painter.scale(device.logicalDpiX() / TwipsPerInch, device.logicalDpiY() / TwipsPerInch);
    painter.setPen(pen);
    painter.drawLines(page.rules);
    int current = -1;
    for (const PlacedText& text : page.texts) {
        // A text with no lines, or with a single empty line, draws nothing and leaves the current
        // font as it is.
        if (text.lines.isEmpty() || (text.lines.size() == 1 && text.lines.first().isEmpty()))
            continue;
        // The font changes only when the index differs; current starts at -1, so the first drawn
        // text always sets it.
        if (text.font != current) {
            current = text.font;
            painter.setFont(fonts.at(current));
        }
        for (qsizetype i = 0; i < text.lines.size(); ++i)
            painter.drawText(QPointF(text.lineX.at(i), text.baseline + i * text.lineHeight),
                             text.lines.at(i));
    }
    painter.restore();
}

namespace {

bool paintEach(QPainter& painter, QPagedPaintDevice& device, const QList<QFont>& fonts, int count,
               const std::function<Page(int)>& pageAt, int from, int to, const Progress& progress)
{
    // A negative or out-of-range end means the last page: with 10 pages, -1 becomes 9; with none,
    // the loop never runs and the result is true.
    if (to < 0 || to >= count)
        to = count - 1;
    for (int index = from; index <= to; ++index) {
        // Counts are relative to the range: painting pages 2 to 5 first reports (0, 4).
        if (progress && !progress(index - from, to - from + 1))
            return false;
        // The device already stands on a page when painting begins, so a new page is needed only
        // before the second and later pages.
        if (index > from)
            device.newPage();
        paintPage(painter, device, fonts, pageAt(index));
    }
    return true;
}

Written writePdf(const Definition& definition, const QString& path, const QString& title,
                 QString* error, const std::function<bool(QPainter&, QPdfWriter&)>& paint)
{
    // Made in memory and put in place at the end, so a failure or a cancel
    // never leaves a half-written file under the chosen name.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setPageLayout(pageLayoutOf(definition));
        writer.setCreator(QStringLiteral("Corvane"));
        writer.setTitle(title);
        QPainter painter;
        if (!painter.begin(&writer)) {
            if (error)
                *error = QStringLiteral("The PDF writer could not start.");
            return Written::Failed;
        }
        const bool painted = paint(painter, writer);
        painter.end();
        if (!painted)
            return Written::Cancelled;
    }
    QSaveFile file(path);
    // Only a full write followed by a commit puts the file in place; a short write counts as a
    // failure.
    if (!file.open(QIODevice::WriteOnly) || file.write(buffer.data()) != buffer.size() ||
        !file.commit()) {
        if (error)
            *error = file.errorString();
        return Written::Failed;
    }
    return Written::Done;
}

} // namespace

bool paintPages(QPainter& painter, QPagedPaintDevice& device, const Pages& pages, int from, int to,
                const Progress& progress)
{
    return paintEach(
        painter, device, pages.fonts, pages.pageCount(),
        [&](int index) { return pages.pages[static_cast<size_t>(index)]; }, from, to, progress);
}

bool paintPages(QPainter& painter, QPagedPaintDevice& device, Layout& layout, int from, int to,
                const Progress& progress)
{
    // Only ready pages count, so a layout still in progress never has its unfinished last page
    // painted.
    return paintEach(
        painter, device, layout.fonts(), layout.readyPages(),
        [&](int index) { return layout.page(index); }, from, to, progress);
}

Written exportPdf(const Definition& definition, const Pages& pages, const QString& path,
                  const QString& title, QString* error, const Progress& progress)
{
    return writePdf(definition, path, title, error, [&](QPainter& painter, QPdfWriter& writer) {
        return paintPages(painter, writer, pages, 0, -1, progress);
    });
}

Written exportPdf(const Definition& definition, Layout& layout, const QString& path,
                  const QString& title, QString* error, const Progress& progress)
{
    return writePdf(definition, path, title, error, [&](QPainter& painter, QPdfWriter& writer) {
        return paintPages(painter, writer, layout, 0, -1, progress);
    });
}

} // namespace report
