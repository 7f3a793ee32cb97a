#include "ComponentFixture.h"
#include "Schema.h"
#include "SqlCipherConnection.h"
#include "Storage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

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
protected:
    // A Jobs object whose connection is kept, holding in its page cache (and in
    // the log beside the file) a ticket added through it.
    static std::unique_ptr<Jobs> keptWithOneTicket()
    {
        auto jobs = std::make_unique<Jobs>();
        QStringList text = ticketText(QStringLiteral("T-1"), QStringLiteral("first"));
        QList<QDateTime> dates = callTime();
        EXPECT_TRUE(jobs->AddTicket(text, dates));
        const auto open = jobs->LoadOpenTickets();
        EXPECT_TRUE(open && open->rowCount() == 1);
        EXPECT_TRUE(jobs->conDataBase->isOpen());
        return jobs;
    }

    static bool addSecond(Jobs& jobs, const QString& caller = QStringLiteral("second"))
    {
        QStringList text = ticketText(QStringLiteral("T-2"), caller);
        QList<QDateTime> dates = callTime();
        return jobs.AddTicket(text, dates);
    }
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

namespace {

QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QSet<QString> callers(const TestInstallation& i)
{
    QSet<QString> out;
    for (const QVariantList& row : i.query(QStringLiteral("SELECT \"Caller\" FROM \"tblTickets\"")))
        out.insert(row.value(0).toString());
    return out;
}

struct Damage
{
    const char* name;
    std::function<void(QFile&)> apply;
    int error; // the write's open fails with it: 26 not a database, 11 malformed
};

const Damage kDamage[] = {
    {"page 1 overwritten", [](QFile& f) { f.write(QByteArray(Storage::CipherPageSize, 'Z')); }, 26},
    {"cut to half", [](QFile& f) { f.resize(f.size() / 2); }, 11},
    {"cut to 0 bytes", [](QFile& f) { f.resize(0); }, 26},
};

} // namespace

// Whatever the kept connection still holds of a file damaged in place, it
// answers as a fresh open of that file does: no list, and a write that fails
// at its open (before its transaction, so it reaches the caller). Nothing is
// written into the damaged file, not even the log when the connection closes.
TEST_P(KeptFileConnectionTest, AFileDamagedInPlaceIsNotAnsweredFromTheConnection)
{
    for (const Damage& d : kDamage) {
        SCOPED_TRACE(d.name);
        TestInstallation i;
        ScriptedMessages boxes;
        auto kept = keptWithOneTicket();
        {
            QFile file(i.databasePath());
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            d.apply(file);
        }
        const QByteArray damaged = bytesOf(i.databasePath());
        Jobs fresh;
        for (Jobs* desk : {kept.get(), &fresh}) {
            SCOPED_TRACE(desk == &fresh ? "fresh" : "kept");
            EXPECT_EQ(desk->LoadOpenTickets(), nullptr);
            EXPECT_EQ(desk->LoadDepartments(), nullptr);
            try {
                addSecond(*desk);
                ADD_FAILURE() << "the write went through";
            } catch (const AppError& e) {
                EXPECT_EQ(e.number(), d.error) << e.description().toStdString();
            }
            EXPECT_FALSE(desk->conDataBase->isOpen());
        }
        kept.reset();
        EXPECT_TRUE(boxes.boxes().isEmpty()) << boxes.texts().join(" / ").toStdString();
        EXPECT_TRUE(bytesOf(i.databasePath()) == damaged) << "the damaged file was written";
    }
}

