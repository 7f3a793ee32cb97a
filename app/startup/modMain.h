#pragma once

class QString;

// Start-up: from the program's first step to the main window.

// Runs start-up. True when the main window is shown and the event loop should
// run; false when the program has ended (database missing, key setting open to
// others, or a start-up failure before the main window was shown).
bool Main();

// Makes the program folder current and looks up mdb/tessaly.db. A look-up that
// itself fails counts as found.
bool DatabaseExists();

// Whether corvane.ini names a database server (Engine=postgresql) rather than
// the embedded file. A setting that cannot be read puts its reason in
// *problem (and is no server).
bool ServerMode(QString* problem = nullptr);

// The database check of a server database: false, with what is wrong in
// *problem, when the server cannot be reached, refuses the connection, or
// holds no Corvane tables or tables of another schema version. *warning gets
// the risk of a connection over TCP whose server was not verified by TLS.
bool ServerDatabaseReady(QString* problem = nullptr, QString* warning = nullptr);

// False, with the operator's warning in *warning, when corvane.ini can be read
// or written by group or others. A missing setting counts as private here.
bool KeySettingIsPrivate(QString* warning = nullptr);

// Reads the company row into strCompany and strCityLine, or, when there is
// none, shows the company window modally, waits until it closes and reads the
// row that the operator saved there. A read that fails throws its failure and
// opens no window.
void LoadCompanyInfo();

// Reads the company row into strCompany and strCityLine; false (values left as
// they were) when there is none. A read that fails throws its failure
// (Jobs::lastFailure).
bool ReadCompanyValues();

// Reads the company row again and refreshes the main window's caption; the
// action "company.reload", run by the company window after a save.
void ReloadCompany();

// Registers this folder's actions ("company.reload").
void registerStartup();
// Registers every folder's windows and actions, start-up's own included.
void registerAll();

// Asks whether to copy the database to DataBackup/ and does so on Yes, then
// reports either the copy or why it failed.
void OfferBackup();

// Copies mdb/tessaly.db to DataBackup/tessaly.db through the engine, replacing
// an older copy only once the new one is checked. False, with the reason in
// *reason, when it failed; the older copy then stays whole.
bool CopyDatabase(QString* reason = nullptr);
