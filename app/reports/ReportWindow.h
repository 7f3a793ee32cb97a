#pragma once

#include "ReportLayout.h"
#include "ReportModel.h"

#include <QDate>
#include <QMainWindow>
#include <QPrinter>
#include <QTimer>
#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QPrintPreviewWidget;
class QProgressBar;
class QProgressDialog;

// A report's own top-level window: the pages in a preview with paging and
// zoom, Print through the system's print dialog, and export to PDF and CSV.
// Printing and export failures are reported here.
//
// The first page shows as soon as it is laid out; the rest are laid out in
// slices from the event loop while the operator reads, the page count growing
// with a progress bar. A result read in slices is read on as the layout needs
// its rows. The preview holds the current page only and the layout only a few
// pages, so a page costs the same to show, and little to keep, at any size of
// report.
class ReportWindow : public QMainWindow
{
    Q_OBJECT
public:
    // Detail rows laid out between two turns of the event loop.
    static constexpr int RowsPerSlice = 150;
    // Rows read at a time when the layout runs out of rows, at most.
    static constexpr int RowsPerRead = 10000;

    // Appends the next rows to a result read in slices (at most the number
    // given), marking it complete at its end; throws when the read fails.
    using RowSource = std::function<void(report::Result& result, int rows)>;

    ReportWindow(report::Definition definition, report::Result result, QWidget* parent = nullptr);
    // A result whose first rows are read and whose other rows come from `more`.
    ReportWindow(report::Definition definition, report::Result result, RowSource more,
                 QWidget* parent = nullptr);
    ~ReportWindow() override;

    const report::Definition& definition() const { return m_definition; }
    const report::Result& result() const { return m_result; }
    // The pages laid out so far; all of them once isLaidOut().
    report::Layout& layout() const { return *m_layout; }
    bool isLaidOut() const { return m_layout->isComplete(); }
    int currentPage() const { return m_current; } // one-based
    int pageCount() const;                        // pages ready to show
    QString pageText() const;                     // "Page n of N", "N+" while growing
    QPrintPreviewWidget* preview() const { return m_preview; }
    // The name Export offers, without its folder: "Open Tickets 2026-12-15.pdf".
    QString exportFileName(const QString& suffix) const;

    void firstPage();
    void previousPage();
    void nextPage();
    void lastPage();
    void zoomIn();
    void zoomOut();
    void print();
    void exportToPdf();
    void exportToCsv();

signals:
    void pageCountChanged(int pages);
    // The window closes: it reads no more rows.
    void closing();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // While a print or export runs (and lets events through for its progress),
    // a close waits for its end, so the window is never deleted under it.
    class BusyGuard
    {
    public:
        explicit BusyGuard(ReportWindow& window);
        ~BusyGuard();
        BusyGuard(const BusyGuard&) = delete;
        BusyGuard& operator=(const BusyGuard&) = delete;

    private:
        ReportWindow& m_window;
    };

    // The constructor's steps, in order.
    void setUpFrame();
    void layOutFirstPage();
    void setUpPreview();
    void setUpToolBar();
    void setUpStatusBar();
    void startShowing();

    void paintPreview(QPrinter* printer);
    // Reads the next rows when the layout waits for them; false when the read
    // failed (the failure shown, the report ends at the rows read).
    bool readOn();
    void layOutSlice();
    void afterSlice();
    // The rest of the layout now, under a progress dialog; false when cancelled.
    bool finishLayout(QProgressDialog& progress);
    // Every row read, under a progress dialog; false when cancelled.
    bool finishReading(QProgressDialog& progress);
    bool advance(QProgressDialog& progress, int value, int maximum);
    void goTo(int page);
    void updatePageLabel();
    void applyZoom(int index);
    void zoomBy(int direction);
    QString suggestedPath(const QString& suffix) const;
    void sayWritten(const QString& path);

    report::Definition m_definition;
    report::Result m_result;
    RowSource m_more;
    int m_readSize = 0; // rows asked for by the last read
    std::unique_ptr<report::Layout> m_layout;
    int m_current = 1;
    int m_lastReady = 0; // pages ready after the last slice
    // The count the page on show was drawn with, which the toolbar shows too.
    QString m_shownCount;
    int m_shownReady = 0;
    QTimer m_slicer;
    QPrinter m_printer;
    QPrintPreviewWidget* m_preview = nullptr;
    QLabel* m_pageLabel = nullptr;
    QComboBox* m_zoom = nullptr;
    QProgressBar* m_layoutProgress = nullptr;
    bool m_shown = false;
    bool m_busy = false;
    bool m_closeWhenDone = false;
};

// A file name from a report's caption and a date, safe on any file system:
// "     Open Tickets Report" and 2026-12-15 give "Open Tickets 2026-12-15.pdf".
QString reportFileName(const QString& caption, const QDate& date, const QString& suffix);
