#include "EngineOps.h"

#include "AppError.h"
#include "Database.h"
#include "Schema.h"
#include "SearchIndex.h"
#include "sql/ReportStatements.h"

#include <sqlcipher/sqlite3.h>

namespace {

// The encrypted file: the schema's steps run at the open, the search keeps a
// table of its own, names sort by the keys of tblTicketOrder and the page
// cache is the program's to size.
class FileEngine final : public EngineOps
{
public:
    std::span<const Schema::Step> schemaSteps() const override { return Schema::fileSteps(); }

    void createSchema(DbConnection& db) const override { Schema::createFile(db); }

    void upgradeSchema(DbConnection& db) const override { Schema::upgradeFile(db); }

    // A file that cannot be written is read as it is.
    void prepare(DbConnection& db) const override
    {
        try {
            Schema::upgradeFile(db);
        } catch (const AppError& e) {
            if ((e.number() & 0xff) != SQLITE_READONLY)
                throw;
        }
    }

    bool hasNameKeys(DbConnection& db) const override { return Schema::fileHasNameKeys(db); }

    void orderOpenTickets(Recordset::Builder&) const override {} // the statement's own order

    void search(DbConnection& db, const QString& pattern, Recordset::Builder& out) const override
    {
        SearchIndex::searchTable(db, pattern, out);
    }

    void refreshSearch(DbConnection& db,
                       const std::function<void(qint64, qint64)>& tell) const override
    {
        tell(0, 1);
        SearchIndex::rebuild(db);
        tell(1, 1);
    }

    // The keys are filled by every write of the component; rows that another
    // tool wrote meanwhile have none yet, and a report connection only reads.
    // A read-only file of an older version has no keys at all.
    bool reportNeedsCollation(DbConnection& db) const override
    {
        return !Schema::hasNameKeys(db) || Schema::nameKeysMissing(db);
    }

    void keepReportPages(DbConnection& db) const override
    {
        db.execute(Sql::sql(db.dialect(), Sql::ReportStatement::CacheSize)
                       .arg(Storage::KeptPageCacheKiB));
    }

    void releaseReportPages(DbConnection& db) const override
    {
        db.execute(
            Sql::sql(db.dialect(), Sql::ReportStatement::CacheSize).arg(Storage::PageCacheKiB));
        db.execute(Sql::sql(db.dialect(), Sql::ReportStatement::ReleaseCache));
    }
};

} // namespace

EngineOps::~EngineOps() = default;

const EngineOps& EngineOps::file()
{
    static const FileEngine engine;
    return engine;
}

const EngineOps& DbConnection::engine() const
{
    return EngineOps::file();
}
