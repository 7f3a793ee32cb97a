#include "ChangeNotice.h"
#include "DbConnection.h"
#include "EngineOps.h"
#include "PgOrder.h"
#include "PgSchema.h"
#include "PgSearch.h"
#include "Suggestions.h"
#include "Transaction.h"
#include "sql/NoticeStatements.h"

#include <algorithm>
#include <optional>

namespace {

// The writes announce themselves on a channel inside their transaction (the
// server delivers it at the commit, and drops it at a roll-back): the kinds
// they change and the desk that made them. The watch listens on a connection
// of its own, so the desk's connection stays free, and reads what arrived
// without waiting.
class ServerWatch final : public Changes::Watch
{
public:
    explicit ServerWatch(std::unique_ptr<DbConnection> db)
        : m_db(std::move(db)), m_desk(Changes::desk())
    {
    }

    Changes::Count poll(unsigned kinds) override
    {
        if (!m_db->isOpen() || !m_db->isCurrent()) {
            m_db->close();
            // A server that cannot be reached is asked again less and less
            // often (up to a minute of polls), since each try may wait out
            // the connect timeout.
            if (m_skip > 0) {
                --m_skip;
                return {};
            }
            try {
                m_db->open();
                m_db->execute(Sql::sql(m_db->dialect(), Sql::NoticeStatement::Listen));
                m_backoff = 0;
            } catch (...) {
                m_db->close();
                m_backoff = std::min(m_backoff * 2 + 1, 60);
                m_skip = m_backoff;
                return {};
            }
            // What was sent while nobody listened is lost.
            const bool missed = std::exchange(m_wasOpen, true);
            return {missed, 0, false};
        }
        Changes::Count count{false, 0, true};
        for (const QString& payload : m_db->takeNotifications()) {
            const QStringList parts = payload.split(QLatin1Char(' '));
            const unsigned written = parts.value(0).toUInt();
            if ((written & kinds) == 0 || parts.value(1) == m_desk)
                continue;
            count.changed = true;
            // A ticket saved again counts once; a write that names none
            // (a desk of an older version among them) counts on its own.
            if (parts.size() > 2)
                count.tickets.insert(parts.mid(2).join(QLatin1Char(' ')));
            else
                ++count.unnamed;
        }
        count.writes = count.unnamed + int(count.tickets.size());
        return count;
    }

private:
    std::unique_ptr<DbConnection> m_db;
    QString m_desk;
    bool m_wasOpen = false;
    int m_backoff = 0;
    int m_skip = 0;
};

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

    std::vector<Suggestions::Ranked> rankSimilar(DbConnection& db,
                                                 const std::vector<std::u32string>& words,
                                                 int limit) const override
    {
        return Suggestions::rankFromProblems(db, words, limit);
    }

    QList<Suggestions::Correction> closeWords(DbConnection& db, const std::u32string& word,
                                              int limit) const override
    {
        return Suggestions::wordsFromProblems(db, word, limit);
    }

    void refreshSearch(DbConnection&, const std::function<void(qint64, qint64)>&) const override {}

    bool reportNeedsCollation(DbConnection&) const override { return false; }
    void keepReportPages(DbConnection&) const override {}
    void releaseReportPages(DbConnection&) const override {}

    std::unique_ptr<Changes::Watch> watchChanges(std::unique_ptr<DbConnection> db,
                                                 const QString&) const override
    {
        return std::make_unique<ServerWatch>(std::move(db));
    }

    // "<kinds> <desk>", then " <ticket>" for a write of one ticket.
    void announceWrite(DbConnection& db, const QString& operation,
                       const QString& ticket) const override
    {
        QString payload =
            QStringLiteral("%1 %2").arg(Changes::writtenBy(operation)).arg(Changes::desk());
        if (!ticket.isEmpty())
            payload += QLatin1Char(' ') + ticket;
        db.execute(Sql::sql(db.dialect(), Sql::NoticeStatement::Announce), {payload});
    }

    void writeCommitted(DbConnection&) const override {}
};

} // namespace

const EngineOps& EngineOps::server()
{
    static const ServerEngine engine;
    return engine;
}
