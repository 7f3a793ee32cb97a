/*
 * Runs technician, department and location records through the same stale-write checks, using a
 * table of RecordKind entries that pairs each kind's table and column names with member-function
 * pointers on Jobs. shown() copies a record's loaded row into a Jobs::Shown map, array() turns
 * that map into the window's update array, and the tests pass both to the update and remove calls.
 * A second Jobs object, other, writes in between to play the other desk. value() and refusals()
 * then read the database and the message boxes to see what happened. The snapshot has to be taken
 * before the other desk writes, because the refused write is judged against it.
 */
#include "ComponentFixture.h"

#include <functional>

namespace {

// One kind of reference record: how it is added and read, the columns of its
// update array in order (the old name follows), its writes as shown.
struct RecordKind
{
    // Used only as the SCOPED_TRACE label, so a failing assertion says which kind it came from.
    const char* name;
    const char* table;
    const char* keyColumn;
    // Inserts a fresh record through the installation helper and returns its key; every later
    // lookup and write uses that key.
    std::function<QString(TestInstallation&)> add;
    // Called as (desk.*load)(), so the same code can load from either desk; the returned list must
    // have the key column.
    Jobs::List (Jobs::*load)();
    // array() writes these right after the key, so entry i here lands at index i + 1 of the update
    // array; the Phone1 lookup in the first test relies on that offset.
    std::vector<const char*> arrayColumns; // positions 1 onwards
    // array() replaces this column with the new name and then appends its shown value again at the
    // end as the old name, so each entry also lists it in arrayColumns.
    const char* nameColumn;                // carried into the open tickets
    // The tickets column the first test fills with the old name, to see whether a refused rename
    // still reaches tickets.
    const char* ticketColumn;
    // Both writes take the shown row along with their arguments, so they can be judged against
    // what the window displayed.
    bool (Jobs::*update)(QStringList&, const Jobs::Shown&);
    bool (Jobs::*remove)(const QString&, const Jobs::Shown&);
};

// Each entry lists Phone1 in its arrayColumns, and the first test relies on that to change the
// telephone.
const RecordKind kRecords[] = {
    {"Technician",
     "tblTechs",
     "TechID",
     [](TestInstallation& i) {
         return i.addTechnician(QStringLiteral("Dana"), QStringLiteral("Dale"));
     },
     &Jobs::LoadTechs,
     {"FName", "LName", "Tech", "Location", "Phone1", "Ext1", "Email", "Dept"},
     "Tech",
     "Tech",
     &Jobs::UpdateTech,
     &Jobs::DeleteTech},
    {"Department",
     "tblDepts",
     "DeptID",
     [](TestInstallation& i) { return i.addDepartment(QStringLiteral("Payroll")); },
     &Jobs::LoadDepartments,
     {"Dept", "DeptNo", "Location", "Phone1", "Ext1", "Email", "Contact"},
     "Dept",
     "Dept",
     &Jobs::UpdateDept,
     &Jobs::DeleteDept},
    {"Location",
     "tblLocations",
     "LocationID",
     [](TestInstallation& i) { return i.addLocation(QStringLiteral("Annex")); },
     &Jobs::LoadLocations,
     {"Location", "Add1", "Add2", "City", "State", "Zip", "Phone1", "Ext1", "Contact", "Email",
      "URL"},
     "Location",
     "Location",
     &Jobs::UpdateLocation,
     &Jobs::DeleteLocation},
};

} // namespace

// Two desks on the reference records, each writing a record as its window
// showed it.
class ShownRecordTest : public BothEngines
{
protected:
    // The second desk: a separate Jobs object on the same installation as jobs.
    Jobs other;

    // Loads the whole list and copies every column of the row whose key matches. The map stays
    // empty when the load fails, after a failed expectation is recorded, or when no row matches.
    static Jobs::Shown shown(Jobs& desk, const RecordKind& kind, const QString& key)
    {
        Jobs::Shown row;
        const Jobs::List list = (desk.*kind.load)();
        EXPECT_TRUE(list);
        if (!list)
            return row;
        const int at = list->columnIndex(QString::fromLatin1(kind.keyColumn));
        // Keys are compared as text through toString.
        for (int r = 0; r < list->rowCount(); ++r)
            if (list->at(r, at).toString() == key)
                for (int c = 0; c < list->columnCount(); ++c)
                    row.insert(list->columns().at(c), list->at(r, c));
        return row;
    }

