#include "Installation.h"
#include "Jobs.h"
#include "MessageService.h"
#include "PgSchema.h"
#include "ReportData.h"
#include "ScratchDatabase.h"
#include "SqlCipherConnection.h"
#include "sql/JobsStatements.h"
#include "sql/SetupStatements.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <functional>
#include <thread>

// The same run of the data component's operations on an embedded file and on
// a server database, side by side: every answer, list, box and report set
// must be the same on both.
namespace {

// Answers every question Yes and notes every box.
class Answers : public MessageService
{
public:
    Answers() : m_previous(MessageService::current()) { MessageService::install(this); }
    ~Answers() override { MessageService::install(m_previous); }
    MsgAnswer show(const MsgBox& box) override
    {
        texts << box.title + QLatin1String(": ") + box.text;
        return box.buttons == MsgButtons::YesNo ? MsgAnswer::Yes : MsgAnswer::Ok;
    }
    QStringList texts;

private:
    MessageService* m_previous;
};

// Written at the moment of the write: they cannot agree between two runs.
bool isClockColumn(const QString& column)
{
    return column == QLatin1String("ModDate") || column == QLatin1String("AddDate");
}

QString describe(const QVariant& v)
{
    if (v.isNull())
        return QStringLiteral("null");
    return QString::fromLatin1(v.typeName()) + QLatin1Char(':') + v.toString();
}

QStringList describe(const QStringList& columns, const QList<QVariantList>& rows)
{
    QStringList out{columns.join(QLatin1Char(','))};
    for (const QVariantList& row : rows) {
        QStringList cells;
        for (qsizetype c = 0; c < row.size(); ++c)
            cells << (isClockColumn(columns.value(c)) ? QStringLiteral("(clock)")
                                                      : describe(row[c]));
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

QStringList describe(const Jobs::List& list)
{
    if (!list)
        return {QStringLiteral("(no list)")};
    QList<QVariantList> rows;
    for (int r = 0; r < list->rowCount(); ++r) {
        QVariantList row;
        for (int c = 0; c < list->columnCount(); ++c)
            row << list->at(r, c);
        rows << row;
    }
    return describe(list->columns(), rows);
}

// What one run said, step by step.
using Log = QList<std::pair<QString, QStringList>>;

QList<QDateTime> when(int day, int hour)
{
    return {QDateTime(QDate(2025, 6, day), QTime(0, 0)),
            QDateTime(QDate(1899, 12, 30), QTime(hour, 7, 33))};
}

QStringList ticket(const QString& key, const QString& caller, const QString& dept,
                   const QString& tech, const QString& problem)
{
    return {key,
            caller,
            dept,
            QStringLiteral("613-555-0199"),
            QStringLiteral("42"),
            QStringLiteral("c@example.com"),
            tech,
            problem,
            QStringLiteral("Main Campus"),
            QStringLiteral("HIGH")};
}

// The run: reference data with names in case and accents, tickets added
// (one under a key already taken), updated, closed and deleted, records
// renamed and deleted, then every read, look-up, check, search and report.
Log run(Jobs& jobs, const std::function<std::unique_ptr<DbConnection>()>& reportConnection)
{
    Log log;
    Answers answers;
    auto note = [&](const QString& step, const QStringList& what) { log.append({step, what}); };
    auto write = [&](const QString& step, bool done, const QStringList& text = {}) {
        note(step, QStringList{done ? QStringLiteral("done") : QStringLiteral("not done")} + text);
    };

    QStringList config{"Orrimoor Health",
                       "1 Quay St",
                       "",
                       "Orrimoor",
                       "ON",
                       "K1A 0B1",
                       "613-555-0100",
                       "help@orrimoor.example",
                       "https://orrimoor.example"};
    write("UpdateConfig", jobs.UpdateConfig(config));
    const char* const depts[] = {"accounting", "Émergence", "Billing", "zeta", "Emergence"};
    int n = 0;
    for (const char* d : depts) {
        QStringList text{QStringLiteral("D-%1").arg(++n),
                         QString::fromUtf8(d),
                         "10",
                         "Main",
                         "613",
                         "1",
                         "d@example.com",
                         "Pat"};
        write(QStringLiteral("AddDept %1").arg(n), jobs.AddDept(text));
    }
    for (int i = 1; i <= 2; ++i) {
        QStringList text{QStringLiteral("L-%1").arg(i),
                         QStringLiteral("Site %1").arg(i),
                         "a",
                         "b",
                         "c",
                         "d",
                         "e",
                         "f",
                         "g",
                         "h",
                         "i",
                         "j"};
        write(QStringLiteral("AddLocation %1").arg(i), jobs.AddLocation(text));
    }
    for (int i = 1; i <= 3; ++i) {
        QStringList text{QStringLiteral("TE-%1").arg(i),
                         "Anna",
                         QStringLiteral("Ábbott %1").arg(i),
                         QStringLiteral("Anna Ábbott %1").arg(i),
                         "Main",
                         "613",
                         "2",
                         "a@example.com",
                         "accounting"};
        write(QStringLiteral("AddTech %1").arg(i), jobs.AddTech(text));
    }
    const struct
    {
        const char* dept;
        const char* problem;
        int day;
    } calls[] = {
        {"Billing", "Printer jams on tray 2", 2}, {"Émergence", "VPN drops at 50% load", 3},
        {"accounting", "Café wifi slow", 4},      {"zeta", "Outlook error 0x800CCC0E", 5},
        {"Emergence", "printer offline", 6},      {"Billing", "Monitor flickers", 7},
    };
    n = 0;
    for (const auto& c : calls) {
        ++n;
        QStringList text = ticket(QStringLiteral("T-%1").arg(n), QStringLiteral("Caller %1").arg(n),
                                  QString::fromUtf8(c.dept), QStringLiteral("Anna Ábbott 1"),
                                  QString::fromUtf8(c.problem));
        QList<QDateTime> dates = when(c.day, 8 + n);
        const bool done = jobs.AddTicket(text, dates);
        write(QStringLiteral("AddTicket %1").arg(n), done, {text[0]});
    }
    // Shown the same next key as another desk: the ticket takes the next free one.
    QStringList taken = ticket("T-6", "Late caller", "Billing", "Anna Ábbott 2", "Scanner jams");
    QList<QDateTime> takenDates = when(8, 9);
    const bool done = jobs.AddTicket(taken, takenDates);
    write("AddTicket taken key", done, {taken[0]});

    QStringList update =
        ticket("T-2", "Caller 2b", "Émergence", "Anna Ábbott 3", "VPN drops at 50% load, again");
    write("UpDateTicket", jobs.UpDateTicket(update));
    QStringList gone = ticket("T-99", "Nobody", "Billing", "Anna Ábbott 1", "Nothing");
    write("UpDateTicket missing", jobs.UpDateTicket(gone));
    for (const char* key : {"T-1", "T-3", "T-4"}) {
        QStringList text{QString::fromLatin1(key), "Replaced the part", "Anna Ábbott 2"};
        QList<QDateTime> dates = when(20, 15);
        write(QStringLiteral("CloseTicket %1").arg(QLatin1String(key)),
              jobs.CloseTicket(text, dates));
    }
    write("DeleteOpenTicket", jobs.DeleteOpenTicket("T-5"));
    write("DeleteClosedTicket", jobs.DeleteClosedTicket("T-4"));
    write("DeleteTicket missing", jobs.DeleteTicket("T-404"));
    QStringList dept{"D-3", "Billing & Co",  "11",  "Main",   "613",
                     "1",   "d@example.com", "Pat", "Billing"};
    write("UpdateDept", jobs.UpdateDept(dept));
    QStringList tech{"TE-2", "Anna",          "Ábbott", "Anna Ábbott Two", "Main", "613",
                     "2",    "a@example.com", "zeta",   "Anna Ábbott 2"};
    write("UpdateTech", jobs.UpdateTech(tech));
    QStringList location{"L-1", "Main Campus North", "a", "b", "c", "d", "e", "f", "g", "h", "i",
                         "j",   "Main Campus"};
    write("UpdateLocation", jobs.UpdateLocation(location));
    write("DeleteTech", jobs.DeleteTech("TE-3"));
    write("DeleteDept", jobs.DeleteDept("D-4"));
    write("DeleteLocation", jobs.DeleteLocation("L-2"));

    note("LoadConfig", describe(jobs.LoadConfig()));
    note("LoadDepartments", describe(jobs.LoadDepartments()));
    note("LoadTechs", describe(jobs.LoadTechs()));
    note("LoadLocations", describe(jobs.LoadLocations()));
    note("LoadClosedTickets", describe(jobs.LoadClosedTickets()));
    note("LoadSolutions", describe(jobs.LoadSolutions()));
    note("LoadOpenTickets", describe(jobs.LoadOpenTickets()));
    note("FetchDeptID", describe(jobs.FetchDeptID()));
    note("FetchLocationID", describe(jobs.FetchLocationID()));
    note("FetchTicketID", describe(jobs.FetchTicketID()));
    note("FetchTechID", describe(jobs.FetchTechID()));
    for (qint16 selector = 0; selector <= 8; ++selector)
        note(QStringLiteral("VerifyData %1").arg(selector),
             describe(jobs.VerifyData(selector, QStringLiteral("Billing"),
                                      QStringLiteral("Anna Ábbott 2"))));
    for (const char* text : {"printer", "CAFÉ", "50%", "", "zzz"})
        note(QStringLiteral("SearchProblem %1").arg(QString::fromUtf8(text)),
             describe(jobs.SearchProblem(QString::fromUtf8(text))));

    const auto db = reportConnection();
    db->open();
    for (const char* set :
         {"cmdOpenTickets", "cmdClosedTickets", "cmdOpenTicketsByDept_Grouping",
          "cmdOpenTicketsByTech_Grouping", "cmdOpenTicketsByPriority_Grouping",
          "cmdClosedDept_Grouping", "cmdClosedTech_Grouping", "cmdDeptList", "cmdTicketOpen"}) {
        const QString name = QString::fromLatin1(set);
        const DbResult whole = ReportData::readAll(*db, name, QStringLiteral("T-2"));
        note(name, describe(whole.columns, whole.rows));
        // Read in slices of two, the set is the same.
        ReportData slices(*db, name, QStringLiteral("T-2"));
        QList<QVariantList> rows;
        QStringList columns;
        while (!slices.atEnd()) {
            DbResult slice = slices.next(2);
            if (columns.isEmpty())
                columns = slice.columns;
            rows << slice.rows;
        }
        note(name + QStringLiteral(" in slices"), describe(columns, rows));
    }
    note("boxes", answers.texts);
    return log;
}

} // namespace

TEST(BothEngines, TheSameRunGivesTheSameAnswers)
{
    REQUIRE_CLUSTER();
    QTemporaryDir dir;
    ASSERT_TRUE(Installation::create(dir.path()));
    const QString previous = Jobs::programFolder();
    Jobs::setProgramFolder(dir.path());
    ScratchDatabase scratch;
    {
        auto owner = scratch.connect();
        PgSchema::create(*owner);
        PgSchema::grant(*owner, QStringLiteral("corvane_desk"));
    }

    Log embedded, server;
    {
        Jobs jobs;
        ASSERT_TRUE(jobs.conDataBase);
        embedded = run(jobs, [&] {
            return makeSqlCipherConnection(Jobs::databasePath(), Jobs::settingsPath());
        });
    }
    {
        // A desk with row rights only.
        const QString desk = scratch.conninfo(QStringLiteral("corvane_desk"));
        Jobs jobs;
        jobs.conDataBase = makePostgresConnection(desk);
        server = run(jobs, [&] { return makePostgresConnection(desk); });
    }
    Jobs::setProgramFolder(previous);

    ASSERT_EQ(server.size(), embedded.size());
    for (qsizetype i = 0; i < embedded.size(); ++i) {
        SCOPED_TRACE(embedded[i].first.toStdString());
        EXPECT_EQ(server[i].first, embedded[i].first);
        EXPECT_EQ(server[i].second.join(QLatin1Char('\n')).toStdString(),
                  embedded[i].second.join(QLatin1Char('\n')).toStdString());
    }
    // The run did something: the lists are not all empty.
    const auto step = [&](const char* name) {
        for (const auto& [n, what] : embedded)
            if (n == QLatin1String(name))
                return what;
        return QStringList();
    };
    EXPECT_EQ(step("AddTicket taken key"), (QStringList{"done", "T-7"}));
    EXPECT_EQ(step("LoadOpenTickets").size(), 1 + 3);
    EXPECT_EQ(step("LoadClosedTickets").size(), 1 + 2);
    EXPECT_EQ(step("cmdOpenTicketsByDept_Grouping").size(), 1 + 3);
}

namespace {

// A program folder whose setting names the given engine lines.
void writeSetting(const QString& folder, const QString& lines)
{
    QFile ini(QDir(folder).filePath(QStringLiteral("corvane.ini")));
    ASSERT_TRUE(ini.open(QIODevice::Append | QIODevice::Text));
    ini.write(lines.toUtf8());
}

} // namespace

// A program folder set to the server runs every operation there, and says
// so in its connection text (never with a password).
TEST(BothEngines, AFolderSetToTheServerWorksOnTheServer)
{
    REQUIRE_CLUSTER();
    QTemporaryDir dir;
    ASSERT_TRUE(Installation::create(dir.path()));
    ScratchDatabase scratch;
    PgSchema::create(*scratch.connect());
    writeSetting(dir.path(),
                 QStringLiteral("Engine=postgresql\nConnection=%1\n").arg(scratch.conninfo()));
    const QString previous = Jobs::programFolder();
    Jobs::setProgramFolder(dir.path());
    Answers answers;
    {
        Jobs jobs;
        ASSERT_TRUE(jobs.conDataBase);
        EXPECT_EQ(jobs.conDataBase->dialect(), SqlDialect::PostgreSQL);
        EXPECT_TRUE(jobs.strConnect.contains(scratch.name())) << jobs.strConnect;
        QStringList text = ticket("T-1", "Pat", "Billing", "Anna", "Printer jams");
        QList<QDateTime> dates = when(2, 9);
        EXPECT_TRUE(jobs.AddTicket(text, dates));
    }
    // The reports of that folder read the server too, and only read.
    const auto reports = ReportData::connect(dir.path());
    EXPECT_EQ(reports->dialect(), SqlDialect::PostgreSQL);
    const DbResult open = ReportData::readAll(*reports, QStringLiteral("cmdOpenTickets"), {});
    EXPECT_EQ(open.rows.size(), 1);
    EXPECT_THROW(reports->execute(QStringLiteral("DELETE FROM \"tblTickets\"")), AppError);
    reports->close();
    Jobs::setProgramFolder(previous);
    EXPECT_TRUE(answers.texts.isEmpty()) << answers.texts.join(QLatin1Char('\n'));
    EXPECT_EQ(scratch.connect()
                  ->execute(QStringLiteral("SELECT \"Caller\" FROM \"tblTickets\""))
                  .rows.value(0)
                  .value(0),
              QVariant(QStringLiteral("Pat")));
}

// A setting the program cannot use is told as it is, not as a missing file.
TEST(BothEngines, ASettingThatCannotServeIsToldAsItIs)
{
    QTemporaryDir dir;
    ASSERT_TRUE(Installation::create(dir.path()));
    writeSetting(dir.path(), QStringLiteral("Engine=oracle\n"));
    const QString previous = Jobs::programFolder();
    Jobs::setProgramFolder(dir.path());
    Answers answers;
    {
        Jobs jobs;
        EXPECT_FALSE(jobs.conDataBase);
    }
    Jobs::setProgramFolder(previous);
    ASSERT_EQ(answers.texts.size(), 1);
    EXPECT_TRUE(answers.texts[0].startsWith(QLatin1String("CV2: The setting Engine=oracle")))
        << answers.texts[0];
}

namespace {

QVariantList row(int n, const QVariant& dept, const QVariant& tech, const QVariant& dateIn,
                 const QVariant& priority, const QString& status, const QVariant& dateOut)
{
    return {QStringLiteral("T-%1").arg(n),
            QStringLiteral("Caller %1").arg(n),
            dept,
            QString(),
            QString(),
            QString(),
            dateIn,
            QStringLiteral("10:15:00"),
            tech,
            QStringLiteral("Problem %1").arg(n),
            QStringLiteral("Main"),
            status,
            priority,
            QVariant(),
            dateOut,
            QVariant()};
}

} // namespace

// The report sets on records that try their order: missing names and dates,
// names that differ only in case or accents, equal sort values, read whole
// and in slices of one and of three on both engines.
TEST(BothEngines, ReportSetsAgreeOnNullsTiesAndCaseTwins)
{
    REQUIRE_CLUSTER();
    QTemporaryDir dir;
    ASSERT_TRUE(Installation::create(dir.path()));
    auto file = makeSqlCipherConnection(QDir(dir.path()).filePath(QStringLiteral("mdb/tessaly.db")),
                                        QDir(dir.path()).filePath(QStringLiteral("corvane.ini")));
    file->open();
    ScratchDatabase scratch;
    auto server = scratch.connect();
    PgSchema::create(*server);

    const QVariant none;
    const QVariant names[] = {QStringLiteral("billing"),
                              QStringLiteral("Billing"),
                              QStringLiteral("Émergence"),
                              QStringLiteral("emergence"),
                              none,
                              QStringLiteral("Zeta"),
                              QStringLiteral("")};
    const QVariant dates[] = {QStringLiteral("2025-06-02"), none, QStringLiteral("2025-06-02"),
                              QStringLiteral("2025-05-30")};
    const QVariant priorities[] = {QStringLiteral("HIGH"), QStringLiteral("LOW"), none,
                                   QStringLiteral("high")};
    QList<QVariantList> tickets;
    for (int n = 1; n <= 40; ++n) {
        const bool closed = n % 3 == 0;
        tickets << row(n, names[n % 7], names[(n / 2) % 7], dates[n % 4], priorities[n % 4],
                       closed ? QStringLiteral("CLOSED") : QStringLiteral("OPEN"),
                       closed ? dates[(n / 3) % 4] : none);
    }
    QList<QVariantList> depts;
    for (int n = 1; n <= 7; ++n)
        depts << QVariantList{QStringLiteral("D-%1").arg(n),
                              names[n - 1],
                              QString(),
                              QString(),
                              QString(),
                              QString(),
                              QString(),
                              QString(),
                              QString()};
    for (DbConnection* db : {file.get(), server.get()}) {
        db->beginWrite();
        db->executeMany(Sql::sql(db->dialect(), Sql::SetupStatement::AddDemoTicket), tickets);
        db->executeMany(Sql::sql(db->dialect(), Sql::SetupStatement::AddDemoDept), depts);
        db->commit();
    }

    for (const char* set :
         {"cmdOpenTickets", "cmdClosedTickets", "cmdOpenTicketsByDept_Grouping",
          "cmdOpenTicketsByTech_Grouping", "cmdOpenTicketsByPriority_Grouping",
          "cmdClosedDept_Grouping", "cmdClosedTech_Grouping", "cmdDeptList", "cmdTicketOpen"}) {
        const QString name = QString::fromLatin1(set);
        SCOPED_TRACE(set);
        const DbResult whole = ReportData::readAll(*file, name, QStringLiteral("T-7"));
        const QStringList expected = describe(whole.columns, whole.rows);
        const DbResult onServer = ReportData::readAll(*server, name, QStringLiteral("T-7"));
        EXPECT_EQ(describe(onServer.columns, onServer.rows).join(QLatin1Char('\n')).toStdString(),
                  expected.join(QLatin1Char('\n')).toStdString());
        for (int size : {1, 3}) {
            ReportData slices(*server, name, QStringLiteral("T-7"));
            QList<QVariantList> rows;
            while (!slices.atEnd())
                rows << slices.next(size).rows;
            EXPECT_EQ(describe(whole.columns, rows).join(QLatin1Char('\n')).toStdString(),
                      expected.join(QLatin1Char('\n')).toStdString())
                << "slices of " << size;
        }
    }
}

// Two desks save a new ticket under the same key at once: while the first
// has not committed, the second waits for it, then takes the next free key.
TEST(BothEngines, TwoDesksSavingUnderOneKeyBothSave)
{
    REQUIRE_CLUSTER();
    QTemporaryDir dir;
    ASSERT_TRUE(Installation::create(dir.path()));
    ScratchDatabase scratch;
    PgSchema::create(*scratch.connect());
    const QString previous = Jobs::programFolder();
    Jobs::setProgramFolder(dir.path());
    Answers answers;
    Jobs second;
    second.conDataBase = makePostgresConnection(scratch.conninfo());

    // The first desk, half-way through its save of T-1.
    auto first = scratch.connect();
    first->beginWrite();
    EXPECT_TRUE(first
                    ->execute(Sql::sql(SqlDialect::PostgreSQL, Sql::JobsStatement::FindTicket),
                              {QStringLiteral("T-1")})
                    .rows.isEmpty());
    QVariantList values{QStringLiteral("T-1"),
                        QStringLiteral("First"),
                        QStringLiteral("Billing"),
                        QString(),
                        QString(),
                        QString(),
                        QDate(2025, 6, 2),
                        QTime(9, 0),
                        QStringLiteral("Anna"),
                        QStringLiteral("Printer jams"),
                        QStringLiteral("Main"),
                        QStringLiteral("OPEN"),
                        QStringLiteral("HIGH")};
    first->execute(Sql::sql(SqlDialect::PostgreSQL, Sql::JobsStatement::AddTicket), values);

    QStringList text = ticket("T-1", "Second", "Billing", "Anna", "Scanner jams");
    QList<QDateTime> dates = when(2, 9);
    std::atomic<bool> saved{false};
    std::thread desk([&] { saved = second.AddTicket(text, dates); });
    // The second desk's save is under way only once it waits for the first's
    // lock on the ticket keys.
    const bool waited = scratch.waitForLockWaiters();
    first->commit();
    desk.join();
    Jobs::setProgramFolder(previous);

    ASSERT_TRUE(waited);
    EXPECT_TRUE(saved);
    EXPECT_EQ(text[0], QStringLiteral("T-2"));
    EXPECT_TRUE(answers.texts.isEmpty()) << answers.texts.join(QLatin1Char('\n'));
    const DbResult rows = first->execute(
        QStringLiteral("SELECT \"TicketID\", \"Caller\" FROM \"tblTickets\" ORDER BY \"ID\""));
    EXPECT_EQ(describe(rows.columns, rows.rows),
              (QStringList{"TicketID,Caller", "QString:T-1|QString:First",
                           "QString:T-2|QString:Second"}));
}
