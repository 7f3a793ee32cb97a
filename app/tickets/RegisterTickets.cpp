/*
 * Registers four ticket windows with the Registry, each under its window name with a factory
 * lambda. Each call of a factory builds a new window on the parent it is handed, so every command
 * gets its own instance.
 */
#include "Registry.h"
#include "RegistryNames.h"
#include "frmAddTicket.h"
#include "frmClose.h"
#include "frmTicketHistory.h"
#include "frmUpdateTicket.h"

// Plugs this folder's windows into the main window's commands.
void registerTickets()
{
    Registry::addWindow(RegistryName::Window::AddTicket,
                        [](QWidget* parent) { return new frmAddTicket(parent); });
    Registry::addWindow(RegistryName::Window::UpdateTicket,
                        [](QWidget* parent) { return new frmUpdateTicket(parent); });
    Registry::addWindow(RegistryName::Window::CloseTicket,
                        [](QWidget* parent) { return new frmClose(parent); });
    Registry::addWindow(RegistryName::Window::TicketHistory,
                        [](QWidget* parent) { return new frmTicketHistory(parent); });
}
