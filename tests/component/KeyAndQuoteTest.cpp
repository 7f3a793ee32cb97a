/*
 * Checks two groups of Jobs helpers on both engines: StripTic, which readies text for a quoted SQL
 * literal, and the key look-ups together with VerifyData, which pick rows by kind. StripTic is
 * checked against a table of cases and against a generated megabyte text, for both its return
 * value and what it leaves in its argument. The key tests add and delete rows through the
 * installation helper, then expect the fetched number to be the highest ever handed out, not the
 * highest still present. VerifyData is checked for each kind code, for a name carrying quotes, and
 * for codes out of range.
 */
#include "ComponentFixture.h"

#include <QRandomGenerator>

TEST_P(BothEngines, StripTicDoublesQuotesOnceRemovesNulAndTrims)
{
    // Each case gives the input, the value StripTic must return and what must be left in the
    // variable passed by reference. For example "\0 x'\0 ", built from six bytes so the NULs
    // survive, loses both NULs and gets its quote doubled: the argument becomes " x'' " and the
    // trimmed return is "x''". Text of blanks only returns a null QString.
    const struct
    {
        QString given;
        QString returned;
        QString argument;
    } cases[] = {
        {QStringLiteral("O'Neil"), QStringLiteral("O''Neil"), QStringLiteral("O''Neil")},
        {QStringLiteral("''"), QStringLiteral("''''"), QStringLiteral("''''")},
        {QStringLiteral("'"), QStringLiteral("''"), QStringLiteral("''")},
        {QStringLiteral(" it's 'quoted' "), QStringLiteral("it''s ''quoted''"),
         QStringLiteral(" it''s ''quoted'' ")},
        {QStringLiteral("  no quotes  "), QStringLiteral("no quotes"),
         QStringLiteral("  no quotes  ")},
        {QStringLiteral("     "), QString(), QStringLiteral("     ")},
        {QString(), QString(), QString()},
        {QString::fromUtf8("a\0b\0\0c", 7), QStringLiteral("abc"), QStringLiteral("abc")},
        {QString::fromUtf8("\0 x'\0 ", 6), QStringLiteral("x''"), QStringLiteral(" x'' ")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given.toStdString());
        QString text = c.given;
        // StripTic writes the prepared but untrimmed text back into its argument, so both results
        // are checked.
        EXPECT_EQ(jobs.StripTic(text), c.returned);
        EXPECT_EQ(text, c.argument);
    }
}

// A pasted text of a megabyte: quotes, NULs and blanks anywhere, runs of them
// included, at both ends too. The expected texts are put together piece by
// piece beside the given one.
TEST_F(ComponentTest, StripTicPreparesAMegabyteLikeItsPieces)
{
    // A fixed seed makes every run build the same text, so a failure repeats.
    QRandomGenerator random(20260314);
    QString given, argument;
    const qsizetype size = 1000000;
    given.reserve(size);
    // Half again as much room, since each quote becomes two characters.
    argument.reserve(size + size / 2);
    while (given.size() < size) {
        // The roll picks the piece: 0 to 2 a quote, 3 a NUL, 4 a blank, 5 to 9 a letter. Rolls 0
        // and 1 repeat their quote one to four times, so runs of quotes occur; other rolls add a
        // single piece.
        const quint32 roll = random.bounded(10);
        const qsizetype run = 1 + random.bounded(roll < 2 ? 4 : 1);
        for (qsizetype i = 0; i < run; ++i) {
            if (roll < 3) {
                given += QLatin1Char('\'');
                argument += QStringLiteral("''");
            } else if (roll == 3) {
                // A NUL goes into the given text only, because StripTic drops it.
                given += QChar(u'\0');
            } else if (roll == 4) {
                given += QLatin1Char(' ');
                argument += QLatin1Char(' ');
            } else {
                const QChar letter(u'a' + random.bounded(26));
                given += letter;
                argument += letter;
            }
        }
    }
    // Built from UTF-8 with an explicit length of nine so the embedded NULs are kept. Prepared, it
    // becomes three blanks, a doubled quote and two blanks.
    const QString edge = QString::fromUtf8("  \0 '\0  \0", 9);
    const QString edgePrepared = QStringLiteral("   ''  ");
    given = edge + given + edge;
    argument = edgePrepared + argument + edgePrepared;
    // The expected return is the argument with blanks cut from both ends. Only blanks need
    // cutting, because the argument holds no NULs.
    QString returned = argument;
    qsizetype first = 0;
    while (returned.at(first) == QLatin1Char(' '))
        ++first;
    qsizetype last = returned.size();
    while (returned.at(last - 1) == QLatin1Char(' '))
        --last;
    returned = returned.mid(first, last - first);
    // These confirm that the trimming stopped at the doubled quote inside each edge piece.
    ASSERT_TRUE(returned.startsWith(QStringLiteral("''")));
    ASSERT_TRUE(returned.endsWith(QStringLiteral("''")));

    QString text = given;
    // EXPECT_TRUE on a comparison, unlike EXPECT_EQ, does not print both megabyte texts when it
    // fails.
    EXPECT_TRUE(jobs.StripTic(text) == returned);
    EXPECT_TRUE(text == argument);
}

