#include "FolderRegistration.h"
#include "Registry.h"
#include "frmStatistics.h"

void registerStatistics()
{
    Registry::addWindow(QStringLiteral("frmStatistics"),
                        [](QWidget* parent) { return new frmStatistics(parent); });
}
