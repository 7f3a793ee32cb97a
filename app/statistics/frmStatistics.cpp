/*
 * Shows five ticket charts, each beside a sortable table, for a period chosen from presets or
 * between two dates. A change of period or choice goes through periodChosen and refresh to
 * startRead, which runs each query on the global thread pool over a connection of its own. The
 * results come back through a QFutureWatcher to readDone. readDone drops results that a newer
 * request has replaced (m_generation and m_latest) and passes the rest to one of the show
 * functions. Each show function builds a new chart, swaps it into its view and fills the table
 * with fillTable. m_pending counts the reads in flight so that the busy pointer lasts until the
 * last one ends. Exporting and printing work on the tab that is shown, using that tab's view and
 * table.
 */
#include "frmStatistics.h"

#include "AppError.h"
#include "DbConnection.h"
#include "FormHelpers.h"
#include "Jobs.h"
#include "PrintService.h"
#include "RegistryNames.h"
#include "ReportCommands.h"
#include "ReportCsv.h"
#include "ReportWindow.h"
#include "Services.h"
#include "modGlobal.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHorizontalBarSeries>
#include <QLabel>
#include <QLineSeries>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPromise>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollBar>
#include <QSplitter>
#include <QStandardPaths>
#include <QSvgGenerator>
#include <QTabWidget>
#include <QTableWidget>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>
#include <memory>

