#include "Registry.h"
#include "FreshUserSettings.h"

#include <QApplication>
#include <QWidget>
#include <gtest/gtest.h>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    ::testing::InitGoogleTest(&argc, argv);
    FreshUserSettings::install();
    // Stand-ins for the working windows of the other folders: plain windows
    // carrying the window's name.
    for (const char* name :
         {"frmAddTicket", "frmUpdateTicket", "frmClose", "frmAddTech", "frmUpdateTech",
          "frmAddDept", "frmUpdateDept", "frmAddLocation", "frmUpdateLocation", "frmConfig"}) {
        Registry::addWindow(QString::fromLatin1(name), [name](QWidget* parent) -> QWidget* {
            auto* window = new QWidget(parent);
            window->setObjectName(QString::fromLatin1(name));
            window->setWindowTitle(QString::fromLatin1(name));
            window->setAttribute(Qt::WA_DeleteOnClose);
            window->resize(300, 200);
            return window;
        });
    }
    return RUN_ALL_TESTS();
}
