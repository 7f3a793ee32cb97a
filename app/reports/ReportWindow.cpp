#include "ReportWindow.h"

#include "PrintService.h"
#include "ReportCommands.h"
#include "Services.h"
#include "modGlobal.h"

#include <QAction>
#include <QComboBox>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPrintPreviewWidget>
#include <QSaveFile>
#include <QStringConverter>
#include <QToolBar>
#include <cmath>

namespace {

constexpr double ZoomSteps[] = {0.5, 0.75, 1.0, 1.25, 1.5, 2.0};

// A title bar reads "[*]" as the mark of unsaved changes and hides it; doubled,
// a company name shows as it is stored.
QString literalTitle(const QString& text)
{
    QString title = text;
    title.replace(QLatin1String("[*]"), QLatin1String("[*][*]"));
    return title;
}

QString exportFailure(const QString& path, const QString& reason)
{
    return QStringLiteral("Export Error: the report could not be written to %1. %2")
        .arg(path, reason);
}

} // namespace

ReportWindow::ReportWindow(report::Definition definition, report::Result result, QWidget* parent)
    : QMainWindow(parent), m_definition(std::move(definition)), m_result(std::move(result)),
      m_printer(QPrinter::HighResolution)
{
    setObjectName(m_definition.name);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(literalTitle(strCompany + m_definition.caption));
    try {
        setWindowIcon(LoadIcon(QStringLiteral("images/orrimoor.ico")));
    } catch (const AppError&) {
        // A missing picture costs the window its icon, nothing more.
    }
    const double dpiX = logicalDpiX() / report::TwipsPerInch;
    const double dpiY = logicalDpiY() / report::TwipsPerInch;
    resize(qRound(m_definition.windowSize.width() * dpiX),
           qRound(m_definition.windowSize.height() * dpiY));

    report::LayoutContext context;
    context.title = strCompany;
    context.now = Clock::current().now();
    m_pages = report::layOut(m_definition, m_result, context);

    m_printer.setPageLayout(report::pageLayoutOf(m_definition));
    m_printer.setDocName(m_definition.name);
    m_preview = new QPrintPreviewWidget(&m_printer, this);
    m_preview->setObjectName(QStringLiteral("pvwReport"));
    setCentralWidget(m_preview);
    connect(m_preview, &QPrintPreviewWidget::paintRequested, this, &ReportWindow::paintPreview);
    connect(m_preview, &QPrintPreviewWidget::previewChanged, this, &ReportWindow::updatePageLabel);

    auto* bar = addToolBar(QStringLiteral("Report"));
    bar->setObjectName(QStringLiteral("tbrReport"));
    bar->setMovable(false);
    auto addButton = [&](const QString& name, const QString& text, auto slot) {
        QAction* action = bar->addAction(text);
        action->setObjectName(name);
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    addButton(QStringLiteral("cmdFirst"), QStringLiteral("|<  First"), &ReportWindow::firstPage);
    addButton(QStringLiteral("cmdPrevious"), QStringLiteral("<  Previous"),
              &ReportWindow::previousPage);
    m_pageLabel = new QLabel(bar);
    m_pageLabel->setObjectName(QStringLiteral("lblPage"));
    m_pageLabel->setTextFormat(Qt::PlainText);
    m_pageLabel->setContentsMargins(8, 0, 8, 0);
    bar->addWidget(m_pageLabel);
    addButton(QStringLiteral("cmdNext"), QStringLiteral("Next  >"), &ReportWindow::nextPage);
    addButton(QStringLiteral("cmdLast"), QStringLiteral("Last  >|"), &ReportWindow::lastPage);
    bar->addSeparator();
    m_zoom = new QComboBox(bar);
    m_zoom->setObjectName(QStringLiteral("cboZoom"));
    m_zoom->addItem(QStringLiteral("Fit Width"));
    m_zoom->addItem(QStringLiteral("Whole Page"));
    for (const double step : ZoomSteps)
        m_zoom->addItem(QStringLiteral("%1%").arg(qRound(step * 100)));
    bar->addWidget(m_zoom);
    connect(m_zoom, &QComboBox::currentIndexChanged, this, &ReportWindow::applyZoom);
    bar->addSeparator();
    addButton(QStringLiteral("cmdPrint"), QStringLiteral("Print..."), &ReportWindow::print);
    addButton(QStringLiteral("cmdExportPdf"), QStringLiteral("Export PDF..."),
              &ReportWindow::exportToPdf);
    addButton(QStringLiteral("cmdExportCsv"), QStringLiteral("Export CSV..."),
              &ReportWindow::exportToCsv);
    bar->addSeparator();
    addButton(QStringLiteral("cmdClose"), QStringLiteral("Close"), &QWidget::close);

    // Pages are painted now, so the window opens on its first page.
    m_preview->updatePreview();
    applyZoom(0);
    updatePageLabel();
}

ReportWindow::~ReportWindow() = default;

void ReportWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    // The fit needs the view's real size; then the top of page one.
    applyZoom(m_zoom->currentIndex());
    goTo(1);
}

