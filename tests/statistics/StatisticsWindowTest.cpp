/*
 * Drives the statistics window inside the main window over a few tickets written straight into the
 * test installation's database, and checks its period, tables, exports and messages. The fixture's
 * members put fakes in place of the clock, help, messages and printing for each test's lifetime,
 * and SetUp shows and activates the main window. Each test seeds tickets with add or addDesk
 * first, then opens the window through the Reports menu. It calls settle after every change so the
 * window's reads have ended before any table is read. Tables and their left-out labels are found
 * by object name and chart number, 1 to 5.
 */
#include "FakeClock.h"
#include "FakeHelpLauncher.h"
#include "RegistryNames.h"
#include "ReportFixture.h"
#include "ScriptedMessages.h"
#include "TestInstallation.h"
#include "frmMain.h"
#include "frmStatistics.h"
#include "modGlobal.h"

#include <QAction>
#include <QApplication>
#include <QChartView>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

// The statistics window in the main window, driven by keys, over a desk of a
// few tickets; the clock stands at noon on Sunday 8 June 2025.
class StatisticsWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Empties the global strCompany before the main window is made, so no earlier test's value
        // carries into it.
        strCompany.clear();
        // m_main has no parent; TearDown closes it, and the QPointer goes null if the window is
        // destroyed first.
        m_main = new frmMain;
        m_main->resize(1024, 768);
        m_main->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_main));
        // Access keys reach the active window only.
        m_main->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_main));
    }
    void TearDown() override
    {
        // The QPointer is null once the window is gone, so close is only called on a live one.
        if (m_main)
            m_main->close();
        // Destroys now the windows closed with deferred deletion, while the fixture's fakes are
        // still installed; those are members and are destroyed only after TearDown.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Writes one ticket with keys T-1, T-2 and so on from m_keys, always for technician Anna
    // Abbott at Main Campus; the eleven values bind in order to $1 to $11. An empty QVariant for
    // DateOut or TimeOut stores a null, and priority defaults to HIGH.
    void add(const QString& caller, const QString& dept, const QString& status,
             const QString& dateIn, const QString& timeIn, const QVariant& dateOut = {},
             const QVariant& timeOut = {}, const QString& priority = QStringLiteral("HIGH"))
    {
        install.exec(
            QStringLiteral("INSERT INTO \"tblTickets\" (\"TicketID\", \"Caller\", \"Dept\", "
                           "\"Tech\", \"Location\", \"Status\", \"Priority\", \"DateIn\", "
                           "\"TimeIn\", \"DateOut\", \"TimeOut\") "
                           "VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11)"),
            {QStringLiteral("T-%1").arg(++m_keys), caller, dept, QStringLiteral("Anna Abbott"),
             QStringLiteral("Main Campus"), status, priority, dateIn, timeIn, dateOut, timeOut});
    }

    // Five tickets: Al and Bo closed on 2 and 3 June after 2 and 4 hours, under two spellings of
    // Accounting; an open one on 4 June with a formula-like caller and a department in markup; Cy
    // closed on 5 June with no TimeOut; and Di's LOW ticket, open since 1 May, before the default
    // four weeks.
    void addDesk()
    {
        add("Al", "Accounting", "CLOSED", "2025-06-02", "09:00:00", "2025-06-02", "11:00:00");
        add("Bo", "accounting", "CLOSED", "2025-06-03", "09:00:00", "2025-06-03", "13:00:00");
        add("=SUM(A1)", "<b>Billing</b>", "OPEN", "2025-06-04", "09:00:00");
        add("Cy", "Billing", "CLOSED", "2025-06-05", "09:00:00", "2025-06-05", QVariant());
        add("Di", "Zeta", "OPEN", "2025-05-01", "09:00:00", {}, {}, "LOW");
    }

    // Opens the window from the Reports menu: by its access keys, or by the
    // item itself (the offscreen platform loses the focus after a popup).
    frmStatistics* openByKeys(bool throughPopup = false)
    {
        // Alt+R opens the Reports menu as a popup, and S then picks the statistics item inside it.
        if (throughPopup) {
            QTest::keyClick(m_main, Qt::Key_R, Qt::AltModifier);
            QWidget* menu = QApplication::activePopupWidget();
            EXPECT_NE(menu, nullptr);
            if (!menu)
                return nullptr;
            QTest::keyClick(menu, Qt::Key_S);
        } else {
            m_main->findChild<QAction*>(QStringLiteral("mnuReportsStatistics"))->trigger();
        }
        // A missing window is reported here and null is returned; the callers ASSERT_NE on the
        // result.
        auto* window = m_main->findChild<frmStatistics*>(RegistryName::Window::Statistics);
        EXPECT_NE(window, nullptr);
        if (window)
            settle(window);
        // The offscreen platform leaves the closed menu the active window.
        if (QApplication::activeWindow() != m_main) {
            m_main->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(m_main));
        }
        // and the focus nowhere; the window gives it to its first control.
        if (window) {
            // The window is expected to put the focus on its period box when it opens.
            EXPECT_EQ(window->focusWidget(),
                      window->findChild<QWidget*>(QStringLiteral("cboPeriod")));
            // Gives the focus back only when nothing in the application has it, so the next key
            // sent reaches the period box.
            if (!QApplication::focusWidget() && window->focusWidget())
                window->focusWidget()->setFocus();
        }
        return window;
    }

    // An ASSERT inside this helper only returns from the helper and leaves the test running; the
    // wait gives up after 60 seconds.
    static void settle(frmStatistics* window)
    {
        // The first read starts once the command is over.
        QCoreApplication::processEvents();
        // QTest's own checks would not fail a gtest test: wait, then expect.
        ASSERT_TRUE(QTest::qWaitFor([window] { return !window->isReading(); }, 60000));
        // Handles what the end of the read posted, so the tables show its figures before they are
        // checked.
        QCoreApplication::processEvents();
    }

    // Null if no table carries that number.
    static QTableWidget* table(frmStatistics* window, int chart)
    {
        return window->findChild<QTableWidget*>(QStringLiteral("table%1").arg(chart));
    }
    static QString text(QTableWidget* table, int row, int column)
    {
        QTableWidgetItem* item = table->item(row, column);
        return item ? item->text() : QStringLiteral("<none>");
    }
    static QString leftOut(frmStatistics* window, int chart)
    {
        // The label is used unchecked, so the chart number must exist.
        return window->findChild<QLabel*>(QStringLiteral("leftOut%1").arg(chart))->text();
    }
    static void keys(QWidget* target, Qt::Key key, int times = 1,
                     Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        for (int i = 0; i < times; ++i)
            QTest::keyClick(target, key, modifiers);
    }
    // The control with the focus; the window when none has it, so that a
    // key lost shows as a failed expectation rather than a crash.
    QWidget* focused() const
    {
        QWidget* widget = QApplication::focusWidget();
        EXPECT_NE(widget, nullptr);
        return widget ? widget : static_cast<QWidget*>(m_main.data());
    }
    // The period's "Between two dates", typed.
    void typePeriod(frmStatistics* window, const QString& from, const QString& to)
    {
        // Alt+P focuses the period box and End picks its last entry. Alt+F and Alt+T then focus
        // the from and to boxes, where Home goes to the first section and the typed digits
        // overwrite the date. One settle covers both dates.
        QTest::keyClick(focused(), Qt::Key_P, Qt::AltModifier);
        QWidget* period = focused();
        EXPECT_EQ(period->objectName(), QStringLiteral("cboPeriod"));
        QTest::keyClick(period, Qt::Key_End);
        for (const auto& [key, value] : {std::pair{Qt::Key_F, from}, std::pair{Qt::Key_T, to}}) {
            QTest::keyClick(focused(), key, Qt::AltModifier);
            QWidget* box = focused();
            QTest::keyClick(box, Qt::Key_Home);
            QTest::keyClicks(box, value);
        }
        settle(window);
    }

    TestInstallation install;
    ScriptedMessages messages;
    FakeHelpLauncher help;
    // A step of 0 keeps every reading at exactly noon, where the default step would advance it 250
    // ms per reading.
    FakeClock clock{QDateTime(QDate(2025, 6, 8), QTime(12, 0)), 0};
    FakePrintService printing;
    // Holds the exported and printed files; it is removed with the fixture.
    QTemporaryDir out;
    QPointer<frmMain> m_main;
    // Counts the tickets added, giving each its key.
    int m_keys = 0;
};

