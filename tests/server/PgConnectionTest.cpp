#include "PgConnection.h"

#include "AppError.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTime>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <sqlcipher/sqlite3.h>

namespace {

// The cluster that ctest starts around this suite (tools/pg-cluster).
QString ownerConninfo()
{
    return qEnvironmentVariable("CORVANE_PG_CONNINFO");
}

QString clusterFolder()
{
    return qEnvironmentVariable("CORVANE_PG_FOLDER");
}

// A role or database of the cluster other than the owner's.
QString conninfoWith(const QString& more)
{
    return QStringLiteral("host=%1 port=5432 %2").arg(clusterFolder(), more);
}

void cluster(const char* action)
{
    QProcess p;
    p.start(QStringLiteral("bash"), {qEnvironmentVariable("CORVANE_PG_CLUSTER"),
                                     QString::fromLatin1(action), clusterFolder()});
    ASSERT_TRUE(p.waitForFinished(120000));
    ASSERT_EQ(p.exitCode(), 0) << action << ": " << p.readAllStandardError().toStdString();
}

// The failure a call ends with; a call that succeeds fails the test.
template <typename Call> AppError failureOf(Call&& call)
{
    try {
        call();
    } catch (const AppError& e) {
        return e;
    }
    ADD_FAILURE() << "the call did not fail";
    return AppError(0, QString());
}

class Server : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (ownerConninfo().isEmpty())
            GTEST_SKIP() << "no test cluster; ctest starts one (tools/pg-cluster)";
        db = makePostgresConnection(ownerConninfo());
        db->open();
    }

    qint64 count(DbConnection& c, const QString& sql, const QVariantList& params = {})
    {
        return c.execute(sql, params).rows.value(0).value(0).toLongLong();
    }

    std::unique_ptr<DbConnection> db;
};

TEST_F(Server, SpeaksThePostgresDialect)
{
    EXPECT_EQ(db->dialect(), SqlDialect::PostgreSQL);
    EXPECT_TRUE(db->isOpen());
    EXPECT_TRUE(db->isCurrent());
    db->close();
    EXPECT_FALSE(db->isOpen());
    EXPECT_FALSE(db->isCurrent());
    db->close(); // twice is harmless
}

// Every kind of value comes back as it went in, and the date and time columns
// are stored in the same text forms as in the embedded file.
TEST_F(Server, ValuesGoInAndComeBackAsTheyWent)
{
    db->execute(QStringLiteral("CREATE TEMP TABLE kinds (k int, n bigint, d double precision, "
                               "t text, b bytea, DateIn text, TimeIn text, AddDate text)"));
    const QString markup = QStringLiteral("O'Brien said \"hi\" <b>bold</b> & 50% _x_ \\ ; --");
    const QString unicode = QStringLiteral("Zoë Ångström ☃ 日本語 😀");
    const QByteArray blob("\0\1\xff'\\x", 6);
    const QDate date(2026, 3, 14);
    const QTime time(9, 5);
    const QDateTime stamp(QDate(2026, 12, 31), QTime(23, 59, 7));
    const QList<QVariantList> rows = {
        {1, qint64(0), 1.5, markup, blob, date, time, stamp},
        {2, std::numeric_limits<qint64>::max(), -0.25, unicode, QByteArray(), QDate(1, 1, 1),
         QTime(0, 0), QDateTime(QDate(9999, 12, 31), QTime(0, 0))},
        {3, std::numeric_limits<qint64>::min(), 1e300, QString(""), QByteArray(""), QVariant(),
         QVariant(), QVariant()},
        {4, QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()},
    };
    db->executeMany(QStringLiteral("INSERT INTO kinds VALUES ($1,$2,$3,$4,$5,$6,$7,$8)"), rows);

    const DbResult back = db->execute(QStringLiteral("SELECT * FROM kinds ORDER BY k"));
    ASSERT_EQ(back.columns.size(), 8);
    EXPECT_EQ(back.columns[5].toLower(), QStringLiteral("datein"));
    ASSERT_EQ(back.rows.size(), rows.size());
    for (qsizetype r = 0; r < rows.size(); ++r)
        for (qsizetype c = 0; c < rows[r].size(); ++c) {
            const QVariant& in = rows[r][c];
            const QVariant& out = back.rows[r][c];
            SCOPED_TRACE(QStringLiteral("row %1 column %2").arg(r).arg(c).toStdString());
            if (in.isNull() && in.typeId() != QMetaType::QString &&
                in.typeId() != QMetaType::QByteArray) {
                EXPECT_TRUE(out.isNull());
                continue;
            }
            EXPECT_EQ(out.typeId(),
                      in.typeId() == QMetaType::Int ? QMetaType::LongLong : in.typeId());
            EXPECT_EQ(out, in.typeId() == QMetaType::Int ? QVariant(in.toLongLong()) : in);
        }
    // An empty text and an empty blob are values, not nulls.
    EXPECT_FALSE(back.rows[2][3].isNull());
    EXPECT_FALSE(back.rows[2][4].isNull());

    const DbResult stored = db->execute(
        QStringLiteral("SELECT DateIn AS a, TimeIn AS b, AddDate AS c FROM kinds WHERE k = 1"));
    EXPECT_EQ(stored.rows.value(0),
              (QVariantList{QStringLiteral("2026-03-14"), QStringLiteral("09:05:00"),
                            QStringLiteral("2026-12-31 23:59:07")}));
}

