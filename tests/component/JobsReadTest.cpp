/*
 * Checks the read side of Jobs on both engines through the BothEngines fixture. On empty tables,
 * every read must give an empty list rather than null. Lists must carry typed dates, times and
 * nulls, keep odd stored text as text, and come in fixed orders. One test uses no database and
 * calls Storage::fromOtherForm and fromOtherForms directly. The last test checks that the
 * connection text names the database file but not its key.
 */
#include "ComponentFixture.h"
#include "DbConnection.h"
#include "Storage.h"

#include <functional>

namespace {

// Pairs a label for SCOPED_TRACE with a call that reads one list, so a single loop can run every
// read the same way.
struct ReadCase
{
    const char* name;
    std::function<Jobs::List(Jobs&)> read;
};

// The search term and the VerifyData argument are fixed; on empty tables each call must still
// return a list object.
const ReadCase kReads[] = {
    {"LoadConfig", [](Jobs& j) { return j.LoadConfig(); }},
    {"LoadDepartments", [](Jobs& j) { return j.LoadDepartments(); }},
    {"LoadTechs", [](Jobs& j) { return j.LoadTechs(); }},
    {"LoadLocations", [](Jobs& j) { return j.LoadLocations(); }},
    {"SearchProblem", [](Jobs& j) { return j.SearchProblem(QStringLiteral("printer")); }},
    {"LoadClosedTickets", [](Jobs& j) { return j.LoadClosedTickets(); }},
    {"LoadSolutions", [](Jobs& j) { return j.LoadSolutions(); }},
    {"LoadOpenTickets", [](Jobs& j) { return j.LoadOpenTickets(); }},
    {"VerifyData", [](Jobs& j) { return j.VerifyData(0); }},
};

} // namespace

TEST_P(BothEngines, ReadsOfEmptyTablesGiveEmptyListsNotNull)
{
    for (const ReadCase& c : kReads) {
        SCOPED_TRACE(c.name);
        const Jobs::List list = c.read(jobs);
        ASSERT_NE(list, nullptr);
        // An empty list is at both ends at once: with no row to stand on, EOF and BOF are each
        // true.
        EXPECT_TRUE(list->isEOF());
        EXPECT_TRUE(list->isBOF());
        // Checked after each read, so a read that leaves a transaction open is caught at the read
        // that did it.
        EXPECT_FALSE(jobs.conDataBase->inTransaction()) << "transaction left open";
    }
    // No message box may appear for empty tables.
    EXPECT_TRUE(msgs.boxes().isEmpty());
}

TEST_P(BothEngines, ListsCarryTypedValuesAndNulls)
{
    const QString key = addTicket(QStringLiteral("Ada Lovelace"));
    auto open = jobs.LoadOpenTickets();
    ASSERT_NE(open, nullptr);
    ASSERT_EQ(open->rowCount(), 1);
    // The fixture's ticket comes back with a QDate and a QTime rather than text, and its unset
    // columns as null QVariants.
    EXPECT_EQ(open->value(QStringLiteral("DateIn")), QVariant(QDate(2025, 6, 2)));
    EXPECT_EQ(open->value(QStringLiteral("TimeIn")), QVariant(QTime(14, 35)));
    EXPECT_TRUE(open->value(QStringLiteral("Solution")).isNull());
    EXPECT_TRUE(open->value(QStringLiteral("ModDate")).isNull());
    // The first ticket's id is 1, and the name EMAIL finds the Email column, so value() does not
    // match on the name's case.
    EXPECT_EQ(open->value(QStringLiteral("id")).toLongLong(), 1);
    EXPECT_EQ(open->value(QStringLiteral("EMAIL")).toString(),
              QStringLiteral("caller@example.com"));
    // On an open call DateOut is still null, and text() on a null value throws AppError rather
    // than giving an empty string.
    EXPECT_THROW(open->text(QStringLiteral("DateOut")), AppError);

    // Closing stamps DateOut 2025-06-03 and TimeOut 09:05 and sets Status to CLOSED.
    ASSERT_TRUE(close(key));
    auto closed = jobs.LoadClosedTickets();
    ASSERT_NE(closed, nullptr);
    ASSERT_EQ(closed->rowCount(), 1);
    EXPECT_EQ(closed->value(QStringLiteral("DateOut")), QVariant(QDate(2025, 6, 3)));
    EXPECT_EQ(closed->value(QStringLiteral("TimeOut")), QVariant(QTime(9, 5)));
    EXPECT_EQ(closed->value(QStringLiteral("Status")).toString(), QStringLiteral("CLOSED"));
    // A value that is not in the stored form comes back as the text it is.
    inst.exec(QStringLiteral("UPDATE \"tblTickets\" SET \"ModDate\" = '2025-13-01 10:00:00', "
                             "\"DateIn\" = '0x25-06-02'"));
    // Here the cases are month 13 and year 0x25; each comes back as a QString of exactly the
    // stored characters.
    auto odd = jobs.LoadClosedTickets();
    ASSERT_NE(odd, nullptr);
    EXPECT_EQ(odd->value(QStringLiteral("ModDate")),
              QVariant(QStringLiteral("2025-13-01 10:00:00")));
    EXPECT_EQ(odd->value(QStringLiteral("DateIn")), QVariant(QStringLiteral("0x25-06-02")));
    // The valid date and a null ModDate are restored, so the type check below reads a normal row.
    inst.exec(
        QStringLiteral("UPDATE \"tblTickets\" SET \"DateIn\" = '2025-06-02', \"ModDate\" = NULL"));
    // Stored as ISO text that sorts as stored.
    const QString type = inst.onServer() ? QStringLiteral("pg_typeof(\"DateIn\")::text")
                                         : QStringLiteral("typeof(\"DateIn\")");
    EXPECT_EQ(
        inst.query(QStringLiteral("SELECT %1, \"DateIn\" || '' FROM \"tblTickets\"").arg(type))
            .value(0),
        (QVariantList{QStringLiteral("text"), QStringLiteral("2025-06-02")}));
}

