/*
 * Tests the demonstration data generator, DemoData::fill, on installations made by
 * Installation::create or on the fixture's installation for the tests that run on both engines.
 * Two generated installations, with 2000 and 20000 closed tickets, are built lazily through
 * function-local statics and shared by the tests that only read them. Those tests read them back
 * through their own SQLCipher connections and through the fill's report. The other tests cover
 * determinism by seed, problem text length, keys and references, a second fill continuing the
 * keys, rollback of a failed fill, agreement between search and LIKE, and the open-to-closed ratio
 * of the set-up program.
 */
#include "DemoData.h"

#include "ComponentFixture.h"
#include "DbConnection.h"
#include "SqlCipherConnection.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <map>

namespace {

// Every fill here gets this same day, so two fills with one seed are given identical input.
const QDate kDay(2026, 3, 14);

// One generated installation, shared by the tests that only read it.
struct Generated
{
    QTemporaryDir dir;
    DemoData::Report report;
    // One entry per progress callback: the step name, the count done and the total.
    std::vector<std::tuple<QString, qint64, qint64>> progress;
    bool ok = false;
    QString error;

    explicit Generated(int closed)
    {
        // The field order, as the counts checked below confirm, is locations, departments,
        // technicians, open tickets and closed tickets; 20000 closed gives 1000 open.
        const Installation::DemoSize size{8, 20, 15, closed / 20, closed};
        // ok is false if either the creation or the fill fails; the fill uses seed 5 and records
        // every progress report into progress.
        ok = Installation::create(dir.path(), &error) &&
             DemoData::fill(dir.path(), size, 5, &error, kDay, &report,
                            [this](const QString& step, qint64 done, qint64 total) {
                                progress.emplace_back(step, done, total);
                            });
    }

    // Each call opens a new connection on the installation's database file and its ini file; the
    // caller closes it.
    std::unique_ptr<DbConnection> connect() const
    {
        auto db = makeSqlCipherConnection(QDir(dir.path()).filePath("mdb/tessaly.db"),
                                          QDir(dir.path()).filePath("corvane.ini"));
        db->open();
        return db;
    }

    qint64 scalar(const QString& sql) const
    {
        auto db = connect();
        // QList::value returns a default value when out of range, so an empty result reads as 0.
        const qint64 v = db->execute(sql).rows.value(0).value(0).toLongLong();
        db->close();
        return v;
    }

    qint64 tickets(const QString& word) const
    {
        // A linear search through the report; a word that is not listed gives 0.
        for (const auto& [w, n] : report.wordTickets)
            if (w == word)
                return n;
        return 0;
    }
};

Generated& small()
{
    // A function-local static is built on the first call and kept for the whole run, so this
    // installation is generated at most once and its temporary folder lasts until exit.
    static Generated g(2000);
    return g;
}

Generated& medium()
{
    // The same for the large installation: 20000 closed tickets and 1000 open ones.
    static Generated g(20000);
    return g;
}

} // namespace

TEST(DemoData, TheSameSeedGivesTheSameRecordsAndReport)
{
    const Installation::DemoSize size{4, 6, 5, 15, 300};
    QTemporaryDir a, b, c;
    DemoData::Report ra, rb, rc;
    // Three runs: a and b share seed 9, while c gets seed 10.
    const std::pair<QTemporaryDir*, DemoData::Report*> runs[] = {{&a, &ra}, {&b, &rb}, {&c, &rc}};
    quint32 seed = 9;
    for (const auto& [dir, report] : runs) {
        ASSERT_TRUE(Installation::create(dir->path()));
        QString error;
        // The third run takes another seed.
        ASSERT_TRUE(DemoData::fill(dir->path(), size, dir == &c ? 10 : seed, &error, kDay, report))
            << error;
    }
    // The same seed must give identical record tables and an identical word report.
    EXPECT_EQ(dumpRecordTables(a.path()), dumpRecordTables(b.path()));
    EXPECT_EQ(ra.wordTickets, rb.wordTickets);
    // A different seed must change the records.
    EXPECT_NE(dumpRecordTables(a.path()), dumpRecordTables(c.path()));
    EXPECT_EQ(ra.closedTickets, 300);
    EXPECT_EQ(ra.openTickets, 15);
}

