#pragma once

#include "Jobs.h"
#include "Recordset.h"

#include <QString>
#include <memory>

class QIcon;
class QPixmap;
class QWidget;

// The program-wide values and the small routines every window uses.

// The shared data-component object; each window that opens puts a new one here.
extern std::unique_ptr<Jobs> objJobs;
// The shared list holder: the list a reader last asked for, until CloseRecordset.
extern std::unique_ptr<Recordset> rsShared;
extern QString strCompany;
extern QString strCityLine;
extern QString strProcedure;

// The program's title on every box and caption.
inline constexpr const char* AppTitle = "Corvane";

// Replaces objJobs with a fresh object, as every window does when it opens.
void NewJobs();
// The object in objJobs, the one way the windows reach it. Made first when
// there is none (nothing has opened yet, or ShutDown released it), so that no
// caller has to test the holder.
Jobs& jobs();

// Closes and releases rsShared; harmless when it holds nothing.
void CloseRecordset();

// The list a read of `data` gave. When it gave none, the read's own failure is
// thrown (error 91 when the component kept none), so that a reader shows why
// (a database server that cannot be reached, a file that cannot be opened)
// instead of taking "no list" for "no rows".
Jobs::List ListOrFailure(const Jobs& data, Jobs::List list);
// Whether the existence check `selector` of the shared object finds any row,
// read through rsShared and released; a check that cannot be answered throws
// its failure.
bool RecordsExist(qint16 selector);

// Trims leading and trailing blanks (only blanks) of every text box and
// rich-text box of the form, in the form's own order of controls.
void TrimTextBoxes(QWidget* form);

// Waits until more than intSeconds whole seconds have passed on the clock,
// letting window events run meanwhile. Pause(0) ends at the next change of the
// clock's second.
bool Pause(qint16 intSeconds);

// The program's orderly end: unloads every window, releases the report data
// and objJobs, and ends the event loop.
void ShutDown();
// True while ShutDown closes the windows.
bool ShuttingDown();

// Closes a working window: the enclosing child window of the main window when
// there is one, else the window itself. Working windows set WA_DeleteOnClose.
void UnloadWindow(QWidget* window);

// Cascades the main window's child windows as its own Cascade command does;
// nothing when there is no main window. The way every other folder asks.
void CascadeMainWindow();

// A picture file under the program folder ("images/orrimoor.ico"). Throws
// AppError 53 (file not found) when it is missing or cannot be read, so that a
// window's load handler reports it with its own error box.
QIcon LoadIcon(const QString& relativePath);
QPixmap LoadPicture(const QString& relativePath);
// The program folder joined with a relative path.
QString ProgramPath(const QString& relativePath);

// Version texts from the one place the version lives.
QString versionMajorMinorZero(); // "5.0.0" shown as major.minor.0
QString versionFull();           // major.minor.revision
