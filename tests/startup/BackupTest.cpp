/*
 * Exercises OfferBackup from its question box to the copy in DataBackup, inside a temporary
 * installation, with message boxes answered from a script and a fixed clock. Each test checks the
 * boxes shown, then opens the copy with the installation's key to read its departments and
 * integrity, and checks folder and file modes and whatever else lies beside the copy. Cases cover
 * a refused offer, a repeated copy, existing folder contents, rows still in a write-ahead log or
 * left by a crashed writer, and a file or symbolic link where the folder or copy belongs. They
 * also cover a spoiled source, which must leave the earlier copy whole. dieWriting takes the
 * database and settings paths that the crash test passes, after --die-writing, to a second run of
 * this test program.
 */
#include "DbConnection.h"
#include "FakeClock.h"
#include "ScriptedMessages.h"
#include "SqlCipherConnection.h"
#include "TestInstallation.h"
#include "modGlobal.h"
#include "modMain.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A missing or unreadable file gives an empty array, the same as an empty file, so callers compare
// against known non-empty contents.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Creates the parent folders first. Its ASSERT_TRUE marks the test failed but returns only from
// this helper, so the caller carries on.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Uses lstat, so a symbolic link reports its own mode rather than its target's. The mask keeps the
// permission, setuid, setgid and sticky bits, and a missing path gives -1.
int modeOf(const QString& path)
{
    struct stat info = {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0
               ? static_cast<int>(info.st_mode & 07777)
               : -1;
}

// These are the fixed openings of the success and failure reports; the program's messages break
// lines with \r\n.
const QString kReportStart = QStringLiteral("A copy of your database has been placed in the ");
const QString kFailureStart =
    QStringLiteral("The backup copy of your database could not be made.\r\n\r\n");

class BackupTest : public ::testing::Test
{
protected:
    void SetUp() override { NewJobs(); }
    QString backupFolder() const { return QDir(m_install.folder()).filePath("DataBackup"); }
    QString backupFile() const { return QDir(backupFolder()).filePath("tessaly.db"); }
    QString settings() const { return QDir(m_install.folder()).filePath("corvane.ini"); }

    // Opens the backup copy with the installation's key, as a restored
    // database would be opened.
    QList<QVariantList> backupQuery(const QString& sql) const
    {
        auto db = makeSqlCipherConnection(backupFile(), settings());
        db->open();
        DbResult result = db->execute(sql);
        db->close();
        return result.rows;
    }
    QStringList backupDepartments() const
    {
        QStringList names;
        for (const QVariantList& row :
             backupQuery(QStringLiteral("SELECT Dept FROM tblDepts ORDER BY ID")))
            names.append(row.value(0).toString());
        return names;
    }
    QString backupCheck() const
    {
        // With no rows, value(0) falls back to defaults and the check reads as an empty string,
        // never as ok.
        return backupQuery(QStringLiteral("PRAGMA integrity_check")).value(0).value(0).toString();
    }
    // Clears earlier boxes so that boxes() counts only this offer, and scripts the single Yes that
    // answers its question.
    void answerYesAndOffer()
    {
        m_messages.clear();
        m_messages.answer(MsgAnswer::Yes);
        OfferBackup();
    }

    TestInstallation m_install;
    ScriptedMessages m_messages;
    FakeClock m_clock{QDateTime(QDate(2026, 3, 14), QTime(8, 0, 0))};
};

TEST_F(BackupTest, YesMakesAWorkingPrivateCopyAndReportsIt)
{
    m_install.addDepartment(QStringLiteral("Accounts"));
    m_messages.answer(MsgAnswer::Yes);
    OfferBackup();

    // A Yes gives exactly two boxes: the question, then the report.
    ASSERT_EQ(m_messages.boxes().size(), 2);
    const MsgBox& question = m_messages.boxes().at(0);
    EXPECT_EQ(question.text, QStringLiteral("Do you want to make a backup copy of your current "
                                            "database before you begin?"));
    EXPECT_EQ(question.icon, MsgIcon::Question);
    EXPECT_EQ(question.buttons, MsgButtons::YesNo);
    EXPECT_EQ(question.defaultButton, MsgAnswer::Yes);
    const MsgBox& report = m_messages.boxes().at(1);
    EXPECT_EQ(report.text, kReportStart + m_install.folder() +
                               QStringLiteral("/DataBackup folder \r\n\r\nRefer to the help file "
                                              "for instructions on restoring this database in "
                                              "case your current database is lost or damaged. "));
    EXPECT_EQ(report.icon, MsgIcon::Information);

    // A working database under the same key, and nothing else left beside it.
    EXPECT_EQ(backupDepartments(), QStringList{QStringLiteral("Accounts")});
    EXPECT_EQ(backupCheck(), QStringLiteral("ok"));
    EXPECT_EQ(QDir(backupFolder()).entryList(QDir::Files | QDir::Hidden),
              QStringList{"tessaly.db"});
    EXPECT_EQ(modeOf(backupFolder()), 0700);
    EXPECT_EQ(modeOf(backupFile()), 0600);
}

TEST_F(BackupTest, LaterYesReplacesTheCopyWithTheCurrentDatabase)
{
    answerYesAndOffer();
    // The first copy holds no departments. After one is added, a second Yes must show it, so the
    // copy is replaced rather than left as it was.
    EXPECT_TRUE(backupDepartments().isEmpty());
    m_install.addDepartment(QStringLiteral("Accounts"));
    answerYesAndOffer();
    EXPECT_EQ(backupDepartments(), QStringList{QStringLiteral("Accounts")});
    EXPECT_TRUE(m_messages.last().text.startsWith(kReportStart));
}

TEST_F(BackupTest, NoTouchesNothingAndShowsNoFurtherBox)
{
    m_messages.answer(MsgAnswer::No);
    OfferBackup();
    EXPECT_EQ(m_messages.boxes().size(), 1);
    EXPECT_FALSE(QFileInfo::exists(backupFolder()));
}

TEST_F(BackupTest, FolderStatesBeforeTheCopy)
{
    m_install.addDepartment(QStringLiteral("Accounts"));
    // Each case: files already in DataBackup and the folder's mode; every file
    // stays beside the new copy and the folder ends private.
    struct Case
    {
        QStringList present;
        int mode;
    };
    const QList<Case> cases = {
        {{}, 0700},                                 // folder exists, empty
        {{QStringLiteral("notes.txt")}, 0755},      // no .db file in it, open to others
        {{QStringLiteral("archive2019.db")}, 0750}, // only another .db file
    };
    for (const Case& c : cases) {
        const std::string label = c.present.join(',').toStdString();
        // Each case starts from a freshly made folder set to that case's mode, so one case's files
        // and mode cannot carry into the next.
        QDir(backupFolder()).removeRecursively();
        QDir().mkpath(backupFolder());
        ASSERT_EQ(::chmod(QFile::encodeName(backupFolder()).constData(), c.mode), 0);
        for (const QString& name : c.present)
            writeFile(QDir(backupFolder()).filePath(name), "kept " + name.toUtf8());
        answerYesAndOffer();
        // The label names the planted files, so a failure points to its case; the empty case has
        // an empty label.
        EXPECT_EQ(backupDepartments(), QStringList{QStringLiteral("Accounts")}) << label;
        for (const QString& name : c.present)
            EXPECT_EQ(readAll(QDir(backupFolder()).filePath(name)), "kept " + name.toUtf8());
        EXPECT_EQ(m_messages.boxes().size(), 2);
        EXPECT_TRUE(m_messages.last().text.startsWith(kReportStart)) << label;
        EXPECT_EQ(modeOf(backupFolder()), 0700) << label;
    }
}

// Rows committed to the write-ahead log of a connection still open are part of
// the database; a copy of the main file alone misses them.
TEST_F(BackupTest, CopyHoldsRowsStillInTheWriteAheadLog)
{
    auto held = makeSqlCipherConnection(m_install.databasePath(), settings());
    held->open();
    // With WAL on and automatic checkpoints off, the committed rows stay in the -wal file rather
    // than the main file, which the ASSERT_GT below confirms before the offer.
    held->execute(QStringLiteral("PRAGMA journal_mode = WAL"));
    held->execute(QStringLiteral("PRAGMA wal_autocheckpoint = 0"));
    held->begin();
    for (const char* name : {"Accounts", "Billing"})
        held->execute(QStringLiteral("INSERT INTO tblDepts (DeptID, Dept) VALUES (?, ?)"),
                      {QStringLiteral("D-") + QLatin1String(name), QLatin1String(name)});
    held->commit();
    ASSERT_GT(QFileInfo(m_install.databasePath() + "-wal").size(), 0);

    // The backup runs while held is still open, since closing the last connection can checkpoint
    // the log into the main file and hide the case under test.
    answerYesAndOffer();
    held->close();
    EXPECT_TRUE(m_messages.last().text.startsWith(kReportStart));
    EXPECT_EQ(backupDepartments(),
              (QStringList{QStringLiteral("Accounts"), QStringLiteral("Billing")}));
    EXPECT_EQ(backupCheck(), QStringLiteral("ok"));
    // The copy stands alone: no log of its own beside it.
    EXPECT_EQ(QDir(backupFolder()).entryList(QDir::Files | QDir::Hidden),
              QStringList{"tessaly.db"});
}

// A writer killed in the middle of a large transaction leaves its uncommitted
// pages in the file and the committed ones in the journal. The copy holds the
// committed rows only, whole.
TEST_F(BackupTest, CopyOfADatabaseLeftByACrashedWriterHoldsTheCommittedRows)
{
    // Rows over many pages, so that the writer's change cannot stay in its cache.
    m_install.exec(QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200) "
        "INSERT INTO tblDepts (DeptID, Dept) SELECT 'D-' || i, 'Committed ' || i FROM n"));
    // Each row gets a 1500-character Contact, about 300000 bytes over 200 rows, so the writer's
    // update spans many pages.
    m_install.exec(QStringLiteral("UPDATE tblDepts SET Contact = printf('%.1500c', 'c')"));
    const QString database = m_install.databasePath();
    QProcess writer;
    // The writer is this same test program started with --die-writing and the two paths. It must
    // die by a signal within 60 seconds; on any other exit, its standard error is printed.
    writer.start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--die-writing"), database, settings()});
    ASSERT_TRUE(writer.waitForFinished(60000));
    ASSERT_EQ(writer.exitStatus(), QProcess::CrashExit)
        << writer.readAllStandardError().toStdString();
    ASSERT_GT(QFileInfo(database + "-journal").size(), 0); // a hot journal is left

    answerYesAndOffer();
    EXPECT_TRUE(m_messages.last().text.startsWith(kReportStart));
    EXPECT_EQ(backupCheck(), QStringLiteral("ok"));
    QStringList committed;
    for (int i = 1; i <= 200; ++i)
        committed.append(QStringLiteral("Committed %1").arg(i));
    // Every row must read as committed, 1 to 200 in ID order, so none of the writer's uncommitted
    // values reached the copy.
    EXPECT_TRUE(backupDepartments() == committed);
}

