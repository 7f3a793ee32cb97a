#include "ComponentFixture.h"
#include "Schema.h"

#include <QDir>
#include <QFile>
#include <cstdio>

// A Jobs object keeps its connection between operations; it must behave as if
// every operation opened the database afresh.
class KeptConnectionTest : public BothEngines
{
protected:
    void SetUp() override
    {
        BothEngines::SetUp();
        if (IsSkipped())
            return;
        inst.addDepartment(QStringLiteral("Payroll"));
        ASSERT_EQ(departments(), QSet<QString>{"Payroll"});
        ASSERT_TRUE(jobs.conDataBase->isOpen()) << "the connection is kept";
    }

    QSet<QString> departments() { return column(jobs.LoadDepartments().get(), "Dept"); }

    QString settings() const { return QDir(inst.folder()).filePath(QStringLiteral("corvane.ini")); }

    // Another program writes at once, without waiting (on the file it also
    // copies the whole log).
    bool othersCanWriteAtOnce() const
    {
        auto db = inst.connect();
        if (inst.onServer()) {
            // A read or write left open anywhere holds a lock on its table.
            try {
                db->beginWrite();
                db->execute(QStringLiteral("LOCK TABLE \"tblTickets\", \"tblTechs\", "
                                           "\"tblDepts\", \"tblLocations\", \"tblConfig\" IN "
                                           "ACCESS EXCLUSIVE MODE NOWAIT"));
                db->execute(QStringLiteral("UPDATE \"tblDepts\" SET \"Ext1\" = \"Ext1\""));
                db->commit();
                return true;
            } catch (const AppError&) {
                return false;
            }
        }
        db->execute(QStringLiteral("PRAGMA busy_timeout = 0"));
        try {
            db->execute(QStringLiteral("BEGIN EXCLUSIVE"));
            db->execute(QStringLiteral("UPDATE tblDepts SET Ext1 = Ext1"));
            db->commit();
            // Copying the whole log into the file waits for every reader: a
            // read transaction left open anywhere makes it report busy.
            return db->execute(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"))
                       .rows.value(0)
                       .value(0)
                       .toInt() == 0;
        } catch (const AppError&) {
            return false;
        }
    }

    void writeKey(const QByteArray& key) const
    {
        QFile ini(settings());
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write("[Database]\nPassword=" + key + "\n");
    }

    QByteArray currentKey() const
    {
        QFile ini(settings());
        EXPECT_TRUE(ini.open(QIODevice::ReadOnly));
        const QByteArray text = ini.readAll();
        return text.mid(text.indexOf("Password=") + 9, 64);
    }
};

ON_BOTH_ENGINES(KeptConnectionTest);

TEST_P(KeptConnectionTest, NoTransactionOrLockIsHeldBetweenOperations)
{
    const QString key = addTicket(QStringLiteral("caller"));
    msgs.answer(MsgAnswer::No);
    EXPECT_FALSE(jobs.DeleteTicket(key));
    const std::function<void()> operations[] = {
        [&] { jobs.LoadOpenTickets(); },
        [&] { jobs.SearchProblem(QStringLiteral("monitor")); },
        [&] { jobs.VerifyData(2); },
        [&] { jobs.FetchTicketID(); },
        [&] { EXPECT_TRUE(close(key)); },
        [&] {
            msgs.answer(MsgAnswer::No);
            EXPECT_FALSE(jobs.DeleteTicket(key));
        },
    };
    for (const auto& operation : operations) {
        operation();
        EXPECT_TRUE(jobs.conDataBase->isOpen());
        EXPECT_FALSE(jobs.conDataBase->inTransaction());
        EXPECT_TRUE(othersCanWriteAtOnce());
    }
    EXPECT_EQ(ticketValue(key, QStringLiteral("Status")).toString(), QStringLiteral("CLOSED"));
    EXPECT_EQ(errorBoxes(), 0);
}

TEST_P(KeptConnectionTest, AnotherProgramsWriteIsSeenByTheNextOperation)
{
    inst.addDepartment(QStringLiteral("Radiology"));
    EXPECT_EQ(departments(), (QSet<QString>{"Payroll", "Radiology"}));
    const QString raw = inst.addTicket(QStringLiteral("raw"), QStringLiteral("CLOSED"),
                                       QStringLiteral("Badge reader beeps"));
    EXPECT_EQ(column(jobs.SearchProblem(QStringLiteral("badge")).get(), "TicketID"),
              QSet<QString>{raw});
    inst.exec(QStringLiteral("DELETE FROM \"tblDepts\" WHERE \"Dept\" = 'Payroll'"));
    EXPECT_EQ(departments(), QSet<QString>{"Radiology"});
}

// About the embedded file itself: the file replaced, moved or removed, and its
// key setting changed under the kept connection.
class KeptFileConnectionTest : public KeptConnectionTest
{
};
ON_THE_FILE_ONLY(KeptFileConnectionTest);

TEST_P(KeptFileConnectionTest, AReplacedDatabaseFileIsOpenedAfresh)
{
    // Another database under the same key, put in place as a restore would.
    const QString other = inst.databasePath() + QStringLiteral(".other");
    {
        auto db = makeSqlCipherConnection(other, settings(), true);
        db->open();
        Schema::create(*db);
        db->execute(
            QStringLiteral("INSERT INTO tblDepts (DeptID, Dept) VALUES ('D-1', 'Replaced')"));
    }
    for (const char* side : {"-wal", "-shm"})
        QFile::remove(inst.databasePath() + QLatin1String(side));
    ASSERT_EQ(::rename(QFile::encodeName(other).constData(),
                       QFile::encodeName(inst.databasePath()).constData()),
              0);
    EXPECT_EQ(departments(), QSet<QString>{"Replaced"});
    EXPECT_TRUE(msgs.boxes().isEmpty());
}

TEST_P(KeptFileConnectionTest, AMovedOrRemovedFileTakesTheFailurePathAtTheNextOperation)
{
    const QString moved = inst.databasePath() + QStringLiteral(".moved");
    ASSERT_TRUE(QFile::rename(inst.databasePath(), moved));
    EXPECT_EQ(jobs.LoadDepartments(), nullptr);
    EXPECT_EQ(jobs.SearchProblem(QStringLiteral("monitor")), nullptr);
    QStringList text = ticketText(QStringLiteral("T-1"), QStringLiteral("caller"));
    QList<QDateTime> dates = callTime();
    EXPECT_THROW(jobs.AddTicket(text, dates), AppError); // fails before its transaction
    EXPECT_FALSE(jobs.conDataBase->isOpen());
    EXPECT_TRUE(msgs.boxes().isEmpty());
    EXPECT_FALSE(QFile::exists(inst.databasePath())) << "nothing is created in its place";

    ASSERT_TRUE(QFile::rename(moved, inst.databasePath()));
    EXPECT_EQ(departments(), QSet<QString>{"Payroll"});
}

TEST_P(KeptFileConnectionTest, AChangedKeySettingIsReadAgainAtTheNextOperation)
{
    const QByteArray key = currentKey();
    ASSERT_EQ(key.size(), 64);
    writeKey(QByteArray(64, 'a'));
    EXPECT_EQ(jobs.LoadDepartments(), nullptr);
    EXPECT_FALSE(jobs.conDataBase->isOpen());
    writeKey(QByteArray());
    EXPECT_EQ(jobs.LoadDepartments(), nullptr);
    writeKey(key); // the right key again: read afresh at the next open
    EXPECT_EQ(departments(), QSet<QString>{"Payroll"});
    EXPECT_TRUE(msgs.boxes().isEmpty());
}
