#pragma once

// Each window folder's windows and actions, plugged into the registry at
// start. Start-up calls them all (registerAll); a test calls its folder's own.
void registerMainWindow();
void registerTickets();
void registerRefdata();
void registerReports();
void registerStatistics();
