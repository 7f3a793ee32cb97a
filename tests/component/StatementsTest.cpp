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

// A group of two statements whose second one a dialect lacks.
enum class Pair
{
    Written,
    Missing
};

const std::vector<QString>& pairTexts()
{
    static const std::vector<QString> texts = Sql::textTable<Pair>({{Pair::Written, "SELECT 1"}});
    return texts;
}

template <typename Call> QString failureOf(Call&& call)
{
    try {
        call();
    } catch (const AppError& e) {
        return e.description();
    }
    return QStringLiteral("no failure");
}

} // namespace

TEST(Statements, EverySqliteStatementHasItsText)
{
    expectEveryText(SqlDialect::SQLite, Sql::JobsStatement::VerifyLocations);
    expectEveryText(SqlDialect::SQLite, Sql::SchemaStatement::WriteVersion);
    expectEveryText(SqlDialect::SQLite, Sql::SearchStatement::NoTickets);
    expectEveryText(SqlDialect::SQLite, Sql::SetupStatement::QuickCheck);
}

// A dialect without a table, or a table without the text, fails before
// anything is sent, saying so.
TEST(Statements, AMissingTextFailsClearly)
{
    EXPECT_EQ(Sql::choose(SqlDialect::SQLite, Pair::Written, &pairTexts),
              QStringLiteral("SELECT 1"));
    EXPECT_EQ(failureOf([] { Sql::choose(SqlDialect::PostgreSQL, Pair::Written, &pairTexts); }),
              kNotAvailable);
    EXPECT_EQ(failureOf([] {
                  Sql::choose(SqlDialect::PostgreSQL, Pair::Missing, &pairTexts, &pairTexts);
              }),
              kNotAvailable);
    EXPECT_EQ(failureOf([] { Sql::choose(SqlDialect::SQLite, Pair::Missing, &pairTexts); }),
              QStringLiteral("This statement is not available for the SQLite engine."));
}
