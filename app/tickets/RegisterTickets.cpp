#include "Registry.h"
#include "frmAddTicket.h"
#include "frmClose.h"
#include "frmTicketHistory.h"
#include "frmUpdateTicket.h"

// Plugs this folder's windows into the main window's commands.
void registerTickets()
{
    Registry::addWindow(QStringLiteral("frmAddTicket"),
                        [](QWidget* parent) { return new frmAddTicket(parent); });
    Registry::addWindow(QStringLiteral("frmUpdateTicket"),
                        [](QWidget* parent) { return new frmUpdateTicket(parent); });
    Registry::addWindow(QStringLiteral("frmClose"),
                        [](QWidget* parent) { return new frmClose(parent); });
    Registry::addWindow(QStringLiteral("frmTicketHistory"),
                        [](QWidget* parent) { return new frmTicketHistory(parent); });
}