namespace {

// Indexed by Chart, so the order must match the enum and the tab pages built in the constructor;
// the digit after the ampersand gives each tab its own Alt shortcut.
const char* const kTabs[frmStatistics::Charts] = {"&1 Calls", "&2 Backlog", "&3 Time to close",
                                                  "&4 Open by age", "&5 Top ten"};
// Each starting chart gets one of these as its title, and chartTitle uses them for file names and
// document titles.
const char* const kTitles[frmStatistics::Charts] = {
    "Calls opened and closed", "Backlog", "Time to close", "Open tickets by age", "Top ten"};

// Chart labels are drawn as rich text: a stored name must show as typed.
QString plain(const QString& text)
{
    // For example, a department named "R&D <east>" becomes "R&amp;D &lt;east&gt;", which the label
    // then draws as the original text.
    return text.toHtmlEscaped();
}

QString nameOrNone(const QString& name)
{
    // The chart labels and the table cells both use this, so an empty stored name shows as
    // "(none)" in the exported and printed table as well.
    return name.isEmpty() ? QStringLiteral("(none)") : name;
}

QString stepLabel(Statistics::Step step, const Statistics::StepRow& row)
{
    // Month steps are named by month and year; day and week steps are named by the month and day
    // of the step's first day only.
    if (step == Statistics::Step::Month)
        return row.first.toString(QStringLiteral("MMM yyyy"));
    // The year is in the table; on the axis it would leave no room.
    return row.first.toString(QStringLiteral("MM-dd"));
}

QValueAxis* valueAxis(double largest, bool whole)
{
    // Counts get at least 0 to 4, so a chart of all zeros still shows several whole-number ticks;
    // hours get at least 0 to 1. applyNiceNumbers may then widen the range to round tick values.
    auto* axis = new QValueAxis;
    axis->setRange(0, std::max(largest, whole ? 4.0 : 1.0));
    axis->applyNiceNumbers();
    axis->setLabelFormat(whole ? QStringLiteral("%d") : QStringLiteral("%.1f"));
    return axis;
}

// The steps along the bottom: every label would not fit under a month of
// days, so about ten of them are named, each under its own step.
QCategoryAxis* stepAxis(const QStringList& steps)
{
    // Labels sit on the category positions 0 to n-1, and the range of -0.5 to n-0.5 leaves half a
    // step at each end. With no steps the range becomes -0.5 to 0.5 and no label is added.
    auto* axis = new QCategoryAxis;
    axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    axis->setRange(-0.5, std::max<double>(0.5, static_cast<double>(steps.size()) - 0.5));
    // This is the ceiling of n/10. For 31 days every = 4, so labels go under steps 0, 4, …, 28,
    // eight in all; for 10 or fewer steps every step is named.
    const qsizetype every = std::max<qsizetype>(1, (steps.size() + 9) / 10);
    for (qsizetype i = 0; i < steps.size(); i += every)
        axis->append(steps[i], static_cast<double>(i));
    axis->setGridLineVisible(false);
    return axis;
}

QChart* newChart(const QString& title)
{
    auto* chart = new QChart;
    chart->setTitle(title);
    // Charts are rebuilt on every read and rendered straight into files and onto paper, so
    // animation is switched off.
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->legend()->setAlignment(Qt::AlignBottom);
    return chart;
}

Statistics::Group breakdownGroup(int index)
{
    static const Statistics::Group groups[] = {
        Statistics::Group::Priority, Statistics::Group::Technician, Statistics::Group::Department,
        Statistics::Group::Location};
    // The order matches the items of cboBreakdown; the clamp maps an index of -1 (no current item)
    // to Priority.
    return groups[std::clamp(index, 0, 3)];
}

Statistics::Group topGroup(int index)
{
    static const Statistics::Group groups[] = {
        Statistics::Group::Department, Statistics::Group::Location, Statistics::Group::Caller};
    // The order matches the items of cboTop; a -1 index maps to Department.
    return groups[std::clamp(index, 0, 2)];
}

QTableWidgetItem* cell(const QVariant& value)
{
    // DisplayRole holds the QVariant itself, so int and double cells compare as numbers once
    // sorting is on; a number held as text would sort "10" before "9".
    auto* item = new QTableWidgetItem;
    // Numbers sort as numbers; texts are shown as stored, never as markup.
    item->setData(Qt::DisplayRole, value);
    // The table can be selected but not edited; without the editable flag no edit trigger could
    // open an editor.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    // Anything that is not a string is taken as a number and right-aligned.
    if (value.typeId() != QMetaType::QString)
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

} // namespace

// Builds the choices, one page per chart and the buttons, sets the first period without reading,
// and then defers the first read to the event loop.
frmStatistics::frmStatistics(QWidget* parent) : QWidget(parent)
{
    setObjectName(RegistryName::Window::Statistics);
    // The window is destroyed when it closes. That also destroys the pending watchers, which are
    // its children, and the destructor depends on this.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Statistics"));

    cboPeriod = new QComboBox(this);
    cboPeriod->setObjectName(QStringLiteral("cboPeriod"));
    cboPeriod->addItems({QStringLiteral("This week"), QStringLiteral("Last 4 weeks"),
                         QStringLiteral("This quarter"), QStringLiteral("Last 12 months"),
                         QStringLiteral("Between two dates")});
    // Starts on "Last 4 weeks". Indexes 0–3 are cast to Statistics::Preset in periodChosen, and
    // index 4 is the manual range.
    cboPeriod->setCurrentIndex(1);
    datFrom = new QDateEdit(this);
    datFrom->setObjectName(QStringLiteral("datFrom"));
    datTo = new QDateEdit(this);
    datTo->setObjectName(QStringLiteral("datTo"));
    for (QDateEdit* box : {datFrom, datTo}) {
        box->setCalendarPopup(true);
        box->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    }
    cboBreakdown = new QComboBox(this);
    cboBreakdown->setObjectName(QStringLiteral("cboBreakdown"));
    cboBreakdown->addItems({QStringLiteral("Priority"), QStringLiteral("Technician"),
                            QStringLiteral("Department"), QStringLiteral("Location")});
    cboTop = new QComboBox(this);
    cboTop->setObjectName(QStringLiteral("cboTop"));
    cboTop->addItems(
        {QStringLiteral("Department"), QStringLiteral("Location"), QStringLiteral("Caller")});

    // The buddy makes each ampersand mnemonic move focus to its control; plain text keeps the
    // label from being read as markup.
    const auto caption = [this](const char* text, QWidget* buddy) {
        auto* label = new QLabel(QString::fromLatin1(text), this);
        label->setTextFormat(Qt::PlainText);
        label->setBuddy(buddy);
        return label;
    };
    auto* choices = new QGridLayout;
    choices->addWidget(caption("&Period:", cboPeriod), 0, 0);
    choices->addWidget(cboPeriod, 0, 1);
    choices->addWidget(caption("&From:", datFrom), 0, 2);
    choices->addWidget(datFrom, 0, 3);
    choices->addWidget(caption("&To:", datTo), 0, 4);
    choices->addWidget(datTo, 0, 5);
    choices->addWidget(caption("Break&down:", cboBreakdown), 1, 0);
    choices->addWidget(cboBreakdown, 1, 1);
    choices->addWidget(caption("Top ten b&y:", cboTop), 1, 2);
    choices->addWidget(cboTop, 1, 3);
    // The empty seventh column takes the extra width, so the controls stay packed on the left.
    choices->setColumnStretch(6, 1);

    tabCharts = new QTabWidget(this);
    tabCharts->setObjectName(QStringLiteral("tabCharts"));
    for (int c = 0; c < Charts; ++c) {
        // The chart with its left-out line on the left, its table beside it.
        auto* page = new QSplitter(Qt::Horizontal);
        page->setObjectName(QStringLiteral("page%1").arg(c + 1));
        page->setChildrenCollapsible(false);
        auto* left = new QWidget(page);
        auto* leftLayout = new QVBoxLayout(left);
        leftLayout->setContentsMargins(0, 0, 0, 0);
        // A placeholder chart with only a title. The first show call for this tab replaces and
        // deletes it.
        m_views[c] = new QChartView(newChart(QString::fromLatin1(kTitles[c])), left);
        m_views[c]->setObjectName(QStringLiteral("chart%1").arg(c + 1));
        m_views[c]->setRenderHint(QPainter::Antialiasing);
        m_views[c]->setMinimumSize(360, 300);
        m_views[c]->setFocusPolicy(Qt::NoFocus);
        // The note under the chart that tells how many tickets the figures left out.
        m_leftOut[c] = plainLabel(QString(), left);
        m_leftOut[c]->setObjectName(QStringLiteral("leftOut%1").arg(c + 1));
        m_leftOut[c]->setWordWrap(true);
        leftLayout->addWidget(m_views[c], 1);
        leftLayout->addWidget(m_leftOut[c]);
        m_tables[c] = new QTableWidget(page);
        m_tables[c]->setObjectName(QStringLiteral("table%1").arg(c + 1));
        m_tables[c]->setEditTriggers(QAbstractItemView::NoEditTriggers);
        m_tables[c]->setSelectionBehavior(QAbstractItemView::SelectRows);
        m_tables[c]->verticalHeader()->hide();
        // Row height is the font height plus 8 pixels of padding.
        m_tables[c]->verticalHeader()->setDefaultSectionSize(m_tables[c]->fontMetrics().height() +
                                                             8);
        m_tables[c]->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
        m_tables[c]->horizontalHeader()->setStretchLastSection(true);
        // Tab leaves the table instead of stepping through its cells, which keeps the focus chain
        // described below.
        m_tables[c]->setTabKeyNavigation(false);
        m_tables[c]->setMinimumWidth(240);
        page->addWidget(left);
        page->addWidget(m_tables[c]);
        // The chart takes any extra width; the table keeps the minimum width that fillTable sets
        // from its contents.
        page->setStretchFactor(0, 1);
        page->setStretchFactor(1, 0);
        tabCharts->addTab(page, QString::fromLatin1(kTabs[c]));
    }

    const auto button = [this](const char* name, const char* text) {
        auto* b = new QPushButton(QString::fromLatin1(text), this);
        b->setObjectName(QString::fromLatin1(name));
        // No button becomes the default one, so Enter in a combo or date box presses nothing.
        b->setAutoDefault(false);
        return b;
    };
    cmdExportChart = button("cmdExportChart", "Export &Chart...");
    cmdExportTable = button("cmdExportTable", "Export T&able...");
    cmdPrint = button("cmdPrint", "P&rint...");
    cmdExit = button("cmdExit", "e&Xit");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {cmdExportChart, cmdExportTable, cmdPrint, cmdExit})
        buttons->addWidget(b);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(choices);
    layout->addWidget(tabCharts, 1);
    layout->addLayout(buttons);

