#include "PgSearch.h"

#include "Installation.h"
#include "PgSchema.h"
#include "ScratchDatabase.h"
#include "SearchIndex.h"
#include "SqlCipherConnection.h"
#include "sql/SearchStatements.h"
#include "sql/SetupStatements.h"

#include <QChar>
#include <QDir>
#include <QTemporaryDir>

namespace {

// Problems of closed tickets: case, accents, letters whose folding is
// special, wildcard characters, a backslash, an empty and a missing text.
const QVariant kProblems[] = {
    QStringLiteral("Printer jams on tray 2"),
    QStringLiteral("PRINTER offline"),
    QStringLiteral("printer"),
    QStringLiteral("Outlook error 0x800CCC0E"),
    QStringLiteral("50% packet loss on VPN"),
    QStringLiteral("disk 100_percent full"),
    QStringLiteral("Café menu app crashes"),
    QStringLiteral("CAFÉ wifi"),
    QStringLiteral("cafe\u0301 with a combining accent"),
    QStringLiteral("Ärger mit Excel"),
    QStringLiteral("Straße blocked"),
    QStringLiteral("STRASSE"),
    QStringLiteral("\u212Aelvin sensor"),
    QStringLiteral("kelvin"),
    QStringLiteral("\u017Ftatus page"),
    QStringLiteral("status"),
    QStringLiteral("ΣΊΣΥΦΟΣ"),
    QStringLiteral("σίσυφος"),
    QStringLiteral("path C:\\temp\\x"),
    QStringLiteral("a_b c"),
    QStringLiteral("naïve"),
    QStringLiteral("NAÏVE"),
    QStringLiteral("日本語のエラー"),
    QStringLiteral("\u0130stanbul office"),
    QStringLiteral("istanbul"),
    QStringLiteral("Ｗide letters"),
    QStringLiteral("tab\there"),
    QStringLiteral(""),
    QVariant(),
};

// What an operator may type into the search box.
const char* const kTexts[] = {
    "printer",    "PRINTER",  "Printer jams",
    "0x800ccc0e", "50%",      "%",
    "_",          "100_",     "a_b",
    "café",       "CAFÉ",     "cafe",
    "caf_",       "ärger",    "ÄRGER",
    "straße",     "STRASSE",  "ss",
    "kelvin",     "\u212A",   "K",
    "status",     "\u017F",   "s",
    "σ",          "Σ",        "ς",
    "c:\\temp",   "\\",       "naïve",
    "NAÏVE",      "日本",     "\u0130",
    "i",          "istanbul", "ｗide",
    "WIDE",       "",         " ",
    "zzz",        "e\u0301",  "%é%",
};

QVariantList ticket(int n, const QVariant& problem, const QString& status)
{
    const bool closed = status == QLatin1String("CLOSED");
    // Closed the later, the older the ticket: an order of its own.
    const QString closedOn = QDate(2025, 6, 3).addDays(-n).toString(Qt::ISODate);
    return {QStringLiteral("T-%1").arg(n),
            QStringLiteral("Caller %1").arg(n),
            QStringLiteral("Accounting"),
            QString(),
            QString(),
            QString(),
            QStringLiteral("2025-06-02"),
            QStringLiteral("10:15:00"),
            QStringLiteral("Anna"),
            problem,
            QStringLiteral("Main"),
            status,
            QStringLiteral("HIGH"),
            closed ? QVariant(QStringLiteral("Done")) : QVariant(),
            closed ? QVariant(closedOn) : QVariant(),
            QVariant()};
}

QList<QVariantList> tickets()
{
    QList<QVariantList> rows;
    int n = 0;
    for (const QVariant& problem : kProblems)
        rows << ticket(++n, problem, QStringLiteral("CLOSED"));
    // Open tickets are never found, whatever their problem.
    rows << ticket(++n, QStringLiteral("printer café"), QStringLiteral("OPEN"));
    return rows;
}

QStringList keysOf(const DbResult& r)
{
    QStringList keys;
    const qsizetype column = r.columns.indexOf(QStringLiteral("TicketID"));
    for (const QVariantList& row : r.rows)
        keys << row.value(column).toString();
    return keys;
}

QStringList keysOf(Recordset& list)
{
    QStringList keys;
    const int column = list.columnIndex(QStringLiteral("TicketID"));
    for (int r = 0; r < list.rowCount(); ++r)
        keys << list.at(r, column).toString();
    return keys;
}

} // namespace