// Values of the server's own types read as the embedded engine's do.
TEST_F(Server, ServerTypesReadAsTheEmbeddedEngineReadsThem)
{
    const DbResult r = db->execute(
        QStringLiteral(
            "SELECT 7::smallint AS a, 8::int AS b, sum(x) AS c, avg(x) AS d, true AS e, "
            "DATE '2026-03-14' AS DateOut, TIME '10:30:00' AS TimeOut, "
            "TIMESTAMP '2026-03-14 10:30:00' AS ModDate, $1 AS f, $2 AS g, 'x'::varchar AS h "
            "FROM (VALUES (1), (2)) AS v(x)"),
        {QStringLiteral("plain"), qint64(42)});
    ASSERT_EQ(r.rows.size(), 1);
    EXPECT_EQ(r.rows[0],
              (QVariantList{qint64(7), qint64(8), qint64(3), 1.5, qint64(1), QDate(2026, 3, 14),
                            QTime(10, 30), QDateTime(QDate(2026, 3, 14), QTime(10, 30)),
                            QStringLiteral("plain"), qint64(42), QStringLiteral("x")}));
}

// A NUL cannot be stored by the server: the call fails before anything is sent.
TEST_F(Server, TextWithNulIsRefusedAndNothingIsWritten)
{
    db->execute(QStringLiteral("CREATE TEMP TABLE notes (t text)"));
    db->beginWrite();
    db->execute(QStringLiteral("INSERT INTO notes VALUES ($1)"), {QStringLiteral("first")});
    const AppError e = failureOf([&] {
        db->execute(QStringLiteral("INSERT INTO notes VALUES ($1)"),
                    {QString(QStringLiteral("ab")) + QChar(0) + QStringLiteral("cd")});
    });
    EXPECT_TRUE(e.description().contains(QLatin1String("NUL"))) << e.what();
    // The transaction is untouched and goes on.
    db->commit();
    EXPECT_EQ(db->execute(QStringLiteral("SELECT t FROM notes")).rows,
              (QList<QVariantList>{{QStringLiteral("first")}}));
}

