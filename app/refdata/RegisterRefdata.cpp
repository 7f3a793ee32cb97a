#include "RefWindow.h"
#include "Registry.h"

// Plugs this folder's windows into the main window's commands: frmAddTech,
// frmUpdateTech, frmAddDept, frmUpdateDept, frmAddLocation, frmUpdateLocation
// and frmConfig, one description each.
void registerRefdata()
{
    for (const RefWindowSpec& spec : refWindowSpecs()) {
        Registry::addWindow(spec.name,
                            [&spec](QWidget* parent) { return new RefWindow(spec, parent); });
    }
}
