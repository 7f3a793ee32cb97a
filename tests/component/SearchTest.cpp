/*
 * Tests that the component's problem search returns the same closed tickets as a plain
 * case-insensitive LIKE on tblTickets, whatever path produced the index. The fixture writes closed
 * tickets through the component, and found() and expected() are compared with each other and with
 * hand-written key sets. The tests cover rows written by other connections, which tblSearchPending
 * notes and the next ticket write indexes, and a database without the search tables. They also
 * cover the connection's LIKE folding and wildcards, the corvane_ids list function, bulk rebuilds,
 * large candidate lists, row order and corrupted stored lists.
 */
#include "AppError.h"
#include "ComponentFixture.h"
#include "Installation.h"

#include <limits>
#include <random>

// The helpers use the fixture's component (jobs) and installation (inst); found() goes through the
// search, expected() bypasses it, so each case checks one against the other.
class SearchTest : public ComponentTest
{
protected:
    // A closed ticket written through the component (indexed in its transaction).
    QString closedTicket(const QString& problem)
    {
        QString key = addTicket(QStringLiteral("caller"), problem);
        // EXPECT_TRUE records a failed close but still returns the key, so the test goes on and
        // the search results show the effect.
        EXPECT_TRUE(close(key));
        return key;
    }

    QSet<QString> found(const QString& text)
    {
        // A null list fails here with the search text in the message.
        auto list = jobs.SearchProblem(text);
        EXPECT_NE(list, nullptr) << text;
        // The result is reduced to a set of TicketIDs, so order and duplicates are not compared
        // here; other tests check both.
        return column(list.get(), QStringLiteral("TicketID"));
    }

    // The plain query, without the search table.
    QSet<QString> expected(const QString& text) const
    {
        QSet<QString> out;
        // The text is bound as a parameter, so a quote needs no escaping, while '%' and '_' inside
        // it stay wildcards: "print%jam" becomes "%print%jam%". A null text gives "%%", which
        // matches every closed ticket.
        for (const QVariantList& row : inst.query(
                 QStringLiteral("SELECT TicketID FROM tblTickets WHERE Status = 'CLOSED' AND "
                                "Problem LIKE ?"),
                 {QLatin1Char('%') + text + QLatin1Char('%')}))
            out.insert(row[0].toString());
        return out;
    }
};