// A parameter is a value, whatever it holds.
TEST_F(Server, ParametersNeverChangeTheStatement)
{
    db->execute(QStringLiteral("CREATE TEMP TABLE people (name text)"));
    db->execute(QStringLiteral("INSERT INTO people VALUES ('Ann'), ('Bob')"));
    const QStringList hostile = {
        QStringLiteral("' OR '1'='1"), QStringLiteral("x'); DROP TABLE people; --"),
        QStringLiteral("$1"),          QStringLiteral("%"),
        QStringLiteral("Ann' --"),
    };
    for (const QString& value : hostile) {
        SCOPED_TRACE(value.toStdString());
        EXPECT_EQ(
            count(*db, QStringLiteral("SELECT count(*) FROM people WHERE name = $1"), {value}), 0);
        db->execute(QStringLiteral("INSERT INTO people VALUES ($1)"), {value});
        EXPECT_EQ(
            count(*db, QStringLiteral("SELECT count(*) FROM people WHERE name = $1"), {value}), 1);
    }
    EXPECT_EQ(count(*db, QStringLiteral("SELECT count(*) FROM people")), 2 + hostile.size());
}

TEST_F(Server, CommitKeepsAndRollbackDropsWhatOthersThenSee)
{
    db->execute(QStringLiteral("DROP TABLE IF EXISTS ledger"));
    db->execute(QStringLiteral("CREATE TABLE ledger (v int)"));
    auto other = makePostgresConnection(ownerConninfo());
    other->open();
    auto seen = [&] { return count(*other, QStringLiteral("SELECT count(*) FROM ledger")); };

    EXPECT_FALSE(db->inTransaction());
    db->beginWrite();
    EXPECT_TRUE(db->inTransaction());
    db->execute(QStringLiteral("INSERT INTO ledger VALUES (1)"));
    EXPECT_EQ(seen(), 0); // not before it is committed
    db->commit();
    EXPECT_FALSE(db->inTransaction());
    EXPECT_EQ(seen(), 1);

    db->begin();
    EXPECT_TRUE(db->inTransaction());
    db->execute(QStringLiteral("INSERT INTO ledger VALUES (2)"));
    db->rollback();
    EXPECT_FALSE(db->inTransaction());
    EXPECT_EQ(seen(), 1);
    EXPECT_TRUE(db->isCurrent());
    db->execute(QStringLiteral("DROP TABLE ledger"));
}

// The server abandons a transaction at its first failed statement; its commit
// must say so instead of quietly rolling back.
TEST_F(Server, CommitAfterAFailedStatementReportsTheRollBack)
{
    db->execute(QStringLiteral("CREATE TEMP TABLE keys (k text PRIMARY KEY)"));
    db->beginWrite();
    db->execute(QStringLiteral("INSERT INTO keys VALUES ('T-1')"));
    const AppError duplicate =
        failureOf([&] { db->execute(QStringLiteral("INSERT INTO keys VALUES ('T-1')")); });
    EXPECT_EQ(duplicate.number(), SQLITE_CONSTRAINT_UNIQUE);
    EXPECT_TRUE(duplicate.description().contains(QLatin1String("duplicate key")))
        << duplicate.what();
    EXPECT_FALSE(db->isCurrent());
    const AppError commit = failureOf([&] { db->commit(); });
    EXPECT_TRUE(commit.description().contains(QLatin1String("rolled back"))) << commit.what();
    EXPECT_FALSE(db->inTransaction());
    EXPECT_EQ(count(*db, QStringLiteral("SELECT count(*) FROM keys")), 0);
    EXPECT_TRUE(db->isCurrent());
}

