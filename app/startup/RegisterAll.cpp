/*
 * Runs each folder's registration in turn, start-up's own first.
 */
#include "FolderRegistration.h"
#include "modMain.h"

void registerAll()
{
    registerStartup();
    registerMainWindow();
    registerTickets();
    registerRefdata();
    registerReports();
    registerStatistics();
}
