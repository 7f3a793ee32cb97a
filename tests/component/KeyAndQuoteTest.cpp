#include "ComponentFixture.h"

TEST_F(ComponentTest, StripTicDoublesQuotesOnceRemovesNulAndTrims)
{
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
        EXPECT_EQ(jobs.StripTic(text), c.returned);
        EXPECT_EQ(text, c.argument);
    }
}

namespace {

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

TEST_F(ComponentTest, KeyLookUpsGiveTheHighestIdOrNull)
{
    for (const KeyCase& k : kKeys) {
        SCOPED_TRACE(k.column);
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
    inst.exec(QStringLiteral("DELETE FROM tblTickets WHERE ID IN (3, 17, 40)"));
    inst.exec(QStringLiteral("DELETE FROM tblDepts WHERE ID IN (40, 41)"));
    auto tickets = jobs.FetchTicketID();
    ASSERT_NE(tickets, nullptr);
    EXPECT_EQ(tickets->value(QStringLiteral("NewTicketID")).toLongLong(), 41);
    auto depts = jobs.FetchDeptID();
    ASSERT_NE(depts, nullptr);
    EXPECT_EQ(depts->value(QStringLiteral("newdeptid")).toLongLong(), 39);
    // The next key reuses the removed top row's number; no remaining key is reused.
    EXPECT_EQ(inst.addDepartment(QStringLiteral("Next")), QStringLiteral("D-40"));

    inst.exec(QStringLiteral("DELETE FROM tblTickets"));
    auto none = jobs.FetchTicketID();
    ASSERT_NE(none, nullptr);
    EXPECT_TRUE(none->value(QStringLiteral("NewTicketID")).isNull());
    EXPECT_TRUE(msgs.boxes().isEmpty());
}

TEST_F(ComponentTest, VerifyDataSelectsTheKeysOfEachKind)
{
    inst.addTicket(QStringLiteral("a"), QStringLiteral("OPEN"));
    inst.addTicket(QStringLiteral("b"), QStringLiteral("CLOSED"));
    inst.addTicket(QStringLiteral("c"), QStringLiteral("CLOSED"));
    inst.exec(QStringLiteral("UPDATE tblTickets SET Dept = 'Women''s Health', Tech = 'Ann O''Neil' "
                             "WHERE Caller = 'c'"));
    inst.addTechnician(QStringLiteral("Ann"), QStringLiteral("O'Neil"));
    inst.addDepartment(QStringLiteral("Women's Health"));
    inst.addDepartment(QStringLiteral("Payroll"));
    inst.addLocation(QStringLiteral("Annex"));

    const struct
    {
        qint16 type;
        QSet<QString> keys;
    } cases[] = {
        {0, {"T-1", "T-2", "T-3"}},
        {1, {"T-1"}},
        {2, {"T-2", "T-3"}},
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
        EXPECT_EQ(column(list.get(), list->columns().value(0)), c.keys);
    }
    // A name that would break a quoted literal finds nothing and harms nothing.
    auto injected = jobs.VerifyData(4, QStringLiteral("x' OR '1'='1"));
    ASSERT_NE(injected, nullptr);
    EXPECT_TRUE(injected->isEmpty());
    for (const qint16 bad : {qint16(8), qint16(-1), qint16(100)})
        EXPECT_EQ(jobs.VerifyData(bad), nullptr) << bad;
    EXPECT_TRUE(msgs.boxes().isEmpty());
}
