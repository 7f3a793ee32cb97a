/*
 * Lays, checks, upgrades and grants access to the ticket schema on a PostgreSQL server. create()
 * runs every creation statement in one write transaction, opening its own only when the connection
 * has none. It refuses a database whose encoding is not UTF8 and writes Schema::Latest last.
 * upgrade() takes a lock, reads the version again and hands kSteps with that version to
 * Schema::runSteps. grant() runs what grantStatements() builds, then asks the server which
 * creating rights the role still holds, and commits only when none are left.
 */
#include "PgSchema.h"

#include "AppError.h"
#include "Schema.h"
#include "Transaction.h"
#include "sql/HistoryStatements.h"
#include "sql/SchemaStatements.h"
#include "sql/ServerStatements.h"

#include <QChar>
#include <optional>

namespace PgSchema {

namespace {

// The embedded engine's number for a database that cannot be used.
constexpr int CannotOpen = 14;
// Its number for a right missing or too wide.
constexpr int NoPermission = 3;

using Sql::SchemaStatement;
using Sql::ServerStatement;

// Each overload looks up a statement text in the PostgreSQL dialect; the id's enum type picks the
// overload.
const QString& sql(SchemaStatement id)
{
    return Sql::sql(SqlDialect::PostgreSQL, id);
}

const QString& sql(ServerStatement id)
{
    return Sql::sql(SqlDialect::PostgreSQL, id);
}

// True for the three Unicode mark categories; namesFunction() gathers these code points into
// ranges.
bool isMark(char32_t c)
{
    const QChar::Category cat = QChar::category(c);
    return cat == QChar::Mark_NonSpacing || cat == QChar::Mark_SpacingCombining ||
           cat == QChar::Mark_Enclosing;
}

// UTF-16 surrogate code points are not characters and cannot stand alone in a string, so
// namesFunction() skips them.
bool isSurrogate(char32_t c)
{
    return c >= 0xD800 && c <= 0xDFFF;
}

// One code point as a QString: two UTF-16 units above 0xFFFF, one otherwise.
QString codePoint(char32_t c)
{
    return QString::fromUcs4(&c, 1);
}

// Within a quoted literal.
QString literal(QString text)
{
    // Doubles each single quote so the text can sit between single quotes in SQL: it's becomes
    // it''s.
    return text.replace(QLatin1Char('\''), QStringLiteral("''"));
}

// Runs each report index statement that Sql::ReportIndexes lists, in its order.
void createReportIndexes(DbConnection& db)
{
    for (const SchemaStatement index : Sql::ReportIndexes)
        db.execute(sql(index));
}

// 2 -> 3: the closed-ticket report indexes.
void toVersion3(DbConnection& db)
{
    for (const SchemaStatement index :
         {SchemaStatement::CreateClosedByDateIndex, SchemaStatement::CreateClosedByDeptIndex,
          SchemaStatement::CreateClosedByTechIndex})
        db.execute(sql(index));
}

// 3 -> 4: the open-ticket report indexes.
void toVersion4(DbConnection& db)
{
    for (const SchemaStatement index :
         {SchemaStatement::CreateOpenByDeptIndex, SchemaStatement::CreateOpenByTechIndex,
          SchemaStatement::CreateOpenByPriorityIndex})
        db.execute(sql(index));
}

// 4 -> 5: the problems folded with replace(), which is cheaper to check,
// where version 2 folded them with translate(). The next-key function is
// made again: databases laid at 2 before it existed lack it, and an older
// text of it is replaced.
void toVersion5(DbConnection& db)
{
    db.execute(sql(ServerStatement::CreateTicketTakenFunction));
    db.execute(sql(ServerStatement::DropTranslatedProblemIndex));
    db.execute(sql(ServerStatement::DropTranslatedProblemStatistics));
    db.execute(sql(ServerStatement::CreateProblemIndex));
    db.execute(sql(ServerStatement::CreateProblemStatistics));
    // Refreshes the planner's statistics once the new index and statistics exist.
    db.execute(sql(ServerStatement::AnalyzeTickets));
}

const QString& sql(Sql::HistoryStatement id)
{
    return Sql::sql(SqlDialect::PostgreSQL, id);
}

// Lays the history table, its ticket index, then the user function and trigger, in that order.
// create() and step 6 both call it, so a new schema and an upgraded one get the same history.
void createHistory(DbConnection& db)
{
    db.execute(sql(Sql::HistoryStatement::CreateTable));
    db.execute(sql(Sql::HistoryStatement::CreateTicketIndex));
    db.execute(sql(Sql::HistoryStatement::CreateUserFunction));
    db.execute(sql(Sql::HistoryStatement::CreateUserTrigger));
}

// The two history grants for one role, which the caller passes already quoted as %1: one for rows,
// one for the sequence. grantStatements() appends them, and step 6 runs them for each current
// ticket writer.
QStringList historyGrants(const QString& quotedRole)
{
    return {sql(Sql::HistoryStatement::GrantRows).arg(quotedRole),
            sql(Sql::HistoryStatement::GrantSequence).arg(quotedRole)};
}

// 5 -> 6: the tickets' history, empty. The desk roles that write tickets
// today may add to it and read it at once, or their next write would fail.
void toVersion6(DbConnection& db)
{
    createHistory(db);
    // Column 0 of each TicketWriters row goes into the grant text unchanged, as historyGrants()
    // takes a quoted role.
    for (const QVariantList& row : db.execute(sql(Sql::HistoryStatement::TicketWriters)).rows)
        for (const QString& statement : historyGrants(row.value(0).toString()))
            db.execute(statement);
}

// Versions 1 and 2 were laid whole by the set-up of their time; an upgrade
// starts from 2 at the oldest.
const Schema::Step kSteps[] = {{3, toVersion3}, {4, toVersion4}, {5, toVersion5}, {6, toVersion6}};

const QString& upgradeAdvice()
{
    // Built once on first use and returned by reference; every failed upgrade appends this same
    // sentence.
    static const QString advice =
        QStringLiteral("Run corvane-setup --upgrade as the database's owner.");
    return advice;
}

} // namespace

std::span<const Schema::Step> steps()
{
    // The array converts to a span over all four steps, 3 to 6.
    return kSteps;
}

QString namesFunction()
{
    // marks collects mark code points as ranges. from and to hold each character that case folding
    // changes and what it folds to, position for position.
    QString marks, from, to;
    char32_t runStart = 0;
    bool inRun = false;
    // Closes the current run. A run of one code point is written alone, a longer one as
    // first-last: U+0300 to U+0302 gives U+0300, '-', U+0302.
    auto endRun = [&](char32_t last) {
        marks += codePoint(runStart);
        if (last != runStart)
            marks += QLatin1Char('-') + codePoint(last);
        inRun = false;
    };
    // Starts at 1, leaving out code point 0, and ends at the last Unicode code point.
    for (char32_t c = 1; c <= 0x10FFFF; ++c) {
        if (isSurrogate(c)) {
            if (inRun)
                endRun(c - 1);
            continue;
        }
        if (isMark(c)) {
            if (!inRun) {
                runStart = c;
                inRun = true;
            }
        } else if (inRun) {
            endRun(c - 1);
        }
        // QChar::toCaseFolded gives one code point for one, so from and to stay aligned one to
        // one; 'A' pairs with 'a'.
        const char32_t folded = QChar::toCaseFolded(c);
        if (folded != c) {
            from += codePoint(c);
            to += codePoint(folded);
        }
    }
    // A run still open at the end reaches the last code point.
    if (inRun)
        endRun(0x10FFFF);
    // A multi-argument arg() fills %1 to %3 in one pass, so a % sign inside the data is never
    // taken for a marker.
    return sql(ServerStatement::CreateNamesFunction)
        .arg(literal(marks), literal(from), literal(to));
}

void create(DbConnection& db)
{
    // An open transaction of the caller's is joined, so its commit or rollback covers these
    // statements too; otherwise own is made here and committed at the end.
    std::optional<Transaction> own;
    if (!db.inTransaction())
        own.emplace(db, Transaction::Kind::Write);
    // Names are decomposed and compared as Unicode text.
    const QString encoding =
        db.execute(sql(ServerStatement::DatabaseEncoding)).rows.value(0).value(0).toString();
    // Checked before anything is made, so a non-UTF8 database is refused with nothing created.
    if (encoding != QLatin1String("UTF8"))
        throw AppError(CannotOpen,
                       QStringLiteral("The server database uses the encoding %1; Corvane needs a "
                                      "database made with ENCODING 'UTF8'.")
                           .arg(encoding));
    // The trigram extension comes before the problem index that is built on it.
    db.execute(sql(ServerStatement::CreateTrigramExtension));
    db.execute(namesFunction());
    // Each table's statement takes the table's name as %1.
    for (const auto& [name, statement] :
         {std::pair{"tblTickets", SchemaStatement::CreateTickets},
          std::pair{"tblTechs", SchemaStatement::CreateTechs},
          std::pair{"tblDepts", SchemaStatement::CreateDepts},
          std::pair{"tblLocations", SchemaStatement::CreateLocations}})
        db.execute(sql(statement).arg(QLatin1String(name)));
    db.execute(sql(SchemaStatement::CreateConfig));
    db.execute(sql(SchemaStatement::CreateOpenTicketsIndex));
    createReportIndexes(db);
    db.execute(sql(ServerStatement::CreateTicketTakenFunction));
    db.execute(sql(ServerStatement::CreateProblemIndex));
    db.execute(sql(ServerStatement::CreateProblemStatistics));
    createHistory(db);
    // The version is written last, so a schema marked Latest holds everything made above, in the
    // same transaction.
    db.execute(sql(SchemaStatement::WriteVersion).arg(Schema::Latest));
    if (own)
        own->commit();
}

void check(DbConnection& db)
{
    // Zero means no schema. Every case below that does not return throws with the CannotOpen
    // number and names what was found.
    const int version = Schema::version(db);
    if (version == Schema::Latest)
        return;
    if (version == 0)
        throw AppError(CannotOpen,
                       QStringLiteral("The server database holds no Corvane tables (schema "
                                      "missing). The database's owner lays them down with "
                                      "corvane-setup."));
    if (version < Schema::Latest)
        throw AppError(CannotOpen,
                       QStringLiteral("The server database holds Corvane tables of schema "
                                      "version %1 (schema too old); this program needs version "
                                      "%2. The database's owner upgrades them with "
                                      "corvane-setup --upgrade.")
                           .arg(version)
                           .arg(Schema::Latest));
    throw AppError(CannotOpen,
                   QStringLiteral("The server database holds Corvane tables of schema version "
                                  "%1 (schema too new), laid down by a newer Corvane; this "
                                  "program knows version %2 at most.")
                       .arg(version)
                       .arg(Schema::Latest));
}

int upgrade(DbConnection& db)
{
    std::optional<Transaction> own;
    if (!db.inTransaction())
        own.emplace(db, Transaction::Kind::Write);
    int from = Schema::version(db);
    // For an empty or newer schema, check() throws every time, so the code below sees only an
    // older or current version.
    if (from == 0 || from > Schema::Latest)
        check(db); // nothing this program can upgrade: says what is there
    if (from == Schema::Latest)
        return from;
    try {
        // Another upgrade waits here, then finds the version it would write.
        db.execute(sql(SchemaStatement::LockForUpgrade));
        // Read again under the lock. An upgrade that finished while this one waited has already
        // written Latest, so no step runs twice.
        from = Schema::version(db);
        if (from == Schema::Latest)
            return from;
        Schema::runSteps(db, steps(), from);
    } catch (const AppError& e) {
        // Keeps the error's number and adds the version the upgrade started from, the server's
        // description and the advice.
        throw AppError(e.number(), QStringLiteral("The server database's schema could not be "
                                                  "upgraded from version %1 (%2). %3")
                                       .arg(from)
                                       .arg(e.description(), upgradeAdvice()));
    }
    if (own)
        own->commit();
    // The version found before the steps ran, not the version reached.
    return from;
}

QStringList grantStatements(DbConnection& db, const QString& role)
{
    // One row of three quoted names: the database, the schema and the role. An empty result gives
    // empty strings.
    const QVariantList names = db.execute(sql(ServerStatement::QuotedNames), {role}).rows.value(0);
    const QString database = names.value(0).toString();
    const QString schema = names.value(1).toString();
    const QString quotedRole = names.value(2).toString();
    QStringList statements{sql(ServerStatement::GrantConnect).arg(database, quotedRole),
                           sql(ServerStatement::RevokeTemporary).arg(database, quotedRole)};
    // The create right is revoked on every schema of the database, not only the one granted below.
    for (const QVariantList& row : db.execute(sql(ServerStatement::DatabaseSchemas)).rows)
        statements
            << sql(ServerStatement::RevokeSchemaCreate).arg(row.value(0).toString(), quotedRole);
    statements << sql(ServerStatement::GrantSchemaUsage).arg(schema, quotedRole)
               << sql(ServerStatement::GrantRows).arg(quotedRole)
               << sql(ServerStatement::GrantSequences).arg(quotedRole) << historyGrants(quotedRole);
    return statements;
}

void grant(DbConnection& db, const QString& role)
{
    // A single transaction: when the check below throws, it is never committed, so no grant
    // remains.
    Transaction transaction(db, Transaction::Kind::Write);
    for (const QString& statement : grantStatements(db, role))
        db.execute(statement);
    // A REVOKE by a role that does not own the database or schema changes
    // nothing and says so only in a notice; a right through another role stays.
    QStringList left;
    // One row for each creating right the role still holds after the statements ran.
    for (const QVariantList& row : db.execute(sql(ServerStatement::CreatingRightsOf), {role}).rows)
        left << row.value(0).toString();
    if (!left.isEmpty())
        throw AppError(NoPermission,
                       QStringLiteral("The desk role %1 may still create things: %2. Only the "
                                      "owner of the database and of its schemas can take that "
                                      "away, and a right the role has through another role "
                                      "must be revoked there; nothing was granted.")
                           .arg(role, left.join(QStringLiteral(", "))));
    transaction.commit();
}

} // namespace PgSchema
