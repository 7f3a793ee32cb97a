#include "../support/ScriptedMessages.h"
#include "Jobs.h"
#include "PgConnection.h"
#include "PgSchema.h"
#include "ScratchDatabase.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <functional>
#include <optional>
#include <thread>

// A desk working through Jobs on a server database while the server goes
// away and comes back, its connection is ended from outside, its password is
// wrong or its role has no rights: one clear message for the failed call,
// nothing half-written, and the next call works once the cause is gone.
namespace {

QString clusterFolder()
{
    return qEnvironmentVariable("CORVANE_PG_FOLDER");
}

// tools/pg-cluster halt, resume ...; `after` seconds later when given, without
// waiting for it.
std::unique_ptr<QProcess> cluster(const char* action, double after = 0)
{
    auto p = std::make_unique<QProcess>();
    p->start(
        QStringLiteral("bash"),
        {QStringLiteral("-c"),
         QStringLiteral("sleep %1 && bash \"$0\" %2 \"$1\"").arg(after).arg(QLatin1String(action)),
         qEnvironmentVariable("CORVANE_PG_CLUSTER"), clusterFolder()});
    p->waitForStarted();
    return p;
}

void finish(QProcess& p)
{
    EXPECT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
}

void clusterNow(const char* action)
{
    finish(*cluster(action));
}

// What one call of the desk said: its answer, the boxes it showed and the
// failure it handed to its caller (which the window shows as its box).
struct Said
{
    bool answer = false;
    QStringList boxes;
    QString thrown;

    int messages() const { return int(boxes.size()) + (thrown.isEmpty() ? 0 : 1); }
    QString text() const { return thrown.isEmpty() ? boxes.join(QLatin1Char('\n')) : thrown; }
};

Said attempt(ScriptedMessages& messages, const std::function<bool()>& call)
{
    messages.clear();
    Said said;
    try {
        said.answer = call();
    } catch (const AppError& e) {
        said.thrown = e.description();
    }
    said.boxes = messages.texts();
    return said;
}

class ServerFaults : public ::testing::Test
{
protected:
    void SetUp() override
    {
        REQUIRE_CLUSTER();
        scratch.emplace();
        auto owner = scratch->connect();
        PgSchema::create(*owner);
        grantDesk();
        previousFolder = Jobs::programFolder();
        useSetting(scratch->conninfo(QStringLiteral("corvane_desk")));
    }

    void TearDown() override
    {
        jobs.reset();
        if (!previousFolder.isNull())
            Jobs::setProgramFolder(previousFolder);
        if (halted)
            clusterNow("resume");
    }

    void grantDesk(const QString& role = QStringLiteral("corvane_desk"))
    {
        auto owner = scratch->connect();
        PgSchema::grant(*owner, role);
    }

