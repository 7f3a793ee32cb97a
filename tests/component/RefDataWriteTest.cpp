/*
 * Component tests, run on both engines, for writing reference data through the Jobs methods:
 * technicians, departments, locations and the company settings row. The add and update methods
 * take a QStringList of field values read by position. The shown checks prove they double each
 * single quote in the caller's list in place, so the typed values are copied beforehand wherever
 * they are compared afterwards. Renames are tested per kind through a fixture parameterised by
 * engine and rename case. A rename must rewrite the matching open tickets and give each one a
 * ModDate and a history entry, while closed tickets and tickets with other names stay untouched.
 */
#include "ComponentFixture.h"

TEST_P(BothEngines, AddsStoreEveryPositionAndTheAddDate)
{
    // Set one second early so that a date stored with whole-second precision still compares as not
    // before it.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    // Each list holds the fields in the positions the add method reads them. The apostrophes make
    // the in-place quoting visible.
    QStringList tech{"T-1",          "Anna", "O'Hara",           "Anna O'Hara", "Main Campus",
                     "613-555-0100", "12",   "anna@example.com", "IT Services"};
    QStringList dept{"D-1", "Women's Health", "4711",   "Main Campus", "613-555-0101",
                     "13",  "wh@example.com", "Pat Doe"};
    QStringList loc{"L-1",      "Main Campus", "1 Harbour Rd",     "Suite 2",
                    "Orrimoor", "ON",          "K7L 3N6",          "613-555-0102",
                    "14",       "Sam Roe",     "site@example.com", "www.example.com"};
    // Copies taken before the calls, because the stored rows must match what was typed, not the
    // lists as the add methods leave them.
    const QStringList techTyped = tech, deptTyped = dept, locTyped = loc;
    ASSERT_TRUE(jobs.AddTech(tech));
    ASSERT_TRUE(jobs.AddDept(dept));
    ASSERT_TRUE(jobs.AddLocation(loc));
    // The add doubled the apostrophe in the caller's own list.
    EXPECT_EQ(tech[2], QStringLiteral("O''Hara"));

    // Reads the first row of the query and compares its leading columns, one per typed field, as
    // strings. It returns the whole row so that later columns such as the dates can be checked
    // too.
    auto expectRow = [&](const char* sql, const QStringList& typed) {
        QVariantList row = inst.query(QLatin1String(sql)).value(0);
        QStringList got;
        for (const QVariant& v : row.mid(0, typed.size()))
            got << v.toString();
        EXPECT_EQ(got, typed) << sql;
        return row;
    };
    const QVariantList t = expectRow(
        "SELECT \"TechID\",\"FName\",\"LName\",\"Tech\",\"Location\",\"Phone1\",\"Ext1\",\"Email\","
        "\"Dept\",\"AddDate\",\"ModDate\" FROM \"tblTechs\"",
        techTyped);
    // The add sets the technician's AddDate itself, while ModDate stays null because nothing has
    // updated the row.
    EXPECT_GE(t[9].toDateTime(), before);
    EXPECT_TRUE(t[10].isNull());
    const QVariantList d = expectRow(
        "SELECT "
        "\"DeptID\",\"Dept\",\"DeptNo\",\"Location\",\"Phone1\",\"Ext1\",\"Email\",\"Contact\","
        "\"AddDate\" FROM \"tblDepts\"",
        deptTyped);
    // For departments only AddDate follows the typed fields, at index 8 after the eight of them.
    EXPECT_GE(d[8].toDateTime(), before);
    // The location query selects no date column, so only the typed fields are compared.
    expectRow("SELECT "
              "\"LocationID\",\"Location\",\"Add1\",\"Add2\",\"City\",\"State\",\"Zip\",\"Phone1\","
              "\"Ext1\",\"Contact\",\"Email\",\"URL\" "
              "FROM \"tblLocations\"",
              locTyped);
}