TEST_F(StatisticsWindowTest, OpensByKeysWithTheLastFourWeeks)
{
    addDesk();
    frmStatistics* window = openByKeys(true);
    ASSERT_NE(window, nullptr);
    // Four weeks ending today: 8 June less 27 days is 12 May, 28 days counted, matching the rows
    // checked below.
    EXPECT_EQ(window->period().from, QDate(2025, 5, 12));
    EXPECT_EQ(window->period().to, QDate(2025, 6, 8));
    QTableWidget* calls = table(window, 1);
    ASSERT_EQ(calls->rowCount(), 28);
    // Row 21 is 12 May plus 21 days, 2 June, when Al's ticket was both opened and closed.
    EXPECT_EQ(text(calls, 21, 0), QStringLiteral("2025-06-02"));
    EXPECT_EQ(text(calls, 21, 2), QStringLiteral("1"));
    EXPECT_EQ(text(calls, 21, 3), QStringLiteral("1"));
    QTableWidget* backlog = table(window, 2);
    EXPECT_EQ(text(backlog, 27, 1), QStringLiteral("2")); // Zeta and Billing still open
    EXPECT_EQ(leftOut(window, 2).left(11), QStringLiteral("Left out: 1"));
    QTableWidget* times = table(window, 3);
    ASSERT_EQ(times->rowCount(), 1);
    EXPECT_EQ(text(times, 0, 0), QStringLiteral("HIGH"));
    EXPECT_EQ(text(times, 0, 2), QStringLiteral("3")); // 2 and 4 hours
    // Cy's ticket is closed but has no TimeOut, so it has no time to count.
    EXPECT_TRUE(leftOut(window, 3).startsWith(QStringLiteral("Left out: 1 closed")));
    QTableWidget* ages = table(window, 4);
    EXPECT_EQ(text(ages, 2, 1), QStringLiteral("1")); // 3 to 7 days: 4 June
    EXPECT_EQ(text(ages, 4, 1), QStringLiteral("1")); // over 30 days: 1 May
    // Names as stored, markup included; the two spellings one group.
    QTableWidget* top = table(window, 5);
    // Di's Zeta ticket falls before 12 May, so the rows are Accounting with 2, then
    // "<b>Billing</b>" and "Billing" with 1 each.
    ASSERT_EQ(top->rowCount(), 3);
    EXPECT_EQ(text(top, 0, 0), QStringLiteral("Accounting"));
    EXPECT_EQ(text(top, 0, 1), QStringLiteral("2"));
    EXPECT_EQ(text(top, 1, 0), QStringLiteral("<b>Billing</b>"));
}