    // The window's update array: the shown values, the new name, the old one.
    static QStringList array(const RecordKind& kind, const QString& key, const Jobs::Shown& seen,
                             const QString& newName)
    {
        // Worked example for a department with key K, seen Dept "Payroll" and new name "Renamed":
        // {K, "Renamed", DeptNo, Location, Phone1, Ext1, Email, Contact, "Payroll"}, which is the
        // key, seven columns and the old name, nine entries in all.
        QStringList text{key};
        for (const char* column : kind.arrayColumns)
            text << (QLatin1String(column) == QLatin1String(kind.nameColumn)
                         ? newName
                         : seen.value(QString::fromLatin1(column)).toString());
        text << seen.value(QString::fromLatin1(kind.nameColumn)).toString();
        return text;
    }

    // Reads one column straight from the database, bypassing Jobs. The identifiers are quoted into
    // the text and the key is bound as $1. After a delete it yields an empty string, which the
    // second test checks.
    QString value(const RecordKind& kind, const QString& key, const char* column) const
    {
        return inst
            .scalar(QStringLiteral("SELECT \"%1\" FROM \"%2\" WHERE \"%3\" = $1")
                        .arg(QLatin1String(column), QLatin1String(kind.table),
                             QLatin1String(kind.keyColumn)),
                    {key})
            .toString();
    }

    // Counts every box shown since the last msgs.clear(), so the number builds up across a test's
    // writes.
    int refusals() const
    {
        int n = 0;
        for (const MsgBox& box : msgs.boxes())
            n += box.text.contains(QStringLiteral("at another desk since you opened it")) ? 1 : 0;
        return n;
    }
};

ON_BOTH_ENGINES(ShownRecordTest);

// Another desk changed the record's telephone after this desk showed it: the
// rename and the delete are refused naming the field; the rename reaches no
// ticket; the other desk's value stays.
TEST_P(ShownRecordTest, AWriteOfARecordChangedMeanwhileIsRefused)
{
    // Nothing resets the database between kinds, so each kind adds its own record. msgs.clear()
    // makes refusals() count only this kind's boxes.
    for (const RecordKind& kind : kRecords) {
        SCOPED_TRACE(kind.name);
        msgs.clear();
        const QString key = kind.add(inst);
        // This is the stale snapshot, taken before the other desk writes.
        const Jobs::Shown seen = shown(jobs, kind, key);
        const QString oldName = seen.value(QString::fromLatin1(kind.nameColumn)).toString();
        // A ticket that carries the old name, so the check below can tell whether the refused
        // rename was passed on to tickets.
        const QString ticket = addTicket(QStringLiteral("Carla"));
        inst.exec(QStringLiteral("UPDATE \"tblTickets\" SET \"%1\" = $1 WHERE \"TicketID\" = $2")
                      .arg(QLatin1String(kind.ticketColumn)),
                  {oldName, ticket});
        // The other desk, through its own window.
        Jobs::Shown theirs = shown(other, kind, key);
        // The other desk passes the old name as the new one, so its write changes only the
        // telephone.
        QStringList change = array(kind, key, theirs, oldName);
        // The index is 1 plus the position of Phone1 in arrayColumns. For a technician that is
        // position 4, giving change[5]; for a department change[4]; for a location change[7].
        change[1 + int(std::find_if(kind.arrayColumns.begin(), kind.arrayColumns.end(),
                                    [](const char* c) { return QLatin1String(c) == "Phone1"; }) -
                       kind.arrayColumns.begin())] = QStringLiteral("613-555-0777");
        ASSERT_TRUE((other.*kind.update)(change, theirs));

        // Built from seen, which still holds the old telephone, so this write disagrees with what
        // the database now holds.
        QStringList mine = array(kind, key, seen, QStringLiteral("Renamed"));
        EXPECT_FALSE((jobs.*kind.update)(mine, seen));
        ASSERT_NE(jobs.lastFailure(), nullptr);
        EXPECT_EQ(jobs.lastFailure()->number(), AppError::ChangedMeanwhile);
        // The refused write left the name, the other desk's telephone and the ticket exactly as
        // they were.
        EXPECT_EQ(value(kind, key, kind.nameColumn), oldName);
        EXPECT_EQ(value(kind, key, "Phone1"), QStringLiteral("613-555-0777"));
        EXPECT_EQ(ticketValue(ticket, QString::fromLatin1(kind.ticketColumn)).toString(), oldName);
        ASSERT_EQ(refusals(), 1);
        // The message starts with the key, and its field list ends with the telephone's label
        // followed by ")".
        EXPECT_TRUE(
            msgs.last().text.startsWith(key + QStringLiteral(" was changed at another desk")))
            << msgs.last().text.toStdString();
        EXPECT_TRUE(msgs.last().text.contains(QStringLiteral("Telephone). Your changes are still "
                                                             "in the window; select the record "
                                                             "again to see it as it is now.")))
            << msgs.last().text.toStdString();

        // Queues Yes for the delete's confirmation question, so a false return comes from the
        // refusal and not from a declined question.
        msgs.answer(MsgAnswer::Yes);
        EXPECT_FALSE((jobs.*kind.remove)(key, seen));
        ASSERT_NE(jobs.lastFailure(), nullptr);
        EXPECT_EQ(jobs.lastFailure()->number(), AppError::ChangedMeanwhile);
        EXPECT_EQ(value(kind, key, kind.keyColumn), key);
        // Two, because boxes build up since the clear: the rename's refusal and the delete's.
        EXPECT_EQ(refusals(), 2);
        // The refusals are shown as refusal boxes and never as error boxes.
        EXPECT_EQ(errorBoxes(), 0);
    }
}

