/*
 * Exercises installation from the outside. Installation::create must make a folder's settings file
 * and encrypted database, leave both alone when run again, and refuse a database whose key setting
 * is gone. Installation::fillDemoData fills the database reproducibly from a seed, and that data
 * is read back through Jobs and through a direct SqlCipher connection. The setup program is run as
 * a child process to check its exit codes and that it never overwrites. Dumps from
 * dumpRecordTables are the common measure of content throughout.
 */
#include "Installation.h"

#include "ComponentFixture.h"
#include "DbConnection.h"
#include "SqlCipherConnection.h"
#include "Storage.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <sys/stat.h>

TEST(Installation, CreatesAnEmptyDatabaseAndAPrivateKeySettingOnce)
{
    QTemporaryDir dir;
    QString error;
    // The error text is streamed into the failure message, so a refused create shows its reason.
    ASSERT_TRUE(Installation::create(dir.path(), &error)) << error;
    const QString ini = QDir(dir.path()).filePath("corvane.ini");
    struct stat st
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(ini).constData(), &st), 0);
    // Only the permission bits are compared: 0600 leaves the settings file, which holds the
    // database key, readable and writable by its owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const QByteArray key = Storage::readKey(ini);
    // The key read back is 64 bytes; these same bytes are compared after the second create and
    // against another folder's key below.
    ASSERT_EQ(key.size(), 64);

    {
        // The connection lives in this block, so it is closed and released before create runs
        // again on the same folder.
        auto db = makeSqlCipherConnection(QDir(dir.path()).filePath("mdb/tessaly.db"), ini);
        db->open();
        QStringList tables;
        for (const QVariantList& row :
             db->execute(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND "
                                        "name LIKE 'tbl%' ORDER BY name"))
                 .rows)
            tables << row[0].toString();
        // The LIKE filter keeps only the record tables; extra tables would pass, only a missing
        // one fails.
        for (const char* t : {"tblConfig", "tblDepts", "tblLocations", "tblTechs", "tblTickets"})
            EXPECT_TRUE(tables.contains(QLatin1String(t))) << t;
        EXPECT_TRUE(db->execute(QStringLiteral("SELECT * FROM tblConfig")).rows.isEmpty());
        // This row is the marker looked for after the second create: had that run rebuilt the
        // database, Kept would be gone from the dump.
        db->execute(QStringLiteral("INSERT INTO tblLocations (LocationID, Location) VALUES "
                                   "('L-1', 'Kept')"));
        db->close();
    }
    // Running again keeps the database and the key.
    ASSERT_TRUE(Installation::create(dir.path(), &error)) << error;
    EXPECT_EQ(Storage::readKey(ini), key);
    EXPECT_TRUE(dumpRecordTables(dir.path()).contains(QStringLiteral("Kept")));

    // Two installations never share a key.
    QTemporaryDir other;
    ASSERT_TRUE(Installation::create(other.path()));
    // create is also accepted without an error pointer; equal keys for two fresh folders would
    // fail here.
    EXPECT_NE(Storage::readKey(QDir(other.path()).filePath("corvane.ini")), key);
}