// Many rows in one transaction: every one written, in order, with the rows
// their statements give back.
TEST_F(Server, BulkWriteKeepsEveryRowInOrder)
{
    db->execute(QStringLiteral("CREATE TEMP TABLE bulk (n int PRIMARY KEY, t text)"));
    QList<QVariantList> sets;
    for (int i = 0; i < 1000; ++i)
        sets << QVariantList{i, QStringLiteral("row %1").arg(i)};
    db->beginWrite();
    const DbResult back =
        db->executeMany(QStringLiteral("INSERT INTO bulk VALUES ($1, $2) RETURNING n"), sets);
    db->commit();
    ASSERT_EQ(back.rows.size(), 1000);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(back.rows[i].value(0), QVariant(qint64(i)));
    EXPECT_EQ(count(*db, QStringLiteral("SELECT count(*) FROM bulk")), 1000);
    EXPECT_EQ(db->execute(QStringLiteral("SELECT t FROM bulk WHERE n = 777")).rows.value(0),
              QVariantList{QStringLiteral("row 777")});

    // Outside a transaction each statement stands alone.
    db->executeMany(QStringLiteral("INSERT INTO bulk VALUES ($1, 'x')"), {{1000}, {1001}});
    EXPECT_EQ(count(*db, QStringLiteral("SELECT count(*) FROM bulk")), 1002);
}

// A row that fails in a bulk write fails the call; a bad value anywhere fails
// it before anything is sent.
TEST_F(Server, BulkWriteFailureSavesNothing)
{
    db->execute(QStringLiteral("CREATE TEMP TABLE bulk (n int PRIMARY KEY)"));
    QList<QVariantList> sets;
    for (int i = 0; i < 600; ++i)
        sets << QVariantList{i == 400 ? 3 : i}; // a duplicate in the second batch
    db->beginWrite();
    const AppError duplicate =
        failureOf([&] { db->executeMany(QStringLiteral("INSERT INTO bulk VALUES ($1)"), sets); });
    EXPECT_EQ(duplicate.number(), SQLITE_CONSTRAINT_UNIQUE) << duplicate.what();
    EXPECT_THROW(db->commit(), AppError);
    EXPECT_EQ(count(*db, QStringLiteral("SELECT count(*) FROM bulk")), 0);

    sets[599] = {QStringLiteral("bad") + QChar(0)};
    db->beginWrite();
    const AppError nul =
        failureOf([&] { db->executeMany(QStringLiteral("INSERT INTO bulk VALUES ($1)"), sets); });
    EXPECT_TRUE(nul.description().contains(QLatin1String("NUL"))) << nul.what();
    db->commit(); // the transaction is untouched
    EXPECT_EQ(count(*db, QStringLiteral("SELECT count(*) FROM bulk")), 0);
}

// A packed list holds what execute reads.
TEST_F(Server, FetchFillsAListAsExecuteReadsIt)
{
    const QString sql = QStringLiteral(
        "SELECT n, n * 0.5::float8 AS half, 'T-' || n AS TicketID, "
        "CASE WHEN n % 2 = 0 THEN NULL ELSE '\\x00ff'::bytea END AS b, "
        "to_char(DATE '2026-01-01' + n, 'YYYY-MM-DD') AS DateIn, '12:30:00' AS TimeIn, "
        "'2026-01-01 08:00:0' || n AS ModDate, 'abcdefghij' AS plain "
        "FROM generate_series(1, $1::int) AS n");
    const DbResult rows = db->execute(sql, {5});
    Recordset::Builder builder;
    db->fetch(sql, {5}, builder);
    const std::unique_ptr<Recordset> list = builder.finish();
    ASSERT_EQ(list->rowCount(), 5);
    EXPECT_EQ(list->columns(), rows.columns);
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < list->columnCount(); ++c)
            EXPECT_EQ(list->at(r, c), rows.rows[r][c]) << r << " " << c;
    EXPECT_EQ(list->at(0, 4), QVariant(QDate(2026, 1, 2)));
    EXPECT_EQ(list->at(0, 5), QVariant(QTime(12, 30)));
    EXPECT_EQ(list->at(0, 6), QVariant(QDateTime(QDate(2026, 1, 1), QTime(8, 0, 1))));
    EXPECT_EQ(list->at(0, 7), QVariant(QStringLiteral("abcdefghij")));
    EXPECT_EQ(list->at(0, 3), QVariant(QByteArray("\0\xff", 2)));
}

