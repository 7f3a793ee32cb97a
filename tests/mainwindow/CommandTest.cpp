/*
 * Drives the main window's menu commands through the fixture's choose helper and checks what each
 * one does, using the recorded message boxes and the names of the open child windows. The tests
 * cover the record checks that guard a command and the order of those checks. They also cover a
 * database that cannot be opened, a window that is already open, the report items and the help
 * item. Each test edits the database through m_install, either before openMain or between
 * commands. It clears m_messages before each command whose messages it inspects.
 */
#include "MainWindowFixture.h"
#include "Registry.h"
#include "RegistryNames.h"

#include <QFile>
#include <QGuiApplication>

namespace {

using CommandTest = MainWindowFixture;

// The expected texts are compared whole, so their spacing, including the trailing space, must
// match the window's message character for character.
const QString kNoTech = QStringLiteral(
    "No Technician records exist.  You must have at least one Technician record before opening "
    "a ticket.  Select Add Technician under the File option above. ");
// This text has a doubled space before the first Department and after the second; both are part of
// what is compared.
const QString kNoDept = QStringLiteral(
    "No Department records exist.  You must have at least one  Department record before opening "
    "a ticket.  Select Add Department  under the File option above. ");

// On an empty database: each command's message, or the window it opens.
TEST_F(CommandTest, EachCommandOnAnEmptyDatabase)
{
    // There is one row per menu item. A row with a message expects exactly one exclamation box
    // with that text, the program's title and an Ok button. A row with an empty message expects no
    // box and the named child window open.
    struct Case
    {
        const char* item;
        QString message; // empty: no message, the window opens
        const char* window;
    };
    const QList<Case> cases = {
        {"mnuFileOpenNewTicket", kNoTech, nullptr},
        {"mnuFileAddTech", kNoDept, nullptr},
        {"mnuFileAddDept", QString(), RegistryName::Window::AddDept},
        {"mnuFileAddLocation", QString(), RegistryName::Window::AddLocation},
        {"mnuUtilsCloseOpenTicket", QStringLiteral("No Open tickets exist! "), nullptr},
        {"mnuUtilsUpdateOpenTickets", QStringLiteral("No Open tickets exist to update! "), nullptr},
        {"mnuUtilsUpdateTech", QStringLiteral("No Technician records exist to update! "), nullptr},
        {"mnuUtilsUpdateDepts", QStringLiteral("No Department records exist to update! "), nullptr},
        {"mnuUtilsUpdateLocations", QStringLiteral("No Location records exist to update! "),
         nullptr},
        {"mnuCompanyInfo", QString(), RegistryName::Window::Config},
    };
    openMain();
    for (const Case& c : cases) {
        // Cleared for each row, so a box from an earlier command cannot satisfy or spoil this
        // row's count of one.
        m_messages.clear();
        choose(c.item);
        if (c.message.isEmpty()) {
            EXPECT_TRUE(m_messages.boxes().isEmpty()) << c.item;
            EXPECT_TRUE(childNames().contains(QLatin1String(c.window))) << c.item;
        } else {
            ASSERT_EQ(m_messages.boxes().size(), 1) << c.item;
            EXPECT_EQ(m_messages.last().text, c.message) << c.item;
            EXPECT_EQ(m_messages.last().icon, MsgIcon::Exclamation) << c.item;
            EXPECT_EQ(m_messages.last().title, QStringLiteral("Corvane")) << c.item;
            EXPECT_EQ(m_messages.last().buttons, MsgButtons::Ok) << c.item;
        }
    }
    // The three rows without a message each open a window, and none of those windows is closed
    // between rows, so three child windows remain.
    EXPECT_EQ(childNames().size(), 3);
}

TEST_F(CommandTest, OpenNewTicketChecksTechniciansThenDepartments)
{
    openMain();
    choose("mnuFileOpenNewTicket");
    EXPECT_EQ(m_messages.texts(), QStringList{kNoTech});

    // With a technician but no department, the second check is reached, which shows that the
    // technician check passed and comes first.
    m_install.addTechnician(QStringLiteral("Ann"), QStringLiteral("Lee"));
    m_messages.clear();
    choose("mnuFileOpenNewTicket");
    EXPECT_EQ(m_messages.texts(), QStringList{kNoDept});
    EXPECT_TRUE(childNames().isEmpty());

    m_install.addDepartment(QStringLiteral("Accounts"));
    m_messages.clear();
    choose("mnuFileOpenNewTicket");
    EXPECT_TRUE(m_messages.boxes().isEmpty());
    EXPECT_EQ(childNames(), QStringList{RegistryName::Window::AddTicket});
}

TEST_F(CommandTest, TicketCommandsLookOnlyForOpenTickets)
{
    // A ticket added as CLOSED does not count, so both ticket commands still report that no open
    // tickets exist.
    m_install.addTicket(QStringLiteral("Bob"), QStringLiteral("CLOSED"));
    openMain();
    choose("mnuUtilsCloseOpenTicket");
    choose("mnuUtilsUpdateOpenTickets");
    EXPECT_EQ(m_messages.texts(),
              (QStringList{QStringLiteral("No Open tickets exist! "),
                           QStringLiteral("No Open tickets exist to update! ")}));
    // A ticket added with the name alone counts as open: both commands then open their windows
    // without a message.
    m_install.addTicket(QStringLiteral("Carol"));
    m_messages.clear();
    choose("mnuUtilsCloseOpenTicket");
    choose("mnuUtilsUpdateOpenTickets");
    EXPECT_TRUE(m_messages.boxes().isEmpty());
    EXPECT_EQ(childNames(),
              (QStringList{RegistryName::Window::CloseTicket, RegistryName::Window::UpdateTicket}));
}

// Every record a check looks for is stored, but the database cannot be opened:
// each command says why once (a command with two checks too), never that none
// exist, and opens nothing.
TEST_F(CommandTest, ACheckThatCannotBeAnsweredSaysWhyOnce)
{
    m_install.addTechnician(QStringLiteral("Ann"), QStringLiteral("Lee"));
    m_install.addLocation(QStringLiteral("Main Campus"));
    m_install.addDepartment(QStringLiteral("Accounts"), QStringLiteral("Main Campus"));
    m_install.addTicket(QStringLiteral("Bob"));
    openMain();
    // Removing the database file after the main window is open makes each later check fail to open
    // it, even though every record the checks look for was stored first.
    ASSERT_TRUE(QFile::remove(m_install.databasePath()));
    for (const char* command : {"mnuFileOpenNewTicket", "mnuFileAddTech", "mnuUtilsCloseOpenTicket",
                                "mnuUtilsUpdateOpenTickets", "mnuUtilsUpdateTech",
                                "mnuUtilsUpdateDepts", "mnuUtilsUpdateLocations"}) {
        // SCOPED_TRACE adds the command to every failure reported in the loop body.
        SCOPED_TRACE(command);
        m_messages.clear();
        choose(command);
        EXPECT_EQ(m_messages.texts(),
                  QStringList{QStringLiteral("Error: 14  unable to open database file")});
        EXPECT_EQ(m_messages.last().icon, MsgIcon::None);
        EXPECT_EQ(m_messages.last().title, QStringLiteral("Corvane"));
        // The override cursor stack is expected to be empty after the failed check.
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    }
    EXPECT_TRUE(childNames().isEmpty());
    // rsShared is expected to stay null after every failed check.
    EXPECT_EQ(rsShared, nullptr);
}

TEST_F(CommandTest, OpenWindowIsBroughtToTheFrontNotOpenedTwice)
{
    m_install.addTechnician(QStringLiteral("Ann"), QStringLiteral("Lee"));
    openMain();
    choose("mnuUtilsUpdateTech");
    // QPointer turns null if the widget is deleted, which lets the test tell a window brought to
    // the front from one closed and opened again.
    QPointer<QWidget> first = m_main->workspace()->subWindowList().value(0)->widget();
    first->setProperty("marker", 42); // what the window shows stays
    // Opening a second window puts the update-technician window behind it, so the next choice must
    // bring that window back to the front.
    choose("mnuFileAddDept");
    EXPECT_EQ(m_main->workspace()->activeSubWindow()->widget()->objectName(),
              RegistryName::Window::AddDept);

    choose("mnuUtilsUpdateTech");
    EXPECT_EQ(childNames().count(RegistryName::Window::UpdateTech), 1);
    // The active subwindow holds the very same object as before, not a new window with the same
    // name.
    EXPECT_EQ(m_main->workspace()->activeSubWindow()->widget(), first.data());
    EXPECT_EQ(first->property("marker").toInt(), 42);

    // With the last technician gone, the check fails and the open window stays.
    m_install.exec(QStringLiteral("DELETE FROM tblTechs"));
    // The check runs again even though the window is open. When the check fails, it shows its
    // message without closing that window.
    choose("mnuUtilsUpdateTech");
    EXPECT_EQ(m_messages.texts(),
              QStringList{QStringLiteral("No Technician records exist to update! ")});
    EXPECT_TRUE(first);
    EXPECT_EQ(childNames().count(RegistryName::Window::UpdateTech), 1);
}

TEST_F(CommandTest, ReportItemsRunTheirActions)
{
    QStringList ran;
    const QStringList names = {
        RegistryName::Action::OpenTickets,   RegistryName::Action::OpenByDept,
        RegistryName::Action::OpenByTech,    RegistryName::Action::OpenByPriority,
        RegistryName::Action::ClosedTickets, RegistryName::Action::ClosedByDept,
        RegistryName::Action::ClosedByTech,  RegistryName::Action::DeptList};
    // Each report action is replaced by a lambda that records its name, so ran can be compared
    // with names.
    for (const QString& name : names)
        Registry::addAction(name, [&ran, name](const QString&) { ran.append(name); });
    openMain();
    for (const char* item :
         {"mnuReportsOpenTickets", "mnuReportsOpenTicketsByDept", "mnuReportsOpenTicketsByTech",
          "mnuReportsOpenTicketsByPriority", "mnuReportsClosedTickets",
          "mnuReportsClosedTicketsByDept", "mnuReportsClosedTicketsByTech", "mnuReportsDeptList"})
        choose(item);
    // The items are chosen in the same order as names, so equality also shows that each item runs
    // its own action exactly once.
    EXPECT_EQ(ran, names);
    // The recording lambdas capture ran by reference, so they are replaced with do-nothing lambdas
    // before ran goes out of scope.
    for (const QString& name : names)
        Registry::addAction(name, [](const QString&) {});
}

TEST_F(CommandTest, UserInstructionsOpensTheHelpStartPage)
{
    openMain();
    choose("mnuHelpUserInstructions");
    // A single help opening with an empty topic is expected.
    EXPECT_EQ(m_help.topics(), QStringList{QString()});
    EXPECT_TRUE(m_messages.boxes().isEmpty());
}

} // namespace