    // Tab goes as the controls were made: the choices, the chart's tab and
    // table, the buttons (reordering would tear the chain at the hidden tabs).

    connect(cboPeriod, &QComboBox::currentIndexChanged, this, &frmStatistics::periodChosen);
    // A change to either date re-reads every chart. During preset changes, the m_settingPeriod
    // flag stops refresh from acting on these signals.
    connect(datFrom, &QDateEdit::dateChanged, this, &frmStatistics::refresh);
    connect(datTo, &QDateEdit::dateChanged, this, &frmStatistics::refresh);
    // A change of breakdown or top-ten grouping re-reads only its own chart, and it does not reset
    // m_failed as refresh does.
    connect(cboBreakdown, &QComboBox::currentIndexChanged, this, [this] { startRead(CloseTimes); });
    connect(cboTop, &QComboBox::currentIndexChanged, this, [this] { startRead(TopTen); });
    connect(cmdExportChart, &QPushButton::clicked, this, &frmStatistics::exportChart);
    connect(cmdExportTable, &QPushButton::clicked, this, &frmStatistics::exportTable);
    connect(cmdPrint, &QPushButton::clicked, this, &frmStatistics::print);
    connect(cmdExit, &QPushButton::clicked, this, &frmStatistics::exitWindow);
    // Escape leaves the window the same way the Exit button does.
    exitOnEscape(this, [this] { exitWindow(); });

    // While the flag is true, the refresh at the end of periodChosen returns at once. The dates
    // are set, but nothing is read until the deferred call below.
    m_settingPeriod = true;
    periodChosen();
    m_settingPeriod = false;
    keepDesignedSize(this, QSize(980, 640));
    // The first read starts once the opening command is over (it ends with
    // the normal pointer).
    QTimer::singleShot(0, this, [this] {
        cboPeriod->setFocus();
        refresh();
    });
}

// The watchers are children of this window and their finished handlers use it as context. Once the
// window is destroyed, those handlers never run, and neither does the m_pending decrement that
// would restore the pointer.
frmStatistics::~frmStatistics()
{
    // Closed mid-read: the reads finish on their own; the pointer must not
    // stay busy.
    if (m_pending > 0)
        Cursor::normal();
}

// Used in chart titles as "from to", with both dates in ISO format.
QString frmStatistics::periodText() const
{
    return QStringLiteral("%1 to %2")
        .arg(datFrom->date().toString(Qt::ISODate), datTo->date().toString(Qt::ISODate));
}

// The period comes straight from the two date boxes. refresh and startRead check isValid, which
// the refresh message ties to the first day not being after the last.
Statistics::Period frmStatistics::period() const
{
    return {datFrom->date(), datTo->date()};
}

void frmStatistics::periodChosen()
{
    // Index 4 is "Between two dates", the only choice that allows the dates to be typed.
    const bool between = cboPeriod->currentIndex() == 4;
    datFrom->setEnabled(between);
    datTo->setEnabled(between);
    if (!between) {
        // Saves the caller's flag and restores it afterwards, so a call made during the
        // constructor (flag already true) keeps it true.
        const bool setting = m_settingPeriod;
        m_settingPeriod = true;
        // Setting both dates fires dateChanged twice. The raised flag turns both of those
        // refreshes into no-ops, so only the single refresh at the end reads.
        const Statistics::Period p =
            Statistics::preset(static_cast<Statistics::Preset>(cboPeriod->currentIndex()),
                               Clock::current().now().date());
        datFrom->setDate(p.from);
        datTo->setDate(p.to);
        m_settingPeriod = setting;
    }
    // This runs even when the dates did not change, as when switching to "Between two dates".
    refresh();
}

