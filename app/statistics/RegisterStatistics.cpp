/*
 * Registers the statistics window under its registry name, created on demand with the given
 * parent.
 */
#include "FolderRegistration.h"
#include "Registry.h"
#include "RegistryNames.h"
#include "frmStatistics.h"

void registerStatistics()
{
    Registry::addWindow(RegistryName::Window::Statistics,
                        [](QWidget* parent) { return new frmStatistics(parent); });
}