// Both the component and the plain query must give the hand-written set for each text, so neither
// can agree with the other by sharing a mistake.
TEST_F(SearchTest, MatchesAnywhereInAnyLetterCaseAndOnlyClosedTickets)
{
    const QString printer = closedTicket(QStringLiteral("The PRINTER on floor 2 jams"));
    const QString laser = closedTicket(QStringLiteral("Laserprinter shows error 50.4"));
    // Case folding keeps accents: "οθόνη" with its accent does not match the unaccented capitals,
    // but "οθονη" does.
    const QString greek = closedTicket(QStringLiteral("Η ΟΘΟΝΗ δεν ανάβει"));
    const QString french = closedTicket(QStringLiteral("ÉCRAN noir après la mise à jour"));
    const QString quote = closedTicket(QStringLiteral("Can't log in after password change"));
    // The literal '%' and '_' make "100%" and "9_30" match both as wildcards and as plain
    // characters.
    const QString wild = closedTicket(QStringLiteral("Disk at 100% since 9_30 backup"));
    // Both open tickets contain "printer" and must be left out because their Status is not CLOSED.
    // The second one is written directly, bypassing the component.
    addTicket(QStringLiteral("open caller"), QStringLiteral("printer jams too"));
    inst.addTicket(QStringLiteral("raw open"), QStringLiteral("OPEN"), QStringLiteral("printer"));

    const struct
    {
        QString text;
        QSet<QString> keys;
    } cases[] = {
        {QStringLiteral("printer"), {printer, laser}},
        {QStringLiteral("RINT"), {printer, laser}},
        {QStringLiteral("οθόνη"), {}}, // accent differs: not the same letter
        {QStringLiteral("οθονη"), {greek}},
        {QStringLiteral("écran"), {french}},
        {QStringLiteral("MISE À"), {french}},
        {QStringLiteral("can't"), {quote}},
        {QStringLiteral("'"), {quote}},
        {QStringLiteral("jams"), {printer}},
        {QStringLiteral("print%jam"), {printer}},
        {QStringLiteral("error 5_.4"), {laser}},
        {QStringLiteral("100%"), {wild}},
        {QStringLiteral("9_30"), {wild}},
        {QStringLiteral("_"), {printer, laser, greek, french, quote, wild}},
        {QString(), {printer, laser, greek, french, quote, wild}},
        {QStringLiteral("nowhere"), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(found(c.text), c.keys);
        EXPECT_EQ(expected(c.text), c.keys);
    }
    // No search may show a message box.
    EXPECT_TRUE(msgs.boxes().isEmpty());
}

TEST_F(SearchTest, FindsTicketsWrittenBehindTheComponentsBack)
{
    // Rows written by another connection are noted by the database itself.
    const QString raw = inst.addTicket(QStringLiteral("raw"), QStringLiteral("CLOSED"),
                                       QStringLiteral("Scanner feeds two sheets"));
    // The direct insert is found before any component write, so the search must take noted but
    // unindexed rows into account.
    EXPECT_EQ(found(QStringLiteral("feeds")), QSet<QString>{raw});
    inst.exec(QStringLiteral("UPDATE tblTickets SET Problem = 'Toner smeared' WHERE TicketID = ?"),
              {raw});
    // After the direct update the old word is gone and the new one is found by its prefix "smear".
    EXPECT_TRUE(found(QStringLiteral("feeds")).isEmpty());
    EXPECT_EQ(found(QStringLiteral("smear")), QSet<QString>{raw});
    // The next ticket write indexes what was noted.
    closedTicket(QStringLiteral("Smeared print"));
    // The component write empties tblSearchPending, and both "Toner smeared" and "Smeared print"
    // now match "smear".
    EXPECT_EQ(inst.scalar(QStringLiteral("SELECT COUNT(*) FROM tblSearchPending")).toInt(), 0);
    EXPECT_EQ(found(QStringLiteral("smear")).size(), 2);
}

TEST_F(SearchTest, AgreesWithThePlainQueryThroughRandomTicketLives)
{
    // The words mix case variants, accents, ß, Greek omega, an apostrophe, literal '%' and '_',
    // and "jam" inside "pajama", so patterns hit substrings and folding.
    const QStringList words{"printer", "Printing", "VPN",    "vpn-client", "Café", "CAFÉ",
                            "straße",  "wi-fi",    "it's",   "100%",       "a_b",  "Ωmega",
                            "ωMEGA",   "jam",      "pajama", "error",      "x",    "déjà"};
    // The patterns include wildcards ("%", "_", "a%b", "e_r", "ja%er"), one spanning a word
    // boundary ("r e"), and one longer than any word ("pajamas").
    const QStringList patterns{"print", "PRINT", "vpn",  "café",  "Straße",  "wi",   "it's",
                               "100%",  "a_b",   "a%b",  "ωmega", "jam",     "am",   "r e",
                               "%",     "_",     "déjà", "e_r",   "pajamas", "ja%er"};
    // A fixed seed makes the 160 steps the same on every run.
    std::mt19937 rng(7);
    auto sentence = [&] {
        QStringList s;
        // 1 + rng() % 6 gives one to six words.
        for (int n = 1 + int(rng() % 6); n > 0; --n)
            s << words[int(rng() % words.size())];
        return s.join(QLatin1Char(' '));
    };
    QStringList keys;
    for (int step = 0; step < 160; ++step) {
        // Actions 0 and 1 add a closed ticket, 2 edits, 3 deletes, 4 inserts a closed row directly
        // and 5 adds an open ticket. An empty key list forces an add, so the later picks have a
        // key.
        const int action = int(rng() % 6);
        if (action <= 1 || keys.isEmpty()) {
            keys << closedTicket(sentence());
        } else if (action == 2) {
            // Reopened with a new problem, then maybe closed again.
            const QString key = keys[int(rng() % keys.size())];
            QStringList text = ticketText(key, QStringLiteral("c"), sentence());
            ASSERT_TRUE(jobs.UpDateTicket(text));
            if (rng() % 2) {
                ASSERT_TRUE(close(key));
            }
        } else if (action == 3) {
            // Yes is given in advance to any question DeleteTicket asks.
            msgs.answer(MsgAnswer::Yes);
            // takeAt removes the key so that no later step picks a deleted ticket.
            const QString key = keys.takeAt(int(rng() % keys.size()));
            ASSERT_TRUE(jobs.DeleteTicket(key));
        } else if (action == 4) {
            keys << inst.addTicket(QStringLiteral("raw"), QStringLiteral("CLOSED"), sentence());
        } else {
            addTicket(QStringLiteral("open"), sentence());
        }
        // Comparisons run at steps 9, 19, ..., 159: sixteen checkpoints, each over all twenty
        // patterns.
        if (step % 10 != 9)
            continue;
        for (const QString& p : patterns) {
            SCOPED_TRACE(QStringLiteral("step %1 pattern %2").arg(step).arg(p).toStdString());
            // ASSERT stops at the first disagreement, whose trace shows the step and the pattern.
            ASSERT_EQ(found(p), expected(p));
        }
    }
    EXPECT_EQ(errorBoxes(), 0);
}

TEST_F(SearchTest, AnOlderDatabaseWithoutTheSearchTableWorksAndTheSetUpAddsIt)
{
    const QString before = closedTicket(QStringLiteral("Badge reader beeps twice"));
    // The triggers go with the tables, so the ticket write below does not run a trigger into a
    // table that is gone.
    for (const char* sql :
         {"DROP TRIGGER trgTicketsSearchInsert", "DROP TRIGGER trgTicketsSearchUpdate",
          "DROP TRIGGER trgTicketsSearchDelete", "DROP TABLE tblSearchPostings",
          "DROP TABLE tblSearchDocs", "DROP TABLE tblSearchWords", "DROP TABLE tblSearchPending"})
        inst.exec(QLatin1String(sql));
    const QString after = closedTicket(QStringLiteral("Badge reader silent"));
    // Without the search tables, the search still gives both tickets.
    EXPECT_EQ(found(QStringLiteral("badge")), (QSet<QString>{before, after}));

    // Running the set-up on the existing folder re-creates the search tables and fills them from
    // the tickets already stored, as the nonzero word count shows.
    ASSERT_TRUE(Installation::create(inst.folder()));
    EXPECT_GT(inst.scalar(QStringLiteral("SELECT COUNT(*) FROM tblSearchWords")).toInt(), 0);
    // The rebuilt index is searched case-insensitively, and "silent" finds only the ticket written
    // after the drop.
    EXPECT_EQ(found(QStringLiteral("READER")), (QSet<QString>{before, after}));
    EXPECT_EQ(found(QStringLiteral("silent")), QSet<QString>{after});
    EXPECT_EQ(errorBoxes(), 0);
}

TEST_F(SearchTest, TheConnectionsLikeFoldsEveryLetterAndKeepsItsWildcards)
{
    const struct
    {
        const char* text;
        const char* pattern;
        const char* escape;
        bool match;
    } cases[] = {
        {"Straße", "STRASSE", nullptr, false}, // one letter each: no expansion
        {"Straße", "STRAßE", nullptr, true},
        {"ΣΊΣΥΦΟΣ", "σίσυφοσ", nullptr, true},
        {"Привет", "пРИВЕТ", nullptr, true},
        {"emoji 😀 here", "emoji _ here", nullptr, true},
        {"abcabd", "%ab_", nullptr, true},
        {"abcabd", "a%b%c", nullptr, false},
        {"aXbXc", "%b%c", nullptr, true},
        {"100% sure", "100!%%", "!", true},
        {"1000 sure", "100!%%", "!", false},
        {"a_b", "a!_b", "!", true},
        {"axb", "a!_b", "!", false},
        {"", "%", nullptr, true},
        {"", "_", nullptr, false},
        // Letters beyond ASCII whose folding is ASCII: the Kelvin sign, the long s.
        {"Cooled to 4 \u212A", "%4 k%", nullptr, true},
        {"Cooled to 4 \u212A", "%4 K%", nullptr, true},
        {"Bo\u017Fton office", "%BOSTON%", nullptr, true},
        {"\u017F", "%s%", nullptr, true},
        // An ASCII word among other letters, at the start, across sixteen-byte
        // blocks and at the very end; first and last letters alone are no match.
        {"écran noir après la mise à jour", "%NOIR%", nullptr, true},
        {"Printer on floor 2 jams again and again", "%printer%", nullptr, true},
        {"Printer on floor 2 jams again and again", "%AGAIN AND AGAIN%", nullptr, true},
        {"Printer on floor 2 jams again and agaiN", "%S AGAIN AND again%", nullptr, true},
        {"Printer on floor 2 jams again and agaix", "%and again%", nullptr, false},
        {"The printer jams on floor two, the pointer jams", "%pointer jams%", nullptr, true},
        {"The pxxnter jams on floor two, the pxxxter jams", "%printer%", nullptr, false},
        // Bytes that differ from a letter in the case bit only are other characters.
        {"a@b and a`b", "%a@b%", nullptr, true},
        {"a`b only here, nothing else at all", "%a@b%", nullptr, false},
        {"[x] {x} and \u00C1X", "%{x}%", nullptr, true},
        {"[x] and \u00C1X at the end of the text", "%{x}%", nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " LIKE " + c.pattern);
        // The ESCAPE form is used only when the case names an escape character.
        const QVariant result =
            c.escape ? inst.scalar(QStringLiteral("SELECT ? LIKE ? ESCAPE ?"),
                                   {QString::fromUtf8(c.text), QString::fromUtf8(c.pattern),
                                    QString::fromUtf8(c.escape)})
                     : inst.scalar(QStringLiteral("SELECT ? LIKE ?"),
                                   {QString::fromUtf8(c.text), QString::fromUtf8(c.pattern)});
        EXPECT_EQ(result.toInt(), c.match ? 1 : 0);
    }
}

// The connection's LIKE of a text between two '%' against the text's case
// folding as Qt gives it, over random texts of ASCII and other letters
// (those whose folding is ASCII among them) and words of them or near them.
TEST_F(SearchTest, TheConnectionsLikeOfAWordAgreesWithCaseFoldingOverRandomTexts)
{
    // The letters are ASCII, the case-bit neighbours, the Kelvin sign, the long s, k/s/K/S, é, É,
    // ß, Σ, σ, Á and one emoji, which makes up the last two UTF-16 units.
    const QString letters = QStringLiteral("abcxyzABCXYZ019 .,-@`[{\u212A\u017Fk"
                                           "sKS\u00E9\u00C9\u00DF\u03A3\u03C3\u00C1"
                                           "\U0001F600");
    std::mt19937 rng(23);
    auto text = [&](int length) {
        QString t;
        for (int i = 0; i < length; ++i) {
            // An index on either half of the emoji adds the whole pair: a low surrogate steps back
            // one unit to its high surrogate.
            const int at = int(rng() % letters.size());
            // The emoji is two UTF-16 units: both or none.
            if (letters[at].isSurrogate())
                t += letters.mid(letters[at].isHighSurrogate() ? at : at - 1, 2);
            else
                t += letters[at];
        }
        return t;
    };
    // One character to one: simple case folding, as the engine's LIKE folds.
    auto fold = [](const QString& t) {
        // Each code point is folded on its own, so ß stays ß, as the engine's LIKE folds it.
        QList<uint> points = t.toUcs4();
        for (uint& c : points)
            c = QChar::toCaseFolded(c);
        return QString::fromUcs4(reinterpret_cast<const char32_t*>(points.constData()),
                                 points.size());
    };
    QList<QVariantList> cases;
    QList<bool> expected;
    for (int i = 0; i < 3000; ++i) {
        // Texts are 0 to 69 units long; the emoji counts as two.
        const QString t = text(int(rng() % 70));
        QString word;
        // In one case out of three, or when the text is too short to slice (a size-1 modulus of
        // zero), the word is one to four random letters, often absent from the text.
        if (rng() % 3 == 0 || t.size() < 2) {
            word = text(1 + int(rng() % 4));
        } else {
            // Otherwise the word is a slice of up to eight units, which is then repaired if it
            // cuts the emoji: a trailing high surrogate is dropped, and an empty slice or a
            // leading low surrogate becomes "a".
            const int from = int(rng() % (t.size() - 1));
            word = t.mid(from, 1 + int(rng() % 8));
            if (word.back().isHighSurrogate())
                word.chop(1);
            if (word.isEmpty() || word.front().isLowSurrogate())
                word = QStringLiteral("a");
            if (rng() % 2)
                word = rng() % 2 ? word.toUpper() : word.toLower();
        }
        // The letters contain no '%' or '_', so "%word%" is plain containment and can be compared
        // with QString::contains.
        cases << QVariantList{t, QLatin1Char('%') + word + QLatin1Char('%')};
        expected << fold(t).contains(fold(word));
    }
    auto db = inst.connect();
    // One statement runs once per case, each with its own ?1 and ?2.
    const DbResult result = db->executeMany(QStringLiteral("SELECT ?1 LIKE ?2"), cases);
    ASSERT_EQ(result.rows.size(), cases.size());
    int matched = 0;
    for (qsizetype i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(QStringLiteral("%1 LIKE %2")
                         .arg(cases[i][0].toString(), cases[i][1].toString())
                         .toStdString());
        EXPECT_EQ(result.rows[i][0].toInt() == 1, expected[i]);
        matched += expected[i] ? 1 : 0;
    }
    // The bounds check that both answers occur often enough for the comparison to mean something.
    EXPECT_GT(matched, 500) << "the words should match often enough to test both answers";
    EXPECT_LT(matched, 2500);
}

// The table-valued function the file's search joins its candidates with.
TEST_F(SearchTest, TheIdListFunctionYieldsItsPackedNumbersInOrder)
{
    // The packed list is the raw native bytes of each qint64, eight per number, in the given
    // order.
    auto packed = [](std::vector<qint64> ids) {
        return QByteArray(reinterpret_cast<const char*>(ids.data()),
                          qsizetype(ids.size() * sizeof(qint64)));
    };
    auto db = inst.connect();
    const QString values = QStringLiteral("SELECT value FROM corvane_ids(?)");
    auto numbers = [&](const QVariant& list) {
        QList<qint64> out;
        for (const QVariantList& row : db->execute(values, {list}).rows)
            out << row[0].toLongLong();
        return out;
    };
    EXPECT_EQ(numbers(packed({3, 5, 900000, std::numeric_limits<qint64>::max()})),
              (QList<qint64>{3, 5, 900000, std::numeric_limits<qint64>::max()}));
    EXPECT_TRUE(numbers(packed({})).isEmpty());
    EXPECT_TRUE(numbers(QVariant()).isEmpty()) << "no list, no numbers";
    EXPECT_TRUE(numbers(QStringLiteral("12")).isEmpty()) << "a text is no list";
    // Three bytes are not a whole number of eight-byte values, so the function raises an error,
    // which surfaces as AppError.
    EXPECT_THROW(numbers(QByteArray("\x01\x02\x03", 3)), AppError) << "a cut list is refused";
    // Called with no argument, the function gives no rows.
    EXPECT_TRUE(db->execute(QStringLiteral("SELECT value FROM corvane_ids")).rows.isEmpty());
}

TEST_F(SearchTest, ABulkLoadBehindTheComponentsBackIsIndexedAtTheNextTicketWrite)
{
    // More noted tickets than are worth indexing one by one: the table is rebuilt.
    inst.exec(QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2500) "
        "INSERT INTO tblTickets (TicketID, Caller, Problem, Status) "
        "SELECT 'T-' || i, 'bulk', 'Bulk item ' || i || CASE WHEN i % 7 = 0 THEN ' fax' ELSE '' "
        "END, 'CLOSED' FROM n"));
    // Before any indexing, the search already matches the plain query over the noted rows.
    EXPECT_EQ(found(QStringLiteral("fax")), expected(QStringLiteral("fax")));
    closedTicket(QStringLiteral("Fax line dead"));
    EXPECT_EQ(inst.scalar(QStringLiteral("SELECT COUNT(*) FROM tblSearchPending")).toInt(), 0);
    // 2500 bulk rows plus the component's new ticket give 2501 indexed documents.
    EXPECT_EQ(inst.scalar(QStringLiteral("SELECT COUNT(*) FROM tblSearchDocs")).toInt(), 2501);
    const QSet<QString> fax = found(QStringLiteral("FAX"));
    // The 357 bulk matches plus "Fax line dead", found case-insensitively, give 358.
    EXPECT_EQ(fax.size(), 2500 / 7 + 1);
    EXPECT_EQ(fax, expected(QStringLiteral("fax")));
    // Two words in a row match only "Bulk item 1234"; no ID goes up to 12340.
    EXPECT_EQ(found(QStringLiteral("item 1234")), QSet<QString>{QStringLiteral("T-1234")});
}