void frmStatistics::refresh()
{
    if (m_settingPeriod)
        return;
    // One change of period starts a new round of error reporting, so the first failure in it shows
    // a box again.
    m_failed = false;
    if (!period().isValid()) {
        // Only the four charts that depend on the period are cleared and given the message. The
        // age chart measures open tickets against the current time, so it is still read.
        for (int c : {Calls, Backlog, CloseTimes, TopTen}) {
            m_views[c]->chart()->removeAllSeries();
            m_tables[c]->setRowCount(0);
            m_leftOut[c]->setText(
                QStringLiteral("The period's first day must not be after its last."));
        }
        startRead(Ages);
        return;
    }
    startRead(Calls); // the calls and the backlog come from one read
    startRead(CloseTimes);
    startRead(Ages);
    startRead(TopTen);
}

void frmStatistics::startRead(Chart chart)
{
    // Returns before the pointer or generation is touched. Charts that depend on the period keep
    // whatever the invalid-period message or the last read left.
    if (chart != Ages && !period().isValid())
        return;
    // The first read in flight sets the busy pointer; the handler below restores it when the count
    // falls back to zero.
    if (m_pending++ == 0)
        Cursor::busy();
    Figures request;
    // Each request gets a fresh generation, and m_latest keeps the newest for each chart, with
    // Backlog folded into Calls. If generations 1 and 5 are both reading Calls, generation 1 is
    // dropped in readDone whichever of the two finishes first.
    request.generation = ++m_generation;
    m_latest[chart == Backlog ? Calls : chart] = m_generation;
    request.chart = chart;
    // Every input is read from the widgets here, on the GUI thread. The worker gets only copies
    // and never touches a widget.
    const Statistics::Period span = period();
    const Statistics::Group breakdown = breakdownGroup(cboBreakdown->currentIndex());
    const Statistics::Group top = topGroup(cboTop->currentIndex());
    const QDateTime now = Clock::current().now();
    const QString folder = Jobs::programFolder();

    // The watcher belongs to the window and is released with deleteLater once its result has been
    // handled.
    auto* watcher = new QFutureWatcher<Figures>(this);
    connect(watcher, &QFutureWatcher<Figures>::finished, this, [this, watcher] {
        watcher->deleteLater();
        QFuture<Figures> future = watcher->future();
        // readDone runs only when the promise delivered a result; the pending count is lowered in
        // either case.
        if (future.resultCount() > 0)
            readDone(future.result());
        if (--m_pending == 0)
            Cursor::normal();
    });
    // The thread pool copies the callable, and a QPromise cannot be copied, so a shared pointer
    // carries it. The promise stays alive until the task ends, even if the window has gone.
    auto promise = std::make_shared<QPromise<Figures>>();
    watcher->setFuture(promise->future());
    QThreadPool::globalInstance()->start(
        [promise, request, span, breakdown, top, now, folder]() mutable {
            promise->start();
            try {
                // Each read opens its own connection in the worker from the program folder, so the
                // four reads of one refresh can run at the same time.
                auto db = Statistics::connect(folder);
                switch (request.chart) {
                case Calls:
                case Backlog:
                    request.activity = Statistics::activity(*db, span);
                    break;
                case CloseTimes:
                    request.times = Statistics::closeTimes(*db, span, breakdown);
                    break;
                case Ages:
                    request.ages = Statistics::openAges(*db, now);
                    break;
                case TopTen:
                    request.top = Statistics::topTen(*db, span, top);
                    break;
                }
                db->close();
            } catch (...) {
                request.failure = std::current_exception();
            }
            // A result is added whether the read succeeded or failed, so the watcher always gets
            // Figures with either data or a failure.
            promise->addResult(std::move(request));
            promise->finish();
        });
}

void frmStatistics::readDone(const Figures& figures)
{
    if (figures.generation != m_latest[figures.chart == Backlog ? Calls : figures.chart])
        return; // the period or the choice changed meanwhile
    if (figures.failure) {
        // One box for the reads of one change, however many of them fail.
        if (m_failed)
            return;
        m_failed = true;
        QString reason;
        try {
            // Rethrowing the stored exception is how its type and text are recovered on the GUI
            // thread.
            std::rethrow_exception(figures.failure);
        } catch (const AppError& error) {
            reason = error.description();
        } catch (const std::exception& error) {
            reason = QString::fromLocal8Bit(error.what());
        }
        // The chart keeps its previous figures; nothing is cleared on failure.
        Msg(QStringLiteral("The statistics could not be read. %1").arg(reason), MsgIcon::Critical);
        return;
    }
    switch (figures.chart) {
    case Calls:
    case Backlog:
        showActivity(figures.activity);
        break;
    case CloseTimes:
        showCloseTimes(figures.times);
        break;
    case Ages:
        showAges(figures.ages);
        break;
    case TopTen:
        showTopTen(figures.top);
        break;
    }
}