TEST_F(StatisticsWindowTest, PeriodBreakdownAndTopTenByKeys)
{
    addDesk();
    frmStatistics* window = openByKeys();
    ASSERT_NE(window, nullptr);
    typePeriod(window, QStringLiteral("2025-06-03"), QStringLiteral("2025-06-05"));
    EXPECT_EQ(window->period().from, QDate(2025, 6, 3));
    EXPECT_EQ(window->period().to, QDate(2025, 6, 5));
    // 3 to 5 June inclusive is three days, one row each.
    EXPECT_EQ(table(window, 1)->rowCount(), 3);

    // Alt+D focuses the breakdown box, which stood at priority.
    QTest::keyClick(focused(), Qt::Key_D, Qt::AltModifier);
    QTest::keyClick(focused(), Qt::Key_Down); // Technician
    settle(window);
    QTableWidget* times = table(window, 3);
    EXPECT_EQ(times->horizontalHeaderItem(0)->text(), QStringLiteral("Technician"));
    ASSERT_EQ(times->rowCount(), 1);
    EXPECT_EQ(text(times, 0, 0), QStringLiteral("Anna Abbott"));
    // Of the tickets in 3 to 5 June, only Bo's has both its close date and time, since Cy's lacks
    // TimeOut; the count is 1.
    EXPECT_EQ(text(times, 0, 1), QStringLiteral("1"));

    QTest::keyClick(focused(), Qt::Key_Y, Qt::AltModifier);
    keys(focused(), Qt::Key_Down, 2); // Caller
    settle(window);
    QTableWidget* top = table(window, 5);
    EXPECT_EQ(top->horizontalHeaderItem(0)->text(), QStringLiteral("Caller"));
    // Bo, "=SUM(A1)" and Cy are the three callers with tickets in 3 to 5 June.
    EXPECT_EQ(top->rowCount(), 3);

    // The tabs by their access keys.
    QTest::keyClick(focused(), Qt::Key_4, Qt::AltModifier);
    // Alt+4 chooses the fourth tab, index 3 counting from 0.
    EXPECT_EQ(window->findChild<QTabWidget*>()->currentIndex(), 3);
}

