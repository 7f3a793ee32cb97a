/*
 * Checks the order in which names such as departments, technicians and locations are sorted. It
 * covers the nameLess and compareNames comparators, the byte sort keys NameOrder::sortKey builds
 * for the file's indexes, the engine's NAMES collation and the component's department-ordered
 * lists. The comparator tests need no database. The last two tests run through the component
 * fixture, and the last one runs on both engines. The sort-key test requires that comparing two
 * keys byte by byte gives the same sign as compareNames, with a null name placed before every
 * other name, the empty string included.
 */
#include "NameOrder.h"

#include "ComponentFixture.h"

#include <algorithm>

TEST(NameOrder, CaseAndAccentsDoNotSplitTheAlphabet)
{
    // Each case pairs an input list with the one order the comparator may produce. Because every
    // expected list is fully determined, names that differ only in case or accent must be told
    // apart by the comparator itself, not left in whatever order the sort happens to leave them.
    const struct
    {
        QStringList given;
        QStringList sorted;
    } cases[] = {
        {{QStringLiteral("Billing"), QStringLiteral("Zeta"), QStringLiteral("accounting"),
          QString::fromUtf8("Émergence")},
         {QStringLiteral("accounting"), QStringLiteral("Billing"), QString::fromUtf8("Émergence"),
          QStringLiteral("Zeta")}},
        // Decomposed and composed accents sort alike.
        {{QStringLiteral("Eve"), QString::fromUtf8("E\u0301mile"), QString::fromUtf8("Édith")},
         {QString::fromUtf8("Édith"), QString::fromUtf8("E\u0301mile"), QStringLiteral("Eve")}},
        // Names equal but for case or accent still have one fixed order.
        {{QStringLiteral("muller"), QString::fromUtf8("Müller"), QStringLiteral("Muller")},
         {QStringLiteral("Muller"), QStringLiteral("muller"), QString::fromUtf8("Müller")}},
        {{QStringLiteral("Weiss"), QString::fromUtf8("Weiß"), QStringLiteral("Weir")},
         {QStringLiteral("Weir"), QStringLiteral("Weiss"), QString::fromUtf8("Weiß")}},
        {{QStringLiteral("b"), QString(), QStringLiteral("A")},
         {QString(), QStringLiteral("A"), QStringLiteral("b")}},
    };
    for (const auto& c : cases) {
        // The trace shows the input list, so a failure names the case it came from.
        SCOPED_TRACE(c.given.join(QLatin1Char(',')).toStdString());
        QStringList list = c.given;
        // The list is sorted once as given, then reversed and sorted again with std::stable_sort.
        // Both give the same result only if nameLess orders every pair of distinct names strictly:
        // if it called two distinct names equal, stable_sort would keep their reversed order and
        // the second check would fail.
        std::sort(list.begin(), list.end(), nameLess);
        EXPECT_EQ(list, c.sorted);
        std::reverse(list.begin(), list.end());
        std::stable_sort(list.begin(), list.end(), nameLess);
        EXPECT_EQ(list, c.sorted);
    }
}

TEST(NameOrder, IsATotalOrder)
{
    // The names include pairs that differ only in case, only in accent, or only in composed versus
    // decomposed accent.
    const QStringList names{QStringLiteral("a"),        QStringLiteral("A"),
                            QString::fromUtf8("à"),     QString::fromUtf8("a\u0300"),
                            QStringLiteral("ab"),       QStringLiteral("Ab"),
                            QString::fromUtf8("Øster"), QStringLiteral("oster")};
    for (const QString& a : names)
        for (const QString& b : names) {
            SCOPED_TRACE((a + QStringLiteral(" / ") + b).toStdString());
            // Swapping the arguments must negate the result exactly, not merely flip its sign.
            EXPECT_EQ(compareNames(a, b), -compareNames(b, a));
            // The result is zero only for equal QStrings. The composed and decomposed forms of the
            // accented a are different strings, so they must still compare non-zero.
            EXPECT_EQ(compareNames(a, b) == 0, a == b);
        }
}