// Fills the table for one chart with one cell per value and widens it to fit. Each row is expected
// to have one value per heading.
void frmStatistics::fillTable(Chart chart, const QStringList& headings,
                              const QList<QVariantList>& rows)
{
    QTableWidget* table = m_tables[chart];
    // With sorting on, setItem can move a row while it is being filled, scattering its cells.
    // Sorting is turned off for the fill and turned back on afterwards, which re-sorts by the
    // current sort column.
    table->setSortingEnabled(false);
    // clear removes the headers as well as the items, so the column count and headings are set
    // again.
    table->clear();
    table->setColumnCount(static_cast<int>(headings.size()));
    table->setHorizontalHeaderLabels(headings);
    table->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].size(); ++c)
            table->setItem(r, c, cell(rows[r][c]));
    table->setSortingEnabled(true);
    // The table as wide as its columns need, the chart the rest.
    int need = 2 * table->frameWidth() + table->verticalScrollBar()->sizeHint().width() + 4;
    const QFontMetrics metrics = table->fontMetrics();
    for (int c = 0; c < table->columnCount(); ++c) {
        int widest = table->horizontalHeader()->sectionSizeHint(c);
        for (int r = 0; r < table->rowCount(); ++r)
            widest = std::max(widest, metrics.horizontalAdvance(table->item(r, c)->text()) + 16);
        need += widest;
    }
    table->setMinimumWidth(std::clamp(need, 240, 460));
}

// One activity read feeds two tabs: opened and closed bars per step for Calls, and the open count
// at each step's end for Backlog.
void frmStatistics::showActivity(const Statistics::Activity& activity)
{
    QStringList steps;
    auto* opened = new QBarSet(QStringLiteral("Opened"));
    auto* closed = new QBarSet(QStringLiteral("Closed"));
    auto* open = new QLineSeries;
    open->setName(QStringLiteral("Open at the end"));
    // Markers are drawn only up to 31 points; beyond that the line is drawn alone.
    open->setPointsVisible(activity.rows.size() <= 31);
    QList<QVariantList> callRows;
    QList<QVariantList> backlogRows;
    double most = 0;
    double mostOpen = 0;
    for (int i = 0; i < activity.rows.size(); ++i) {
        const Statistics::StepRow& row = activity.rows[i];
        steps.append(stepLabel(activity.step, row));
        *opened << static_cast<double>(row.opened);
        *closed << static_cast<double>(row.closed);
        // The x value is the step index, which matches the category positions that stepAxis
        // labels.
        open->append(i, static_cast<double>(row.openAtEnd));
        // The bar axis scales to the largest opened or closed count; the line has its own scale in
        // mostOpen.
        most = std::max({most, static_cast<double>(row.opened), static_cast<double>(row.closed)});
        mostOpen = std::max(mostOpen, static_cast<double>(row.openAtEnd));
        const QString first = row.first.toString(Qt::ISODate);
        const QString last = row.last.toString(Qt::ISODate);
        callRows.append({first, last, row.opened, row.closed});
        // The backlog row is dated by the step's last day because the count is taken at the end of
        // the step.
        backlogRows.append({last, row.openAtEnd});
    }
    const QString span = periodText();
    const char* per = activity.step == Statistics::Step::Day    ? "day"
                      : activity.step == Statistics::Step::Week ? "week"
                                                                : "month";

    QChart* calls = newChart(
        QStringLiteral("Calls opened and closed per %1, %2").arg(QLatin1String(per), span));
    auto* bars = new QBarSeries;
    bars->append(opened);
    bars->append(closed);
    calls->addSeries(bars);
    QCategoryAxis* axisX = stepAxis(steps);
    // Each chart gets its own axes from a separate stepAxis call, because an axis can belong to
    // one chart only.
    calls->addAxis(axisX, Qt::AlignBottom);
    bars->attachAxis(axisX);
    QValueAxis* axisY = valueAxis(most, true);
    axisY->setTitleText(QStringLiteral("Tickets"));
    calls->addAxis(axisY, Qt::AlignLeft);
    bars->attachAxis(axisY);
    // setChart releases the old chart to the caller instead of deleting it, so it is deleted here
    // after the swap.
    QChart* old = m_views[Calls]->chart();
    m_views[Calls]->setChart(calls);
    delete old;
    fillTable(Calls,
              {QStringLiteral("From"), QStringLiteral("To"), QStringLiteral("Opened"),
               QStringLiteral("Closed")},
              callRows);
    m_leftOut[Calls]->setText(QString());
    // The calls tab leaves nothing out, so its note is hidden; the backlog note is set on every
    // read.
    m_leftOut[Calls]->setVisible(false);

    QChart* backlog = newChart(
        QStringLiteral("Open tickets at the end of each %1, %2").arg(QLatin1String(per), span));
    backlog->addSeries(open);
    QCategoryAxis* backlogX = stepAxis(steps);
    backlog->addAxis(backlogX, Qt::AlignBottom);
    open->attachAxis(backlogX);
    QValueAxis* backlogY = valueAxis(mostOpen, true);
    backlogY->setTitleText(QStringLiteral("Open tickets"));
    backlog->addAxis(backlogY, Qt::AlignLeft);
    open->attachAxis(backlogY);
    old = m_views[Backlog]->chart();
    m_views[Backlog]->setChart(backlog);
    delete old;
    fillTable(Backlog, {QStringLiteral("At the end of"), QStringLiteral("Open")}, backlogRows);
    m_leftOut[Backlog]->setText(
        QStringLiteral("Left out: %1 closed ticket(s) whose dates cannot be used (no close time, "
                       "or a close before the call).")
            .arg(activity.leftOut));
}

