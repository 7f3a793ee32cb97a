#include "ReportWindow.h"

#include "DataReport.h"
#include "PrintService.h"
#include "ReportCommands.h"
#include "ReportCsv.h"
#include "ReportPainting.h"
#include "Services.h"
#include "UserSettings.h"
#include "modGlobal.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPrintPreviewWidget>
#include <QProgressBar>
#include <QProgressDialog>
#include <QSaveFile>
#include <QScreen>
#include <QStandardPaths>
#include <QStatusBar>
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

report::LayoutContext contextFor(const QSizeF& pageSize = QSizeF())
{
    report::LayoutContext context;
    context.title = strCompany;
    context.now = Clock::current().now();
    context.pageSize = pageSize;
    return context;
}

void setUpProgress(QProgressDialog& progress)
{
    progress.setObjectName(QStringLiteral("dlgProgress"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    progress.setMinimumDuration(300);
    if (const QWidget* window = progress.parentWidget())
        progress.setWindowTitle(window->windowTitle());
}

// Hiding alone leaves the dialog's delayed show pending: a job shorter than
// the delay would see it pop up over the box that reports the job done.
void endProgress(QProgressDialog& progress)
{
    progress.reset();
    progress.hide();
}

} // namespace

QString reportFileName(const QString& caption, const QDate& date, const QString& suffix)
{
    QString name = caption.simplified();
    if (name.endsWith(QLatin1String(" Report")))
        name.chop(7);
    // Characters that some file system or the shell's globbing reads as its own.
    static const QString unsafe = QStringLiteral("/\\:*?\"<>|");
    for (QChar& c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || unsafe.contains(c))
            c = QLatin1Char('-');
    }
    name = name.simplified();
    // A leading dot would hide the file.
    while (name.startsWith(QLatin1Char('.')))
        name = name.mid(1).trimmed();
    if (name.size() > 120)
        name = name.left(120).trimmed();
    if (name.isEmpty())
        name = QStringLiteral("Report");
    return name + QLatin1Char(' ') + date.toString(Qt::ISODate) + suffix;
}

ReportWindow::ReportWindow(report::Definition definition, report::Result result, QWidget* parent)
    : ReportWindow(std::move(definition), std::move(result), RowSource(), parent)
{
}

ReportWindow::ReportWindow(report::Definition definition, report::Result result, RowSource more,
                           QWidget* parent)
    : QMainWindow(parent), m_definition(std::move(definition)), m_result(std::move(result)),
      m_more(std::move(more)), m_readSize(static_cast<int>(m_result.rows.size())),
      m_printer(QPrinter::HighResolution)
{
    // Without a source, what came is all there is.
    if (!m_more)
        m_result.complete = true;
    setUpFrame();
    layOutFirstPage();
    setUpPreview();
    setUpToolBar();
    setUpStatusBar();
    startShowing();
}

// The window's name, title, icon, size and place.
void ReportWindow::setUpFrame()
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
    const QSize designed(qRound(m_definition.windowSize.width() * dpiX),
                         qRound(m_definition.windowSize.height() * dpiY));
    // Designed for a wider screen than many desks have: never past the screen's
    // edge, with room left for the frame and title bar.
    const QRect free = screen()->availableGeometry();
    const QSize room = free.size() - QSize(48, 72);
    resize(designed.boundedTo(room.expandedTo(QSize(320, 240))));
    // Centred, so that the room left for the frame is on every side.
    move(free.center() - QPoint(width() / 2, height() / 2));
    // Or where the operator left the last report window, when that still fits.
    if (const auto place =
            UserSettings::geometry(QStringLiteral("reportWindow/geometry"), free, size()))
        setGeometry(*place);
}

void ReportWindow::layOutFirstPage()
{
    // Only as much as the first page needs now; the rest from the event loop.
    m_layout = std::make_unique<report::Layout>(m_definition, m_result, contextFor());
    while (!m_layout->step(8) && m_layout->readyPages() < 1) {
        if (m_layout->isWaiting() && !readOn())
            break;
    }
    m_lastReady = pageCount();
}

