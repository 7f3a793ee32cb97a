#pragma once

#include "TessalyExport.h"

#include <QSet>
#include <QString>
#include <memory>

class DbConnection;

// What a desk learns of the other desks' writes without reading a table: the
// embedded file's data version (it says only that another connection
// committed), the server's notifications (each names what a write changed and
// the desk that made it).
namespace Changes {

// What a write changes, as the windows' lists show it.
enum Kind : unsigned
{
    Tickets = 1,
    Technicians = 2,
    Departments = 4,
    Locations = 8,
    Company = 16,
    All = 31,
};

// The kinds the component's write `operation` ("UpdateTech") changes; a
// rename of a technician, department or location is carried into tickets.
TESSALY_EXPORT unsigned writtenBy(const QString& operation);

// This desk: one for the process, made at first use. A test that plays two
// desks in one process names them in turn; notices and writes belong to the
// desk named when they are made.
TESSALY_EXPORT QString desk();
TESSALY_EXPORT void setDesk(const QString& name);

struct Count
{
    Count(bool isChanged = false, int writeCount = 0, bool isCounted = false)
        : changed(isChanged), writes(writeCount), counted(isCounted)
    {
    }

    bool changed = false;
    // Changes counted, where the engine tells them apart (the server): each
    // ticket once however often it was saved, each other write on its own.
    int writes = 0;
    bool counted = false;
    QSet<QString> tickets; // the tickets written
    int unnamed = 0;       // the writes of no one ticket
};

// One engine's way of watching, made by EngineOps::watchChanges.
class TESSALY_EXPORT Watch
{
public:
    virtual ~Watch();
    // What other desks committed since the last call; never waits, never
    // throws, holds no transaction afterwards.
    virtual Count poll(unsigned kinds) = 0;
};

} // namespace Changes

// The change notice of a window: made before its list is read, asked from a
// timer, and acknowledged when the list is read again. Its connection is its
// own, so the window's Jobs object keeps its kept-connection cycle, and the
// database being unreachable only makes the notice quiet.
class TESSALY_EXPORT ChangeNotice
{
public:
    // Watches the installation of Jobs::programFolder() for writes of `kinds`.
    explicit ChangeNotice(unsigned kinds);
    ~ChangeNotice();
    ChangeNotice(const ChangeNotice&) = delete;
    ChangeNotice& operator=(const ChangeNotice&) = delete;

    // Everything other desks changed since the last acknowledge(), asked anew.
    Changes::Count poll();
    // The list was read again: what came before is seen.
    void acknowledge();

private:
    unsigned m_kinds;
    std::unique_ptr<Changes::Watch> m_watch;
    Changes::Count m_pending;
};