TEST_F(BackupTest, DataBackupBeingAFileFailsWithItsReasonAndTouchesNothing)
{
    writeFile(backupFolder(), "a file where the folder belongs");
    answerYesAndOffer();
    ASSERT_EQ(m_messages.boxes().size(), 2);
    const MsgBox& report = m_messages.last();
    EXPECT_EQ(report.text, kFailureStart + m_install.folder() +
                               QStringLiteral("/DataBackup is a file, not a folder; the copy needs "
                                              "a folder of that name.\r\n\r\nAny earlier copy in "
                                              "the ") +
                               m_install.folder() +
                               QStringLiteral("/DataBackup folder is kept as it was."));
    EXPECT_EQ(report.icon, MsgIcon::Critical);
    EXPECT_EQ(readAll(backupFolder()), "a file where the folder belongs");
}

// DataBackup planted as a symbolic link to somewhere outside the installation:
// refused with the failure box, and nothing there is written, made or chmod-ed.
TEST_F(BackupTest, DataBackupBeingALinkIsRefusedAndItsTargetUntouched)
{
    m_install.addDepartment(QStringLiteral("Accounts"));
    QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    const QString folder = QDir(outside.path()).filePath(QStringLiteral("elsewhere"));
    const QString inFolder = QDir(folder).filePath(QStringLiteral("tessaly.db"));
    const QString file = QDir(outside.path()).filePath(QStringLiteral("victim.txt"));
    const QString unmade = QDir(outside.path()).filePath(QStringLiteral("unmade"));
    struct Case
    {
        const char* name;
        QString target;
    };
    const QList<Case> cases = {
        {"link to a folder", folder},
        {"link to a file", file},
        {"link to nothing yet", unmade},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case rebuilds the outside folder, its file and the loose file with known contents
        // and modes, then puts a link to that case's target in place of DataBackup.
        QDir(folder).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(folder));
        writeFile(inFolder, "someone else's file");
        writeFile(file, "not a folder");
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(inFolder).constData(), 0644), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0644), 0);
        // QFile::remove deletes the previous link itself, not its target, so symlink can create
        // the new one.
        QFile::remove(backupFolder());
        ASSERT_EQ(::symlink(QFile::encodeName(c.target).constData(),
                            QFile::encodeName(backupFolder()).constData()),
                  0);

        answerYesAndOffer();
        ASSERT_EQ(m_messages.boxes().size(), 2);
        EXPECT_EQ(m_messages.last().text,
                  kFailureStart + m_install.folder() +
                      QStringLiteral("/DataBackup is a symbolic link, not a folder; the copy is "
                                     "made only in a real folder of that name.\r\n\r\nAny "
                                     "earlier copy in the ") +
                      m_install.folder() + QStringLiteral("/DataBackup folder is kept as it was."));
        EXPECT_EQ(m_messages.last().icon, MsgIcon::Critical);

        // After the refusal, nothing outside has changed. The linked folder keeps its mode and
        // single file, the loose file keeps its bytes and mode, the dangling target was never
        // created, and the link is left in place.
        EXPECT_EQ(modeOf(folder), 0755);
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"tessaly.db"});
        EXPECT_EQ(readAll(inFolder), "someone else's file");
        EXPECT_EQ(modeOf(inFolder), 0644);
        EXPECT_EQ(readAll(file), "not a folder");
        EXPECT_EQ(modeOf(file), 0644);
        EXPECT_FALSE(QFileInfo::exists(unmade));
        EXPECT_TRUE(QFileInfo(backupFolder()).isSymLink());
    }
}