TEST_F(StatisticsWindowTest, ARunningReadIsDroppedWhenThePeriodChanges)
{
    addDesk();
    frmStatistics* window = openByKeys();
    ASSERT_NE(window, nullptr);
    auto* period = window->findChild<QComboBox*>(QStringLiteral("cboPeriod"));
    // Each choice starts new reads at once; only the last one's figures show.
    period->setFocus();
    keys(period, Qt::Key_Down, 2); // the last 12 months, then between two dates
    keys(period, Qt::Key_Home, 1); // this week
    // The last choice's read is still running when checked right after the key.
    EXPECT_TRUE(window->isReading());
    settle(window);
    // This week starts on Monday 2 June, since the clock stands on Sunday 8 June; 2 to 8 June
    // gives the 7 rows.
    EXPECT_EQ(window->period().from, QDate(2025, 6, 2));
    EXPECT_EQ(table(window, 1)->rowCount(), 7);
}

TEST_F(StatisticsWindowTest, TablesSortByTheirNumbers)
{
    // Day 2 + i % 6 runs 2 to 7 June, each day twice for i from 0 to 11, so every such day's count
    // is 2.
    for (int i = 0; i < 12; ++i)
        add(QStringLiteral("Caller %1").arg(i), QStringLiteral("Dept %1").arg(i % 3), "OPEN",
            QStringLiteral("2025-06-%1").arg(2 + i % 6, 2, 10, QLatin1Char('0')), "09:00:00");
    frmStatistics* window = openByKeys();
    ASSERT_NE(window, nullptr);
    QTableWidget* calls = table(window, 1);
    // Setting the indicator re-sorts the table when sorting is enabled on it; descending on column
    // 2 must put a largest count, 2, first.
    calls->horizontalHeader()->setSortIndicator(2, Qt::DescendingOrder);
    const int first = text(calls, 0, 2).toInt();
    EXPECT_EQ(first, 2);
    for (int r = 1; r < calls->rowCount(); ++r)
        EXPECT_GE(first, text(calls, r, 2).toInt());
}

TEST_F(StatisticsWindowTest, EscapeClosesTheWindow)
{
    frmStatistics* window = openByKeys();
    ASSERT_NE(window, nullptr);
    QPointer<frmStatistics> alive(window);
    // Escape goes to the focused control of the statistics window.
    QTest::keyClick(focused(), Qt::Key_Escape);
    // The closed window is deleted through deferred deletion; flushing it lets the QPointer show
    // it gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
    // The main window's MDI area must keep no sub-window for it.
    EXPECT_TRUE(m_main->workspace()->subWindowList().isEmpty());
}