TEST(Installation, RefusesToPairAnExistingDatabaseWithANewKey)
{
    QTemporaryDir dir;
    ASSERT_TRUE(Installation::create(dir.path()));
    const QString db = QDir(dir.path()).filePath("mdb/tessaly.db");
    QFile f(db);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray before = f.readAll();
    f.close();
    // Only the settings file is removed, leaving a database with no key; create must fail and
    // leave the database bytes unchanged and the settings file absent.
    QFile::remove(QDir(dir.path()).filePath("corvane.ini"));
    QString error;
    EXPECT_FALSE(Installation::create(dir.path(), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("key setting")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    EXPECT_FALSE(QFile::exists(QDir(dir.path()).filePath("corvane.ini")));
}

TEST(Installation, DemonstrationDataIsDeterministicAndSearchable)
{
    QTemporaryDir a, b;
    // Both folders get the same size, seed 42 and fixed day, so the two dumps must match exactly.
    const Installation::DemoSize size{4, 6, 5, 20, 300};
    const QDate day(2026, 3, 14);
    for (const QTemporaryDir* d : {&a, &b}) {
        ASSERT_TRUE(Installation::create(d->path()));
        QString error;
        ASSERT_TRUE(Installation::fillDemoData(d->path(), size, 42, &error, day)) << error;
    }
    EXPECT_EQ(dumpRecordTables(a.path()), dumpRecordTables(b.path()));
    // The same content in every build and on every compiler: a change of this
    // digest means the draws came in another order (or the content was changed
    // on purpose, and the digest with it).
    EXPECT_EQ(
        QCryptographicHash::hash(dumpRecordTables(a.path()).toUtf8(), QCryptographicHash::Sha1)
            .toHex()
            .toStdString(),
        "aa906ced2a834b09a12dd06f36d6bd4814429687");

    TestInstallation none; // keeps the program folder as it was afterwards
    // Jobs reads from the program folder set here, so the reads below see folder a.
    Jobs::setProgramFolder(a.path());
    Jobs jobs;
    auto config = jobs.LoadConfig();
    ASSERT_NE(config, nullptr);
    // The counts that follow match entries of size (20, 5, 6, 4), and the closed tickets match its
    // 300.
    EXPECT_EQ(config->rowCount(), 1);
    EXPECT_EQ(jobs.VerifyData(1)->rowCount(), 20);
    EXPECT_EQ(jobs.VerifyData(2)->rowCount(), 1); // one closed ticket answers "some exist"
    EXPECT_EQ(jobs.VerifyData(3)->rowCount(), 5);
    EXPECT_EQ(jobs.VerifyData(6)->rowCount(), 6);
    EXPECT_EQ(jobs.VerifyData(7)->rowCount(), 4);
    auto closed = jobs.LoadClosedTickets();
    ASSERT_NE(closed, nullptr);
    EXPECT_EQ(closed->rowCount(), 300);
    QSet<QString> problems;
    for (closed->MoveFirst(); !closed->isEOF(); closed->MoveNext()) {
        EXPECT_FALSE(closed->text(QStringLiteral("Solution")).isEmpty());
        const QDate in = closed->value(QStringLiteral("DateIn")).toDate();
        const QDate out = closed->value(QStringLiteral("DateOut")).toDate();
        EXPECT_LE(in, out);
        EXPECT_LT(out, day);
        // Closed calls fall within 731 days before the day: with day 2026-03-14, DateIn is no
        // earlier than 2024-03-13.
        EXPECT_GE(in, day.addDays(-731));
        problems.insert(closed->text(QStringLiteral("Problem")));
    }
    // More than 200 distinct problems among 300 calls shows they are not repeated from a short
    // list.
    EXPECT_GT(problems.size(), 200) << "problem texts should vary";
    // Open calls are the recent ones: within the month before the day.
    auto open = jobs.LoadOpenTickets();
    ASSERT_NE(open, nullptr);
    for (open->MoveFirst(); !open->isEOF(); open->MoveNext()) {
        const QDate in = open->value(QStringLiteral("DateIn")).toDate();
        EXPECT_LE(in, day);
        // With day 2026-03-14, open calls have DateIn from 2026-02-13 through the day itself.
        EXPECT_GT(in, day.addDays(-30));
    }
    auto printers = jobs.SearchProblem(QStringLiteral("PRINTER"));
    ASSERT_NE(printers, nullptr);
    // Some but not all closed calls match, so the search both finds and filters.
    EXPECT_GT(printers->rowCount(), 0);
    EXPECT_LT(printers->rowCount(), 300);
}

TEST(Installation, SetupProgramCreatesFillsAndNeverOverwrites)
{
    QTemporaryDir dir;
    // Runs the program at CORVANE_SETUP with the given arguments and returns its exit code,
    // allowing it one minute.
    auto run = [&](const QStringList& args) {
        QProcess p;
        p.start(QStringLiteral(CORVANE_SETUP), args);
        EXPECT_TRUE(p.waitForFinished(60000));
        return p.exitCode();
    };
    EXPECT_EQ(run({"--folder", dir.path(), "--demo", "50"}), 0);
    const QString first = dumpRecordTables(dir.path());
    EXPECT_TRUE(first.contains(QStringLiteral("CLOSED")));
    // A run without --demo must leave the dump unchanged; a size that is no number ends with exit
    // code 2 and changes nothing either.
    EXPECT_EQ(run({"--folder", dir.path()}), 0);
    EXPECT_EQ(dumpRecordTables(dir.path()), first);
    EXPECT_EQ(run({"--folder", dir.path(), "--demo", "huge"}), 2);
    EXPECT_EQ(dumpRecordTables(dir.path()), first);
}

// Every demonstration value fits the box that shows it, so that showing and
// saving a record never meets a value longer than can be typed.
TEST(Installation, DemonstrationValuesFitTheirBoxes)
{
    QTemporaryDir dir;
    const Installation::DemoSize size{14, 45, 30, 60, 300}; // past every name list
    ASSERT_TRUE(Installation::create(dir.path()));
    QString error;
    ASSERT_TRUE(Installation::fillDemoData(dir.path(), size, 7, &error, QDate(2026, 3, 14)))
        << error;
    auto db = makeSqlCipherConnection(QDir(dir.path()).filePath("mdb/tessaly.db"),
                                      QDir(dir.path()).filePath("corvane.ini"));
    db->open();
    // Each entry pairs a column with the length of its box; the query below fetches the longest
    // stored value, so one check covers every row.
    const struct
    {
        const char* table;
        const char* column;
        int limit;
    } limits[] = {
        {"tblTickets", "Caller", 35},     {"tblTickets", "Phone1", 25},
        {"tblTickets", "Ext1", 5},        {"tblTickets", "Email", 35},
        {"tblTechs", "FName", 35},        {"tblTechs", "LName", 35},
        {"tblTechs", "Tech", 71},         {"tblTechs", "Phone1", 25},
        {"tblTechs", "Ext1", 5},          {"tblTechs", "Email", 35},
        {"tblDepts", "Dept", 35},         {"tblDepts", "DeptNo", 35},
        {"tblDepts", "Phone1", 25},       {"tblDepts", "Ext1", 5},
        {"tblDepts", "Email", 35},        {"tblDepts", "Contact", 35},
        {"tblLocations", "Location", 35}, {"tblLocations", "Add1", 35},
        {"tblLocations", "Add2", 35},     {"tblLocations", "City", 35},
        {"tblLocations", "State", 10},    {"tblLocations", "Zip", 10},
        {"tblLocations", "Phone1", 25},   {"tblLocations", "Ext1", 5},
        {"tblLocations", "Contact", 35},  {"tblLocations", "Email", 35},
        {"tblLocations", "URL", 35},      {"tblConfig", "State", 5},
        {"tblConfig", "Zip", 10},         {"tblConfig", "Phone1", 12},
        {"tblConfig", "Email", 35},       {"tblConfig", "URL", 35},
    };
    for (const auto& l : limits) {
        SCOPED_TRACE(std::string(l.table) + "." + l.column);
        const DbResult r = db->execute(
            QStringLiteral("SELECT %2, length(%2) FROM %1 ORDER BY length(%2) DESC LIMIT 1")
                .arg(QLatin1String(l.table), QLatin1String(l.column)));
        // Exactly one row must come back, so every listed table must have been filled.
        ASSERT_EQ(r.rows.size(), 1);
        // On failure, the offending value is printed.
        EXPECT_LE(r.rows[0][1].toInt(), l.limit) << r.rows[0][0].toString();
    }
    db->close();
}