int ReportWindow::currentPage() const
{
    return m_preview->currentPage();
}

int ReportWindow::pageCount() const
{
    return m_preview->pageCount();
}

QString ReportWindow::pageText() const
{
    return m_pageLabel->text();
}

void ReportWindow::paintPreview(QPrinter* printer)
{
    QPainter painter(printer);
    report::paintPages(painter, *printer, m_pages);
}

void ReportWindow::goTo(int page)
{
    m_preview->setCurrentPage(std::clamp(page, 1, std::max(1, pageCount())));
    updatePageLabel();
}

void ReportWindow::firstPage()
{
    goTo(1);
}
void ReportWindow::previousPage()
{
    goTo(currentPage() - 1);
}
void ReportWindow::nextPage()
{
    goTo(currentPage() + 1);
}
void ReportWindow::lastPage()
{
    goTo(pageCount());
}

void ReportWindow::updatePageLabel()
{
    m_pageLabel->setText(
        QStringLiteral("Page %1 of %2").arg(std::max(1, currentPage())).arg(pageCount()));
}

void ReportWindow::applyZoom(int index)
{
    if (index == 0) {
        m_preview->fitToWidth();
    } else if (index == 1) {
        m_preview->fitInView();
    } else if (index - 2 < static_cast<int>(std::size(ZoomSteps))) {
        m_preview->setZoomMode(QPrintPreviewWidget::CustomZoom);
        m_preview->setZoomFactor(ZoomSteps[index - 2]);
    }
}

void ReportWindow::print()
{
    PrintService& service = PrintService::current();
    if (!service.hasPrinter()) {
        reports::showPrintFailure(
            std::make_exception_ptr(reports::PrinterError(reports::PrinterError::Kind::NoDriver)));
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(report::pageLayoutOf(m_definition));
    printer.setDocName(m_definition.name);
    printer.setFromTo(1, m_pages.pageCount());
    if (!service.setUpPrinter(printer, this))
        return;
    Cursor::busy();
    try {
        // The chosen paper may differ from the preview's: lay the pages out for it.
        report::Pages pages;
        const report::Pages* toPrint = &m_pages;
        const QSizeF paper = report::printableTwips(printer.pageLayout());
        if (std::abs(paper.height() - m_pages.pageSize.height()) > 1 ||
            std::abs(paper.width() - m_pages.pageSize.width()) > 1) {
            report::LayoutContext context;
            context.title = strCompany;
            context.now = Clock::current().now();
            context.pageSize = paper;
            pages = report::layOut(m_definition, m_result, context);
            toPrint = &pages;
        }
        int from = 0;
        int to = toPrint->pageCount() - 1;
        if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
            from = std::min(printer.fromPage() - 1, to);
            to = std::min(printer.toPage() - 1, to);
        }
        QPainter painter;
        if (!painter.begin(&printer))
            throw reports::PrinterError(reports::PrinterError::Kind::Device);
        report::paintPages(painter, printer, *toPrint, from, to);
        painter.end();
        if (printer.printerState() == QPrinter::Error)
            throw reports::PrinterError(reports::PrinterError::Kind::Device);
        Cursor::normal();
    } catch (...) {
        Cursor::normal();
        reports::showPrintFailure(std::current_exception());
    }
}

void ReportWindow::exportToPdf()
{
    const QString path = PrintService::current().saveFileName(
        this, QStringLiteral("Export to PDF"), m_definition.name + QStringLiteral(".pdf"),
        QStringLiteral("PDF files (*.pdf)"));
    if (path.isEmpty())
        return;
    Cursor::busy();
    QString reason;
    const bool written = report::exportPdf(m_definition, m_pages, path,
                                           (strCompany + m_definition.caption).trimmed(), &reason);
    Cursor::normal();
    if (!written)
        Msg(exportFailure(path, reason), MsgIcon::Critical);
}

void ReportWindow::exportToCsv()
{
    const QString path = PrintService::current().saveFileName(
        this, QStringLiteral("Export to CSV"), m_definition.name + QStringLiteral(".csv"),
        QStringLiteral("CSV files (*.csv)"));
    if (path.isEmpty())
        return;
    Cursor::busy();
    QSaveFile file(path);
    bool written = file.open(QIODevice::WriteOnly);
    if (written) {
        // The byte-order mark lets spreadsheets read the text as UTF-8.
        const QByteArray bytes = "\xEF\xBB\xBF" + report::toCsv(m_definition, m_result).toUtf8();
        written = file.write(bytes) == bytes.size() && file.commit();
    }
    Cursor::normal();
    if (!written)
        Msg(exportFailure(path, file.errorString()), MsgIcon::Critical);
}
