#pragma once

#include "Statistics.h"

#include <QWidget>
#include <array>
#include <exception>

class QChart;
class QChartView;
class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QTabWidget;
class QTableWidget;

// The help-desk lead's figures for a period: calls opened and closed, the
// backlog, time to close per priority or the breakdown chosen, open tickets
// by age and the ten busiest names, each a chart over its sortable table.
// The numbers are read off this window's thread, each chart shown as soon as
// its own are in; a change of the period or a choice drops the reads still
// running (their results are thrown away when they come).
class frmStatistics : public QWidget
{
    Q_OBJECT
public:
    static constexpr int Charts = 5;
    enum Chart
    {
        Calls,
        Backlog,
        CloseTimes,
        Ages,
        TopTen
    };

    explicit frmStatistics(QWidget* parent = nullptr);
    ~frmStatistics() override;

    // Whether a read of the current choices is still running.
    bool isReading() const { return m_pending > 0; }
    Statistics::Period period() const;

    // Everything a read hands back; only the part of its chart is filled.
    struct Figures
    {
        int generation = 0;
        Chart chart = Calls;
        Statistics::Activity activity;
        Statistics::CloseTimes times;
        Statistics::Ages ages;
        QList<Statistics::NameCount> top;
        std::exception_ptr failure;
    };

private:
    void refresh();
    void periodChosen();
    void startRead(Chart chart);
    void readDone(const Figures& figures);
    void showActivity(const Statistics::Activity& activity);
    void showCloseTimes(const Statistics::CloseTimes& times);
    void showAges(const Statistics::Ages& ages);
    void showTopTen(const QList<Statistics::NameCount>& top);
    void fillTable(Chart chart, const QStringList& headings, const QList<QVariantList>& rows);
    void exportChart();
    void exportTable();
    void print();
    void exitWindow();
    Chart currentChart() const;
    QString periodText() const;
    QString chartTitle(Chart chart) const;
    QString suggestedPath(Chart chart, const QString& suffix) const;
    void sayWritten(const QString& path);

    QComboBox* cboPeriod = nullptr;
    QDateEdit* datFrom = nullptr;
    QDateEdit* datTo = nullptr;
    QComboBox* cboBreakdown = nullptr;
    QComboBox* cboTop = nullptr;
    QTabWidget* tabCharts = nullptr;
    std::array<QChartView*, Charts> m_views{};
    std::array<QTableWidget*, Charts> m_tables{};
    std::array<QLabel*, Charts> m_leftOut{};
    QPushButton* cmdExportChart = nullptr;
    QPushButton* cmdExportTable = nullptr;
    QPushButton* cmdPrint = nullptr;
    QPushButton* cmdExit = nullptr;

    int m_generation = 0;               // of the choices: a new period or a new choice of names
    std::array<int, Charts> m_latest{}; // the one read of each chart still wanted
    int m_pending = 0;                  // reads not yet back, dropped ones included
    bool m_failed = false;              // the current generation's failure was shown
    bool m_settingPeriod = false;
};
