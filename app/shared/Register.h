#pragma once

// Each folder's windows and actions, plugged into the registry at start.
void registerStartup();
void registerMainWindow();
void registerTickets();
void registerRefdata();
void registerReports();

inline void registerAll()
{
    registerStartup();
    registerMainWindow();
    registerTickets();
    registerRefdata();
    registerReports();
}