// Real problem texts keep bringing new words (names, hosts, codes, models,
// misspellings); a fixed list of phrases would give the same few hundred words
// at any size.
TEST(DemoData, TheVocabularyGrowsWithTheHistoryAndFallsOffWithRank)
{
    ASSERT_TRUE(small().ok) << small().error;
    ASSERT_TRUE(medium().ok) << medium().error;
    const auto& few = small().report.wordTickets;
    const auto& many = medium().report.wordTickets;
    EXPECT_GT(few.size(), 2000u);
    EXPECT_GT(many.size(), 15000u);
    // Ten times the history must more than triple the vocabulary, so words keep arriving as
    // tickets are added.
    EXPECT_GT(many.size(), 3 * few.size());

    // Most frequent first, as promised.
    for (size_t i = 1; i < many.size(); ++i)
        ASSERT_GE(many[i - 1].second, many[i].second) << i;
    // Frequencies fall off with rank, and a large share of the words are rare.
    EXPECT_GT(many[10].second, 20 * many[1000].second);
    EXPECT_GE(many[1000].second, many[10000].second);
    // Words seen in only one ticket must make up between 30% and 90% of the vocabulary.
    const auto once =
        std::count_if(many.begin(), many.end(), [](const auto& w) { return w.second == 1; });
    EXPECT_GT(double(once), 0.3 * double(many.size()));
    EXPECT_LT(double(once), 0.9 * double(many.size()));

    // The everyday words stay (the word counts are of folded words).
    for (const char* word : {"the", "printer", "vpn", "0x800ccc0e", "laserjet", "m404"})
        EXPECT_GT(medium().tickets(QString::fromUtf8(word)), 0) << word;
    // "the" is counted in 20000 tickets, the size of this installation's closed history.
    EXPECT_EQ(medium().tickets(QStringLiteral("the")), 20000);
    // The long tail holds each kind of word.
    std::map<QString, int> kinds;
    for (const auto& [word, n] : many) {
        // Word kinds are told apart by prefix and length; for example, "inc" followed by seven
        // characters makes ten.
        if (word.startsWith(QLatin1String("inc")) && word.size() == 10)
            ++kinds["case"];
        else if (word.startsWith(QLatin1String("ast")) && word.size() == 9)
            ++kinds["asset"];
        else if (word.startsWith(QLatin1String("0x")) && word.size() == 10)
            ++kinds["code"];
    }
    EXPECT_GT(kinds["case"], 1000);
    EXPECT_GT(kinds["asset"], 1000);
    EXPECT_GT(kinds["code"], 1000);
    EXPECT_TRUE(std::any_of(many.begin(), many.end(), [](const auto& w) {
        return w.first == QLatin1String("pasword") || w.first == QLatin1String("passwrod") ||
               w.first == QLatin1String("passsword");
    })) << "a misspelt everyday word";
}

TEST(DemoData, ProblemTextsStayWithinTheirLimit)
{
    ASSERT_TRUE(medium().ok) << medium().error;
    auto db = medium().connect();
    // Selects the single longest problem text, with its key and text for the failure message.
    const auto longest = db->execute(QStringLiteral(
        "SELECT TicketID, LENGTH(Problem), Problem FROM tblTickets ORDER BY 2 DESC LIMIT 1"));
    db->close();
    ASSERT_FALSE(longest.rows.isEmpty());
    EXPECT_LE(longest.rows[0][1].toInt(), DemoData::ProblemLimit)
        << longest.rows[0][0].toString() << ": " << longest.rows[0][2].toString();
    EXPECT_EQ(DemoData::ProblemLimit, 250);
    // Texts still use the room they have.
    EXPECT_GT(longest.rows[0][1].toInt(), 200);
    EXPECT_EQ(medium().scalar(QStringLiteral(
                  "SELECT COUNT(*) FROM tblTickets WHERE Problem IS NULL OR Problem = ''")),
              0);
}

