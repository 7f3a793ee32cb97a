/*
 * Drives each Jobs write and read against installations made to fail: a refused statement on one
 * table, a renamed table, a ticket deleted meanwhile, and, for the file engine only, a database
 * file broken in several ways. kWrites binds each write to the statement kind and table whose
 * refusal makes it fail, and its function names are also used to look entries up. FailureTest
 * seeds one row of each kind and points the ticket's name columns at the technician. dump
 * snapshots every table as one string, so comparing it before and after a failed write shows
 * whether anything was left applied.
 */
#include "ComponentFixture.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <algorithm>
#include <functional>

namespace {

struct WriteCase
{
    const char* function; // name shown in the error box
    const char* event;    // the write on `table` that is refused
    const char* table;
    std::function<bool(Jobs&)> run;
};

// Builds n texts, the key first and then "v1" up to "v(n-1)"; for n = 3 and key "T-9" that is
// {"T-9", "v1", "v2"}. When n is 1 or less the loop does not run and only the key is returned.
QStringList filled(int n, const QString& key)
{
    QStringList text;
    text << key;
    for (int i = 1; i < n; ++i)
        text << QStringLiteral("v%1").arg(i);
    return text;
}

// AddTicket takes both lists by non-const reference, since it can write a different key back into
// the first text, so they are locals here rather than temporaries.
bool addTicket(Jobs& j)
{
    QStringList t = filled(10, QStringLiteral("T-9"));
    QList<QDateTime> d{QDateTime::currentDateTime(), QDateTime::currentDateTime()};
    return j.AddTicket(t, d);
}

// Closes the fixture's ticket T-1, giving a solution and the technician's full name as the third
// text.
bool closeTicket(Jobs& j)
{
    QStringList t{QStringLiteral("T-1"), QStringLiteral("fixed"), QStringLiteral("Anna Abbott")};
    QList<QDateTime> d{QDateTime::currentDateTime(), QDateTime::currentDateTime()};
    return j.CloseTicket(t, d);
}

// Binds a Jobs write that takes one QStringList& to a field count and key, and builds a fresh list
// on every run, because the write may change the list it is given.
template <bool (Jobs::*Op)(QStringList&)> std::function<bool(Jobs&)> with(int n, const char* key)
{
    return [n, key](Jobs& j) {
        QStringList t = filled(n, QLatin1String(key));
        // Counts 10, 13 and 9 are the ones used for UpdateTech, UpdateLocation and UpdateDept.
        // AddTech and UpdateConfig also use 9, so their last field becomes the same name.
        if (n == 10 || n == 13 || n == 9)
            t.last() = QStringLiteral("Anna Abbott"); // old name selects open tickets
        return (j.*Op)(t);
    };
}

// The function strings must match Jobs::strFunction exactly and stay unique, because the tests
// below pick cases with qstrcmp and by comparing names.
const WriteCase kWrites[] = {
    {"AddTicket", "INSERT", "tblTickets", addTicket},
    {"UpdateTicket", "UPDATE", "tblTickets", with<&Jobs::UpDateTicket>(10, "T-1")},
    {"CloseTicket", "UPDATE", "tblTickets", closeTicket},
    {"DeleteTicket", "DELETE", "tblTickets",
     [](Jobs& j) { return j.DeleteTicket(QStringLiteral("T-1")); }},
    {"DeleteOpenTicket", "DELETE", "tblTickets",
     [](Jobs& j) { return j.DeleteOpenTicket(QStringLiteral("T-1")); }},
    {"DeleteClosedTicket", "DELETE", "tblTickets",
     [](Jobs& j) { return j.DeleteClosedTicket(QStringLiteral("T-1")); }},
    {"AddTech", "INSERT", "tblTechs", with<&Jobs::AddTech>(9, "T-9")},
    // The rename's second statement fails after the first one ran.
    {"UpdateTech", "UPDATE", "tblTickets", with<&Jobs::UpdateTech>(10, "T-1")},
    {"DeleteTech", "DELETE", "tblTechs",
     [](Jobs& j) { return j.DeleteTech(QStringLiteral("T-1")); }},
    {"AddDept", "INSERT", "tblDepts", with<&Jobs::AddDept>(8, "D-9")},
    {"UpdateDept", "UPDATE", "tblTickets", with<&Jobs::UpdateDept>(9, "D-1")},
    {"DeleteDept", "DELETE", "tblDepts",
     [](Jobs& j) { return j.DeleteDept(QStringLiteral("D-1")); }},
    {"AddLocation", "INSERT", "tblLocations", with<&Jobs::AddLocation>(12, "L-9")},
    {"UpdateLocation", "UPDATE", "tblTickets", with<&Jobs::UpdateLocation>(13, "L-1")},
    {"DeleteLocation", "DELETE", "tblLocations",
     [](Jobs& j) { return j.DeleteLocation(QStringLiteral("L-1")); }},
    {"UpdateConfig", "UPDATE", "tblConfig", with<&Jobs::UpdateConfig>(9, "Company")},
};

// Values are joined with '|' and rows are ordered by their first column. Two snapshots then
// compare equal only when no row was added, removed or changed.
QString dump(const TestInstallation& inst)
{
    QString out;
    for (const char* table : {"tblTickets", "tblTechs", "tblDepts", "tblLocations", "tblConfig"})
        for (const QVariantList& row : inst.query(
                 QStringLiteral("SELECT * FROM \"%1\" ORDER BY 1").arg(QLatin1String(table))))
            for (const QVariant& v : row)
                out += v.toString() + QLatin1Char('|');
    return out;
}

} // namespace

