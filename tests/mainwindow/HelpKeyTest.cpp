#include "MainWindowFixture.h"
#include "RegistryNames.h"
#include "Services.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

namespace {

class HelpKeyTest : public MainWindowFixture
{
protected:
    // A box in the window, holding the focus, as an operator working in it.
    static QLineEdit* focusIn(QWidget* window)
    {
        auto* box = new QLineEdit(window);
        box->show();
        window->activateWindow();
        box->setFocus();
        return box;
    }
    QString lastTopic() const
    {
        return m_help.topics().isEmpty() ? QStringLiteral("<none>") : m_help.topics().last();
    }
};

// F1 in each working window opens the help at that window's page; the main
// window alone, and a box over it, open the contents.
TEST_F(HelpKeyTest, F1OpensThePageOfTheWindow)
{
    const QList<std::pair<const char*, QString>> windows = {
        {RegistryName::Window::AddTicket, QStringLiteral("Taking_A_Call.htm")},
        {RegistryName::Window::UpdateTicket, QStringLiteral("Updating_Tickets.htm")},
        {RegistryName::Window::CloseTicket, QStringLiteral("Closing_Tickets.htm")},
        {RegistryName::Window::AddTech, QStringLiteral("Reference_Lists.htm")},
        {RegistryName::Window::UpdateTech, QStringLiteral("Reference_Lists.htm")},
        {RegistryName::Window::AddDept, QStringLiteral("Reference_Lists.htm")},
        {RegistryName::Window::UpdateDept, QStringLiteral("Reference_Lists.htm")},
        {RegistryName::Window::AddLocation, QStringLiteral("Reference_Lists.htm")},
        {RegistryName::Window::UpdateLocation, QStringLiteral("Reference_Lists.htm")},
        {RegistryName::Window::Config, QStringLiteral("Reference_Lists.htm")},
    };
    openMain();
    QTest::keyClick(m_main, Qt::Key_F1);
    EXPECT_EQ(lastTopic(), QString());
    for (const auto& [name, page] : windows) {
        QWidget* window = m_main->showChild(QLatin1String(name));
        ASSERT_NE(window, nullptr) << name;
        QTest::keyClick(focusIn(window), Qt::Key_F1);
        EXPECT_EQ(lastTopic(), page) << name;
        // The same from the main window itself: the window in front.
        QTest::keyClick(m_main, Qt::Key_F1);
        EXPECT_EQ(lastTopic(), page) << name;
    }
    EXPECT_EQ(m_help.topics().size(), 1 + 2 * windows.size()); // one opening per key
    EXPECT_TRUE(m_messages.boxes().isEmpty());
}

TEST_F(HelpKeyTest, F1InAReportWindowOpensTheReportsPage)
{
    openMain();
    for (const char* name : {RegistryName::Action::OpenTickets, RegistryName::Action::ClosedByTech,
                             RegistryName::Action::DeptList, RegistryName::Action::TicketSheet}) {
        QWidget report; // a window of its own, as the reports are
        report.setObjectName(QLatin1String(name));
        report.show();
        QTest::keyClick(focusIn(&report), Qt::Key_F1);
        EXPECT_EQ(lastTopic(), QStringLiteral("Reports.htm")) << name;
    }
}

TEST_F(HelpKeyTest, ABoxOverAWindowOpensTheContents)
{
    openMain();
    m_main->showChild(RegistryName::Window::AddTicket);
    QWidget box(m_main, Qt::Dialog);
    box.show();
    QTest::keyClick(focusIn(&box), Qt::Key_F1);
    EXPECT_EQ(lastTopic(), QString());
}

TEST_F(HelpKeyTest, CtrlHStillOpensTheContents)
{
    openMain();
    focusIn(m_main->showChild(RegistryName::Window::UpdateTicket));
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_main));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_H, Qt::ControlModifier);
    EXPECT_EQ(m_help.topics(), QStringList{QString()});
}

} // namespace