// Rows come one by one: a statement that fails after some of them fails the
// call, and the connection reads its next statement as if nothing happened.
TEST_F(Server, AFetchThatFailsHalfWayThrowsAndTheConnectionGoesOn)
{
    Recordset::Builder builder;
    const AppError e = failureOf([&] {
        db->fetch(QStringLiteral("SELECT n, 10 / (5000 - n) AS q FROM generate_series(1, 6000) n"),
                  {}, builder);
    });
    EXPECT_TRUE(e.description().contains(QLatin1String("division by zero"))) << e.what();
    EXPECT_TRUE(db->isCurrent());
    EXPECT_EQ(count(*db, QStringLiteral("SELECT 7")), 7);
    db->begin();
    EXPECT_EQ(count(*db, QStringLiteral("SELECT 8")), 8);
    db->commit();
}

TEST_F(Server, StatementErrorsCarryTheEngineText)
{
    const AppError e = failureOf([&] { db->execute(QStringLiteral("SELECT * FROM nowhere")); });
    EXPECT_EQ(e.number(), SQLITE_ERROR);
    EXPECT_TRUE(e.description().contains(QLatin1String("\"nowhere\" does not exist"))) << e.what();
}

// A password file for the role that logs in with its password.
class PasswordFile
{
public:
    explicit PasswordFile(const char* password)
    {
        m_path = m_dir.filePath(QStringLiteral("pgpass"));
        QFile f(m_path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("*:*:*:corvane_pw:") + password + '\n');
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }
    QString conninfo() const
    {
        return conninfoWith(
            QStringLiteral("dbname=corvane user=corvane_pw passfile=%1").arg(m_path));
    }

private:
    QTemporaryDir m_dir;
    QString m_path;
};

struct OpenFailure
{
    const char* name;
    QString conninfo;
    int number;
    const char* clear;  // the start of the message
    const char* engine; // from the engine's text after it
};

// Each failure to connect names what is wrong, with the engine's text after.
TEST_F(Server, FailuresToConnectNameWhatIsWrong)
{
    const PasswordFile wrong("not-the-password");
    const OpenFailure cases[] = {
        {"missing database", conninfoWith(QStringLiteral("dbname=nosuchdb user=corvane")),
         SQLITE_CANTOPEN, "The database \"nosuchdb\" does not exist", "does not exist"},
        {"socket with no server",
         QStringLiteral("host=%1 port=5999 dbname=corvane user=corvane").arg(clusterFolder()),
         SQLITE_CANTOPEN, "The database server cannot be reached at the socket folder",
         "No such file or directory"},
        {"port with no server",
         QStringLiteral("host=127.0.0.1 port=1 dbname=corvane user=corvane connect_timeout=5"),
         SQLITE_CANTOPEN, "The database server cannot be reached at 127.0.0.1, port 1", "refused"},
        {"wrong password", wrong.conninfo(), SQLITE_AUTH, "Authentication failed",
         "password authentication failed for user \"corvane_pw\""},
        {"no password",
         conninfoWith(QStringLiteral("dbname=corvane user=corvane_pw passfile=/nonexistent")),
         SQLITE_AUTH, "Authentication failed", "no password supplied"},
        {"no such role", conninfoWith(QStringLiteral("dbname=corvane user=nobody_here")),
         SQLITE_AUTH, "Authentication failed", "role \"nobody_here\" does not exist"},
        {"database closed to the role",
         conninfoWith(QStringLiteral("dbname=corvane_closed user=corvane_desk")), SQLITE_PERM,
         "Permission denied: the role \"corvane_desk\" may not connect to the database "
         "\"corvane_closed\"",
         "permission denied for database \"corvane_closed\""},
    };
    for (const OpenFailure& c : cases) {
        SCOPED_TRACE(c.name);
        auto conn = makePostgresConnection(c.conninfo);
        const AppError e = failureOf([&] { conn->open(); });
        EXPECT_EQ(e.number(), c.number) << e.what();
        EXPECT_TRUE(e.description().startsWith(QLatin1String(c.clear))) << e.what();
        EXPECT_TRUE(e.description().contains(QLatin1String(c.engine))) << e.what();
        EXPECT_FALSE(conn->isOpen());
        EXPECT_FALSE(conn->inTransaction());
    }
}

