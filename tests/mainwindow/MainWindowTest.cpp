/*
 * Tests the main window's caption, icon and workspace picture, its menu bar, the Ctrl+X exit, the
 * Windows list, the arrangement commands and the operator label in the status bar. Each test opens
 * a frmMain through the fixture and inspects it by object name. The exit test runs the real event
 * loop with a watchdog timer, so a missed exit ends the loop with code 99 instead of hanging.
 */
#include "Jobs.h"
#include "MainWindowFixture.h"
#include "frmMain.h"

#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

namespace {

using MainWindowTest = MainWindowFixture;

TEST_F(MainWindowTest, CaptionForms)
{
    // The caption is the product name, two spaces, the version, four spaces and then the company,
    // so an empty company leaves the four trailing spaces.
    EXPECT_EQ(frmMain::captionFor(QString()), QStringLiteral("Corvane  5.0.0    "));
    EXPECT_EQ(frmMain::captionFor(QStringLiteral("Acme")),
              QStringLiteral("Corvane  5.0.0    Acme"));
    // The company is set before openMain so that the caption built with the window carries it.
    strCompany = QStringLiteral("Orrimoor Health");
    openMain();
    EXPECT_EQ(m_main->windowTitle(), QStringLiteral("Corvane  5.0.0    Orrimoor Health"));
}

TEST_F(MainWindowTest, OpensWithIconAndWorkspacePictureWithoutABox)
{
    openMain();
    EXPECT_TRUE(m_messages.boxes().isEmpty());
    EXPECT_FALSE(m_main->windowIcon().isNull());
    EXPECT_TRUE(m_main->workspace()->hasPicture());
    EXPECT_EQ(m_main->workspace()->background().color(), QColor(Qt::white));
}

TEST_F(MainWindowTest, MissingIconShowsFileNotFoundAndKeepsBuiltInIcon)
{
    // Removing the icon file makes start-up report error 53 in a single box with no icon, while
    // the window still has an icon of its own.
    ASSERT_TRUE(QFile::remove(m_install.folder() + QStringLiteral("/images/orrimoor.ico")));
    openMain();
    ASSERT_EQ(m_messages.boxes().size(), 1);
    EXPECT_EQ(m_messages.last().text, QStringLiteral("Error: 53  File not found"));
    EXPECT_EQ(m_messages.last().icon, MsgIcon::None);
    EXPECT_FALSE(m_main->windowIcon().isNull());
    EXPECT_FALSE(m_main->workspace()->hasPicture()); // the remaining steps are skipped
}

// Every menu, item and separator in its order, with access keys and shortcuts.
TEST_F(MainWindowTest, MenuTable)
{
    openMain();
    struct Menu
    {
        const char* name;
        const char* title;
        QStringList entries; // item names; separators by their names
    };
    const QList<Menu> menus = {
        {"mnuFile",
         "&File",
         {"mnuFileOpenNewTicket", "F0", "mnuFileAddTech", "F1", "mnuFileAddDept", "F2",
          "mnuFileAddLocation", "F4", "mnuFileExit"}},
        {"mnuutils",
         "&Utilities",
         {"mnuUtilsCloseOpenTicket", "U0", "mnuUtilsUpdateOpenTickets", "U1", "mnuUtilsUpdateTech",
          "U2", "mnuUtilsUpdateDepts", "U3", "mnuUtilsUpdateLocations", "U4",
          "mnuUtilsTicketHistory"}},
        {"mnuReports",
         "&Reports",
         {"mnuReportsOpenTickets", "R0", "mnuReportsOpenTicketsByDept", "R2",
          "mnuReportsOpenTicketsByTech", "R1", "mnuReportsOpenTicketsByPriority", "R14",
          "mnuReportsClosedTickets", "R3", "mnuReportsClosedTicketsByDept", "R4",
          "mnuReportsClosedTicketsByTech", "R5", "mnuReportsDeptList", "R6",
          "mnuReportsStatistics"}},
        {"mnuWindows",
         "&Windows",
         {"mnuWindowsCascade", "W0", "mnuWindowsVertical", "W1", "mnuWindowsHorizontal", "W2",
          "mnuWindowsIcons"}},
        {"mnuCompany", "&Company", {"mnuCompanyInfo"}},
        {"mnuHelp", "&Help", {"mnuHelpUserInstructions", "H0", "mnHelpAbout"}},
    };
    // The bar must hold exactly the six menus in the table's order, and each menu's action names,
    // separators included, must match its row.
    const QList<QAction*> bar = m_main->menuBar()->actions();
    ASSERT_EQ(bar.size(), menus.size());
    for (int i = 0; i < menus.size(); ++i) {
        QMenu* menu = bar[i]->menu();
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->objectName(), QLatin1String(menus[i].name));
        EXPECT_EQ(menu->title(), QLatin1String(menus[i].title));
        QStringList entries;
        for (QAction* action : menu->actions())
            entries.append(action->objectName());
        EXPECT_EQ(entries, menus[i].entries) << menus[i].name;
        for (QAction* action : menu->actions()) {
            // Entries whose names do not begin with mn are separators, so the table's short names
            // such as F0 and U1 mark where each separator sits.
            const bool separator = !action->objectName().startsWith(QLatin1String("mn"));
            EXPECT_EQ(action->isSeparator(), separator) << action->objectName().toStdString();
            // The menus' entries go without access keys; the ticket
            // history's has O and the statistics' S, which no other entry of
            // the bar takes.
            if (!separator && action->objectName() != QLatin1String("mnuUtilsTicketHistory") &&
                action->objectName() != QLatin1String("mnuReportsStatistics")) {
                // Doubled ampersands stand for a literal & and are removed first, so Department &&
                // Location List counts as having no access key.
                EXPECT_FALSE(action->text().remove(QLatin1String("&&")).contains(QLatin1Char('&')));
            }
        }
    }
    EXPECT_EQ(item("mnuUtilsTicketHistory")->text(), QStringLiteral("Ticket Hist&ory"));
    // eXit carries no access key; Ctrl+X is its only key.
    EXPECT_EQ(item("mnuFileExit")->text(), QStringLiteral("eXit"));
    EXPECT_EQ(item("mnuFileExit")->shortcut(), QKeySequence(QStringLiteral("Ctrl+X")));
    EXPECT_EQ(item("mnuHelpUserInstructions")->shortcut(), QKeySequence(QStringLiteral("Ctrl+H")));
    EXPECT_EQ(item("mnuReportsDeptList")->text(), QStringLiteral("Department && Location List"));
    EXPECT_EQ(item("mnHelpAbout")->text(), QStringLiteral("About Corvane"));
    EXPECT_EQ(item("mnuReportsStatistics")->text(), QStringLiteral("&Statistics"));
}