namespace {

// One kind of reference row to rename. kind selects the Jobs update and the fixture helper to use,
// and ticketColumn names the tickets' column that holds the name.
struct RenameCase
{
    const char* kind;
    const char* ticketColumn;
    const char* oldName;
    const char* newName;
};

// The department names contain an apostrophe and an ampersand, and each technician name splits
// into first and last name at its space.
const RenameCase kRenames[] = {
    {"tech", "Tech", "Anna Abbott", "Anna Baker"},
    {"dept", "Dept", "Women's Health", "Women's & Children's Health"},
    {"loc", "Location", "Main Campus", "Harbour Campus"},
};

class RenameTest : public ComponentFixture,
                   public ::testing::WithParamInterface<std::tuple<TestEngine, RenameCase>>
{
protected:
    // The engine half of the parameter is handed to ComponentFixture's constructor.
    RenameTest() : ComponentFixture(std::get<0>(GetParam())) {}

    static const RenameCase& renameCase() { return std::get<1>(GetParam()); }

    // Runs the kind's update with the given old and new names.
    bool rename(const QString& oldName, const QString& newName)
    {
        const QString kind = QLatin1String(renameCase().kind);
        if (kind == QLatin1String("tech")) {
            // value() returns an empty string when the name has no space, so a one-word name gives
            // an empty last name.
            const QStringList parts = newName.split(QLatin1Char(' '));
            QStringList text{"T-1", parts.value(0),  parts.value(1), newName, "Main Campus", "613",
                             "1",   "t@example.com", "IT",           oldName};
            return jobs.UpdateTech(text);
        }
        if (kind == QLatin1String("dept")) {
            QStringList text{"D-1", newName,         "1",   "Main Campus", "613",
                             "1",   "d@example.com", "Pat", oldName};
            return jobs.UpdateDept(text);
        }
        // Any kind other than tech or dept is handled as a location.
        QStringList text{"L-1",  newName, "2 New Road", "",    "Orrimoor",      "ON",
                         "K7L",  "613",   "1",          "Sam", "l@example.com", "www.example.com",
                         oldName};
        return jobs.UpdateLocation(text);
    }

    void addReferenceRow(const QString& name)
    {
        const QString kind = QLatin1String(renameCase().kind);
        if (kind == QLatin1String("tech")) {
            // A technician is added by its first two space-separated parts.
            const QStringList parts = name.split(QLatin1Char(' '));
            inst.addTechnician(parts.value(0), parts.value(1));
        } else if (kind == QLatin1String("dept")) {
            inst.addDepartment(name);
        } else {
            inst.addLocation(name);
        }
    }

    QString ticketWith(const QString& value)
    {
        const QString column = QLatin1String(renameCase().ticketColumn);
        return addTicket(QStringLiteral("caller"), QStringLiteral("problem"),
                         column == QLatin1String("Dept") ? value : QStringLiteral("Accounting"),
                         column == QLatin1String("Tech") ? value : QStringLiteral("Anna Abbott"),
                         column == QLatin1String("Location") ? value
                                                             : QStringLiteral("Main Campus"));
    }
};

} // namespace

TEST_P(RenameTest, CarriesTheNewNameIntoOpenTicketsOnly)
{
    const QString oldName = QString::fromUtf8(renameCase().oldName);
    const QString newName = QString::fromUtf8(renameCase().newName);
    const QString column = QLatin1String(renameCase().ticketColumn);
    addReferenceRow(oldName);
    // Three tickets carry the old name, and one of them is closed before the rename. A fourth
    // carries a name the rename must not touch.
    const QString open1 = ticketWith(oldName);
    const QString open2 = ticketWith(oldName);
    const QString closed = ticketWith(oldName);
    const QString other = ticketWith(QStringLiteral("Someone Else"));
    ASSERT_TRUE(close(closed));
    // Read after the close, so the later comparison only shows what the rename did.
    const QVariant closedBefore = ticketValue(closed, column);

    // Set one second early, like the add test's lower bound.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    ASSERT_TRUE(rename(oldName, newName));
    for (const QString& key : {open1, open2}) {
        EXPECT_EQ(ticketValue(key, column).toString(), newName) << key;
        EXPECT_GE(ticketValue(key, QStringLiteral("ModDate")).toDateTime(), before) << key;
    }
    EXPECT_EQ(ticketValue(closed, column), closedBefore);
    // The closed ticket's ModDate is still null, which shows the rename did not write that row at
    // all.
    EXPECT_TRUE(ticketValue(closed, QStringLiteral("ModDate")).isNull());
    EXPECT_EQ(ticketValue(other, column).toString(), QStringLiteral("Someone Else"));
    EXPECT_TRUE(ticketValue(other, QStringLiteral("ModDate")).isNull());
    // The rename must not show any message box.
    EXPECT_TRUE(msgs.boxes().isEmpty());
}