TEST_F(StatisticsWindowTest, ExportsChartsAndNeutralisedTables)
{
    addDesk();
    frmStatistics* window = openByKeys();
    ASSERT_NE(window, nullptr);
    // Alt+5 opens the fifth tab, the top ten.
    QTest::keyClick(focused(), Qt::Key_5, Qt::AltModifier);
    const QString png = out.filePath("top.png");
    const QString svg = out.filePath("top.svg");
    const QString pdf = out.filePath("top.pdf");
    const QString csv = out.filePath("top.csv");
    // The fake print service is given one file name for each of the three exports, in order.
    printing.saveNames = {png, svg, pdf};
    // A button's key presses it after its short press animation.
    for (int i = 1; i <= 3; ++i) {
        QTest::keyClick(focused(), Qt::Key_C, Qt::AltModifier);
        // Each press must add one suggested name before the next press, within 10 seconds each; i
        // counts the presses.
        ASSERT_TRUE(QTest::qWaitFor([&] { return printing.suggested.size() == i; }, 10000));
    }
    EXPECT_FALSE(QImage(png).isNull());
    QFile svgFile(svg);
    ASSERT_TRUE(svgFile.open(QIODevice::ReadOnly));
    const QByteArray svgText = svgFile.readAll();
    EXPECT_TRUE(svgText.contains("<svg"));
    // The stored name's markup is drawn as its text.
    EXPECT_TRUE(svgText.contains("&lt;b&gt;Billing&lt;/b&gt;")) << "no plain label";
    QFile pdfFile(pdf);
    ASSERT_TRUE(pdfFile.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdfFile.read(5).startsWith("%PDF-"));
    ASSERT_EQ(printing.suggested.size(), 3);
    // The suggested name ends with the window's title, the chart and the fake clock's date.
    EXPECT_TRUE(
        printing.suggested[0].endsWith(QStringLiteral("/Statistics Top ten 2025-06-08.png")))
        << printing.suggested[0].toStdString();

    // The callers' table: a formula-like name is neutralised.
    QTest::keyClick(focused(), Qt::Key_Y, Qt::AltModifier);
    keys(focused(), Qt::Key_Down, 2);
    settle(window);
    printing.saveNames = {csv};
    // Alt+A exports the shown table as CSV.
    QTest::keyClick(focused(), Qt::Key_A, Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return printing.suggested.size() == 4; }, 10000));
    QFile csvFile(csv);
    ASSERT_TRUE(csvFile.open(QIODevice::ReadOnly));
    const QByteArray csvBytes = csvFile.readAll();
    const QString csvText = QString::fromUtf8(csvBytes);
    // A UTF-8 byte order mark, then the header row ended by CRLF.
    EXPECT_TRUE(csvBytes.startsWith("\xEF\xBB\xBF"
                                    "Caller,Calls\r\n"))
        << csvText.toStdString();
    // The leading apostrophe keeps a spreadsheet from reading the caller as a formula.
    EXPECT_TRUE(csvText.contains(QStringLiteral("'=SUM(A1),1"))) << csvText.toStdString();
    EXPECT_TRUE(
        printing.suggested.last().endsWith(QStringLiteral("Statistics Top ten 2025-06-08.csv")));

    // Print into a PDF file through the print dialog.
    printing.printFile = out.filePath("printed.pdf");
    QTest::keyClick(focused(), Qt::Key_R, Qt::AltModifier);
    // Exactly one print dialog must be shown.
    ASSERT_TRUE(QTest::qWaitFor([&] { return printing.printDialogs == 1; }, 10000));
    QFile printed(printing.printFile);
    ASSERT_TRUE(printed.open(QIODevice::ReadOnly));
    EXPECT_TRUE(printed.read(5).startsWith("%PDF-"));
}

TEST_F(StatisticsWindowTest, AFailedReadSaysWhyOnce)
{
    addDesk();
    // Removing the database file makes every read of the window fail.
    QFile::remove(install.databasePath());
    frmStatistics* window = openByKeys();
    ASSERT_NE(window, nullptr);
    int errors = 0;
    // Only boxes starting with this text count; any other box shown is ignored.
    for (const MsgBox& box : messages.boxes())
        errors += box.text.startsWith(QStringLiteral("The statistics could not be read.")) ? 1 : 0;
    // Exactly one such box, and the first table stays empty.
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(table(window, 1)->rowCount(), 0);
}