class FailureTest : public BothEngines
{
protected:
    void SetUp() override
    {
        BothEngines::SetUp();
        // When the base class skipped the test, no seeding is done.
        if (IsSkipped())
            return;
        // Every key that the writes name, and an open ticket carrying the old names.
        inst.addLocation(QStringLiteral("Main Campus"));
        inst.addDepartment(QStringLiteral("Accounting"), QStringLiteral("Main Campus"));
        inst.addTechnician(QStringLiteral("Anna"), QStringLiteral("Abbott"));
        inst.addTicket(QStringLiteral("Ada"));
        // Puts one full name into all three name columns, so a rename of a technician, department
        // or location each has a ticket row to update.
        inst.exec(QStringLiteral("UPDATE \"tblTickets\" SET \"Dept\" = 'Anna Abbott', "
                                 "\"Location\" = 'Anna Abbott', \"Tech\" = 'Anna Abbott'"));
    }
};

TEST_P(FailureTest, AFailingStatementRollsBackShowsTheLibraryBoxAndAnswersFalse)
{
    for (const WriteCase& c : kWrites) {
        SCOPED_TRACE(c.function);
        inst.refuse(QLatin1String(c.event), QLatin1String(c.table),
                    QStringLiteral("refused by test"));
        const QString before = dump(inst);
        msgs.clear();
        // A Delete write first asks a warning question, and Yes lets it go on to the refused
        // statement. That is why deletions expect two boxes and the other writes one.
        msgs.answer(MsgAnswer::Yes); // a deletion asks before it writes
        EXPECT_FALSE(c.run(jobs));
        // An unchanged snapshot shows the whole write was undone, including UpdateTech, whose
        // first statement had already run.
        EXPECT_EQ(dump(inst), before);
        EXPECT_EQ(jobs.strFunction, QLatin1String(c.function));
        // Deletions are recognised only by the "Delete" prefix of the function name.
        const bool deletion = QByteArray(c.function).startsWith("Delete");
        ASSERT_EQ(msgs.boxes().size(), deletion ? 2 : 1);
        if (deletion) {
            EXPECT_EQ(msgs.boxes().first().title, QStringLiteral("** WARNING **"));
        }
        const MsgBox& box = msgs.last();
        EXPECT_EQ(box.text, QStringLiteral("ERROR # 19\r\n\r\nrefused by test\r\nIn the Dynamic "
                                           "Link Library\r\nFunction: %1")
                                .arg(QLatin1String(c.function)));
        EXPECT_EQ(box.title, QStringLiteral("CV2"));
        EXPECT_EQ(box.icon, MsgIcon::Critical);
        EXPECT_EQ(box.buttons, MsgButtons::Ok);
        // Kept as the box showed it, for the caller to tell this from a gone record.
        ASSERT_TRUE(jobs.lastFailure());
        EXPECT_EQ(jobs.lastFailure()->number(), 19);
        EXPECT_EQ(jobs.lastFailure()->description(), QStringLiteral("refused by test"));
        // The connection is expected to be closed after a failure.
        EXPECT_FALSE(jobs.conDataBase->isOpen());
        // Lifts the refusal so that the next case starts from a writable table.
        inst.allow(QLatin1String(c.table));
    }
}