TEST_F(Server, RightPasswordFromThePasswordFileConnects)
{
    const PasswordFile right("corvane-test-password");
    auto conn = makePostgresConnection(right.conninfo());
    conn->open();
    EXPECT_EQ(conn->execute(QStringLiteral("SELECT current_user AS u")).rows.value(0).value(0),
              QVariant(QStringLiteral("corvane_pw")));
}

// A role without rights on a table gets one clear message naming the role.
TEST_F(Server, RoleWithoutRightsIsToldPermissionDenied)
{
    db->execute(QStringLiteral("DROP TABLE IF EXISTS guarded"));
    db->execute(QStringLiteral("CREATE TABLE guarded (v int)"));
    auto desk = makePostgresConnection(conninfoWith(QStringLiteral("dbname=corvane "
                                                                   "user=corvane_desk")));
    desk->open();
    for (const char* sql : {"SELECT * FROM guarded", "INSERT INTO guarded VALUES (1)"}) {
        SCOPED_TRACE(sql);
        desk->beginWrite();
        const AppError e = failureOf([&] { desk->execute(QLatin1String(sql)); });
        desk->rollback();
        EXPECT_EQ(e.number(), SQLITE_PERM);
        EXPECT_TRUE(e.description().startsWith(
            QLatin1String("Permission denied: the role \"corvane_desk\"")))
            << e.what();
        EXPECT_TRUE(e.description().contains(QLatin1String("permission denied for table "
                                                           "guarded")))
            << e.what();
    }
    EXPECT_EQ(count(*db, QStringLiteral("SELECT count(*) FROM guarded")), 0);
    db->execute(QStringLiteral("DROP TABLE guarded"));
}

TEST(ConnectionSetting, PasswordsAreRefusedWithTheWayToGiveThem)
{
    const char* const withPassword[] = {
        "host=/tmp dbname=corvane user=desk password=secret",
        "host=/tmp password = 'two words' dbname=corvane",
        "postgresql://desk:secret@db.example.org/corvane",
        "postgres://desk:secret@db.example.org:5433/corvane?sslmode=verify-full",
        "postgresql://db.example.org/corvane?user=desk&password=secret",
    };
    for (const char* conninfo : withPassword) {
        SCOPED_TRACE(conninfo);
        const AppError e =
            failureOf([&] { Postgres::checkConnectionSetting(QLatin1String(conninfo)); });
        EXPECT_TRUE(e.description().contains(QLatin1String("~/.pgpass"))) << e.what();
        EXPECT_TRUE(e.description().contains(QLatin1String("service"))) << e.what();
        EXPECT_FALSE(e.description().contains(QLatin1String("secret"))) << e.what();
        // The connection refuses it too, before it reaches any server.
        auto conn = makePostgresConnection(QLatin1String(conninfo));
        const AppError atOpen = failureOf([&] { conn->open(); });
        EXPECT_EQ(atOpen.description(), e.description());
        EXPECT_FALSE(conn->isOpen());
    }
    const char* const fine[] = {
        "host=/tmp dbname=corvane user=desk sslmode=verify-full",
        "service=corvane",
        "corvane",
        "postgresql://desk@db.example.org/corvane",
        "host=/tmp passfile=/home/desk/.pgpass",
        "",
    };
    for (const char* conninfo : fine)
        EXPECT_NO_THROW(Postgres::checkConnectionSetting(QLatin1String(conninfo))) << conninfo;

    const AppError unreadable =
        failureOf([] { Postgres::checkConnectionSetting(QStringLiteral("host='open quote")); });
    EXPECT_TRUE(unreadable.description().startsWith(
        QLatin1String("The connection setting cannot be read: ")))
        << unreadable.what();
}

