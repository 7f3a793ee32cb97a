#pragma once

// Each folder's windows and actions, plugged into the registry at start.
void registerMainWindow();
void registerTickets();
void registerRefdata();
void registerReports();

inline void registerAll()
{
    registerMainWindow();
    registerTickets();
    registerRefdata();
    registerReports();
}
