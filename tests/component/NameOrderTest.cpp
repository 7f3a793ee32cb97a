#include "NameOrder.h"

#include "ComponentFixture.h"

#include <algorithm>

TEST(NameOrder, CaseAndAccentsDoNotSplitTheAlphabet)
{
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
        SCOPED_TRACE(c.given.join(QLatin1Char(',')).toStdString());
        QStringList list = c.given;
        std::sort(list.begin(), list.end(), nameLess);
        EXPECT_EQ(list, c.sorted);
        std::reverse(list.begin(), list.end());
        std::stable_sort(list.begin(), list.end(), nameLess);
        EXPECT_EQ(list, c.sorted);
    }
}

TEST(NameOrder, IsATotalOrder)
{
    const QStringList names{QStringLiteral("a"),        QStringLiteral("A"),
                            QString::fromUtf8("à"),     QString::fromUtf8("a\u0300"),
                            QStringLiteral("ab"),       QStringLiteral("Ab"),
                            QString::fromUtf8("Øster"), QStringLiteral("oster")};
    for (const QString& a : names)
        for (const QString& b : names) {
            SCOPED_TRACE((a + QStringLiteral(" / ") + b).toStdString());
            EXPECT_EQ(compareNames(a, b), -compareNames(b, a));
            EXPECT_EQ(compareNames(a, b) == 0, a == b);
        }
}

// Every connection of the component to the file knows the order as NAMES.
TEST_F(ComponentTest, EngineSortsByTheCollationNames)
{
    for (const char* name : {"Billing", "Zeta", "accounting", "Émergence"})
        inst.addDepartment(QString::fromUtf8(name));
    QStringList order;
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
    auto order = [](Recordset* list) {
        QStringList out;
        for (list->MoveFirst(); !list->isEOF(); list->MoveNext())
            out << list->value(QStringLiteral("Dept")).toString();
        return out;
    };
    QStringList keys;
    for (const QString& dept : depts)
        keys << addTicket(QStringLiteral("Caller"), QStringLiteral("Monitor flickers"), dept);
    auto open = jobs.LoadOpenTickets();
    ASSERT_TRUE(open);
    EXPECT_EQ(order(open.get()), expected);
    for (const QString& key : keys)
        ASSERT_TRUE(close(key));
    auto solutions = jobs.LoadSolutions();
    ASSERT_TRUE(solutions);
    EXPECT_EQ(order(solutions.get()), expected);
}