    // A program folder whose setting names the server with `conninfo`, and a
    // desk's Jobs object on it.
    void useSetting(const QString& conninfo)
    {
        QFile ini(QDir(folder.path()).filePath(QStringLiteral("corvane.ini")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write("[Database]\nEngine=postgresql\nConnection=" + conninfo.toUtf8() + '\n');
        ini.close();
        ini.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        Jobs::setProgramFolder(folder.path());
        jobs.reset();
        jobs = std::make_unique<Jobs>();
        ASSERT_TRUE(jobs->conDataBase);
        ASSERT_EQ(jobs->conDataBase->dialect(), SqlDialect::PostgreSQL);
    }

    qint64 count(const QString& sql, const QVariantList& params = {})
    {
        auto owner = scratch->connect();
        return owner->execute(sql, params).rows.value(0).value(0).toLongLong();
    }
    qint64 tickets() { return count(QStringLiteral("SELECT count(*) FROM \"tblTickets\"")); }
    QString problemOf(const QString& key)
    {
        auto owner = scratch->connect();
        return owner
            ->execute(QStringLiteral("SELECT \"Problem\" FROM \"tblTickets\" WHERE "
                                     "\"TicketID\" = $1"),
                      {key})
            .rows.value(0)
            .value(0)
            .toString();
    }

    bool add(const QString& key, const QString& problem = QStringLiteral("Printer jams"))
    {
        QStringList text{key,
                         QStringLiteral("Caller"),
                         QStringLiteral("Billing"),
                         QStringLiteral("613-555-0100"),
                         QStringLiteral("12"),
                         QStringLiteral("c@example.com"),
                         QStringLiteral("Anna Abbott"),
                         problem,
                         QStringLiteral("Main Campus"),
                         QStringLiteral("HIGH")};
        QList<QDateTime> dates{QDateTime::currentDateTime(), QDateTime::currentDateTime()};
        return jobs->AddTicket(text, dates);
    }

    bool update(const QString& key, const QString& problem)
    {
        QStringList text{key,
                         QStringLiteral("Caller"),
                         QStringLiteral("Billing"),
                         QStringLiteral("613-555-0100"),
                         QStringLiteral("12"),
                         QStringLiteral("c@example.com"),
                         QStringLiteral("Brian Bauer"),
                         problem,
                         QStringLiteral("Main Campus"),
                         QStringLiteral("LOW")};
        return jobs->UpDateTicket(text);
    }

    // A lock on the ticket's row held by another connection of the owner, so
    // that the desk's write of it waits on the server until the fault comes.
    std::unique_ptr<DbConnection> holdRow(const QString& key)
    {
        auto holder = scratch->connect();
        holder->beginWrite();
        holder->execute(QStringLiteral("SELECT 1 FROM \"tblTickets\" WHERE \"TicketID\" = $1 "
                                       "FOR UPDATE"),
                        {key});
        return holder;
    }

    void halt()
    {
        clusterNow("halt");
        halted = true;
    }
    void resume()
    {
        clusterNow("resume");
        halted = false;
    }

    std::optional<ScratchDatabase> scratch;
    QTemporaryDir folder;
    QString previousFolder;
    std::unique_ptr<Jobs> jobs;
    bool halted = false;
};

// The server stops between two calls of a run and starts again: the call made
// while it is down says so once and writes nothing; reads meanwhile answer
// with no list and no box, keeping the same reason; after it is back the same
// desk goes on by itself.
TEST_F(ServerFaults, ServerStoppedBetweenCallsThenBack)
{
    ScriptedMessages messages;
    for (int i = 1; i <= 3; ++i)
        ASSERT_TRUE(add(QStringLiteral("T-%1").arg(i)));
    ASSERT_TRUE(jobs->LoadOpenTickets());

    halt();
    const Said adding = attempt(messages, [&] { return add(QStringLiteral("T-4")); });
    EXPECT_FALSE(adding.answer);
    EXPECT_EQ(adding.messages(), 1) << adding.text();
    EXPECT_TRUE(adding.text().contains(QLatin1String("cannot be reached"))) << adding.text();
    // Reads show nothing, but keep the reason the write gave, for the window
    // to say once instead of taking no list for "none exist".
    const std::function<bool()> reads[] = {
        [&] { return jobs->LoadOpenTickets() != nullptr; },
        [&] { return jobs->VerifyData(1) != nullptr; },
        [&] { return jobs->SearchProblem(QStringLiteral("printer")) != nullptr; },
    };
    for (const auto& read : reads) {
        const Said reading = attempt(messages, read);
        EXPECT_FALSE(reading.answer);
        EXPECT_EQ(reading.messages(), 0) << reading.text();
        ASSERT_TRUE(jobs->lastFailure());
        EXPECT_EQ(jobs->lastFailure()->number(), 14);
        EXPECT_EQ(jobs->lastFailure()->description(), adding.thrown);
    }
    resume();

    EXPECT_EQ(tickets(), 3);
    const Said again = attempt(messages, [&] { return add(QStringLiteral("T-4")); });
    EXPECT_TRUE(again.answer);
    EXPECT_EQ(again.messages(), 0) << again.text();
    const Jobs::List open = jobs->LoadOpenTickets();
    ASSERT_TRUE(open);
    EXPECT_FALSE(jobs->lastFailure());
    EXPECT_EQ(open->rowCount(), 4);
    EXPECT_EQ(tickets(), 4);
}

// A restart between two calls goes unnoticed: the next call connects again
// by itself and says nothing.
TEST_F(ServerFaults, ServerRestartedBetweenCallsGoesUnnoticed)
{
    ScriptedMessages messages;
    ASSERT_TRUE(add(QStringLiteral("T-1")));
    clusterNow("restart");
    const Said adding = attempt(messages, [&] { return add(QStringLiteral("T-2")); });
    EXPECT_TRUE(adding.answer);
    EXPECT_EQ(adding.messages(), 0) << adding.text();
    clusterNow("restart");
    const Said reading = attempt(messages, [&] {
        const Jobs::List open = jobs->LoadOpenTickets();
        return open && open->rowCount() == 2;
    });
    EXPECT_TRUE(reading.answer);
    EXPECT_EQ(reading.messages(), 0) << reading.text();
    EXPECT_EQ(tickets(), 2);
}

// The server stops while a write is under way (it waits on a row another
// connection holds): one box for that call, the row as it was, and the next
// call after the server is back works. It stops at once: in an orderly stop
// the holder's session may end first and let the write through.
TEST_F(ServerFaults, ServerStoppedWithinAWrite)
{
    ScriptedMessages messages;
    ASSERT_TRUE(add(QStringLiteral("T-1"), QStringLiteral("Before")));
    ASSERT_TRUE(add(QStringLiteral("T-2")));
    auto holder = holdRow(QStringLiteral("T-1"));
    // Stopped once the write waits on the held row.
    std::thread stopping([&] {
        if (scratch->waitForLockWaiters()) {
            // The throwaway cluster commits without waiting for its log to
            // reach the disk: what this test wrote must be there before the cut.
            scratch->connect()->execute(QStringLiteral("CHECKPOINT"));
            clusterNow("crash");
            halted = true;
        }
    });
    const Said said =
        attempt(messages, [&] { return update(QStringLiteral("T-1"), QStringLiteral("After")); });
    stopping.join();
    holder.reset();
    EXPECT_FALSE(said.answer);
    EXPECT_EQ(said.messages(), 1) << said.text();
    EXPECT_EQ(said.boxes.size(), 1) << said.text(); // within the transaction: the component's box
    EXPECT_TRUE(said.text().contains(Postgres::lostConnectionText())) << said.text();
    EXPECT_EQ(jobs->strFunction, QStringLiteral("UpdateTicket"));
    resume();

    EXPECT_EQ(problemOf(QStringLiteral("T-1")), QStringLiteral("Before"));
    const Said next =
        attempt(messages, [&] { return update(QStringLiteral("T-1"), QStringLiteral("After")); });
    EXPECT_TRUE(next.answer);
    EXPECT_EQ(next.messages(), 0) << next.text();
    EXPECT_EQ(problemOf(QStringLiteral("T-1")), QStringLiteral("After"));
}

// The desk's connection is ended from outside (pg_terminate_backend).
// Between calls the next call connects again and nobody is told; during a
// write that call gives one box, writes nothing, and the next one works.
TEST_F(ServerFaults, ConnectionEndedFromOutside)
{
    ScriptedMessages messages;
    ASSERT_TRUE(add(QStringLiteral("T-1"), QStringLiteral("Before")));
    const QString endDesk = QStringLiteral(
        "SELECT count(pg_terminate_backend(pid, 5000)) FROM pg_stat_activity WHERE usename = "
        "'corvane_desk' AND datname = $1");

    ASSERT_EQ(count(endDesk, {scratch->name()}), 1);
    const Said between = attempt(messages, [&] { return add(QStringLiteral("T-2")); });
    EXPECT_TRUE(between.answer);
    EXPECT_EQ(between.messages(), 0) << between.text();

    auto holder = holdRow(QStringLiteral("T-1"));
    // Ended while it waits on the held row.
    std::thread ending([&, owner = scratch->conninfo(), name = scratch->name()] {
        if (!scratch->waitForLockWaiters())
            return;
        auto admin = makePostgresConnection(owner);
        admin->open();
        admin->execute(endDesk, {name});
    });
    const Said during =
        attempt(messages, [&] { return update(QStringLiteral("T-1"), QStringLiteral("After")); });
    ending.join();
    holder.reset();
    EXPECT_FALSE(during.answer);
    EXPECT_EQ(during.messages(), 1) << during.text();
    EXPECT_EQ(during.boxes.size(), 1) << during.text();
    EXPECT_TRUE(during.text().contains(Postgres::lostConnectionText())) << during.text();
    EXPECT_EQ(problemOf(QStringLiteral("T-1")), QStringLiteral("Before"));

    const Said next =
        attempt(messages, [&] { return update(QStringLiteral("T-1"), QStringLiteral("After")); });
    EXPECT_TRUE(next.answer);
    EXPECT_EQ(next.messages(), 0) << next.text();
    EXPECT_EQ(problemOf(QStringLiteral("T-1")), QStringLiteral("After"));
    EXPECT_EQ(tickets(), 2);
}

// A password file with the wrong password: each write says "Authentication
// failed" once, reads give no list, nothing is written. Once the file is
// mended, the same desk's next call works.
TEST_F(ServerFaults, WrongPassword)
{
    grantDesk(QStringLiteral("corvane_pw"));
    const QString passfile = QDir(folder.path()).filePath(QStringLiteral("pgpass"));
    auto writePassword = [&](const char* password) {
        QFile f(passfile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QByteArray("*:*:*:corvane_pw:") + password + '\n');
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    };
    writePassword("not-the-password");
    useSetting(QStringLiteral("host=%1 port=5432 dbname=%2 user=corvane_pw passfile=%3")
                   .arg(clusterFolder(), scratch->name(), passfile));
    ScriptedMessages messages;

    const Said adding = attempt(messages, [&] { return add(QStringLiteral("T-1")); });
    EXPECT_FALSE(adding.answer);
    EXPECT_EQ(adding.messages(), 1) << adding.text();
    EXPECT_TRUE(adding.text().startsWith(QLatin1String("Authentication failed"))) << adding.text();
    EXPECT_FALSE(adding.text().contains(QLatin1String("not-the-password"))) << adding.text();
    const Said reading = attempt(messages, [&] { return jobs->LoadOpenTickets() != nullptr; });
    EXPECT_FALSE(reading.answer);
    EXPECT_EQ(reading.messages(), 0) << reading.text();
    EXPECT_EQ(tickets(), 0);

    writePassword("corvane-test-password");
    const Said mended = attempt(messages, [&] { return add(QStringLiteral("T-1")); });
    EXPECT_TRUE(mended.answer);
    EXPECT_EQ(mended.messages(), 0) << mended.text();
    EXPECT_EQ(tickets(), 1);
}

// A role that may connect but holds no rights on the tables: one box per
// write that names the role, no half-written row; once granted, the next
// call works.
TEST_F(ServerFaults, RoleWithoutRights)
{
    useSetting(scratch->conninfo(QStringLiteral("corvane_desk")));
    {
        auto owner = scratch->connect();
        owner->execute(QStringLiteral("REVOKE ALL ON \"tblTickets\" FROM corvane_desk"));
    }
    ScriptedMessages messages;
    const Said adding = attempt(messages, [&] { return add(QStringLiteral("T-1")); });
    EXPECT_FALSE(adding.answer);
    EXPECT_EQ(adding.messages(), 1) << adding.text();
    EXPECT_TRUE(
        adding.text().contains(QLatin1String("Permission denied: the role \"corvane_desk\"")))
        << adding.text();
    EXPECT_EQ(jobs->strFunction, QStringLiteral("AddTicket"));
    const Said reading = attempt(messages, [&] { return jobs->LoadOpenTickets() != nullptr; });
    EXPECT_FALSE(reading.answer);
    EXPECT_EQ(reading.messages(), 0) << reading.text();
    EXPECT_EQ(tickets(), 0);

    grantDesk();
    const Said granted = attempt(messages, [&] { return add(QStringLiteral("T-1")); });
    EXPECT_TRUE(granted.answer);
    EXPECT_EQ(granted.messages(), 0) << granted.text();
    EXPECT_EQ(tickets(), 1);
}

} // namespace
