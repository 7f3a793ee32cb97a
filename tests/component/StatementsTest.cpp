#include "ComponentFixture.h"
#include "sql/JobsStatements.h"
#include "sql/SchemaStatements.h"
#include "sql/SearchStatements.h"
#include "sql/SetupStatements.h"

namespace {

const QString kNotAvailable =
    QStringLiteral("This statement is not available for the PostgreSQL engine.");

// Every id of a group, first to last, has a text in a dialect.
template <typename Id> void expectEveryText(SqlDialect dialect, Id last)
{
    for (int i = 0; i <= static_cast<int>(last); ++i) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(Sql::sql(dialect, static_cast<Id>(i)).trimmed().isEmpty());
    }
}

template <typename Id> void expectNotAvailable(Id id)
{
    try {
        Sql::sql(SqlDialect::PostgreSQL, id);
        ADD_FAILURE() << "a PostgreSQL text was found";
    } catch (const AppError& e) {
        EXPECT_EQ(e.description(), kNotAvailable);
    }
}

// The component's own connection, speaking as a server engine that has no
// texts yet.
class OtherDialect : public DbConnection
{
public:
    explicit OtherDialect(std::unique_ptr<DbConnection> inner) : m_inner(std::move(inner)) {}
    SqlDialect dialect() const override { return SqlDialect::PostgreSQL; }
    void open() override { m_inner->open(); }
    bool isOpen() const override { return m_inner->isOpen(); }
    void begin() override { m_inner->begin(); }
    void beginWrite() override { m_inner->beginWrite(); }
    DbResult execute(const QString& sql, const QVariantList& params) override
    {
        return m_inner->execute(sql, params);
    }
    DbResult executeMany(const QString& sql, const QList<QVariantList>& paramSets) override
    {
        return m_inner->executeMany(sql, paramSets);
    }
    bool isCurrent() const override { return m_inner->isCurrent(); }
    void commit() override { m_inner->commit(); }
    void rollback() override { m_inner->rollback(); }
    bool inTransaction() const override { return m_inner->inTransaction(); }
    void close() override { m_inner->close(); }

private:
    std::unique_ptr<DbConnection> m_inner;
};

} // namespace

TEST(Statements, EverySqliteStatementHasItsText)
{
    expectEveryText(SqlDialect::SQLite, Sql::JobsStatement::VerifyLocations);
    expectEveryText(SqlDialect::SQLite, Sql::SchemaStatement::WriteVersion);
    expectEveryText(SqlDialect::SQLite, Sql::SearchStatement::NoTickets);
    expectEveryText(SqlDialect::SQLite, Sql::SetupStatement::QuickCheck);
}

TEST(Statements, ADialectWithoutTextsFailsClearly)
{
    expectNotAvailable(Sql::JobsStatement::LoadOpenTickets);
    expectNotAvailable(Sql::SchemaStatement::ReadVersion);
    expectNotAvailable(Sql::SearchStatement::ScanClosed);
    expectNotAvailable(Sql::SetupStatement::ConfigRows);
}

// A connection of a dialect without texts: a read gives no list, a write its
// usual error box with the clear reason, and nothing is written.
TEST_F(ComponentTest, AnOperationOnADialectWithoutTextsFailsItsUsualWayWithTheReason)
{
    jobs.conDataBase = std::make_unique<OtherDialect>(makeSqlCipherConnection(
        Jobs::databasePath(), Jobs::settingsPath(), false, Storage::CipherPageSize));
    EXPECT_EQ(jobs.LoadOpenTickets(), nullptr);
    QStringList text = ticketText(QStringLiteral("T-1"), QStringLiteral("Pat"));
    QList<QDateTime> dates = callTime();
    EXPECT_FALSE(jobs.AddTicket(text, dates));
    ASSERT_EQ(msgs.boxes().size(), 1);
    EXPECT_TRUE(msgs.last().text.contains(kNotAvailable)) << msgs.last().text;
    EXPECT_EQ(inst.scalar(QStringLiteral("SELECT COUNT(*) FROM tblTickets")).toInt(), 0);
}
