#include "Registry.h"
#include "frmMain.h"

#include <QMdiArea>

// Plugs this folder's windows into the main window's commands.
void registerMainWindow()
{
    // Windows that show a report or a sheet end with a cascade of the main
    // window's child windows.
    Registry::addAction(QStringLiteral("frmMain.cascade"), [](const QString&) {
        if (frmMain* main = frmMain::find())
            main->workspace()->cascade();
    });
}