// A server that restarted between two calls: the next transaction connects
// again by itself.
TEST_F(Server, NextTransactionAfterARestartConnectsAgain)
{
    EXPECT_EQ(count(*db, QStringLiteral("SELECT 1")), 1);
    const qint64 before = count(*db, QStringLiteral("SELECT pg_backend_pid()"));
    cluster("restart");
    EXPECT_FALSE(db->isCurrent());
    EXPECT_TRUE(db->isOpen());
    db->begin();
    EXPECT_EQ(count(*db, QStringLiteral("SELECT 2")), 2);
    db->commit();
    EXPECT_NE(count(*db, QStringLiteral("SELECT pg_backend_pid()")), before);
    EXPECT_TRUE(db->isCurrent());

    // A call outside a transaction does the same.
    cluster("restart");
    EXPECT_EQ(count(*db, QStringLiteral("SELECT 3")), 3);
}

// A connection lost within a transaction (the server restarted, or ended the
// connection) fails that call with one clear message; its roll-back says
// nothing more, and the next transaction works.
TEST_F(Server, ConnectionLostInATransactionIsReportedOnce)
{
    db->execute(QStringLiteral("DROP TABLE IF EXISTS kept"));
    db->execute(QStringLiteral("CREATE TABLE kept (v int)"));
    auto admin = makePostgresConnection(ownerConninfo());
    const std::pair<const char*, std::function<void()>> cuts[] = {
        {"restart", [] { cluster("restart"); }},
        {"connection ended from outside",
         [&] {
             admin->open();
             admin->execute(QStringLiteral("SELECT pg_terminate_backend($1::int, 5000)"),
                            {count(*db, QStringLiteral("SELECT pg_backend_pid()"))});
             admin->close();
         }},
    };
    for (const auto& [name, cut] : cuts) {
        SCOPED_TRACE(name);
        db->beginWrite();
        db->execute(QStringLiteral("INSERT INTO kept VALUES (1)"));
        cut();
        const AppError lost =
            failureOf([&] { db->execute(QStringLiteral("INSERT INTO kept VALUES (2)")); });
        EXPECT_EQ(lost.number(), SQLITE_IOERR);
        EXPECT_TRUE(lost.description().startsWith(Postgres::lostConnectionText())) << lost.what();
        EXPECT_TRUE(db->inTransaction());
        EXPECT_FALSE(db->isCurrent());
        EXPECT_NO_THROW(db->rollback());
        EXPECT_FALSE(db->inTransaction());

        db->beginWrite();
        EXPECT_EQ(count(*db, QStringLiteral("SELECT count(*) FROM kept")), 0);
        db->commit();
    }
    db->execute(QStringLiteral("DROP TABLE kept"));
}

// A server that is down when a transaction begins: one clear message; once it
// is back, the same connection object opens and works again.
TEST_F(Server, ServerDownThenBackGivesOneMessageThenWorks)
{
    cluster("halt");
    const AppError down = failureOf([&] { db->beginWrite(); });
    cluster("resume");
    EXPECT_TRUE(down.description().startsWith(Postgres::lostConnectionText())) << down.what();
    EXPECT_TRUE(down.description().contains(QLatin1String("cannot be reached"))) << down.what();
    EXPECT_FALSE(db->inTransaction());
    // Closed, so the next operation opens it afresh, as every operation does
    // after a failure.
    EXPECT_FALSE(db->isOpen());
    db->open();
    db->beginWrite();
    EXPECT_EQ(count(*db, QStringLiteral("SELECT 5")), 5);
    db->commit();
}

} // namespace
