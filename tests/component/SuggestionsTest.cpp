#include "Suggestions.h"

#include "ComponentFixture.h"

// The suggestions while a problem is typed, and the words offered for a key
// word that found nothing, on a small desk of closed tickets of their own.
class SuggestionsTest : public BothEngines
{
protected:
    // A closed ticket with this problem; returns its key.
    QString closed(const QString& problem)
    {
        QString key = addTicket(QStringLiteral("Carl Caller"), problem);
        EXPECT_TRUE(close(key, QStringLiteral("Solved: ") + problem));
        return key;
    }

    QStringList suggested(const QString& typed)
    {
        const Jobs::List list = jobs.SuggestTickets(typed);
        EXPECT_NE(list, nullptr);
        QStringList keys;
        if (list)
            for (list->MoveFirst(); !list->isEOF(); list->MoveNext())
                keys << list->value(QStringLiteral("TicketID")).toString();
        return keys;
    }

    // "word tickets" for every word offered, nearest first.
    QStringList offered(const QString& typed)
    {
        const Jobs::List list = jobs.NearWords(typed);
        EXPECT_NE(list, nullptr);
        QStringList words;
        if (list)
            for (list->MoveFirst(); !list->isEOF(); list->MoveNext())
                words << list->value(QStringLiteral("Word")).toString() + QLatin1Char(' ') +
                             list->value(QStringLiteral("Tickets")).toString();
        return words;
    }
};

TEST_P(SuggestionsTest, TheTicketSharingTheMostWordsComesFirst)
{
    closed(QStringLiteral("Printer out of toner"));
    const QString meant = closed(QStringLiteral("Printer on floor three jams with envelopes"));
    closed(QStringLiteral("Heater on floor three is broken"));
    closed(QStringLiteral("Envelopes ordered for the mail room"));
    const QStringList keys =
        suggested(QStringLiteral("The PRINTER on floor three jams when printing envelopes"));
    ASSERT_EQ(keys.size(), 4);
    EXPECT_EQ(keys.first(), meant);
}

TEST_P(SuggestionsTest, ARareSharedWordCountsForMoreThanACommonOne)
{
    for (int i = 0; i < 6; ++i)
        closed(QStringLiteral("Monitor flickers after lunch %1").arg(i));
    const QString rare = closed(QStringLiteral("Docking station dead"));
    const QStringList keys = suggested(QStringLiteral("monitor and docking"));
    ASSERT_EQ(keys.size(), 7);
    EXPECT_EQ(keys.first(), rare);
    // Equal words: the newer ticket first.
    EXPECT_EQ(keys.at(1), QStringLiteral("T-6"));
    EXPECT_EQ(keys.last(), QStringLiteral("T-1"));
}

TEST_P(SuggestionsTest, ACommonWordStillOrdersTheTicketsThatCanBeAmongTheBest)
{
    // Twelve tickets with a rare word each: the common word they share with
    // two tickets of little words decides which of them are among the ten.
    QString typed = QStringLiteral("printer jam");
    for (int k = 0; k < 12; ++k) {
        closed(QStringLiteral("%1 zeta%2 fault")
                   .arg(k % 2 ? QStringLiteral("Scanner") : QStringLiteral("Printer"))
                   .arg(k));
        typed += QStringLiteral(" zeta%1").arg(k);
    }
    closed(QStringLiteral("Printer jam"));
    closed(QStringLiteral("Printer jam again"));
    EXPECT_EQ(suggested(typed), (QStringList{"T-11", "T-9", "T-7", "T-5", "T-3", "T-1", "T-14",
                                             "T-13", "T-12", "T-10"}));
}

TEST_P(SuggestionsTest, AtMostTenClosedTicketsAndNoneForLittleWords)
{
    for (int i = 0; i < 12; ++i)
        closed(QStringLiteral("Keyboard missing keys"));
    addTicket(QStringLiteral("Olga Open"), QStringLiteral("Keyboard missing keys, still open"));
    const QStringList keys = suggested(QStringLiteral("keyboard"));
    EXPECT_EQ(keys.size(), 10);
    EXPECT_FALSE(keys.contains(QStringLiteral("T-13")));
    EXPECT_EQ(keys.first(), QStringLiteral("T-12"));

    // Words of fewer than three letters, or none: a list without rows.
    for (const char* text : {"is it on", "", "?? !!", "mouse"}) {
        const Jobs::List none = jobs.SuggestTickets(QString::fromUtf8(text));
        ASSERT_NE(none, nullptr) << text;
        EXPECT_TRUE(none->isEmpty()) << text;
        EXPECT_GE(none->columnIndex(QStringLiteral("Solution")), 0) << text;
    }
}

TEST_P(SuggestionsTest, AMisspeltWordFindsTheWordsNearIt)
{
    for (int i = 0; i < 3; ++i)
        closed(QStringLiteral("Printer prints blank pages"));
    closed(QStringLiteral("Mouse pointer jumps"));
    closed(QStringLiteral("Printers need paper"));
    closed(QStringLiteral("The screen is dark"));
    struct Case
    {
        const char* typed;
        QStringList words;
    };
    const Case cases[] = {
        // a letter left out or changed; two steps further
        {"printr", {"printer 3", "prints 3", "pointer 1", "printers 1"}},
        // two letters swapped
        {"PRNITER", {"printer 3", "pointer 1", "printers 1"}},
        // one added
        {"pointerr", {"pointer 1", "printer 3", "printers 1"}},
        // short: one step only, also without a fragment in common
        {"mose", {"mouse 1"}},
        {"xylophone", {}},   // close to nothing
        {"printer jam", {}}, // a phrase
        {"pa", {}},          // too short to look up
    };
    for (const Case& c : cases)
        EXPECT_EQ(offered(QString::fromUtf8(c.typed)), c.words) << c.typed;
}

TEST_P(SuggestionsTest, TicketsAnotherToolWroteCountAtOnce)
{
    const QString ours = closed(QStringLiteral("Docking station dead"));
    // Written straight into the table: the file's search table has not read it yet.
    const QString theirs = inst.addTicket(QStringLiteral("Zed"), QStringLiteral("CLOSED"),
                                          QStringLiteral("Docking cradle sparks"));
    EXPECT_EQ(suggested(QStringLiteral("docking cradle")), (QStringList{theirs, ours}));
    EXPECT_EQ(offered(QStringLiteral("cradel")), QStringList{QStringLiteral("cradle 1")});
    EXPECT_EQ(offered(QStringLiteral("dockng")), QStringList{QStringLiteral("docking 2")});
}

ON_BOTH_ENGINES(SuggestionsTest);

TEST(SuggestionWords, DistanceCountsASwapAsOneStep)
{
    const auto d = [](const char* a, const char* b, int most) {
        return Suggestions::distance(QString::fromUtf8(a).toStdU32String(),
                                     QString::fromUtf8(b).toStdU32String(), most);
    };
    EXPECT_EQ(d("printer", "printer", 2), 0);
    EXPECT_EQ(d("printer", "pritner", 2), 1);
    EXPECT_EQ(d("printer", "printr", 2), 1);
    EXPECT_EQ(d("printer", "pprinter", 2), 1);
    EXPECT_EQ(d("printer", "pointer", 2), 1);
    EXPECT_EQ(d("printer", "prints", 2), 2);
    EXPECT_EQ(d("printer", "xylophone", 2), 3);
    EXPECT_EQ(d("ab", "ba", 1), 1);
    EXPECT_EQ(d("abcd", "badc", 2), 2);
}