TEST(DemoData, KeysCountsAndReferencesAreConsistent)
{
    ASSERT_TRUE(medium().ok) << medium().error;
    const Generated& g = medium();
    EXPECT_EQ(g.scalar("SELECT COUNT(*) FROM tblTickets WHERE Status = 'CLOSED'"), 20000);
    EXPECT_EQ(g.scalar("SELECT COUNT(*) FROM tblTickets WHERE Status = 'OPEN'"), 1000);
    // The highest record number equals the total of 21000 rows, 20000 closed plus 1000 open.
    EXPECT_EQ(g.scalar("SELECT MAX(ID) FROM tblTickets"), 21000);
    const struct
    {
        const char* table;
        const char* key;
        const char* prefix;
    } keys[] = {{"tblTickets", "TicketID", "T-"},
                {"tblTechs", "TechID", "T-"},
                {"tblDepts", "DeptID", "D-"},
                {"tblLocations", "LocationID", "L-"}};
    for (const auto& k : keys) {
        SCOPED_TRACE(k.table);
        // Each key must be its prefix joined to the record number; for example, department ID 7
        // must have key D-7. Technicians use the "T-" prefix, like tickets.
        EXPECT_EQ(g.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 <> '%3' || ID")
                               .arg(QLatin1String(k.table), QLatin1String(k.key),
                                    QLatin1String(k.prefix))),
                  0);
    }
    EXPECT_EQ(g.scalar("SELECT COUNT(*) FROM tblTechs"), 15);
    EXPECT_EQ(g.scalar("SELECT COUNT(*) FROM tblDepts"), 20);
    EXPECT_EQ(g.scalar("SELECT COUNT(*) FROM tblLocations"), 8);
    EXPECT_EQ(g.scalar("SELECT COUNT(*) FROM tblConfig"), 1);
    // Tickets name only departments, technicians and locations that exist.
    EXPECT_EQ(g.scalar("SELECT COUNT(*) FROM tblTickets WHERE Dept NOT IN (SELECT Dept FROM "
                       "tblDepts) OR Tech NOT IN (SELECT Tech FROM tblTechs) OR Location NOT IN "
                       "(SELECT Location FROM tblLocations)"),
              0);
    // Closed tickets carry their closing, open ones none.
    EXPECT_EQ(g.scalar("SELECT COUNT(*) FROM tblTickets WHERE Status = 'CLOSED' AND (Solution "
                       "IS NULL OR DateOut < DateIn)"),
              0);
    EXPECT_EQ(g.scalar("SELECT COUNT(*) FROM tblTickets WHERE Status = 'OPEN' AND (Solution "
                       "IS NOT NULL OR DateOut IS NOT NULL)"),
              0);

    // The progress went up to the whole, then through the search table.
    ASSERT_FALSE(g.progress.empty());
    // Starting at -1 lets the first report pass the not-decreasing check; at the end, last must
    // have reached the total.
    qint64 last = -1;
    for (const auto& [step, done, total] : g.progress)
        if (step == QLatin1String("tickets")) {
            EXPECT_EQ(total, 21000);
            EXPECT_GE(done, last);
            last = done;
        }
    EXPECT_EQ(last, 21000);
    EXPECT_TRUE(std::any_of(g.progress.begin(), g.progress.end(),
                            [](const auto& p) { return std::get<0>(p) == "search table"; }));
}

TEST_P(BothEngines, ASecondDemoFillContinuesTheKeys)
{
    // Each fill makes 100 closed and 5 open tickets, so two fills give 210.
    const Installation::DemoSize size{2, 3, 2, 5, 100};
    QString error;
    ASSERT_TRUE(DemoData::fill(inst.folder(), size, 1, &error, kDay)) << error;
    ASSERT_TRUE(DemoData::fill(inst.folder(), size, 2, &error, kDay)) << error;
    EXPECT_EQ(inst.scalar("SELECT COUNT(*) FROM \"tblTickets\"").toInt(), 210);
    // 210 distinct keys among 210 rows means the second fill reused no key.
    EXPECT_EQ(inst.scalar("SELECT COUNT(DISTINCT \"TicketID\") FROM \"tblTickets\"").toInt(), 210);
    EXPECT_EQ(
        inst.scalar("SELECT COUNT(*) FROM \"tblTickets\" WHERE \"TicketID\" <> 'T-' || \"ID\"")
            .toInt(),
        0);
    EXPECT_EQ(
        inst.scalar("SELECT COUNT(*) FROM \"tblDepts\" WHERE \"DeptID\" <> 'D-' || \"ID\"").toInt(),
        0);
    // Even after two fills, tblConfig holds a single row.
    EXPECT_EQ(inst.scalar("SELECT COUNT(*) FROM \"tblConfig\"").toInt(), 1);
}