// Unchanged since shown: the rename and the delete apply as before.
TEST_P(ShownRecordTest, AnUnchangedRecordIsWrittenAsBefore)
{
    // There is no clear inside the loop, so the counts after it cover all three kinds.
    for (const RecordKind& kind : kRecords) {
        SCOPED_TRACE(kind.name);
        const QString key = kind.add(inst);
        // The shown row is read just before the write, so nothing has changed in between.
        QStringList text = array(kind, key, shown(jobs, kind, key), QStringLiteral("Renamed"));
        ASSERT_TRUE((jobs.*kind.update)(text, shown(jobs, kind, key)));
        EXPECT_EQ(value(kind, key, kind.nameColumn), QStringLiteral("Renamed"));
        msgs.answer(MsgAnswer::Yes);
        // Read again after the rename, so the shown row carries the new name.
        ASSERT_TRUE((jobs.*kind.remove)(key, shown(jobs, kind, key)));
        // An empty result means the row is gone.
        EXPECT_TRUE(value(kind, key, kind.keyColumn).isEmpty());
    }
    EXPECT_EQ(refusals(), 0);
    EXPECT_EQ(errorBoxes(), 0);
}

// The company row another desk saved since this desk read it is not
// overwritten; a row missing when read is saved as before.
TEST_P(ShownRecordTest, TheCompanyRowChangedMeanwhileIsNotOverwritten)
{
    // Nine fields with the company first; only the company differs among the three saves.
    const auto companyText = [](const QString& company) {
        return QStringList{company,
                           QStringLiteral("1 Main St"),
                           QString(),
                           QStringLiteral("Ottawa"),
                           QStringLiteral("ON"),
                           QStringLiteral("K1A"),
                           QStringLiteral("613"),
                           QStringLiteral("a@b.c"),
                           QString()};
    };
    // Copies the first config row, or returns an empty map when the table is empty or the load
    // fails.
    const auto read = [](Jobs& desk) {
        Jobs::Shown row;
        const Jobs::List list = desk.LoadConfig();
        for (int c = 0; list && list->rowCount() > 0 && c < list->columnCount(); ++c)
            row.insert(list->columns().at(c), list->at(0, c));
        return row;
    };
    // With tblConfig emptied, the first save starts from an empty shown row, which is the
    // missing-row case that must still be saved.
    inst.exec(QStringLiteral("DELETE FROM \"tblConfig\""));
    QStringList first = companyText(QStringLiteral("First"));
    ASSERT_TRUE(jobs.UpdateConfig(first, read(jobs)));
    // Snapshot taken after the first save and before the other desk saves "Theirs".
    const Jobs::Shown seen = read(jobs);
    QStringList theirs = companyText(QStringLiteral("Theirs"));
    ASSERT_TRUE(other.UpdateConfig(theirs, read(other)));

    QStringList mine = companyText(QStringLiteral("Mine"));
    // This desk's shown row still has "First", but the database has "Theirs", so the save is
    // refused.
    EXPECT_FALSE(jobs.UpdateConfig(mine, seen));
    ASSERT_NE(jobs.lastFailure(), nullptr);
    EXPECT_EQ(jobs.lastFailure()->number(), AppError::ChangedMeanwhile);
    EXPECT_EQ(inst.scalar(QStringLiteral("SELECT \"Company\" FROM \"tblConfig\"")).toString(),
              QStringLiteral("Theirs"));
    ASSERT_EQ(refusals(), 1);
    // The message starts with this fixed text and ends with the list of changed fields.
    EXPECT_TRUE(msgs.last().text.startsWith(
        QStringLiteral("The company information was changed at another desk since you opened it "
                       "(at ")));
    EXPECT_TRUE(msgs.last().text.endsWith(
        QStringLiteral(": Company). Your changes are still in the window; Reload shows it as it "
                       "is now.")))
        << msgs.last().text.toStdString();
}
