#pragma once

// Start-up: from the program's first step to the main window.

// Runs start-up. True when the main window is shown and the event loop should
// run; false when the program has ended (database missing, or a start-up
// failure before the main window was shown).
bool Main();

// Makes the program folder current and looks up mdb/tessaly.db. A look-up that
// itself fails counts as found.
bool DatabaseExists();

// Reads the company row into strCompany and strCityLine, or, when there is
// none, shows the company window modally and waits until it closes.
void LoadCompanyInfo();

// Asks whether to copy the database to DataBackup/ and does so on Yes.
void OfferBackup();

// Copies mdb/tessaly.db to DataBackup/tessaly.db, replacing an older copy.
// Failures are passed over; an older copy stays whole when the copy fails.
void CopyDatabase();
