#include "FolderRegistration.h"
#include "Registry.h"
#include "RegistryNames.h"
#include "frmMain.h"
#include "modGlobal.h"

// Plugs this folder's windows into the main window's commands.
void registerMainWindow()
{
    // Windows that show a report or a sheet end with a cascade of the main
    // window's child windows (CascadeMainWindow).
    Registry::addAction(RegistryName::Action::CascadeMainWindow, [](const QString&) {
        if (frmMain* main = frmMain::find())
            main->workspace()->cascade();
    });
}