// What another tool may leave in a dated column, typed for the reports; a
// text of no such form stays as it is.
TEST(StorageForms, OtherIsoFormsOfDatedColumnsComeTyped)
{
    struct Case
    {
        QVariant text;
        QVariant typed;
    };
    // The T separator, with or without seconds, and surrounding spaces all give a QDateTime. A
    // date alone becomes midnight and a time alone a QTime. Other text, a null string and a
    // non-text value come back unchanged.
    const Case cases[] = {
        {QString("2025-04-07T14:03:00"), QDateTime(QDate(2025, 4, 7), QTime(14, 3))},
        {QString("2025-04-07T14:03"), QDateTime(QDate(2025, 4, 7), QTime(14, 3))},
        {QString(" 2025-04-07 14:03:05 "), QDateTime(QDate(2025, 4, 7), QTime(14, 3, 5))},
        {QString("2025-03-05"), QDateTime(QDate(2025, 3, 5), QTime(0, 0))},
        {QString("09:07"), QTime(9, 7)},
        {QString("21:45:10"), QTime(21, 45, 10)},
        {QString("next Tuesday"), QString("next Tuesday")},
        {QString(), QString()},
        {QVariant(qint64(7)), QVariant(qint64(7))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toString().toStdString());
        const QVariant got = Storage::fromOtherForm(c.text);
        // Type ids are compared as well, because QVariant equality alone could hold across
        // different types.
        EXPECT_EQ(got.typeId(), c.typed.typeId());
        EXPECT_EQ(got, c.typed);
    }

    // Only the dated columns of a result, and only their texts.
    DbResult result;
    // DateIn already holds a QDate and is left as it is. TimeIn and ModDate hold texts in dated
    // columns and are typed. Caller is no dated column, so its date-shaped text stays a string.
    result.columns = {"DateIn", "TimeIn", "ModDate", "Caller"};
    result.rows = {
        {QDate(2025, 3, 5), QString("09:07"), QString("2025-04-07T14:03"), QString("2025-03-05")}};
    Storage::fromOtherForms(result);
    EXPECT_EQ(result.rows.at(0),
              QVariantList({QDate(2025, 3, 5), QTime(9, 7),
                            QDateTime(QDate(2025, 4, 7), QTime(14, 3)), QString("2025-03-05")}));
}

TEST_P(BothEngines, OpenTicketsComeOldestFirstThenByDepartment)
{
    const struct
    {
        QDate date;
        const char* dept;
        const char* caller;
    } rows[] = {{QDate(2025, 5, 2), "Zoology", "c1"},
                {QDate(2025, 5, 1), "Radiology", "c2"},
                {QDate(2025, 5, 2), "Accounting", "c3"},
                {QDate(2025, 5, 1), "Billing", "c4"}};
    for (const auto& r : rows) {
        QStringList text =
            ticketText(QStringLiteral("T-%1").arg(QLatin1String(r.caller)), QLatin1String(r.caller),
                       QStringLiteral("x"), QLatin1String(r.dept));
        // Both stamps fall on the row's own date, so only the date and the department decide the
        // order.
        QList<QDateTime> dates{QDateTime(r.date, QTime(0, 0)), QDateTime(r.date, QTime(8, 0))};
        ASSERT_TRUE(jobs.AddTicket(text, dates));
    }
    auto list = jobs.LoadOpenTickets();
    ASSERT_NE(list, nullptr);
    QStringList callers;
    for (list->MoveFirst(); !list->isEOF(); list->MoveNext())
        callers << list->text(QStringLiteral("Caller"));
    // Trace: 1 May Billing (c4), 1 May Radiology (c2), 2 May Accounting (c3), 2 May Zoology (c1).
    // The rows were inserted in neither date nor department order.
    EXPECT_EQ(callers, (QStringList{"c4", "c2", "c3", "c1"}));
}