void frmStatistics::showCloseTimes(const Statistics::CloseTimes& times)
{
    QStringList groups;
    auto* median = new QBarSet(QStringLiteral("Median (hours)"));
    auto* p90 = new QBarSet(QStringLiteral("90th percentile (hours)"));
    QList<QVariantList> rows;
    double most = 0;
    for (const Statistics::CloseTimeRow& row : times.rows) {
        // The chart label is escaped because it is drawn as rich text; the table below gets the
        // unescaped name.
        groups.append(plain(nameOrNone(row.group)));
        *median << row.medianHours;
        *p90 << row.p90Hours;
        // The axis is scaled by the 90th-percentile values alone.
        most = std::max(most, row.p90Hours);
        // The table rounds to one decimal, while the bars use the exact values. For example,
        // 12.345 becomes 123.45, rounds to 123, and shows as 12.3.
        rows.append({nameOrNone(row.group), row.tickets, std::round(row.medianHours * 10) / 10,
                     std::round(row.p90Hours * 10) / 10});
    }
    // The combo text serves as the table heading and, lowercased, in the title, as in "per
    // technician".
    const QString by = cboBreakdown->currentText();
    QChart* chart =
        newChart(QStringLiteral("Time to close per %1, %2").arg(by.toLower(), periodText()));
    auto* bars = new QBarSeries;
    bars->append(median);
    bars->append(p90);
    chart->addSeries(bars);
    auto* axisX = new QBarCategoryAxis;
    axisX->append(groups);
    // With more than six groups the labels are tilted so that they do not overlap.
    axisX->setLabelsAngle(groups.size() > 6 ? -45 : 0);
    chart->addAxis(axisX, Qt::AlignBottom);
    bars->attachAxis(axisX);
    // Hours are fractional, so the axis gets one decimal and a minimum top of 1.
    QValueAxis* axisY = valueAxis(most, false);
    axisY->setTitleText(QStringLiteral("Hours"));
    chart->addAxis(axisY, Qt::AlignLeft);
    bars->attachAxis(axisY);
    QChart* old = m_views[CloseTimes]->chart();
    m_views[CloseTimes]->setChart(chart);
    delete old;
    fillTable(CloseTimes,
              {by, QStringLiteral("Closed"), QStringLiteral("Median (h)"),
               QStringLiteral("90th pct. (h)")},
              rows);
    m_leftOut[CloseTimes]->setText(
        QStringLiteral("Left out: %1 closed ticket(s) whose dates cannot be used (no close time, "
                       "or a close before the call).")
            .arg(times.leftOut));
}

void frmStatistics::showAges(const Statistics::Ages& ages)
{
    QStringList bands;
    auto* set = new QBarSet(QStringLiteral("Open tickets"));
    QList<QVariantList> rows;
    double most = 0;
    // The number of bands is fixed by Statistics::Ages::Bands, so the chart always has the same
    // categories, including empty ones.
    for (int band = 0; band < Statistics::Ages::Bands; ++band) {
        bands.append(plain(Statistics::ageBandName(band)));
        *set << static_cast<double>(ages.tickets[band]);
        most = std::max(most, static_cast<double>(ages.tickets[band]));
        rows.append({Statistics::ageBandName(band), ages.tickets[band]});
    }
    // The ages are measured against the time the read started, not against the chosen period.
    QChart* chart = newChart(QStringLiteral("Open tickets by age now"));
    auto* bars = new QBarSeries;
    bars->append(set);
    chart->addSeries(bars);
    auto* axisX = new QBarCategoryAxis;
    axisX->append(bands);
    chart->addAxis(axisX, Qt::AlignBottom);
    bars->attachAxis(axisX);
    QValueAxis* axisY = valueAxis(most, true);
    axisY->setTitleText(QStringLiteral("Tickets"));
    chart->addAxis(axisY, Qt::AlignLeft);
    bars->attachAxis(axisY);
    QChart* old = m_views[Ages]->chart();
    m_views[Ages]->setChart(chart);
    delete old;
    fillTable(Ages, {QStringLiteral("Age"), QStringLiteral("Open tickets")}, rows);
    m_leftOut[Ages]->setText(
        QStringLiteral("Left out: %1 open ticket(s) without a usable call date and time, or "
                       "called later than now.")
            .arg(ages.leftOut));
}