// A link planted in the real folder in the copy's place is replaced by the
// copy; what it pointed to is not written.
TEST_F(BackupTest, LinkInPlaceOfTheCopyIsReplacedNotFollowed)
{
    m_install.addDepartment(QStringLiteral("Accounts"));
    QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    const QString victim = QDir(outside.path()).filePath(QStringLiteral("victim.db"));
    writeFile(victim, "someone else's file");
    ASSERT_EQ(::chmod(QFile::encodeName(victim).constData(), 0644), 0);
    ASSERT_TRUE(QDir().mkpath(backupFolder()));
    // The link sits inside a real DataBackup folder, exactly where the copy goes.
    ASSERT_EQ(::symlink(QFile::encodeName(victim).constData(),
                        QFile::encodeName(backupFile()).constData()),
              0);

    answerYesAndOffer();
    EXPECT_TRUE(m_messages.last().text.startsWith(kReportStart));
    // The copy is now a regular, owner-only file in the link's place, while the file the link
    // named keeps its bytes and its 0644 mode.
    EXPECT_FALSE(QFileInfo(backupFile()).isSymLink());
    EXPECT_EQ(backupDepartments(), QStringList{QStringLiteral("Accounts")});
    EXPECT_EQ(modeOf(backupFile()), 0600);
    EXPECT_EQ(readAll(victim), "someone else's file");
    EXPECT_EQ(modeOf(victim), 0644);
}