// Every name a demonstration row gives of another row (a technician's
// department, a ticket's technician, ...) is that of a row that exists, so the
// windows that look it up never come up blank. The default size has fewer
// departments than the demonstration names, which is where a fixed name fails.
TEST_P(BothEngines, EveryReferenceOfTheDemoDataNamesARowThatExists)
{
    QString error;
    // The default size is used here, the case that is described as having fewer departments than
    // the names.
    ASSERT_TRUE(DemoData::fill(inst.folder(), Installation::DemoSize{}, 3, &error, kDay)) << error;
    const struct
    {
        const char* table;
        const char* column;
        const char* target;
        const char* key;
    } references[] = {
        {"tblTechs", "Dept", "tblDepts", "Dept"},
        {"tblTechs", "Location", "tblLocations", "Location"},
        {"tblDepts", "Location", "tblLocations", "Location"},
        {"tblTickets", "Dept", "tblDepts", "Dept"},
        {"tblTickets", "Tech", "tblTechs", "Tech"},
        {"tblTickets", "Location", "tblLocations", "Location"},
    };
    for (const auto& r : references) {
        // A blank or null reference counts as missing too; %2 is used twice in the text.
        const QString where =
            QStringLiteral("FROM \"%1\" WHERE COALESCE(\"%2\", '') = '' OR \"%2\" NOT IN "
                           "(SELECT \"%4\" FROM \"%3\")")
                .arg(QLatin1String(r.table), QLatin1String(r.column), QLatin1String(r.target),
                     QLatin1String(r.key));
        // On failure the message names the smallest offending value, found with MIN over the same
        // clause.
        EXPECT_EQ(inst.scalar(QStringLiteral("SELECT COUNT(*) ") + where).toInt(), 0)
            << r.table << "." << r.column << " names \""
            << inst.scalar(QStringLiteral("SELECT MIN(\"%1\") ").arg(QLatin1String(r.column)) +
                           where)
                   .toString()
                   .toStdString()
            << "\", which is not in " << r.target;
    }
}

// A demonstration ticket is closed at or after its call, never before it,
// and still on the call's day or up to five days after it.
TEST_P(BothEngines, EveryClosedDemoTicketClosesAtOrAfterItsCall)
{
    QString error;
    ASSERT_TRUE(
        DemoData::fill(inst.folder(), Installation::DemoSize{2, 3, 2, 5, 1000}, 4, &error, kDay))
        << error;
    const QList<QVariantList> rows = inst.query(
        QStringLiteral("SELECT \"TicketID\", \"DateIn\", \"TimeIn\", \"DateOut\", \"TimeOut\" "
                       "FROM \"tblTickets\" WHERE \"Status\" = 'CLOSED'"));
    // All 1000 closed tickets of this size must be present.
    ASSERT_EQ(rows.size(), 1000);
    QStringList early;
    std::map<qint64, int> daysAfter;
    for (const QVariantList& row : rows) {
        const QDateTime call(row[1].toDate(), row[2].toTime());
        const QDateTime closed(row[3].toDate(), row[4].toTime());
        ASSERT_TRUE(call.isValid() && closed.isValid()) << row[0].toString();
        if (closed < call)
            early << QStringLiteral("%1 called %2, closed %3")
                         .arg(row[0].toString(), call.toString(Qt::ISODate),
                              closed.toString(Qt::ISODate));
        // Counts closed tickets by the number of calendar days from call to close.
        ++daysAfter[call.date().daysTo(closed.date())];
    }
    EXPECT_EQ(early.size(), 0) << early.mid(0, 5).join(QStringLiteral("; "));
    // Together with the checks below, every day difference from 0 to 5 must occur and none outside
    // it.
    EXPECT_EQ(daysAfter.begin()->first, 0);
    EXPECT_EQ(daysAfter.rbegin()->first, 5);
    EXPECT_EQ(daysAfter.size(), 6u);
}

// Nothing to fill: no database is made.
TEST(DemoData, AFillWithoutAnInstallationMakesNoFile)
{
    QTemporaryDir none;
    QString error;
    // The empty folder has no installation, so the fill must fail, name the missing database file
    // and leave no file behind.
    EXPECT_FALSE(DemoData::fill(none.path(), {}, 1, &error, kDay));
    EXPECT_TRUE(error.contains(QStringLiteral("tessaly.db"))) << error;
    EXPECT_FALSE(QFile::exists(QDir(none.path()).filePath("mdb/tessaly.db")));
}

// A fill that cannot finish leaves the database as it was.
TEST_P(BothEngines, AFailedDemoFillAddsNothing)
{
    // This ticket is the only row that must survive the failed fill.
    inst.addTicket(QStringLiteral("kept"));
    // Refusing the 51st ticket stops the fill half way.
    inst.refuse(QStringLiteral("INSERT"), QStringLiteral("tblTickets"), QStringLiteral("full"),
                QStringLiteral("(SELECT COUNT(*) FROM \"tblTickets\") >= 50"));
    QString error;
    EXPECT_FALSE(
        DemoData::fill(inst.folder(), Installation::DemoSize{2, 3, 2, 5, 100}, 1, &error, kDay));
    EXPECT_TRUE(error.contains(QStringLiteral("full"))) << error;
    // Only the earlier ticket is left, and no department or config row remains, so the rows the
    // fill wrote before it was refused are gone too.
    EXPECT_EQ(inst.scalar("SELECT COUNT(*) FROM \"tblTickets\"").toInt(), 1);
    EXPECT_EQ(inst.scalar("SELECT COUNT(*) FROM \"tblDepts\"").toInt(), 0);
    EXPECT_EQ(inst.scalar("SELECT COUNT(*) FROM \"tblConfig\"").toInt(), 0);
}

