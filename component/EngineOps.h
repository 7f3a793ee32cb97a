#pragma once

#include "Recordset.h"
#include "TessalyExport.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

class DbConnection;

namespace Changes {
class Watch;
}

namespace Schema {
struct Step;
}

namespace Suggestions {
struct Ranked;
struct Correction;
} // namespace Suggestions

// What the two engines do differently, beside the statements themselves
// (those are picked by dialect in sql/): one object per engine, reached from
// its connection (`DbConnection::engine()`), so that the shared code never
// asks which engine runs.
class TESSALY_EXPORT EngineOps
{
public:
    virtual ~EngineOps();

    // The numbered schema steps, from version 1 to Schema::Latest.
    virtual std::span<const Schema::Step> schemaSteps() const = 0;
    // Lays whatever is missing of the latest schema and marks its version.
    virtual void createSchema(DbConnection& db) const = 0;
    // Brings the schema to the latest version, or (on a server, which a desk
    // never changes) names what is wrong with it.
    virtual void upgradeSchema(DbConnection& db) const = 0;
    // What a connection made for the installation does as it opens: the file
    // is upgraded (a read-only one read as it is), the server's schema checked.
    virtual void prepare(DbConnection& db) const = 0;
    // Whether the database keeps the name sort keys of tblTicketOrder.
    virtual bool hasNameKeys(DbConnection& db) const = 0;

    // Puts a list of the open tickets in the program's order, where the
    // statement left it to the component.
    virtual void orderOpenTickets(Recordset::Builder& out) const = 0;
    // The closed tickets whose problem is LIKE the pattern (no NUL in it).
    virtual void search(DbConnection& db, const QString& pattern,
                        Recordset::Builder& out) const = 0;
    // The closed tickets most like the typed words, best first, and the words
    // of the closed tickets near one word (Suggestions.h).
    virtual std::vector<Suggestions::Ranked>
    rankSimilar(DbConnection& db, const std::vector<std::u32string>& words, int limit) const = 0;
    virtual QList<Suggestions::Correction> closeWords(DbConnection& db, const std::u32string& word,
                                                      int limit) const = 0;
    // After a bulk fill of tickets, inside its transaction: the search's own
    // upkeep, if the engine does not keep it itself. `tell(done, total)`.
    virtual void refreshSearch(DbConnection& db,
                               const std::function<void(qint64, qint64)>& tell) const = 0;

    // Whether a report of names must order by the collation, because the
    // name keys are missing (another tool wrote tickets) or absent.
    virtual bool reportNeedsCollation(DbConnection& db) const = 0;
    // The page cache a report run reads with after its first slice, and back.
    virtual void keepReportPages(DbConnection& db) const = 0;
    virtual void releaseReportPages(DbConnection& db) const = 0;

    // The change notice's watch over its own connection `db` (not yet open)
    // of the installation in `programFolder`.
    virtual std::unique_ptr<Changes::Watch> watchChanges(std::unique_ptr<DbConnection> db,
                                                         const QString& programFolder) const = 0;
    // Inside a write transaction of the component's operation `operation`,
    // just before its commit, and just after the commit: how the engine tells
    // the other desks' notices, and keeps this desk's own notices quiet.
    // `ticket` is the key of the one ticket the write changed; empty when it
    // changed none or many.
    virtual void announceWrite(DbConnection& db, const QString& operation,
                               const QString& ticket) const = 0;
    virtual void writeCommitted(DbConnection& db) const = 0;

    static const EngineOps& file();
    static const EngineOps& server();
};