// A read shows nothing, yet its caller can learn why it gave no list; an
// operation that succeeds, a declined delete and a selector without a query
// leave no reason behind, and a record another desk deleted is told as 3021.
TEST_P(FailureTest, TheLastFailureSaysWhyAnOperationFailed)
{
    ASSERT_TRUE(jobs.LoadTechs());
    EXPECT_FALSE(jobs.lastFailure());

    // Renaming the table away makes every read that uses tblTechs fail. The failure's description
    // is expected to name the missing table.
    inst.exec(QStringLiteral("ALTER TABLE \"tblTechs\" RENAME TO \"tblTechsAway\""));
    const std::function<Jobs::List()> reads[] = {
        [&] { return jobs.LoadTechs(); },
        [&] { return jobs.VerifyData(3); },
    };
    for (const auto& read : reads) {
        msgs.clear();
        EXPECT_EQ(read(), nullptr);
        // Reads report failure only through lastFailure and never through a box.
        EXPECT_TRUE(msgs.boxes().isEmpty()) << msgs.texts().join(" / ").toStdString();
        ASSERT_TRUE(jobs.lastFailure());
        EXPECT_TRUE(jobs.lastFailure()->description().contains(QLatin1String("tblTechs")))
            << jobs.lastFailure()->description().toStdString();
    }
    // A selector without a query gives no list and no reason.
    EXPECT_EQ(jobs.VerifyData(8), nullptr);
    EXPECT_FALSE(jobs.lastFailure());
    inst.exec(QStringLiteral("ALTER TABLE \"tblTechsAway\" RENAME TO \"tblTechs\""));
    ASSERT_TRUE(jobs.LoadTechs());
    EXPECT_FALSE(jobs.lastFailure());

    // Declining the question makes DeleteTicket return false with no failure recorded, so a caller
    // can tell a refusal by the user from an error.
    msgs.answer(MsgAnswer::No);
    EXPECT_FALSE(jobs.DeleteTicket(QStringLiteral("T-1")));
    EXPECT_FALSE(jobs.lastFailure());

    // The writes of the ticket another desk deleted meanwhile.
    inst.exec(QStringLiteral("DELETE FROM \"tblTickets\""));
    for (const WriteCase& c : kWrites) {
        const QByteArray function(c.function);
        if (function != "UpdateTicket" && function != "CloseTicket" && function != "DeleteTicket")
            continue;
        SCOPED_TRACE(c.function);
        EXPECT_FALSE(c.run(jobs));
        ASSERT_TRUE(jobs.lastFailure());
        EXPECT_EQ(jobs.lastFailure()->number(), AppError::NoCurrentRecord);
    }
}

// The key is only the first desk's guess; a key stored meanwhile (here the
// fixture's T-1) gives way to the next free one, and the caller learns it.
TEST_P(FailureTest, ATakenKeyGivesWayToTheNextFreeKey)
{
    QStringList text = ticketText(QStringLiteral("T-1"), QStringLiteral("Twin"));
    QList<QDateTime> dates = callTime();
    EXPECT_TRUE(jobs.AddTicket(text, dates));
    // T-1 already exists from the fixture, so AddTicket stores the ticket under T-2 and writes
    // that key back into text[0].
    EXPECT_EQ(text[0], QStringLiteral("T-2"));
    EXPECT_EQ(ticketValue(QStringLiteral("T-2"), QStringLiteral("Caller")).toString(),
              QStringLiteral("Twin"));
    EXPECT_EQ(ticketValue(QStringLiteral("T-1"), QStringLiteral("Caller")).toString(),
              QStringLiteral("Ada"));
    EXPECT_TRUE(msgs.boxes().isEmpty());
}

