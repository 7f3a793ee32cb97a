/*
 * Gives each main-window test a frmMain over a temporary installation, with scripted message boxes
 * and a fake help launcher held as members for the test's length. openMain creates and shows the
 * window, item and choose find and trigger its actions by object name, and TearDown closes the
 * window and flushes deferred deletes.
 */
#pragma once

#include "FakeClock.h"
#include "FakeHelpLauncher.h"
#include "ScriptedMessages.h"
#include "TestInstallation.h"
#include "frmMain.h"
#include "modGlobal.h"

#include <QAction>
#include <QCoreApplication>
#include <QMdiSubWindow>
#include <QPointer>
#include <gtest/gtest.h>

// A main window over a fresh temporary installation, closed after each test.
class MainWindowFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The company globals are cleared so a value set by one test never carries into the next
        // test's caption or labels.
        strCompany.clear();
        strCityLine.clear();
    }
    void TearDown() override
    {
        if (m_main)
            m_main->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    frmMain* openMain()
    {
        m_main = new frmMain;
        m_main->show();
        return m_main;
    }
    QAction* item(const char* name) const
    {
        return m_main->findChild<QAction*>(QString::fromLatin1(name));
    }
    void choose(const char* name)
    {
        QAction* action = item(name);
        ASSERT_NE(action, nullptr) << name;
        action->trigger();
    }
    QStringList childNames() const
    {
        QStringList names;
        for (QMdiSubWindow* sub : m_main->workspace()->subWindowList())
            names.append(sub->widget()->objectName());
        return names;
    }

    TestInstallation m_install;
    ScriptedMessages m_messages;
    FakeHelpLauncher m_help;
    QPointer<frmMain> m_main;
};