TEST_F(BackupTest, FailedCopyKeepsThePreviousBackupWhole)
{
    // Each case spoils the source in its own way, in a fresh installation; the
    // earlier copy survives every one and nothing is left beside it.
    struct Case
    {
        const char* name;
        std::function<void(const TestInstallation&)> spoil;
        const char* reason;
    };
    const QList<Case> cases = {
        {"database missing", [](const TestInstallation& t) { QFile::remove(t.databasePath()); },
         "The database "},
        {"not a database",
         [](const TestInstallation& t) {
             QFile::remove(t.databasePath());
             writeFile(t.databasePath(), QByteArray(8192, 'z'));
         },
         "The database cannot be read: "},
        {"key setting malformed",
         [](const TestInstallation& t) {
             writeFile(t.folder() + "/corvane.ini", "[Database]\nPassword=abc\n");
         },
         "The database key setting is missing or malformed."},
    };
    for (const Case& c : cases) {
        // A fresh installation per case, destroyed at the end of the iteration, so one case's
        // spoiled source cannot reach the next.
        const TestInstallation install;
        const QString folder = install.folder() + QStringLiteral("/DataBackup");
        answerYesAndOffer();
        ASSERT_TRUE(m_messages.last().text.startsWith(kReportStart)) << c.name;
        const QByteArray previous = readAll(folder + QStringLiteral("/tessaly.db"));
        ASSERT_FALSE(previous.isEmpty());
        // The source is spoiled only after a good copy exists and its bytes are saved for
        // comparison.
        c.spoil(install);
        answerYesAndOffer();
        ASSERT_EQ(m_messages.boxes().size(), 2) << c.name;
        // The reason is matched as a prefix after the failure heading, since the text after it can
        // differ.
        EXPECT_TRUE(m_messages.last().text.startsWith(kFailureStart + QLatin1String(c.reason)))
            << c.name << ": " << m_messages.last().text.toStdString();
        EXPECT_EQ(m_messages.last().icon, MsgIcon::Critical);
        EXPECT_EQ(readAll(folder + QStringLiteral("/tessaly.db")), previous) << c.name;
        // No partial or temporary file may be left next to the kept copy.
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"tessaly.db"})
            << c.name;
    }
}