namespace {

// Ties each key column to its table and to the Jobs member function that fetches it, so one loop
// checks all four look-ups.
struct KeyCase
{
    const char* column;
    const char* table;
    Jobs::List (Jobs::*fetch)();
};

const KeyCase kKeys[] = {{"NewTicketID", "tblTickets", &Jobs::FetchTicketID},
                         {"NewTechID", "tblTechs", &Jobs::FetchTechID},
                         {"NewDeptID", "tblDepts", &Jobs::FetchDeptID},
                         {"NewLocationID", "tblLocations", &Jobs::FetchLocationID}};

} // namespace

TEST_P(BothEngines, KeyLookUpsGiveTheHighestNumberEverHandedOutOrNull)
{
    for (const KeyCase& k : kKeys) {
        SCOPED_TRACE(k.column);
        // Called through the member pointer on the fixture's jobs. With no rows yet, each fetch
        // must still give one row holding null under its own column name.
        auto empty = (jobs.*k.fetch)();
        ASSERT_NE(empty, nullptr);
        ASSERT_EQ(empty->rowCount(), 1);
        EXPECT_EQ(empty->columns(), QStringList{QLatin1String(k.column)});
        EXPECT_TRUE(empty->value(QLatin1String(k.column)).isNull());
    }
    // Rows 1..41, then some below the top and the top itself removed.
    for (int i = 0; i < 41; ++i) {
        inst.addTicket(QStringLiteral("c%1").arg(i));
        inst.addDepartment(QStringLiteral("Dept %1").arg(i));
    }
    // Tickets lose rows below the top, so 41 stays. Departments lose 40 and 41, the top itself,
    // yet 41 is still expected; a plain maximum over the remaining rows would give 39.
    inst.exec(QStringLiteral("DELETE FROM \"tblTickets\" WHERE \"ID\" IN (3, 17, 40)"));
    inst.exec(QStringLiteral("DELETE FROM \"tblDepts\" WHERE \"ID\" IN (40, 41)"));
    auto tickets = jobs.FetchTicketID();
    ASSERT_NE(tickets, nullptr);
    EXPECT_EQ(tickets->value(QStringLiteral("NewTicketID")).toLongLong(), 41);
    // The removed top rows' numbers are never handed out again.
    auto depts = jobs.FetchDeptID();
    ASSERT_NE(depts, nullptr);
    // The lower-case name expects value() to find the column regardless of case.
    EXPECT_EQ(depts->value(QStringLiteral("newdeptid")).toLongLong(), 41);

    inst.exec(QStringLiteral("DELETE FROM \"tblTickets\""));
    auto none = jobs.FetchTicketID();
    ASSERT_NE(none, nullptr);
    // Even with every ticket deleted, the number stays at the highest ever handed out.
    EXPECT_EQ(none->value(QStringLiteral("NewTicketID")).toLongLong(), 41);
    EXPECT_TRUE(msgs.boxes().isEmpty());
}

