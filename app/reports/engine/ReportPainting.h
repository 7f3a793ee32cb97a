#pragma once

#include "ReportLayout.h"
#include "ReportPages.h"

class QPagedPaintDevice;
class QPaintDevice;
class QPainter;

// Laid-out pages onto a painter: the preview, a printer and the PDF export.
namespace report {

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

} // namespace report