// The preview paints the current page only, on the report's page set-up.
void ReportWindow::setUpPreview()
{
    m_printer.setPageLayout(report::pageLayoutOf(m_definition));
    m_printer.setDocName(m_definition.name);
    m_preview = new QPrintPreviewWidget(&m_printer, this);
    m_preview->setObjectName(QStringLiteral("pvwReport"));
    m_preview->setViewMode(QPrintPreviewWidget::SinglePageView);
    setCentralWidget(m_preview);
    connect(m_preview, &QPrintPreviewWidget::paintRequested, this, &ReportWindow::paintPreview);
    connect(m_preview, &QPrintPreviewWidget::previewChanged, this, &ReportWindow::updatePageLabel);
}

void ReportWindow::setUpToolBar()
{
    auto* bar = addToolBar(QStringLiteral("Report"));
    bar->setObjectName(QStringLiteral("tbrReport"));
    bar->setMovable(false);
    auto addButton = [&](const QString& name, const QString& text, auto slot,
                         const QList<QKeySequence>& keys) {
        QAction* action = bar->addAction(text);
        action->setObjectName(name);
        action->setShortcuts(keys);
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    addButton(QStringLiteral("cmdFirst"), QStringLiteral("|<  First"), &ReportWindow::firstPage,
              {Qt::Key_Home});
    addButton(QStringLiteral("cmdPrevious"), QStringLiteral("<  Previous"),
              &ReportWindow::previousPage, {Qt::Key_PageUp});
    m_pageLabel = new QLabel(bar);
    m_pageLabel->setObjectName(QStringLiteral("lblPage"));
    m_pageLabel->setTextFormat(Qt::PlainText);
    m_pageLabel->setContentsMargins(8, 0, 8, 0);
    bar->addWidget(m_pageLabel);
    addButton(QStringLiteral("cmdNext"), QStringLiteral("Next  >"), &ReportWindow::nextPage,
              {Qt::Key_PageDown});
    addButton(QStringLiteral("cmdLast"), QStringLiteral("Last  >|"), &ReportWindow::lastPage,
              {Qt::Key_End});
    bar->addSeparator();
    addButton(QStringLiteral("cmdZoomOut"), QStringLiteral("-"), &ReportWindow::zoomOut,
              {QKeySequence::ZoomOut});
    m_zoom = new QComboBox(bar);
    m_zoom->setObjectName(QStringLiteral("cboZoom"));
    m_zoom->addItem(QStringLiteral("Fit Width"));
    m_zoom->addItem(QStringLiteral("Whole Page"));
    for (const double step : ZoomSteps)
        m_zoom->addItem(QStringLiteral("%1%").arg(qRound(step * 100)));
    bar->addWidget(m_zoom);
    connect(m_zoom, &QComboBox::currentIndexChanged, this, &ReportWindow::applyZoom);
    // Ctrl+= is Ctrl++ without the Shift that most keyboards need for "+".
    addButton(QStringLiteral("cmdZoomIn"), QStringLiteral("+"), &ReportWindow::zoomIn,
              {QKeySequence::ZoomIn, QKeySequence(Qt::CTRL | Qt::Key_Equal)});
    bar->addSeparator();
    addButton(QStringLiteral("cmdPrint"), QStringLiteral("Print..."), &ReportWindow::print,
              {QKeySequence::Print});
    addButton(QStringLiteral("cmdExportPdf"), QStringLiteral("Export PDF..."),
              &ReportWindow::exportToPdf, {});
    addButton(QStringLiteral("cmdExportCsv"), QStringLiteral("Export CSV..."),
              &ReportWindow::exportToCsv, {});
    bar->addSeparator();
    addButton(QStringLiteral("cmdClose"), QStringLiteral("Close"), &QWidget::close,
              {Qt::Key_Escape});
}

// The layout's progress, shown while pages are still laid out.
void ReportWindow::setUpStatusBar()
{
    m_layoutProgress = new QProgressBar(this);
    m_layoutProgress->setObjectName(QStringLiteral("prgLayout"));
    // Until every row is read their number is unknown: the bar only runs.
    if (m_result.complete)
        m_layoutProgress->setRange(0, static_cast<int>(m_result.rows.size()));
    else
        m_layoutProgress->setRange(0, 0);
    m_layoutProgress->setFormat(QStringLiteral("Laying out pages: %p%"));
    m_layoutProgress->setMaximumWidth(260);
    statusBar()->addPermanentWidget(m_layoutProgress);
    m_layoutProgress->setValue(m_layout->rowsLaidOut());
    m_layoutProgress->setVisible(!isLaidOut());
    statusBar()->setVisible(!isLaidOut());
}

// The rest of the layout from the event loop, and page one on show at the
// zoom the operator chose last.
void ReportWindow::startShowing()
{
    m_slicer.setInterval(0);
    connect(&m_slicer, &QTimer::timeout, this, &ReportWindow::layOutSlice);
    if (!isLaidOut())
        m_slicer.start();

    // The first page is painted now, so the window opens on it.
    m_preview->updatePreview();
    applyZoom(0);
    bool known = false;
    const int zoom = UserSettings::value(QStringLiteral("reportWindow/zoom")).toInt(&known);
    if (known && zoom > 0 && zoom < m_zoom->count())
        m_zoom->setCurrentIndex(zoom);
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
    // The page and scroll keys act on the preview, not on the zoom box.
    m_preview->setFocus();
}

void ReportWindow::closeEvent(QCloseEvent* event)
{
    if (m_busy) {
        m_closeWhenDone = true;
        event->ignore();
        return;
    }
    // Deleted later: no slice may read or lay out meanwhile.
    m_slicer.stop();
    QMainWindow::closeEvent(event);
    if (!event->isAccepted())
        return;
    UserSettings::setValue(QStringLiteral("reportWindow/zoom"), m_zoom->currentIndex());
    if (!isMinimized() && !isMaximized() && !isFullScreen())
        UserSettings::setValue(QStringLiteral("reportWindow/geometry"), geometry());
    emit closing();
}

ReportWindow::BusyGuard::BusyGuard(ReportWindow& window) : m_window(window)
{
    m_window.m_busy = true;
}

ReportWindow::BusyGuard::~BusyGuard()
{
    m_window.m_busy = false;
    if (m_window.m_closeWhenDone)
        QMetaObject::invokeMethod(&m_window, &QWidget::close, Qt::QueuedConnection);
}

int ReportWindow::pageCount() const
{
    return m_layout->readyPages();
}

QString ReportWindow::pageText() const
{
    return m_pageLabel->text();
}

bool ReportWindow::readOn()
{
    if (m_result.complete)
        return true;
    // Small first, for the first pages; then larger, as each read costs the
    // engine a seek besides its rows.
    m_readSize = std::clamp(m_readSize * 2, DataReport::FirstSlice, RowsPerRead);
    const bool read =
        Guarded(ErrorForm::Plain, m_definition.caption.trimmed() + QStringLiteral(" Load Error: "),
                [&] { m_more(m_result, m_readSize); });
    if (!read)
        m_result.complete = true;
    // Page 1 may need more than the first rows, before the bar exists.
    if (m_result.complete && m_layoutProgress)
        m_layoutProgress->setRange(0, static_cast<int>(m_result.rows.size()));
    return read;
}

void ReportWindow::layOutSlice()
{
    if (m_layout->isWaiting())
        readOn();
    m_layout->step(RowsPerSlice);
    afterSlice();
}

void ReportWindow::afterSlice()
{
    const int ready = pageCount();
    const bool grew = ready != m_lastReady;
    m_lastReady = ready;
    m_layoutProgress->setValue(m_layout->rowsLaidOut());
    if (isLaidOut()) {
        m_slicer.stop();
        m_layoutProgress->hide();
        statusBar()->hide();
    }
    // The page on show prints the count ("of 498+"), so it is drawn again as
    // the count grows and with the final one. A drawing costs about what a
    // slice does: while the count is large, only once it has grown by a
    // sixteenth.
    if (isLaidOut() || ready - m_shownReady >= std::max(1, m_shownReady / 16))
        m_preview->updatePreview();
    updatePageLabel();
    if (grew)
        emit pageCountChanged(ready);
}

bool ReportWindow::advance(QProgressDialog& progress, int value, int maximum)
{
    if (progress.maximum() != maximum)
        progress.setMaximum(maximum);
    progress.setValue(value);
    // Keeps the windows painted and Cancel answering.
    QCoreApplication::processEvents();
    return !progress.wasCanceled();
}

bool ReportWindow::finishLayout(QProgressDialog& progress)
{
    if (isLaidOut())
        return true;
    m_slicer.stop();
    const QString label = progress.labelText();
    progress.setLabelText(QStringLiteral("Laying out pages..."));
    bool cancelled = false;
    while (!m_layout->step(RowsPerSlice)) {
        if (m_layout->isWaiting())
            readOn();
        // Until every row is read, the rows read so far are the measure.
        const int rows = static_cast<int>(m_result.rows.size());
        if (!advance(progress, m_layout->rowsLaidOut(), std::max(rows, 1))) {
            cancelled = true;
            break;
        }
    }
    afterSlice();
    if (!isLaidOut())
        m_slicer.start();
    progress.setLabelText(label);
    return !cancelled;
}

bool ReportWindow::finishReading(QProgressDialog& progress)
{
    m_slicer.stop();
    bool cancelled = false;
    while (!m_result.complete) {
        readOn();
        if (!advance(progress, 0, 0)) {
            cancelled = true;
            break;
        }
    }
    if (!isLaidOut())
        m_slicer.start();
    return !cancelled;
}

void ReportWindow::paintPreview(QPrinter* printer)
{
    m_shownCount = m_layout->pageCountText();
    m_shownReady = pageCount();
    if (pageCount() < 1)
        return;
    QPainter painter(printer);
    report::paintPage(painter, *printer, m_layout->fonts(), m_layout->page(m_current - 1));
}

void ReportWindow::goTo(int page)
{
    m_current = std::clamp(page, 1, std::max(1, pageCount()));
    m_preview->updatePreview();
    updatePageLabel();
}

void ReportWindow::firstPage()
{
    goTo(1);
}
void ReportWindow::previousPage()
{
    goTo(m_current - 1);
}
void ReportWindow::nextPage()
{
    goTo(m_current + 1);
}
void ReportWindow::lastPage()
{
    goTo(pageCount());
}

void ReportWindow::updatePageLabel()
{
    m_pageLabel->setText(QStringLiteral("Page %1 of %2").arg(m_current).arg(m_shownCount));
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

// The next listed step above or below what the preview shows now, also when
// it shows a fit.
void ReportWindow::zoomBy(int direction)
{
    const double now = m_preview->zoomFactor();
    int target = -1;
    for (int i = 0; i < static_cast<int>(std::size(ZoomSteps)); ++i) {
        if (direction > 0 && ZoomSteps[i] > now * 1.001) {
            target = i;
            break;
        }
        if (direction < 0 && ZoomSteps[i] < now * 0.999)
            target = i;
    }
    if (target < 0)
        return;
    if (m_zoom->currentIndex() == target + 2)
        applyZoom(target + 2);
    else
        m_zoom->setCurrentIndex(target + 2);
}

void ReportWindow::zoomIn()
{
    zoomBy(1);
}

void ReportWindow::zoomOut()
{
    zoomBy(-1);
}

QString ReportWindow::exportFileName(const QString& suffix) const
{
    QString caption = m_definition.caption;
    // A ticket's sheet is named after its ticket too.
    const int key = m_result.columnIndex(QStringLiteral("TicketID"));
    if (m_definition.command == QLatin1String("cmdTicketOpen") && m_result.rows.size() == 1 &&
        key >= 0)
        caption += QLatin1Char(' ') + m_result.rows.first().at(key).toString();
    return reportFileName(caption, Clock::current().now().date(), suffix);
}

QString ReportWindow::suggestedPath(const QString& suffix) const
{
    QString folder = reports::lastExportFolder();
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty())
        folder = QDir::homePath();
    return QDir(folder).filePath(exportFileName(suffix));
}

void ReportWindow::sayWritten(const QString& path)
{
    reports::rememberExportFolder(QFileInfo(path).absolutePath());
    Msg(QStringLiteral("The report was written to %1").arg(QDir::toNativeSeparators(path)),
        MsgIcon::Information);
}

void ReportWindow::print()
{
    PrintService& service = PrintService::current();
    const bool installed = service.hasPrinter();
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(report::pageLayoutOf(m_definition));
    printer.setDocName(m_definition.name);
    if (isLaidOut())
        printer.setFromTo(1, pageCount());
    if (!installed) {
        // Without a printer the dialog still offers what the desktop offers:
        // printing into a PDF file.
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(suggestedPath(QStringLiteral(".pdf")));
    }
    if (!service.setUpPrinter(printer, this))
        return;
    const bool toFile =
        printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty();
    if (!installed && !toFile) {
        reports::showPrintFailure(
            std::make_exception_ptr(reports::PrinterError(reports::PrinterError::Kind::NoDriver)));
        return;
    }
    const BusyGuard busy(*this);
    QProgressDialog progress(QStringLiteral("Printing..."), QStringLiteral("Cancel"), 0, 1, this);
    setUpProgress(progress);
    QPainter painter;
    try {
        if (!finishLayout(progress))
            return;
        // The chosen paper may differ from the preview's: lay the pages out for it.
        std::unique_ptr<report::Layout> other;
        report::Layout* toPrint = m_layout.get();
        const QSizeF paper = report::printableTwips(printer.pageLayout());
        if (std::abs(paper.height() - m_layout->pageSize().height()) > 1 ||
            std::abs(paper.width() - m_layout->pageSize().width()) > 1) {
            other = std::make_unique<report::Layout>(m_definition, m_result, contextFor(paper));
            const int rows = static_cast<int>(m_result.rows.size());
            progress.setLabelText(QStringLiteral("Laying out pages..."));
            while (!other->step(RowsPerSlice)) {
                if (!advance(progress, other->rowsLaidOut(), rows))
                    return;
            }
            progress.setLabelText(QStringLiteral("Printing..."));
            toPrint = other.get();
        }
        int from = 0;
        int to = toPrint->readyPages() - 1;
        if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
            from = std::min(printer.fromPage() - 1, to);
            to = std::min(printer.toPage() - 1, to);
        }
        if (!painter.begin(&printer))
            throw reports::PrinterError(reports::PrinterError::Kind::Device);
        const bool painted =
            report::paintPages(painter, printer, *toPrint, from, to, [&](int done, int total) {
                progress.setLabelText(
                    QStringLiteral("Printing page %1 of %2").arg(done + 1).arg(total));
                return advance(progress, done, total);
            });
        if (!painted) {
            printer.abort();
            painter.end();
            if (toFile)
                QFile::remove(printer.outputFileName()); // never half a document
            return;
        }
        painter.end();
        if (printer.printerState() == QPrinter::Error)
            throw reports::PrinterError(reports::PrinterError::Kind::Device);
        endProgress(progress);
        if (toFile)
            sayWritten(printer.outputFileName());
    } catch (...) {
        if (painter.isActive())
            painter.end();
        endProgress(progress);
        reports::showPrintFailure(std::current_exception());
    }
}