TEST(ServerPattern, FoldsAsTheIndexHoldsTheText)
{
    const struct
    {
        const char* pattern;
        const char* server;
    } cases[] = {
        {"%Printer%", "%printer%"},     {"%50%%", "%50%%"},  {"%a_b%", "%a_b%"},
        {"%CAFÉ%", "%caf_%"},           {"%\u212A%", "%k%"}, {"%\u017F%", "%s%"},
        {"%C:\\temp%", "%c:\\\\temp%"}, {"%日本%", "%__%"},  {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PgSearch::serverPattern(QString::fromUtf8(c.pattern)),
                  QString::fromUtf8(c.server))
            << c.pattern;
}

// The server's form of a text keeps every letter whose folding is an ASCII
// letter apart from the others only if the folding table holds no more of
// them than the two it names.
TEST(ServerPattern, OnlyTwoLettersBeyondAsciiFoldIntoIt)
{
    QList<char32_t> intoAscii;
    for (char32_t c = 0x80; c <= 0x10FFFF; ++c)
        if (!(c >= 0xD800 && c <= 0xDFFF) && QChar::toCaseFolded(c) < 0x80)
            intoAscii << c;
    EXPECT_EQ(intoAscii, (QList<char32_t>{0x017F, 0x212A}));
}

// The same tickets and texts give exactly the same tickets, in the same order,
// on the embedded file and on the server.
TEST(SearchAgreement, BothEnginesFindTheSameTickets)
{
    REQUIRE_CLUSTER();
    QTemporaryDir dir;
    ASSERT_TRUE(Installation::create(dir.path()));
    auto file = makeSqlCipherConnection(QDir(dir.path()).filePath(QStringLiteral("mdb/tessaly.db")),
                                        QDir(dir.path()).filePath(QStringLiteral("corvane.ini")));
    file->open();
    ScratchDatabase scratch;
    auto server = scratch.connect();
    PgSchema::create(*server);
    for (DbConnection* db : {file.get(), server.get()}) {
        db->beginWrite();
        db->executeMany(Sql::sql(db->dialect(), Sql::SetupStatement::AddDemoTicket), tickets());
        db->commit();
    }
    file->beginWrite();
    SearchIndex::rebuild(*file);
    file->commit();
    // Rows rewritten later stand elsewhere in the server's table than their
    // record numbers say, and an index of the closed tickets holds them by
    // date: the search still gives record-number order.
    server->execute(QStringLiteral(
        "UPDATE \"tblTickets\" SET \"Problem\" = \"Problem\" || '' WHERE \"ID\" % 3 = 0"));

    int found = 0;
    for (const char* text : kTexts) {
        const QString pattern = QStringLiteral("%%1%").arg(QString::fromUtf8(text));
        SCOPED_TRACE(pattern.toStdString());
        const QStringList embedded = keysOf(SearchIndex::search(*file, pattern));
        Recordset::Builder builder;
        PgSearch::search(*server, pattern, builder);
        const auto list = builder.finish();
        EXPECT_EQ(keysOf(*list), embedded);
        EXPECT_EQ(list->columns(), SearchIndex::search(*file, pattern).columns);
        found += int(embedded.size());
    }
    // Not an agreement on finding nothing.
    EXPECT_GT(found, 150);
    const auto count = [&](const char* text) {
        return SearchIndex::search(*file, QStringLiteral("%%1%").arg(QString::fromUtf8(text)))
            .rows.size();
    };
    EXPECT_EQ(count("café"), 2); // not the e with a combining accent
    EXPECT_EQ(count("e\u0301"), 1);
    EXPECT_EQ(count("kelvin"), 2);
    EXPECT_EQ(count("σ"), 2);
}

// The trigram index serves the search of a word in a few tickets: its
// expression is the one the search compares, and the planner knows how often
// a word is found.
TEST(SearchAgreement, TheServerSearchUsesItsIndex)
{
    REQUIRE_CLUSTER();
    ScratchDatabase scratch;
    auto server = scratch.connect();
    PgSchema::create(*server);
    QList<QVariantList> rows;
    for (int n = 1; n <= 20000; ++n)
        rows << ticket(
            n, QStringLiteral("Monitor %1 flickers %2").arg(n % 500 ? "blue" : "vpn").arg(n),
            QStringLiteral("CLOSED"));
    server->beginWrite();
    server->executeMany(Sql::sql(SqlDialect::PostgreSQL, Sql::SetupStatement::AddDemoTicket), rows);
    server->commit();
    server->execute(QStringLiteral("VACUUM ANALYZE \"tblTickets\"")); // as autovacuum would
    QString plan;
    for (const QVariantList& row :
         server
             ->execute(QStringLiteral("EXPLAIN ") +
                           Sql::sql(SqlDialect::PostgreSQL, Sql::SearchStatement::ScanClosed),
                       {PgSearch::serverPattern(QStringLiteral("%VPN%"))})
             .rows)
        plan += row.value(0).toString() + QLatin1Char('\n');
    EXPECT_TRUE(plan.contains(QLatin1String("ixTicketsProblemFolded"))) << plan;
}
