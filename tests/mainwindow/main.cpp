/*
 * Starts a Qt application that keeps running after its last window closes, hands the command line
 * to Google Test, installs fresh user settings, and registers under each working-window name a
 * factory that builds a small, named, empty window. It also registers an empty report release
 * action, so shut-down has a handler to call, and then returns the result of running every test.
 */
#include "FreshUserSettings.h"
#include "Registry.h"
#include "RegistryNames.h"

#include <QApplication>
#include <QWidget>
#include <gtest/gtest.h>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    // Without this, closing the last visible test window would make the application quit while
    // later tests still need its event processing.
    QApplication::setQuitOnLastWindowClosed(false);
    ::testing::InitGoogleTest(&argc, argv);
    FreshUserSettings::install();
    // Stand-ins for the working windows of the other folders: plain windows
    // carrying the window's name.
    for (const char* name : {RegistryName::Window::AddTicket, RegistryName::Window::UpdateTicket,
                             RegistryName::Window::CloseTicket, RegistryName::Window::AddTech,
                             RegistryName::Window::UpdateTech, RegistryName::Window::AddDept,
                             RegistryName::Window::UpdateDept, RegistryName::Window::AddLocation,
                             RegistryName::Window::UpdateLocation, RegistryName::Window::Config}) {
        // Each factory captures its own name pointer, so the window it builds carries the name it
        // was registered under as both object name and title.
        Registry::addWindow(QString::fromLatin1(name), [name](QWidget* parent) -> QWidget* {
            auto* window = new QWidget(parent);
            window->setObjectName(QString::fromLatin1(name));
            window->setWindowTitle(QString::fromLatin1(name));
            // Closing the window deletes it, so a closed test window does not linger into the next
            // test.
            window->setAttribute(Qt::WA_DeleteOnClose);
            window->resize(300, 200);
            return window;
        });
    }
    // The report folder's release, which shut-down asks for.
    Registry::addAction(RegistryName::Action::ReleaseReports, [](const QString&) {});
    return RUN_ALL_TESTS();
}