// A file cut short opens while its first pages are there; the pages it lost
// are missed at the open, not when a statement happens to need one.
TEST_P(KeptFileConnectionTest, AFileCutShortFailsAtTheOpenWithTheEnginesMessage)
{
    auto kept = keptWithOneTicket();
    {
        QFile file(inst.databasePath());
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // The last pages hold the history, which the log holds too after the
        // first write: the pages cut are those before it that the log lacks.
        const qint64 pages = file.size() / Storage::CipherPageSize;
        ASSERT_TRUE(file.resize((pages / 2) * Storage::CipherPageSize));
    }
    try {
        addSecond(*kept);
        ADD_FAILURE() << "the write went through";
    } catch (const AppError& e) {
        EXPECT_EQ(e.number(), 11); // SQLITE_CORRUPT
        EXPECT_EQ(e.description(), QStringLiteral("database disk image is malformed"));
    }
}

// The file changes under the connection's own writes too (each commit here
// copies the log into it): that is no reason to open afresh, which would
// throw the page cache away.
TEST_P(KeptFileConnectionTest, ItsOwnWritesKeepTheConnection)
{
    DbConnection& db = *jobs.conDataBase;
    db.execute(QStringLiteral("PRAGMA wal_autocheckpoint = 1"));
    db.execute(QStringLiteral("CREATE TEMP TABLE marker (x)")); // lives as long as the connection
    const QByteArray before = bytesOf(inst.databasePath());
    for (const char* caller : {"one", "two", "three"})
        addTicket(QLatin1String(caller));
    ASSERT_FALSE(bytesOf(inst.databasePath()) == before) << "the commits reached the file";
    EXPECT_EQ(column(jobs.LoadOpenTickets().get(), "Caller"),
              (QSet<QString>{"one", "two", "three"}));
    EXPECT_NO_THROW(db.execute(QStringLiteral("SELECT x FROM temp.marker")));
}

// A file or folder made read-only while the desk runs: the kept connection
// answers as a fresh open does for a user who may not write there (a
// read-only file is still read; with no folder for the log nothing opens),
// and for root as well, whom the kernel would let write. Writes fail at their
// start, before their transaction; nothing is written. Made writable again,
// the kept object writes again.
TEST_P(KeptFileConnectionTest, AFileOrFolderMadeReadOnlyTakesNoWrites)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "written for root: for another user the engine leaves its shared-memory "
                        "file with the read-only file's bits, which then blocks every other open "
                        "(fresh and after the bits are restored) before the component is asked";
    struct Case
    {
        const char* name;
        bool folder;
        mode_t mode;
        bool read;
        int error;
        const char* description;
    };
    const Case cases[] = {
        {"file 0400", false, 0400, true, 8, "attempt to write a readonly database"},
        {"folder 0500", true, 0500, false, 14, "unable to open database file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestInstallation i;
        ScriptedMessages boxes;
        auto kept = keptWithOneTicket();
        const QByteArray path = QFile::encodeName(
            c.folder ? QFileInfo(i.databasePath()).absolutePath() : i.databasePath());
        struct stat st
        {
        };
        ASSERT_EQ(::stat(path.constData(), &st), 0);
        ASSERT_EQ(::chmod(path.constData(), c.mode), 0);
        Jobs fresh;
        for (Jobs* desk : {kept.get(), &fresh}) {
            SCOPED_TRACE(desk == &fresh ? "fresh" : "kept");
            const auto open = desk->LoadOpenTickets();
            EXPECT_EQ(open != nullptr, c.read);
            if (open) {
                EXPECT_EQ(column(open.get(), "Caller"), QSet<QString>{"first"});
            }
            try {
                addSecond(*desk);
                ADD_FAILURE() << "the write went through";
            } catch (const AppError& e) {
                EXPECT_EQ(e.number(), c.error);
                EXPECT_EQ(e.description(), QLatin1String(c.description));
            }
        }
        EXPECT_TRUE(boxes.boxes().isEmpty()) << boxes.texts().join(" / ").toStdString();
        ASSERT_EQ(::chmod(path.constData(), st.st_mode & 07777), 0);
        EXPECT_EQ(callers(i), QSet<QString>{"first"});
        EXPECT_TRUE(addSecond(*kept, QStringLiteral("third")));
        EXPECT_EQ(callers(i), (QSet<QString>{"first", "third"}));
    }
}