// Stored values the windows never write still come in one order on both
// engines: no date or department first, a date that is no date by its text,
// case twins by their text, equal ones as they were recorded.
TEST_P(BothEngines, OpenTicketsOfOddDatesAndDepartmentsComeInOneOrder)
{
    const QVariant none;
    const struct
    {
        const char* key;
        QVariant dateIn;
        QVariant dept;
    } rows[] = {{"T-1", QStringLiteral("2025-06-03"), QStringLiteral("billing")},
                {"T-2", QStringLiteral("2025-06-02"), QStringLiteral("Zeta")},
                {"T-3", none, QStringLiteral("Zeta")},
                {"T-4", QStringLiteral("2025-06-02"), QStringLiteral("Billing")},
                {"T-5", QStringLiteral("2025-06-02"), none},
                {"T-6", QStringLiteral("2025-06-02"), QString(QLatin1String(""))},
                {"T-7", QStringLiteral("2025-06-02"), QString::fromUtf8("\u00c9mergence")},
                {"T-8", QStringLiteral("2025-06-02"), QStringLiteral("billing")},
                {"T-9", QStringLiteral("0x25-06-02"), QStringLiteral("Zeta")},
                {"T-10", QStringLiteral("2025-06-02"), QStringLiteral("Billing")},
                {"T-11", QStringLiteral("2025-06-02"), QStringLiteral("Billing")},
                {"T-12", QStringLiteral("2025-06-02"), QStringLiteral("billing")}};
    // inst.insert writes straight into the table, not through Jobs, so values the windows never
    // write can be stored.
    for (const auto& r : rows)
        inst.insert(QStringLiteral("tblTickets"), {"TicketID", "DateIn", "Dept", "Status"},
                    {QLatin1String(r.key), r.dateIn, r.dept, QStringLiteral("OPEN")});
    // A closed ticket with no date and no department must not appear among the open ones.
    inst.insert(QStringLiteral("tblTickets"), {"TicketID", "DateIn", "Dept", "Status"},
                {QStringLiteral("T-13"), none, none, QStringLiteral("CLOSED")});
    auto list = jobs.LoadOpenTickets();
    ASSERT_NE(list, nullptr);
    QStringList keys;
    for (list->MoveFirst(); !list->isEOF(); list->MoveNext())
        keys << list->text(QStringLiteral("TicketID"));
    // Trace: T-3 has no date and comes first. The text 0x25 of T-9 sorts before any 2025 date.
    // Then come the 2 June calls by department: none (T-5), empty (T-6), Billing in insertion
    // order (T-4, T-10, T-11), billing (T-8, T-12), Émergence (T-7) and Zeta (T-2). T-1 of 3 June
    // comes last.
    EXPECT_EQ(keys, (QStringList{"T-3", "T-9", "T-5", "T-6", "T-4", "T-10", "T-11", "T-8", "T-12",
                                 "T-7", "T-2", "T-1"}));
}

TEST_P(BothEngines, SolutionsListHasNineColumnsOfClosedTicketsInDepartmentOrder)
{
    const QString a =
        addTicket(QStringLiteral("a"), QStringLiteral("p"), QStringLiteral("Radiology"));
    const QString b =
        addTicket(QStringLiteral("b"), QStringLiteral("p"), QStringLiteral("Billing"));
    addTicket(QStringLiteral("still open"));
    ASSERT_TRUE(close(a));
    ASSERT_TRUE(close(b));
    auto list = jobs.LoadSolutions();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->columns(), (QStringList{"TicketID", "Caller", "Dept", "Problem", "Solution",
                                            "Location", "DateIn", "TimeIn", "Tech"}));
    ASSERT_EQ(list->rowCount(), 2);
    // Of the two closed calls, the Billing one with caller b comes first although it was added
    // second; the still-open call is left out.
    EXPECT_EQ(list->text(QStringLiteral("Caller")), QStringLiteral("b"));
}

TEST_P(BothEngines, ListsOutliveTheirJobsObjectAndObjectsAreIndependent)
{
    inst.addDepartment(QStringLiteral("Payroll"));
    Jobs::List list;
    {
        auto first = std::make_unique<Jobs>();
        Jobs second;
        // The list comes from first, which is destroyed before the list is read, so the list must
        // not depend on its Jobs object.
        list = first->LoadDepartments();
        first.reset();
        // second reads through its own connection, unaffected by the destruction of first.
        auto again = second.LoadDepartments();
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->rowCount(), 1);
    }
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->text(QStringLiteral("Dept")), QStringLiteral("Payroll"));
    list->Close();
    // After Close, the list refuses reads with AppError instead of giving values.
    EXPECT_THROW(list->value(QStringLiteral("Dept")), AppError);
}

// The connection text of the embedded file.
TEST_F(ComponentTest, StrConnectNamesTheDatabaseButNeverTheKey)
{
    const QByteArray key = Storage::readKey(QDir(inst.folder()).filePath("corvane.ini"));
    ASSERT_EQ(key.size(), 64);
    EXPECT_TRUE(jobs.strConnect.contains(inst.databasePath()));
    // The key is searched case-insensitively, so it must be absent in either letter case.
    EXPECT_FALSE(jobs.strConnect.contains(QString::fromLatin1(key), Qt::CaseInsensitive));
}
