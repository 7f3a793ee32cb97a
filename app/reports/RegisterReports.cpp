/*
 * Registers one action for each list report, each running that report's menu command, plus the
 * ticket-sheet action, which takes its key, and the action that releases all report windows and
 * data.
 */
#include "Registry.h"
#include "RegistryNames.h"
#include "ReportCommands.h"
#include "ReportDefinitions.h"

// Plugs this folder's windows into the main window's commands.
void registerReports()
{
    const QStringList names = report::listReportNames();
    // Each lambda captures its own copy of the report name; the key passed to these actions is
    // ignored.
    for (const QString& name : names)
        Registry::addAction(name, [name](const QString&) { reports::runReportCommand(name); });
    Registry::addAction(RegistryName::Action::TicketSheet,
                        [](const QString& key) { reports::showTicketSheet(key); });
    Registry::addAction(RegistryName::Action::ReleaseReports,
                        [](const QString&) { reports::releaseReports(); });
}