void frmStatistics::showTopTen(const QList<Statistics::NameCount>& top)
{
    QStringList names;
    auto* set = new QBarSet(QStringLiteral("Calls"));
    QList<QVariantList> rows;
    double most = 0;
    // The busiest at the top: horizontal bars run from the bottom up.
    for (auto it = top.crbegin(); it != top.crend(); ++it) {
        names.append(plain(nameOrNone(it->name)));
        *set << static_cast<double>(it->calls);
        most = std::max(most, static_cast<double>(it->calls));
    }
    for (const Statistics::NameCount& row : top)
        rows.append({nameOrNone(row.name), row.calls});
    const QString by = cboTop->currentText();
    QChart* chart = newChart(
        QStringLiteral("The ten %1s with the most calls, %2").arg(by.toLower(), periodText()));
    auto* bars = new QHorizontalBarSeries;
    bars->append(set);
    chart->addSeries(bars);
    auto* axisY = new QBarCategoryAxis;
    axisY->append(names);
    chart->addAxis(axisY, Qt::AlignLeft);
    bars->attachAxis(axisY);
    QValueAxis* axisX = valueAxis(most, true);
    axisX->setTitleText(QStringLiteral("Calls"));
    chart->addAxis(axisX, Qt::AlignBottom);
    bars->attachAxis(axisX);
    // A single bar set needs no legend.
    chart->legend()->hide();
    QChart* old = m_views[TopTen]->chart();
    m_views[TopTen]->setChart(chart);
    delete old;
    fillTable(TopTen, {by, QStringLiteral("Calls")}, rows);
    // The top ten leaves nothing out, so its note is hidden.
    m_leftOut[TopTen]->setVisible(false);
}

frmStatistics::Chart frmStatistics::currentChart() const
{
    // The clamp maps an index of -1 (no current tab) to the first chart.
    return static_cast<Chart>(std::clamp(tabCharts->currentIndex(), 0, Charts - 1));
}

QString frmStatistics::chartTitle(Chart chart) const
{
    // Used for suggested file names, SVG and PDF titles, and the print job name.
    return QStringLiteral("Statistics %1").arg(QString::fromLatin1(kTitles[chart]));
}

QString frmStatistics::suggestedPath(Chart chart, const QString& suffix) const
{
    // Tries the last export folder first, then Documents, then the home folder when the earlier
    // ones are empty.
    QString folder = reports::lastExportFolder();
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty())
        folder = QDir::homePath();
    // reportFileName builds the file name from the title, today's date and the suffix.
    return QDir(folder).filePath(
        reportFileName(chartTitle(chart), Clock::current().now().date(), suffix));
}

void frmStatistics::sayWritten(const QString& path)
{
    // Remembering the folder makes the next suggestion in suggestedPath start there.
    reports::rememberExportFolder(QFileInfo(path).absolutePath());
    Msg(QStringLiteral("The statistics were written to %1").arg(QDir::toNativeSeparators(path)),
        MsgIcon::Information);
}

void frmStatistics::exportChart()
{
    const Chart chart = currentChart();
    QString path = PrintService::current().saveFileName(
        this, QStringLiteral("Export Chart"), suggestedPath(chart, QStringLiteral(".png")),
        QStringLiteral("PNG images (*.png);;SVG drawings (*.svg);;PDF documents (*.pdf)"));
    if (path.isEmpty())
        return;
    // A name without one of the three suffixes gets ".png" added. "calls.txt" becomes
    // "calls.txt.png", while "calls.SVG" is kept because the comparison is in lowercase.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix != QLatin1String("svg") && suffix != QLatin1String("pdf") &&
        suffix != QLatin1String("png"))
        path += QStringLiteral(".png");
    QChartView* view = m_views[chart];
    // Drawn at a size of its own, so that the file does not depend on how
    // large the window happens to be.
    const QSize size(1200, 750);
    const QSize shown = view->size();
    // The view is resized only while it is being drawn; it is restored below whether or not the
    // file was written.
    view->resize(size);
    bool written = false;
    QString reason;
    if (path.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive)) {
        // The SVG goes to a ".part" file first. The generator writes it when the painter ends
        // inside the inner block, and only then is it renamed over the target.
        const QString temporary = path + QStringLiteral(".part");
        {
            QSvgGenerator svg;
            svg.setFileName(temporary);
            svg.setSize(size);
            svg.setViewBox(QRect(QPoint(0, 0), size));
            svg.setTitle(chartTitle(chart));
            QPainter painter;
            written = painter.begin(&svg);
            if (written) {
                view->render(&painter, QRectF(QPointF(0, 0), size));
                written = painter.end();
            }
        }
        // QFile::rename refuses to replace an existing file, so the old one is removed first. SVG
        // failures carry no reason text.
        QFile::remove(path);
        written = written && QFile::rename(temporary, path);
        if (!written)
            QFile::remove(temporary);
    } else if (path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)) {
        // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
        // write leaves an existing file untouched.
        QSaveFile file(path);
        written = file.open(QIODevice::WriteOnly);
        if (written) {
            QPdfWriter pdf(&file);
            pdf.setTitle(chartTitle(chart));
            pdf.setPageSize(QPageSize(QPageSize::Letter));
            pdf.setPageOrientation(QPageLayout::Landscape);
            // The whole view is scaled into the page viewport of a landscape Letter page, so its
            // shape follows the page, not the 1200×750 size.
            pdf.setResolution(144);
            QPainter painter(&pdf);
            const QRect page = painter.viewport();
            view->render(&painter, QRectF(page), view->rect());
            painter.end();
            written = file.commit();
        }
        reason = file.errorString();
    } else {
        // Twice the pixels at a device pixel ratio of 2: the chart is laid out at 1200×750 and
        // stored as 2400×1500. The white fill gives the otherwise uninitialized image a
        // background.
        QImage image(size * 2, QImage::Format_ARGB32);
        image.setDevicePixelRatio(2);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            view->render(&painter, QRectF(QPointF(0, 0), size));
        }
        QSaveFile file(path);
        // Each step runs only if the one before succeeded; commit is what replaces the target
        // file.
        written = file.open(QIODevice::WriteOnly) && image.save(&file, "PNG") && file.commit();
        reason = file.errorString();
    }
    view->resize(shown);
    if (written)
        sayWritten(path);
    else
        Msg(QStringLiteral("Export Error: the chart could not be written to %1. %2")
                .arg(path, reason),
            MsgIcon::Critical);
}