// An add that fails hands out no record number on either engine: the next
// key is the one it would have had, the add after it takes that number, and
// that number, once its row is deleted, is not handed out again.
TEST_P(FailureTest, AFailedAddHandsOutNoNumber)
{
    // highest is the Jobs fetch that reports the number in the named column.
    struct Numbered
    {
        const char* function;
        const char* table;
        const char* column;
        Jobs::List (Jobs::*highest)();
    };
    for (const Numbered& n :
         {Numbered{"AddTicket", "tblTickets", "NewTicketID", &Jobs::FetchTicketID},
          Numbered{"AddTech", "tblTechs", "NewTechID", &Jobs::FetchTechID},
          Numbered{"AddDept", "tblDepts", "NewDeptID", &Jobs::FetchDeptID},
          Numbered{"AddLocation", "tblLocations", "NewLocationID", &Jobs::FetchLocationID}}) {
        SCOPED_TRACE(n.function);
        auto number = [&] {
            const Jobs::List list = (jobs.*n.highest)();
            // Gives -1 when the fetch returns no list, which then fails ASSERT_GT(before, 0).
            return list ? list->value(QLatin1String(n.column)).toLongLong() : -1;
        };
        // Picks the kWrites entry with the same function name, so the add runs exactly as it does
        // in the other tests.
        const WriteCase& add =
            *std::find_if(std::begin(kWrites), std::end(kWrites),
                          [&](const WriteCase& c) { return qstrcmp(c.function, n.function) == 0; });
        const qint64 before = number();
        ASSERT_GT(before, 0);
        inst.refuse(QStringLiteral("INSERT"), QLatin1String(n.table), QStringLiteral("refused"));
        EXPECT_FALSE(add.run(jobs));
        inst.allow(QLatin1String(n.table));
        EXPECT_EQ(number(), before);

        EXPECT_TRUE(add.run(jobs));
        EXPECT_EQ(number(), before + 1);
        // For example, with before = 5 the successful add stores ID 6 and the fetch reports 6.
        // After row 6 is deleted below, the fetch still reports 6, so that number is not handed
        // out again.
        EXPECT_EQ(
            inst.query(QStringLiteral("SELECT max(\"ID\") FROM \"%1\"").arg(QLatin1String(n.table)))
                .value(0)
                .value(0)
                .toLongLong(),
            before + 1);
        inst.exec(QStringLiteral("DELETE FROM \"%1\" WHERE \"ID\" = %2")
                      .arg(QLatin1String(n.table))
                      .arg(before + 1));
        EXPECT_EQ(number(), before + 1);
    }
}

// A search word holding a NUL finds nothing on either engine: no stored text
// holds one. The answer is a list, with no rows.
TEST_P(FailureTest, ASearchWordWithNulFindsNothing)
{
    // Every ticket becomes closed with the same problem text, so each search runs over this text.
    inst.exec(QStringLiteral("UPDATE \"tblTickets\" SET \"Status\" = 'CLOSED', \"Problem\" = "
                             "'printer ab jams'"));
    for (const QString& word :
         {QStringLiteral("ab\u0000"), QStringLiteral("\u0000"), QStringLiteral("ab\u0000 jams")}) {
        const Jobs::List list = jobs.SearchProblem(word);
        ASSERT_NE(list, nullptr);
        EXPECT_TRUE(list->isEOF() && list->isBOF());
    }
    // The same word without a NUL does find the text, which shows the empty lists come from the
    // NUL alone.
    const Jobs::List found = jobs.SearchProblem(QStringLiteral("ab"));
    ASSERT_NE(found, nullptr);
    EXPECT_FALSE(found->isEmpty());
    EXPECT_TRUE(msgs.boxes().isEmpty());
}

