#include "ComponentFixture.h"
#include "sql/JobsStatements.h"
#include "sql/SchemaStatements.h"
#include "sql/SearchStatements.h"
#include "sql/SetupStatements.h"

#include <algorithm>
#include <initializer_list>

namespace {

const QString kNotAvailable =
    QStringLiteral("This statement is not available for the PostgreSQL engine.");

// Every id of a group up to its end marker has a text in a dialect, but for
// the ones the dialect lacks by design, which must stay without one.
template <typename Id>
void expectEveryText(SqlDialect dialect, std::initializer_list<Id> lacking = {})
{
    for (int i = 0; i < static_cast<int>(Id::End); ++i) {
        SCOPED_TRACE(i);
        const auto id = static_cast<Id>(i);
        if (std::find(lacking.begin(), lacking.end(), id) != lacking.end())
            EXPECT_THROW(Sql::sql(dialect, id), AppError);
        else
            EXPECT_FALSE(Sql::sql(dialect, id).trimmed().isEmpty());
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
    expectEveryText<Sql::JobsStatement>(SqlDialect::SQLite);
    // The file has one writer at a time: no upgrade lock.
    expectEveryText(SqlDialect::SQLite, {Sql::SchemaStatement::LockForUpgrade});
    expectEveryText<Sql::SearchStatement>(SqlDialect::SQLite);
    expectEveryText<Sql::SetupStatement>(SqlDialect::SQLite);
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