TEST_F(SearchTest, ManyCandidatesFetchedInOneListGiveThePlainResult)
{
    Installation::DemoSize size;
    size.openTickets = 100;
    size.closedTickets = 10000;
    QString error;
    // 100 open and 10000 closed demo tickets give a broad word enough candidates to exceed a
    // statement's parameter limit.
    ASSERT_TRUE(Installation::fillDemoData(inst.folder(), size, 3, &error)) << error.toStdString();
    // Broad (more candidates than a statement has parameters), medium, narrow, none.
    for (const char* text : {"printer", "VPN", "LaserJet M404", "0x800CCC0E", "no such text"}) {
        SCOPED_TRACE(text);
        auto list = jobs.SearchProblem(QString::fromUtf8(text));
        ASSERT_NE(list, nullptr);
        const QSet<QString> keys = column(list.get(), QStringLiteral("TicketID"));
        // A set of TicketIDs as large as the row count means no ticket came twice.
        EXPECT_EQ(keys.size(), list->rowCount()) << "no ticket twice";
        EXPECT_EQ(keys, expected(QString::fromUtf8(text)));
        EXPECT_EQ(list->columnCount(), 18);
        if (QByteArray(text) == "printer") {
            EXPECT_GT(list->rowCount(), 900) << "a broad word: many candidates in one list";
        }
    }
    EXPECT_TRUE(msgs.boxes().isEmpty());
}