TEST_F(MainWindowTest, CtrlXEndsTheProgramWithoutAQuestion)
{
    openMain();
    m_install.addDepartment(QStringLiteral("Accounts"));
    choose("mnuFileAddDept");
    // The child and the report window are watched through QPointers so their deletion can be
    // checked after the loop ends.
    QPointer<QWidget> child = m_main->workspace()->subWindowList().value(0);
    ASSERT_TRUE(child);
    // A top-level widget outside the workspace, deleted on close, stands for a report window that
    // Ctrl+X must also close.
    auto* report = new QWidget;
    report->setAttribute(Qt::WA_DeleteOnClose);
    report->show();
    QPointer<QWidget> reportWindow = report;
    m_main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_main));

    // If the program has not ended after five seconds, the watchdog ends the loop with 99, so the
    // exit-code check fails instead of the suite hanging.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    watchdog.start(5000);
    // The key press is posted on a zero timer so it arrives only once exec below is running the
    // event loop.
    QTimer::singleShot(0, m_main,
                       [this] { QTest::keyClick(m_main, Qt::Key_X, Qt::ControlModifier); });
    const int exitCode = QCoreApplication::exec();
    // Deferred deletes are flushed so each QPointer reads null for every window the exit
    // destroyed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(m_main.isNull());
    EXPECT_TRUE(child.isNull());
    EXPECT_TRUE(reportWindow.isNull());
    EXPECT_TRUE(m_messages.boxes().isEmpty());
    EXPECT_FALSE(objJobs);
}