// The new-ticket window fetched its key; meanwhile the newest ticket goes. The
// save and every later one still get numbers of their own.
TEST_P(BothEngines, DeletingTheNewestTicketNeverFreesItsNumber)
{
    addTicket(QStringLiteral("First"));
    const QString newest = addTicket(QStringLiteral("Second"));
    auto fetched = jobs.FetchTicketID();
    ASSERT_NE(fetched, nullptr);
    // The window's key is the highest number fetched before the delete, plus one.
    const QString windowKey =
        QStringLiteral("T-%1").arg(fetched->value(QStringLiteral("NewTicketID")).toLongLong() + 1);
    // Answers Yes to any confirmation box the delete shows.
    msgs.answer(MsgAnswer::Yes);
    ASSERT_TRUE(jobs.DeleteTicket(newest));

    QList<QDateTime> dates = callTime();
    QStringList text = ticketText(windowKey, QStringLiteral("Third"));
    // Saving under the key fetched before the delete must still succeed.
    ASSERT_TRUE(jobs.AddTicket(text, dates));
    for (int i = 0; i < 3; ++i) {
        auto next = jobs.FetchTicketID();
        ASSERT_NE(next, nullptr);
        // Each later key must be unused, and the row saved under it must get the same number as
        // its ID.
        const qint64 number = next->value(QStringLiteral("NewTicketID")).toLongLong() + 1;
        const QString key = QStringLiteral("T-%1").arg(number);
        EXPECT_NE(key, newest);
        EXPECT_EQ(ticketValue(key, QStringLiteral("ID")), QVariant());
        text = ticketText(key, QStringLiteral("Next %1").arg(i));
        dates = callTime();
        EXPECT_TRUE(jobs.AddTicket(text, dates)) << key;
        EXPECT_EQ(ticketValue(key, QStringLiteral("ID")).toLongLong(), number);
    }
    EXPECT_EQ(errorBoxes(), 0);
}

TEST_P(BothEngines, VerifyDataSelectsTheKeysOfEachKind)
{
    // Tickets T-1 to T-3 are one open and two closed. Only the third gets the department and
    // technician names, which carry quotes, so the look-ups must prepare their literals correctly.
    inst.addTicket(QStringLiteral("a"), QStringLiteral("OPEN"));
    inst.addTicket(QStringLiteral("b"), QStringLiteral("CLOSED"));
    inst.addTicket(QStringLiteral("c"), QStringLiteral("CLOSED"));
    inst.exec(QStringLiteral("UPDATE \"tblTickets\" SET \"Dept\" = 'Women''s Health', "
                             "\"Tech\" = 'Ann O''Neil' WHERE \"Caller\" = 'c'"));
    inst.addTechnician(QStringLiteral("Ann"), QStringLiteral("O'Neil"));
    inst.addDepartment(QStringLiteral("Women's Health"));
    inst.addDepartment(QStringLiteral("Payroll"));
    inst.addLocation(QStringLiteral("Annex"));

    const struct
    {
        qint16 type;
        QSet<QString> keys;
        bool oneOf = false; // one row, any of the keys
    } cases[] = {
        {0, {"T-1", "T-2", "T-3"}},
        {1, {"T-1"}},
        // Its callers ask only whether one exists: the first found, which
        // neither engine orders.
        {2, {"T-2", "T-3"}, true},
        {3, {"T-1"}},
        {4, {"T-3"}},
        {5, {"T-3"}},
        {6, {"D-1", "D-2"}},
        {7, {"L-1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        auto list =
            jobs.VerifyData(c.type, QStringLiteral("Women's Health"), QStringLiteral("Ann O'Neil"));
        ASSERT_NE(list, nullptr);
        // The keys in the result's first column are compared with the expected set.
        const QSet<QString> found = column(list.get(), list->columns().value(0));
        if (c.oneOf) {
            EXPECT_EQ(list->rowCount(), 1);
            EXPECT_TRUE(c.keys.contains(found)) << list->text(list->columns().value(0));
        } else {
            EXPECT_EQ(found, c.keys);
        }
    }
    // A name that would break a quoted literal finds nothing and harms nothing.
    auto injected = jobs.VerifyData(4, QStringLiteral("x' OR '1'='1"));
    ASSERT_NE(injected, nullptr);
    EXPECT_TRUE(injected->isEmpty());
    // Codes outside 0 to 7 give null, not an empty list.
    for (const qint16 bad : {qint16(8), qint16(-1), qint16(100)})
        EXPECT_EQ(jobs.VerifyData(bad), nullptr) << bad;
    EXPECT_TRUE(msgs.boxes().isEmpty());
}