// A search over the whole table reads it in either direction in turn (the
// page cache keeps what the last scan read last); the rows come in ID order
// every time, as the plain query gives them.
TEST_F(SearchTest, SearchesOfTheWholeTableGiveTheRowsInIdOrderEveryTime)
{
    // All twelve closed tickets contain "Printer", so both searches below cover every closed row.
    for (int i = 0; i < 12; ++i)
        closedTicket(QStringLiteral("Printer %1 on floor %2").arg(i).arg(i % 3));
    addTicket(QStringLiteral("open caller"), QStringLiteral("printer jams"));
    QStringList inOrder;
    for (const QVariantList& row :
         inst.query(QStringLiteral("SELECT TicketID FROM tblTickets WHERE Status = 'CLOSED' "
                                   "ORDER BY ID")))
        inOrder << row[0].toString();
    // The plain query in ID order is the reference sequence; the open ticket is not in it.
    ASSERT_EQ(inOrder.size(), 12);
    // Every ticket, and a word in every ticket (too broad for the search table).
    for (const QString& text : {QString(), QStringLiteral("PRINTER")})
        for (int run = 0; run < 3; ++run) {
            SCOPED_TRACE(QStringLiteral("\"%1\" run %2").arg(text).arg(run).toStdString());
            auto list = jobs.SearchProblem(text);
            ASSERT_NE(list, nullptr);
            const int key = list->columnIndex(QStringLiteral("TicketID"));
            QStringList keys;
            for (int r = 0; r < list->rowCount(); ++r)
                keys << list->at(r, key).toString();
            EXPECT_EQ(keys, inOrder);
            // The cursor reads them in the same order.
            list->MoveFirst();
            EXPECT_EQ(list->text(QStringLiteral("TicketID")), inOrder.first());
        }
    EXPECT_TRUE(msgs.boxes().isEmpty());
}