void frmStatistics::exportTable()
{
    const Chart chart = currentChart();
    const QString path = PrintService::current().saveFileName(
        this, QStringLiteral("Export to CSV"), suggestedPath(chart, QStringLiteral(".csv")),
        QStringLiteral("CSV files (*.csv)"));
    if (path.isEmpty())
        return;
    const QTableWidget* table = m_tables[chart];
    QString text;
    QStringList line;
    // Every header and cell goes through csvCell, and each line ends in CRLF.
    for (int c = 0; c < table->columnCount(); ++c)
        line.append(report::csvCell(table->horizontalHeaderItem(c)->text()));
    text += line.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    for (int r = 0; r < table->rowCount(); ++r) {
        line.clear();
        for (int c = 0; c < table->columnCount(); ++c)
            line.append(report::csvCell(table->item(r, c) ? table->item(r, c)->text() : QString()));
        text += line.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    }
    QSaveFile file(path);
    bool written = file.open(QIODevice::WriteOnly);
    if (written) {
        // The byte-order mark lets spreadsheets read the text as UTF-8.
        const QByteArray bytes = "\xEF\xBB\xBF" + text.toUtf8();
        // Succeeds only if every byte was written and the commit replaced the file.
        written = file.write(bytes) == bytes.size() && file.commit();
    }
    if (written)
        sayWritten(path);
    else
        Msg(QStringLiteral("Export Error: the table could not be written to %1. %2")
                .arg(path, file.errorString()),
            MsgIcon::Critical);
}

void frmStatistics::print()
{
    const Chart chart = currentChart();
    PrintService& service = PrintService::current();
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(QPageLayout::Landscape);
    printer.setDocName(chartTitle(chart));
    // With no printer available, output goes to a PDF at the suggested path.
    if (!service.hasPrinter()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(suggestedPath(chart, QStringLiteral(".pdf")));
    }
    // The job stops here if setUpPrinter returns false.
    if (!service.setUpPrinter(printer, this))
        return;
    QPainter painter;
    if (!painter.begin(&printer)) {
        Msg(QStringLiteral("The statistics could not be printed."), MsgIcon::Critical);
        return;
    }
    // The chart on the first page, its table on the pages after it.
    const QRect page = painter.viewport();
    QChartView* view = m_views[chart];
    // The chart is scaled to fill the first page's viewport.
    view->render(&painter, QRectF(page), view->rect());
    const QTableWidget* table = m_tables[chart];
    QFont font(QStringLiteral("Liberation Sans"), 10);
    painter.setFont(font);
    const int lineHeight = painter.fontMetrics().height() * 3 / 2;
    // The page width is split evenly among the columns. With a 3000-unit page and four columns,
    // each is 750 wide and its text is elided to fit 742; the minimum of 1 avoids dividing by
    // zero.
    const int columns = std::max(1, table->columnCount());
    const int width = page.width() / columns;
    // Starting at the bottom of the page makes the first row, the header, begin a new page, so the
    // table never shares a page with the chart.
    int y = page.height();
    const auto row = [&](const QStringList& cells, bool bold) {
        // A new page starts whenever the next row would run past the bottom.
        if (y + lineHeight > page.height()) {
            printer.newPage();
            y = 0;
        }
        // The font is set for every row because only the header row is bold.
        font.setBold(bold);
        painter.setFont(font);
        for (int c = 0; c < cells.size(); ++c)
            painter.drawText(QRect(c * width, y, width - 8, lineHeight),
                             Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                             painter.fontMetrics().elidedText(cells[c], Qt::ElideRight, width - 8));
        y += lineHeight;
    };
    QStringList cells;
    for (int c = 0; c < table->columnCount(); ++c)
        cells.append(table->horizontalHeaderItem(c)->text());
    row(cells, true);
    for (int r = 0; r < table->rowCount(); ++r) {
        cells.clear();
        for (int c = 0; c < table->columnCount(); ++c)
            cells.append(table->item(r, c) ? table->item(r, c)->text() : QString());
        row(cells, false);
    }
    painter.end();
    // A confirmation is given only when a PDF file was written; a paper print gets none.
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty())
        sayWritten(printer.outputFileName());
}

void frmStatistics::exitWindow()
{
    // The Exit button and Escape both close the window through this call.
    UnloadWindow(this);
}