void ReportWindow::exportToPdf()
{
    const QString path = PrintService::current().saveFileName(this, QStringLiteral("Export to PDF"),
                                                              suggestedPath(QStringLiteral(".pdf")),
                                                              QStringLiteral("PDF files (*.pdf)"));
    if (path.isEmpty())
        return;
    const BusyGuard busy(*this);
    QProgressDialog progress(QStringLiteral("Exporting..."), QStringLiteral("Cancel"), 0, 1, this);
    setUpProgress(progress);
    if (!finishLayout(progress))
        return;
    QString reason;
    const report::Written written = report::exportPdf(
        m_definition, *m_layout, path, (strCompany + m_definition.caption).trimmed(), &reason,
        [&](int done, int total) {
            progress.setLabelText(QStringLiteral("Writing page %1 of %2").arg(done + 1).arg(total));
            return advance(progress, done, total);
        });
    endProgress(progress);
    if (written == report::Written::Done)
        sayWritten(path);
    else if (written == report::Written::Failed)
        Msg(exportFailure(path, reason), MsgIcon::Critical);
}

void ReportWindow::exportToCsv()
{
    const QString path = PrintService::current().saveFileName(this, QStringLiteral("Export to CSV"),
                                                              suggestedPath(QStringLiteral(".csv")),
                                                              QStringLiteral("CSV files (*.csv)"));
    if (path.isEmpty())
        return;
    const BusyGuard busy(*this);
    QProgressDialog progress(QStringLiteral("Exporting..."), QStringLiteral("Cancel"), 0, 1, this);
    setUpProgress(progress);
    // Every row, read to the end first.
    if (!finishReading(progress)) {
        endProgress(progress);
        return;
    }
    bool cancelled = false;
    const QString text = report::toCsv(
        m_definition, m_result, [&](int done, int total) { return advance(progress, done, total); },
        &cancelled);
    endProgress(progress);
    if (cancelled)
        return;
    QSaveFile file(path);
    bool written = file.open(QIODevice::WriteOnly);
    if (written) {
        // The byte-order mark lets spreadsheets read the text as UTF-8.
        const QByteArray bytes = "\xEF\xBB\xBF" + text.toUtf8();
        written = file.write(bytes) == bytes.size() && file.commit();
    }
    if (written)
        sayWritten(path);
    else
        Msg(exportFailure(path, file.errorString()), MsgIcon::Critical);
}