// The help page says which files a restore puts back and which it removes.
TEST_F(BackupTest, RestoringHelpPageNamesEveryFile)
{
    // The page as it is compiled into the help collection.
    const QString page = QString::fromUtf8(
        readAll(QStringLiteral(CORVANE_INSTALL_TREE "/Help/Restoring_Backup.htm")));
    ASSERT_FALSE(page.isEmpty());
    // Each name is matched as a plain substring of the page's HTML.
    for (const char* file : {"DataBackup/tessaly.db", "mdb/tessaly.db", "tessaly.db-journal",
                             "tessaly.db-wal", "tessaly.db-shm", "corvane.ini"})
        EXPECT_TRUE(page.contains(QLatin1String(file))) << file;
}

} // namespace

// Returns 3, with the error on standard error, if opening or updating throws, and 4 only if the
// process outlives its own SIGKILL. Either number is a normal exit, which the crash test rejects.
int dieWriting(const QString& database, const QString& settings)
{
    try {
        auto db = makeSqlCipherConnection(database, settings);
        db->open();
        // DELETE mode keeps a rollback journal beside the database, the hot journal the crash test
        // checks for once the writer is dead.
        db->execute(QStringLiteral("PRAGMA journal_mode = DELETE"));
        // A small cache makes the engine write pages of the open transaction
        // to the file, as a large transaction does.
        db->execute(QStringLiteral("PRAGMA cache_size = 4"));
        db->begin();
        // Every row is changed, so the uncommitted update touches far more pages than a four-page
        // cache can hold.
        db->execute(QStringLiteral("UPDATE tblDepts SET Dept = 'Uncommitted'"));
        // Killed with the connection open: nothing is rolled back or closed.
        ::raise(SIGKILL);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 3;
    }
    return 4;
}
