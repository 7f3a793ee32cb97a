#include "Installation.h"

#include "ComponentFixture.h"
#include "Database.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <sys/stat.h>

namespace {

QString dumpAll(const QString& folder)
{
    auto db = makeSqlCipherConnection(QDir(folder).filePath("mdb/tessaly.db"),
                                      QDir(folder).filePath("corvane.ini"));
    db->open();
    QString out;
    for (const char* table : {"tblTickets", "tblTechs", "tblDepts", "tblLocations", "tblConfig"})
        for (const QVariantList& row :
             db->execute(QStringLiteral("SELECT * FROM %1 ORDER BY 1").arg(QLatin1String(table)))
                 .rows)
            for (const QVariant& v : row)
                out += v.toString() + QLatin1Char('|');
    db->close();
    return out;
}

} // namespace

TEST(Installation, CreatesAnEmptyDatabaseAndAPrivateKeySettingOnce)
{
    QTemporaryDir dir;
    QString error;
    ASSERT_TRUE(Installation::create(dir.path(), &error)) << error;
    const QString ini = QDir(dir.path()).filePath("corvane.ini");
    struct stat st
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(ini).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const QByteArray key = Storage::readKey(ini);
    ASSERT_EQ(key.size(), 64);

    {
        auto db = makeSqlCipherConnection(QDir(dir.path()).filePath("mdb/tessaly.db"), ini);
        db->open();
        QStringList tables;
        for (const QVariantList& row :
             db->execute(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND "
                                        "name LIKE 'tbl%' ORDER BY name"))
                 .rows)
            tables << row[0].toString();
        for (const char* t : {"tblConfig", "tblDepts", "tblLocations", "tblTechs", "tblTickets"})
            EXPECT_TRUE(tables.contains(QLatin1String(t))) << t;
        EXPECT_TRUE(db->execute(QStringLiteral("SELECT * FROM tblConfig")).rows.isEmpty());
        db->execute(QStringLiteral("INSERT INTO tblLocations (LocationID, Location) VALUES "
                                   "('L-1', 'Kept')"));
        db->close();
    }
    // Running again keeps the database and the key.
    ASSERT_TRUE(Installation::create(dir.path(), &error)) << error;
    EXPECT_EQ(Storage::readKey(ini), key);
    EXPECT_TRUE(dumpAll(dir.path()).contains(QStringLiteral("Kept")));

    // Two installations never share a key.
    QTemporaryDir other;
    ASSERT_TRUE(Installation::create(other.path()));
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
    const Installation::DemoSize size{4, 6, 5, 20, 300};
    const QDate day(2026, 3, 14);
    for (const QTemporaryDir* d : {&a, &b}) {
        ASSERT_TRUE(Installation::create(d->path()));
        QString error;
        ASSERT_TRUE(Installation::fillDemoData(d->path(), size, 42, &error, day)) << error;
    }
    EXPECT_EQ(dumpAll(a.path()), dumpAll(b.path()));
    // The same content in every build and on every compiler: a change of this
    // digest means the draws came in another order (or the content was changed
    // on purpose, and the digest with it).
    EXPECT_EQ(QCryptographicHash::hash(dumpAll(a.path()).toUtf8(), QCryptographicHash::Sha1)
                  .toHex()
                  .toStdString(),
              "562610ca16ed8fd31b4866c8da723ad1e4f8db5a");

    TestInstallation none; // keeps the program folder as it was afterwards
    Jobs::setProgramFolder(a.path());
    Jobs jobs;
    auto config = jobs.LoadConfig();
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(config->rowCount(), 1);
    EXPECT_EQ(jobs.VerifyData(1)->rowCount(), 20);
    EXPECT_EQ(jobs.VerifyData(2)->rowCount(), 300);
    EXPECT_EQ(jobs.VerifyData(3)->rowCount(), 5);
    EXPECT_EQ(jobs.VerifyData(6)->rowCount(), 6);
    EXPECT_EQ(jobs.VerifyData(7)->rowCount(), 4);
    auto closed = jobs.LoadClosedTickets();
    ASSERT_NE(closed, nullptr);
    QSet<QString> problems;
    for (closed->MoveFirst(); !closed->isEOF(); closed->MoveNext()) {
        EXPECT_FALSE(closed->text(QStringLiteral("Solution")).isEmpty());
        const QDate in = closed->value(QStringLiteral("DateIn")).toDate();
        const QDate out = closed->value(QStringLiteral("DateOut")).toDate();
        EXPECT_LE(in, out);
        EXPECT_LT(out, day);
        EXPECT_GE(in, day.addDays(-731));
        problems.insert(closed->text(QStringLiteral("Problem")));
    }
    EXPECT_GT(problems.size(), 200) << "problem texts should vary";
    // Open calls are the recent ones: within the month before the day.
    auto open = jobs.LoadOpenTickets();
    ASSERT_NE(open, nullptr);
    for (open->MoveFirst(); !open->isEOF(); open->MoveNext()) {
        const QDate in = open->value(QStringLiteral("DateIn")).toDate();
        EXPECT_LE(in, day);
        EXPECT_GT(in, day.addDays(-30));
    }
    auto printers = jobs.SearchProblem(QStringLiteral("PRINTER"));
    ASSERT_NE(printers, nullptr);
    EXPECT_GT(printers->rowCount(), 0);
    EXPECT_LT(printers->rowCount(), 300);
}

TEST(Installation, SetupProgramCreatesFillsAndNeverOverwrites)
{
    QTemporaryDir dir;
    auto run = [&](const QStringList& args) {
        QProcess p;
        p.start(QStringLiteral(CORVANE_SETUP), args);
        EXPECT_TRUE(p.waitForFinished(60000));
        return p.exitCode();
    };
    EXPECT_EQ(run({"--folder", dir.path(), "--demo", "50"}), 0);
    const QString first = dumpAll(dir.path());
    EXPECT_TRUE(first.contains(QStringLiteral("CLOSED")));
    EXPECT_EQ(run({"--folder", dir.path()}), 0);
    EXPECT_EQ(dumpAll(dir.path()), first);
    EXPECT_EQ(run({"--folder", dir.path(), "--demo", "huge"}), 2);
    EXPECT_EQ(dumpAll(dir.path()), first);
}
