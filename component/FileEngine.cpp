#include "AppError.h"
#include "ChangeNotice.h"
#include "DbConnection.h"
#include "EngineOps.h"
#include "Schema.h"
#include "SearchIndex.h"
#include "Storage.h"
#include "Suggestions.h"
#include "sql/NoticeStatements.h"
#include "sql/ReportStatements.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <mutex>
#include <optional>
#include <sqlcipher/sqlite3.h>
#include <sys/stat.h>
#include <vector>

namespace {

// The file's data version on a connection of the watch's own changes when any
// other connection commits, and reads no table. Which table changed it cannot
// tell. This desk's own writes are told apart by the write itself: inside its
// transaction (the write lock held, so no other desk can commit) each notice
// of the desk notes whether another desk committed before, and just after
// the commit it takes the new version as seen. A commit of another desk that
// ends between those two moments is taken for this desk's own.
class FileWatch;

std::mutex watchesMutex;
std::vector<FileWatch*>& watches()
{
    static std::vector<FileWatch*> all;
    return all;
}

class FileWatch final : public Changes::Watch
{
public:
    FileWatch(std::unique_ptr<DbConnection> db, const QString& programFolder)
        : m_db(std::move(db)),
          m_path(QFile::encodeName(QDir(programFolder).filePath(QStringLiteral("mdb/tessaly.db")))),
          m_desk(Changes::desk())
    {
        const std::lock_guard lock(watchesMutex);
        watches().push_back(this);
    }

    ~FileWatch() override
    {
        const std::lock_guard lock(watchesMutex);
        std::erase(watches(), this);
    }

    FileWatch(const FileWatch&) = delete;
    FileWatch& operator=(const FileWatch&) = delete;

    Changes::Count poll(unsigned) override
    {
        const std::lock_guard lock(m_mutex);
        bool changed = std::exchange(m_foreign, false);
        struct stat st
        {
        };
        // A file removed or replaced (a backup put back) is another database
        // from then on: the connection is made again on whatever is there.
        if (::stat(m_path.constData(), &st) != 0) {
            m_db->close();
            return count(changed);
        }
        if (m_db->isOpen() && (st.st_dev != m_device || st.st_ino != m_inode))
            m_db->close();
        if (!m_db->isOpen()) {
            try {
                m_db->open();
                m_device = st.st_dev;
                m_inode = st.st_ino;
                m_seen = version();
                // Whatever happened while it was closed is not known.
                changed = changed || m_wasOpen;
                m_wasOpen = true;
            } catch (...) {
                m_db->close();
            }
            return count(changed);
        }
        try {
            const qint64 now = version();
            changed = changed || now != m_seen;
            m_seen = now;
        } catch (...) {
            m_db->close();
        }
        return count(changed);
    }

    static void beforeOwnCommit()
    {
        eachOfThisDesk([](FileWatch& w) {
            if (w.m_seen && w.version() != *w.m_seen)
                w.m_foreign = true;
        });
    }

    static void afterOwnCommit()
    {
        eachOfThisDesk([](FileWatch& w) { w.m_seen = w.version(); });
    }

private:
    static Changes::Count count(bool changed) { return {changed, 0, false}; }

    template <typename Step> static void eachOfThisDesk(Step step)
    {
        const std::lock_guard all(watchesMutex);
        if (watches().empty())
            return;
        const QString desk = Changes::desk();
        for (FileWatch* w : watches()) {
            if (w->m_desk != desk)
                continue;
            const std::lock_guard lock(w->m_mutex);
            if (!w->m_db->isOpen())
                continue;
            try {
                step(*w);
            } catch (...) {
                // A notice that cannot read closes and starts again; the
                // write goes on.
                w->m_db->close();
            }
        }
    }

    qint64 version()
    {
        return m_db->execute(Sql::sql(m_db->dialect(), Sql::NoticeStatement::DataVersion))
            .rows.value(0)
            .value(0)
            .toLongLong();
    }

    std::unique_ptr<DbConnection> m_db;
    QByteArray m_path;
    QString m_desk;
    std::mutex m_mutex;
    std::optional<qint64> m_seen;
    bool m_foreign = false;
    bool m_wasOpen = false;
    dev_t m_device = 0;
    ino_t m_inode = 0;
};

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

    std::vector<Suggestions::Ranked> rankSimilar(DbConnection& db,
                                                 const std::vector<std::u32string>& words,
                                                 int limit) const override
    {
        return Suggestions::rankFromSearchTable(db, words, limit);
    }

    QList<Suggestions::Correction> closeWords(DbConnection& db, const std::u32string& word,
                                              int limit) const override
    {
        return Suggestions::wordsFromSearchTable(db, word, limit);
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
        db.execute(
            Sql::sql(db.dialect(), Sql::ReportStatement::CacheSize).arg(Storage::KeptPageCacheKiB));
    }

    void releaseReportPages(DbConnection& db) const override
    {
        db.execute(
            Sql::sql(db.dialect(), Sql::ReportStatement::CacheSize).arg(Storage::PageCacheKiB));
        db.execute(Sql::sql(db.dialect(), Sql::ReportStatement::ReleaseCache));
    }

    std::unique_ptr<Changes::Watch> watchChanges(std::unique_ptr<DbConnection> db,
                                                 const QString& programFolder) const override
    {
        return std::make_unique<FileWatch>(std::move(db), programFolder);
    }

    void announceWrite(DbConnection&, const QString&, const QString&) const override
    {
        FileWatch::beforeOwnCommit();
    }

    void writeCommitted(DbConnection&) const override { FileWatch::afterOwnCommit(); }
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