// Stored lists that the index itself never writes: the search still gives the
// plain query's rows, and the next ticket write rebuilds the table.
TEST_F(SearchTest, CraftedEntriesMeanRebuildNeverWrongRows)
{
    // Built from eight 0xff bytes and a closing 0x7f byte.
    QByteArray largest(8, '\xff'); // 2^63 - 1 in nine groups of seven bits
    largest.append('\x7f');
    const struct
    {
        const char* name;
        QByteArray blob;
    } cases[] = {
        {"shift past 63 bits", QByteArray(10, '\xff') + QByteArray(1, '\x01')},
        {"tenth group above one bit", QByteArray(9, '\x80') + QByteArray(1, '\x02')},
        {"sum overflows", largest + QByteArray(1, '\x01')},
        {"cut off inside a value", QByteArray(1, '\x01') + QByteArray(1, '\x81')},
        {"not ascending", QByteArray(1, '\x01') + QByteArray(1, '\x00')},
        {"longer than any list", QByteArray((1 << 20) + 1, '\x01')},
    };
    // The three lamp tickets are the correct answer that each crafted list must not change.
    QSet<QString> lamps;
    for (int i = 0; i < 3; ++i)
        lamps << closedTicket(QStringLiteral("Scanner lamp error %1").arg(i));
    closedTicket(QStringLiteral("Printer jams"));
    // This subquery picks the postings row of the word "lamp".
    const QString wordNo = QStringLiteral("(SELECT WordNo FROM tblSearchWords WHERE Word = ?)");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The crafted blob replaces the stored list for "lamp"; the search must still give the
        // plain rows.
        inst.exec(
            QStringLiteral("UPDATE tblSearchPostings SET IDs = ? WHERE WordNo = %1").arg(wordNo),
            {c.blob, QStringLiteral("lamp")});
        EXPECT_EQ(found(QStringLiteral("lamp")), lamps);
        EXPECT_EQ(found(QStringLiteral("LAMP e")), expected(QStringLiteral("LAMP e")));
        // A ticket write must rebuild the table, so the stored list no longer equals the crafted
        // blob, and the new ticket joins the expected set.
        lamps << closedTicket(QStringLiteral("Another lamp"));
        EXPECT_NE(inst.scalar(QStringLiteral("SELECT IDs FROM tblSearchPostings WHERE WordNo = %1")
                                  .arg(wordNo),
                              {QStringLiteral("lamp")})
                      .toByteArray(),
                  c.blob);
        EXPECT_EQ(found(QStringLiteral("lamp")), lamps);
    }
    // A ticket's own word list, read when the ticket changes.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The first element of the set is a different ticket each time, because it is removed
        // below; nine lamp tickets are enough for the six cases.
        const QString key = *lamps.begin();
        // The crafted blob replaces this ticket's own word list, which the edit below reads to
        // take the ticket out of its old words.
        inst.exec(QStringLiteral("UPDATE tblSearchDocs SET WordNos = ? WHERE ID = (SELECT ID "
                                 "FROM tblTickets WHERE TicketID = ?)"),
                  {c.blob, key});
        QStringList text = ticketText(key, QStringLiteral("caller"), QStringLiteral("Fan noise"));
        // The edit replaces the problem with "Fan noise", so the ticket must leave the "lamp"
        // results despite its broken word list.
        ASSERT_TRUE(jobs.UpDateTicket(text));
        lamps.remove(key);
        EXPECT_EQ(found(QStringLiteral("lamp")), lamps);
        EXPECT_EQ(found(QStringLiteral("lamp")), expected(QStringLiteral("lamp")));
        // The edit must not leave the ticket noted for later indexing.
        EXPECT_EQ(inst.scalar(QStringLiteral("SELECT COUNT(*) FROM tblSearchPending")).toInt(), 0);
    }
    // No case may end in an error box.
    EXPECT_EQ(errorBoxes(), 0);
}
