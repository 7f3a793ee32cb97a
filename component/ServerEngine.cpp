#include "EngineOps.h"

#include "Database.h"
#include "PgOrder.h"
#include "PgSchema.h"
#include "PgSearch.h"
#include "Transaction.h"

#include <optional>

namespace {

// A PostgreSQL database: its schema is laid and upgraded by its owner and
// only checked by a desk, its trigram index keeps itself, names sort by
// corvane_names and the server keeps its own cache.
class ServerEngine final : public EngineOps
{
public:
    std::span<const Schema::Step> schemaSteps() const override { return PgSchema::steps(); }

    void createSchema(DbConnection& db) const override { PgSchema::create(db); }

    // A desk never changes the schema.
    void upgradeSchema(DbConnection& db) const override { PgSchema::check(db); }

    void prepare(DbConnection& db) const override
    {
        std::optional<Transaction> reading;
        if (!db.inTransaction())
            reading.emplace(db, Transaction::Kind::Read);
        PgSchema::check(db);
    }

    bool hasNameKeys(DbConnection&) const override { return false; }

    // The server's sort paid the three-text name key in every comparison.
    void orderOpenTickets(Recordset::Builder& out) const override { PgOrder::openTickets(out); }

    void search(DbConnection& db, const QString& pattern, Recordset::Builder& out) const override
    {
        PgSearch::search(db, pattern, out);
    }

    void refreshSearch(DbConnection&, const std::function<void(qint64, qint64)>&) const override
    {
    }

    bool reportNeedsCollation(DbConnection&) const override { return false; }
    void keepReportPages(DbConnection&) const override {}
    void releaseReportPages(DbConnection&) const override {}
};

} // namespace

const EngineOps& EngineOps::server()
{
    static const ServerEngine engine;
    return engine;
}