// One entry per open ticket the rename reached, naming the field's old and
// new value; the closed ticket and the other name get none.
TEST_P(RenameTest, EachOpenTicketRenamedGetsAHistoryEntry)
{
    const QString oldName = QString::fromUtf8(renameCase().oldName);
    const QString newName = QString::fromUtf8(renameCase().newName);
    const QString column = QLatin1String(renameCase().ticketColumn);
    addReferenceRow(oldName);
    const QString open1 = ticketWith(oldName);
    const QString open2 = ticketWith(oldName);
    const QString closed = ticketWith(oldName);
    const QString other = ticketWith(QStringLiteral("Someone Else"));
    ASSERT_TRUE(close(closed));
    // Sets the operator name that history entries record. It is a static setting, so it is cleared
    // again at the end of the test.
    Jobs::setOperatorName(QStringLiteral("Dana Desk"));
    ASSERT_TRUE(rename(oldName, newName));
    // Returns the first history entry of a ticket, which these checks take as the newest. If the
    // history cannot be loaded, the EXPECT_NE check fails and an empty Entry is returned.
    const auto newest = [&](const QString& key) {
        auto list = jobs.LoadTicketHistory(key);
        EXPECT_NE(list, nullptr);
        return list ? History::entries(*list).value(0) : History::Entry{};
    };
    for (const QString& key : {open1, open2}) {
        const History::Entry e = newest(key);
        EXPECT_EQ(e.action, QLatin1String(History::Renamed)) << key;
        EXPECT_EQ(e.operatorName, QStringLiteral("Dana Desk"));
        // A rename records exactly one changed field, the ticket's column for this kind, with the
        // old and new values.
        ASSERT_EQ(e.fields.size(), 1);
        EXPECT_EQ(e.fields[0].name, column);
        EXPECT_EQ(e.fields[0].before.toString(), oldName);
        EXPECT_EQ(e.fields[0].after.toString(), newName);
    }
    // The closed ticket's newest entry is still its close and the other ticket's is still its
    // opening, so the rename added nothing to them.
    EXPECT_EQ(newest(closed).action, QLatin1String(History::Closed));
    EXPECT_EQ(newest(other).action, QLatin1String(History::Opened));
    Jobs::setOperatorName(QString());
}

TEST_P(RenameTest, TheSameNameStillMarksTheOpenTicketsChanged)
{
    const QString name = QString::fromUtf8(renameCase().oldName);
    addReferenceRow(name);
    const QString open = ticketWith(name);
    // Renaming to the same name is still a write: the open ticket's ModDate gets set even though
    // its value stays the same.
    ASSERT_TRUE(rename(name, name));
    EXPECT_EQ(ticketValue(open, QLatin1String(renameCase().ticketColumn)).toString(), name);
    EXPECT_FALSE(ticketValue(open, QStringLiteral("ModDate")).isNull());
}

std::string renameName(const ::testing::TestParamInfo<RenameTest::ParamType>& info)
{
    return std::get<1>(info.param).kind;
}

// Combine gives each engine all three rename cases.
INSTANTIATE_TEST_SUITE_P(Embedded, RenameTest,
                         ::testing::Combine(::testing::Values(TestEngine::Embedded),
                                            ::testing::ValuesIn(kRenames)),
                         renameName);
INSTANTIATE_TEST_SUITE_P(Server, RenameTest,
                         ::testing::Combine(::testing::Values(TestEngine::Server),
                                            ::testing::ValuesIn(kRenames)),
                         renameName);

TEST_P(BothEngines, UpdateConfigCreatesTheMissingCompanyRowThenRewritesIt)
{
    // The fresh database has no settings row, so the first UpdateConfig must create one.
    ASSERT_EQ(inst.scalar(QStringLiteral("SELECT COUNT(*) FROM \"tblConfig\"")).toInt(), 0);
    QStringList text{"Orrimoor Health",
                     "1 Harbour Rd",
                     "",
                     "Orrimoor",
                     "ON",
                     "K7L 3N6",
                     "613-555-0100",
                     "info@orrimoor.example",
                     "www.orrimoor.example"};
    ASSERT_TRUE(jobs.UpdateConfig(text));
    QStringList again = text;
    again[0] = QStringLiteral("Orrimoor's Health");
    // The second call, with a changed company name, must rewrite the same row; the row count of
    // one below checks that.
    ASSERT_TRUE(jobs.UpdateConfig(again));
    // Like the add methods, UpdateConfig doubles the single quotes in the caller's list in place.
    EXPECT_EQ(again[0], QStringLiteral("Orrimoor''s Health"));

    auto list = jobs.LoadConfig();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->rowCount(), 1);
    // The created row gets the ConfigID C0, and the stored company name has its single apostrophe.
    EXPECT_EQ(list->text(QStringLiteral("ConfigID")), QStringLiteral("C0"));
    EXPECT_EQ(list->text(QStringLiteral("Company")), QStringLiteral("Orrimoor's Health"));
    EXPECT_EQ(list->text(QStringLiteral("EMail")), QStringLiteral("info@orrimoor.example"));
    // ModDate comes back as a date-time value, not as text.
    EXPECT_EQ(list->value(QStringLiteral("ModDate")).typeId(), QMetaType::QDateTime);
}