// The search gives exactly the rows of the plain query for words across the
// whole range of frequencies, from every ticket to one.
TEST(DemoData, TheSearchAgreesWithThePlainQueryOnGeneratedWords)
{
    ASSERT_TRUE(medium().ok) << medium().error;
    const Generated& g = medium();
    const auto& words = g.report.wordTickets;
    QStringList chosen{QStringLiteral("the"), QStringLiteral("printer"),
                       QStringLiteral("0x800CCC0E"), QStringLiteral("ws-fin")};
    // For each share, the most frequent word of at least four characters whose ticket count is at
    // or below share × 20000; for example, 0.01 gives a target of 200.
    for (const double share : {0.09, 0.04, 0.01, 0.001}) {
        const auto target = qint64(share * 20000);
        const auto it = std::find_if(words.begin(), words.end(), [&](const auto& w) {
            return w.second <= target && w.first.size() >= 4;
        });
        ASSERT_NE(it, words.end()) << share;
        chosen << it->first;
    }
    // Searches from the rare end for a word of at least eight characters; it must be in exactly
    // one ticket and is searched upper-cased, while the report holds folded words.
    const auto once = std::find_if(words.rbegin(), words.rend(),
                                   [](const auto& w) { return w.first.size() >= 8; });
    ASSERT_NE(once, words.rend());
    EXPECT_EQ(once->second, 1);
    chosen << once->first.toUpper();

    TestInstallation keep; // the program folder as it was afterwards
    ScriptedMessages msgs;
    // The Jobs object below works on the medium installation's folder.
    Jobs::setProgramFolder(g.dir.path());
    Jobs jobs;
    auto db = g.connect();
    for (const QString& word : chosen) {
        SCOPED_TRACE(word.toStdString());
        QSet<QString> expected;
        // The expected set comes from a plain LIKE over closed tickets only.
        for (const QVariantList& row :
             db->execute(QStringLiteral("SELECT TicketID FROM tblTickets WHERE Status = 'CLOSED' "
                                        "AND Problem LIKE ?"),
                         {QLatin1Char('%') + word + QLatin1Char('%')})
                 .rows)
            expected.insert(row[0].toString());
        EXPECT_FALSE(expected.isEmpty());
        auto list = jobs.SearchProblem(word);
        ASSERT_NE(list, nullptr);
        QSet<QString> found;
        for (list->MoveFirst(); !list->isEOF(); list->MoveNext())
            found.insert(list->text(QStringLiteral("TicketID")));
        EXPECT_EQ(found.size(), list->rowCount()) << "no ticket twice";
        EXPECT_EQ(found, expected);
    }
    db->close();
    EXPECT_TRUE(msgs.boxes().isEmpty());
}

// The set-up's number is the closed history; one open ticket for twenty closed.
TEST(DemoData, SetupProgramMakesOneOpenTicketForTwentyClosed)
{
    QTemporaryDir dir;
    QProcess p;
    // --demo gives the closed count; 2000 closed must come with 2000 / 20 = 100 open.
    p.start(QStringLiteral(CORVANE_SETUP), {"--folder", dir.path(), "--demo", "2000"});
    ASSERT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    auto db = makeSqlCipherConnection(QDir(dir.path()).filePath("mdb/tessaly.db"),
                                      QDir(dir.path()).filePath("corvane.ini"));
    db->open();
    // In SQLite a comparison gives 0 or 1, so each SUM counts the rows of one status.
    const auto counts = db->execute(QStringLiteral(
        "SELECT SUM(Status = 'CLOSED'), SUM(Status = 'OPEN'), MAX(LENGTH(Problem)) FROM "
        "tblTickets"));
    db->close();
    EXPECT_EQ(counts.rows[0][0].toInt(), 2000);
    EXPECT_EQ(counts.rows[0][1].toInt(), 100);
    EXPECT_LE(counts.rows[0][2].toInt(), 250);
}
