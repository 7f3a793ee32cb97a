#pragma once

#include "ReportLayout.h"
#include "ReportModel.h"

#include <QMainWindow>
#include <QPrinter>

class QComboBox;
class QLabel;
class QPrintPreviewWidget;

// A report's own top-level window: the pages in a preview with paging and
// zoom, Print through the system's print dialog, and export to PDF and CSV.
// Printing and export failures are reported here.
class ReportWindow : public QMainWindow
{
    Q_OBJECT
public:
    ReportWindow(report::Definition definition, report::Result result, QWidget* parent = nullptr);
    ~ReportWindow() override;

    const report::Definition& definition() const { return m_definition; }
    const report::Result& result() const { return m_result; }
    const report::Pages& pages() const { return m_pages; }
    int currentPage() const; // one-based
    int pageCount() const;
    QString pageText() const; // "Page n of N"
    QPrintPreviewWidget* preview() const { return m_preview; }

    void firstPage();
    void previousPage();
    void nextPage();
    void lastPage();
    void print();
    void exportToPdf();
    void exportToCsv();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void paintPreview(QPrinter* printer);
    void goTo(int page);
    void updatePageLabel();
    void applyZoom(int index);

    report::Definition m_definition;
    report::Result m_result;
    report::Pages m_pages;
    QPrinter m_printer;
    QPrintPreviewWidget* m_preview = nullptr;
    QLabel* m_pageLabel = nullptr;
    QComboBox* m_zoom = nullptr;
    bool m_shown = false;
};