namespace {

struct BrokenCase
{
    const char* name;
    std::function<void(const TestInstallation&)> breakIt;
};

// An ASSERT failure inside a void helper only returns from the helper. Truncate leaves an empty
// file when the bytes are empty.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

const BrokenCase kBroken[] = {
    {"missing database", [](const TestInstallation& i) { QFile::remove(i.databasePath()); }},
    {"wrong key",
     [](const TestInstallation& i) {
         // Replaces the key setting with a 64-character key made of 'a' characters.
         writeFile(QDir(i.folder()).filePath("corvane.ini"),
                   "[Database]\nPassword=" + QByteArray(64, 'a') + "\n");
     }},
    {"missing key setting",
     [](const TestInstallation& i) { QFile::remove(QDir(i.folder()).filePath("corvane.ini")); }},
    {"not a database",
     [](const TestInstallation& i) {
         // Writes plain text repeated 200 times in place of the database.
         writeFile(i.databasePath(),
                   QByteArray("This is a text file, not a database.\n").repeated(200));
     }},
    {"empty file", [](const TestInstallation& i) { writeFile(i.databasePath(), QByteArray()); }},
};

} // namespace

// Each FailureTest test runs once per engine.
ON_BOTH_ENGINES(FailureTest);

// About the embedded file itself: a file broken in each way, and the file's
// bytes on disk.
class FileFailureTest : public FailureTest
{
};
ON_THE_FILE_ONLY(FileFailureTest);

TEST_P(FileFailureTest, AnUnusableDatabaseGivesNoListsAndWritesThrowToTheCaller)
{
    for (const BrokenCase& b : kBroken) {
        SCOPED_TRACE(b.name);
        // Each case gets its own installation, and the Jobs object is built before the damage is
        // done.
        TestInstallation broken;
        ScriptedMessages boxes;
        Jobs j; // created while everything was still in place
        b.breakIt(broken);
        // This name is checked at the end to be unchanged, which shows these failures do not set
        // strFunction.
        j.strFunction = QStringLiteral("before");
        EXPECT_EQ(j.LoadDepartments(), nullptr);
        // The reads' reason is the one every write gives its caller.
        ASSERT_TRUE(j.lastFailure());
        // The first read's reason is kept; every later read and every write must report the same
        // number and description.
        const AppError reason = *j.lastFailure();
        const auto sameReason = [&](const AppError& said) {
            EXPECT_EQ(said.number(), reason.number());
            EXPECT_EQ(said.description(), reason.description());
        };
        EXPECT_EQ(j.SearchProblem(QStringLiteral("x")), nullptr);
        ASSERT_TRUE(j.lastFailure());
        sameReason(*j.lastFailure());
        EXPECT_EQ(j.VerifyData(3), nullptr);
        ASSERT_TRUE(j.lastFailure());
        sameReason(*j.lastFailure());
        // Unlike the reads, this fetch throws instead of returning no list.
        EXPECT_THROW(j.FetchTicketID(), AppError);
        for (const WriteCase& c : kWrites) {
            SCOPED_TRACE(c.function);
            try {
                // Each write must throw; a write that returns, whether true or false, counts as a
                // failure.
                c.run(j);
                ADD_FAILURE() << "no failure thrown";
            } catch (const AppError& e) {
                sameReason(e);
            }
        }
        EXPECT_TRUE(boxes.boxes().isEmpty()) << boxes.texts().join(" / ").toStdString();
        EXPECT_EQ(j.strFunction, QStringLiteral("before"));
        EXPECT_FALSE(j.conDataBase->isOpen());
    }
}

TEST_P(FileFailureTest, TheFileOnDiskCannotBeReadWithoutTheKey)
{
    const QString sqlite3 = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    // The sqlite3 command-line tool has to be on the PATH.
    ASSERT_FALSE(sqlite3.isEmpty()) << "the sqlite3 tool is installed by tools/install-deps";
    QProcess plain;
    plain.start(sqlite3, {inst.databasePath(), QStringLiteral("SELECT Caller FROM tblTickets;")});
    // Waits at most 10 seconds for the tool.
    ASSERT_TRUE(plain.waitForFinished(10000));
    EXPECT_NE(plain.exitCode(), 0);
    EXPECT_FALSE(plain.readAllStandardOutput().contains("Ada"));
    EXPECT_TRUE(plain.readAllStandardError().contains("not a database"));

    QFile file(inst.databasePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The bytes must lack the SQLite header and any plain table or name text stored in the
    // database.
    EXPECT_FALSE(bytes.startsWith("SQLite format 3"));
    EXPECT_FALSE(bytes.contains("tblTickets"));
    EXPECT_FALSE(bytes.contains("Anna Abbott"));
}