// The file's indexes order names by their sort keys, byte by byte: the same
// order as compareNames for every pair, beyond ASCII and the surrogates too.
TEST(NameOrder, SortKeysCompareAsTheNames)
{
    // The list mixes null and empty strings, a space and a hyphen, composed and decomposed
    // accents, fullwidth and CJK characters, and a character outside the Basic Multilingual Plane
    // that is stored as a surrogate pair. It also has code points on either side of 0x80 and of
    // 0x4000. Any place where the key encoding changes would show up as a pair whose key order
    // disagrees with compareNames.
    const QStringList names{QString(),
                            QStringLiteral(""),
                            QStringLiteral(" "),
                            QStringLiteral("a"),
                            QStringLiteral("A"),
                            QStringLiteral("ab"),
                            QStringLiteral("Ab"),
                            QStringLiteral("a b"),
                            QStringLiteral("a-b"),
                            QString::fromUtf8("à"),
                            QString::fromUtf8("a\u0300"),
                            QString::fromUtf8("Müller"),
                            QStringLiteral("Muller"),
                            QString::fromUtf8("Weiß"),
                            QStringLiteral("Weiss"),
                            QString::fromUtf8("Øster"),
                            QStringLiteral("oster"),
                            QString::fromUtf8("Ωmega"),
                            QString::fromUtf8("\u4e2d\u6587"),
                            QString::fromUtf8("\uff21"),
                            QString::fromUtf8("\U0001F600 smile"),
                            QString::fromUtf8("\u3fff"),
                            QString::fromUtf8("\u4000"),
                            QStringLiteral("\x7f"),
                            QString::fromUtf8("\u0080")};
    // Reduces a comparison result to -1, 0 or 1, since QByteArray::compare and compareNames only
    // have to agree in sign.
    const auto sign = [](int v) { return (v > 0) - (v < 0); };
    for (const QString& a : names)
        for (const QString& b : names) {
            SCOPED_TRACE((a + QStringLiteral(" / ") + b).toStdString());
            // A null QString is passed as an invalid QVariant, while the empty string stays a
            // valid string variant. For that pair the expected sign is -1, so the two keys must
            // differ.
            const QByteArray ka = NameOrder::sortKey(a.isNull() ? QVariant() : QVariant(a));
            const QByteArray kb = NameOrder::sortKey(b.isNull() ? QVariant() : QVariant(b));
            // A null name first, as the engine puts nulls first.
            const int expected = a.isNull() || b.isNull() ? sign(int(b.isNull()) - int(a.isNull()))
                                                          : compareNames(a, b);
            EXPECT_EQ(sign(ka.compare(kb)), expected);
        }
}

// Every connection of the component to the file knows the order as NAMES.
TEST_F(ComponentTest, EngineSortsByTheCollationNames)
{
    for (const char* name : {"Billing", "Zeta", "accounting", "Émergence"})
        inst.addDepartment(QString::fromUtf8(name));
    QStringList order;
    // The engine must return the same order the comparator gives for the first case above, which
    // shows the fixture's connection has the NAMES collation registered.
    for (const QVariantList& row :
         inst.query(QStringLiteral("SELECT Dept FROM tblDepts ORDER BY Dept COLLATE NAMES")))
        order << row.value(0).toString();
    EXPECT_EQ(order, (QStringList{QStringLiteral("accounting"), QStringLiteral("Billing"),
                                  QString::fromUtf8("Émergence"), QStringLiteral("Zeta")}));
}

// The component's own name-ordered lists: open tickets of one call date, and
// solutions, come in department order as a person reads it.
TEST_P(BothEngines, ListsOrderedByDepartmentUseTheNameOrder)
{
    const QStringList depts{QStringLiteral("Billing"), QStringLiteral("Zeta"),
                            QStringLiteral("accounting"), QString::fromUtf8("Émergence")};
    const QStringList expected{QStringLiteral("accounting"), QStringLiteral("Billing"),
                               QString::fromUtf8("Émergence"), QStringLiteral("Zeta")};
    // Walks the recordset from its first row and collects the Dept column, so the result is the
    // order in which the query returned the rows.
    auto order = [](Recordset* list) {
        QStringList out;
        for (list->MoveFirst(); !list->isEOF(); list->MoveNext())
            out << list->value(QStringLiteral("Dept")).toString();
        return out;
    };
    QStringList keys;
    // One ticket per department, added in an order that differs from the expected one.
    for (const QString& dept : depts)
        keys << addTicket(QStringLiteral("Caller"), QStringLiteral("Monitor flickers"), dept);
    auto open = jobs.LoadOpenTickets();
    ASSERT_TRUE(open);
    EXPECT_EQ(order(open.get()), expected);
    // Once every ticket is closed, the solutions list must hold them in the same department order.
    for (const QString& key : keys)
        ASSERT_TRUE(close(key));
    auto solutions = jobs.LoadSolutions();
    ASSERT_TRUE(solutions);
    EXPECT_EQ(order(solutions.get()), expected);
}