TEST_F(MainWindowTest, WindowsMenuListsChildrenWithTheActiveOneChecked)
{
    openMain();
    choose("mnuFileAddDept");
    choose("mnuFileAddLocation");
    auto* windows = m_main->findChild<QMenu*>(QStringLiteral("mnuWindows"));
    ASSERT_NE(windows, nullptr);
    // aboutToShow is emitted by hand to run the handler that lists the children. Their entries
    // have no object name, which tells them apart from the fixed, named items.
    emit windows->aboutToShow();
    QStringList listed;
    QString checked;
    for (QAction* action : windows->actions()) {
        if (action->objectName().isEmpty() && !action->isSeparator()) {
            listed.append(action->text());
            if (action->isChecked())
                checked = action->text();
        }
    }
    EXPECT_EQ(listed,
              (QStringList{QStringLiteral("&1 frmAddDept"), QStringLiteral("&2 frmAddLocation")}));
    // The window opened last is the active one, so its entry is the checked one.
    EXPECT_EQ(checked, QStringLiteral("&2 frmAddLocation"));
    // Shown again, the list is rebuilt, not doubled.
    emit windows->aboutToShow();
    // Seven fixed entries, one more unnamed entry before the list, and the two children make 10
    // after a second showing, which proves the first list was removed.
    EXPECT_EQ(windows->actions().size(), 7 + 1 + 2);
}

TEST_F(MainWindowTest, ArrangementCommands)
{
    openMain();
    m_main->resize(1000, 700);
    choose("mnuFileAddDept");
    choose("mnuFileAddLocation");
    const QList<QMdiSubWindow*> subs = m_main->workspace()->subWindowList();
    ASSERT_EQ(subs.size(), 2);
    // The expected rectangles use the viewport size read after both children open. The vertical
    // tile puts the first child at x 0 with half the viewport's width, and the second child starts
    // at that half.
    const int width = m_main->workspace()->viewport()->width();
    const int height = m_main->workspace()->viewport()->height();

    choose("mnuWindowsVertical");
    EXPECT_EQ(subs[0]->geometry(), QRect(0, 0, width / 2, height));
    EXPECT_EQ(subs[1]->geometry().left(), width / 2);
    choose("mnuWindowsHorizontal");
    EXPECT_EQ(subs[0]->geometry(), QRect(0, 0, width, height / 2));
    EXPECT_EQ(subs[1]->geometry().top(), height / 2);
    choose("mnuWindowsCascade");
    EXPECT_LT(subs[0]->geometry().top(), subs[1]->geometry().top());

    // Both children are minimised first so Icons lines them up along the bottom edge, left to
    // right with no gap.
    subs[0]->showMinimized();
    subs[1]->showMinimized();
    choose("mnuWindowsIcons");
    EXPECT_EQ(subs[0]->geometry().bottom(), height - 1);
    EXPECT_EQ(subs[1]->geometry().left(), subs[0]->geometry().right() + 1);
}

} // namespace

// The operator this desk's writes are recorded under, from the login, shown
// in the status bar as plain text.
TEST_F(MainWindowTest, TheStatusBarNamesTheOperator)
{
    // The name is set before the window is built and cleared right after. The label still shows
    // it, so its text is fixed at construction, and later tests start without a name.
    Jobs::setOperatorName(QStringLiteral("<b>Dana</b> Desk"));
    frmMain window;
    auto* label = window.statusBar()->findChild<QLabel*>(QStringLiteral("lblOperator"));
    Jobs::setOperatorName(QString());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("Operator: <b>Dana</b> Desk"));
    // Plain text format shows the markup in the name literally instead of rendering it bold.
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
}
