/*
 * Maps each write operation to the change kinds it touches, keeps this desk's name under a lock,
 * and collects other desks' changes for a window. A ChangeNotice opens its own configured
 * connection and hands it to the engine's watch. It then polls once, so that later polls report
 * only what came after. Any failure leaves it without a watch, and its polls then return the
 * pending count unchanged. Each poll folds the news into the pending count until acknowledge()
 * clears it.
 */
#include "ChangeNotice.h"

#include "DbConnection.h"
#include "Engine.h"
#include "EngineOps.h"
#include "Jobs.h"

#include <QHash>
#include <QUuid>
#include <mutex>

namespace Changes {

unsigned writtenBy(const QString& operation)
{
    static const QHash<QString, unsigned> kinds = {
        {QStringLiteral("AddTicket"), Tickets},
        {QStringLiteral("UpdateTicket"), Tickets},
        {QStringLiteral("CloseTicket"), Tickets},
        {QStringLiteral("DeleteOpenTicket"), Tickets},
        {QStringLiteral("DeleteTicket"), Tickets},
        {QStringLiteral("DeleteClosedTicket"), Tickets},
        {QStringLiteral("AddTech"), Technicians},
        {QStringLiteral("UpdateTech"), Technicians | Tickets},
        {QStringLiteral("DeleteTech"), Technicians},
        {QStringLiteral("AddDept"), Departments},
        {QStringLiteral("UpdateDept"), Departments | Tickets},
        {QStringLiteral("DeleteDept"), Departments},
        {QStringLiteral("AddLocation"), Locations},
        {QStringLiteral("UpdateLocation"), Locations | Tickets},
        {QStringLiteral("DeleteLocation"), Locations},
        {QStringLiteral("UpdateConfig"), Company},
    };
    // An unknown operation yields All, so every list treats it as a change.
    return kinds.value(operation, All);
}

namespace {
std::mutex deskMutex;
QString& deskName()
{
    // Made once, at the first call of desk() or setDesk().
    static QString name = QUuid::createUuid().toString(QUuid::WithoutBraces);
    return name;
}
} // namespace

QString desk()
{
    const std::lock_guard lock(deskMutex);
    return deskName();
}

void setDesk(const QString& name)
{
    const std::lock_guard lock(deskMutex);
    deskName() = name;
}

Watch::~Watch() = default;

} // namespace Changes

ChangeNotice::ChangeNotice(unsigned kinds) : m_kinds(kinds)
{
    // A setting that cannot be read leaves the notice quiet; the window's own
    // reads report it.
    try {
        std::unique_ptr<DbConnection> db = makeConfiguredConnection(Jobs::programFolder());
        const EngineOps& engine = db->engine();
        m_watch = engine.watchChanges(std::move(db), Jobs::programFolder());
        m_watch->poll(m_kinds);
    } catch (...) {
        m_watch.reset();
    }
}

ChangeNotice::~ChangeNotice() = default;

Changes::Count ChangeNotice::poll()
{
    if (!m_watch)
        return m_pending;
    const Changes::Count news = m_watch->poll(m_kinds);
    if (news.changed) {
        // The merged value stays true only if every merged poll was counted: a counted poll
        // followed by an uncounted one leaves it false.
        m_pending.counted = m_pending.changed ? m_pending.counted && news.counted : news.counted;
        m_pending.changed = true;
        m_pending.tickets.unite(news.tickets);
        m_pending.unnamed += news.unnamed;
        // The total is recomputed rather than added. Tickets {A} saved in two polls plus 2 unnamed
        // writes gives 3.
        m_pending.writes = m_pending.unnamed + int(m_pending.tickets.size());
    }
    return m_pending;
}

void ChangeNotice::acknowledge()
{
    m_pending = {};
}
