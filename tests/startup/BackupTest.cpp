#include "FakeClock.h"
#include "ScriptedMessages.h"
#include "TestInstallation.h"
#include "modGlobal.h"
#include "modMain.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

class BackupTest : public ::testing::Test
{
protected:
    void SetUp() override { NewJobs(); }
    QString backupFolder() const { return QDir(m_install.folder()).filePath("DataBackup"); }
    QString backupFile() const { return QDir(backupFolder()).filePath("tessaly.db"); }

    TestInstallation m_install;
    ScriptedMessages m_messages;
    FakeClock m_clock{QDateTime(QDate(2026, 3, 14), QTime(8, 0, 0))};
};

TEST_F(BackupTest, YesCreatesTheFolderAndAByteIdenticalCopy)
{
    m_install.addLocation(QStringLiteral("Main Building"));
    m_messages.answer(MsgAnswer::Yes);
    OfferBackup();

    ASSERT_EQ(m_messages.boxes().size(), 2);
    const MsgBox& question = m_messages.boxes().at(0);
    EXPECT_EQ(question.text, QStringLiteral("Do you want to make a backup copy of your current "
                                            "database before you begin?"));
    EXPECT_EQ(question.icon, MsgIcon::Question);
    EXPECT_EQ(question.buttons, MsgButtons::YesNo);
    EXPECT_EQ(question.defaultButton, MsgAnswer::Yes);
    const MsgBox& report = m_messages.boxes().at(1);
    EXPECT_EQ(report.text, QStringLiteral("A copy of your database has been placed in the ") +
                               m_install.folder() +
                               QStringLiteral("/DataBackup folder \r\n\r\nRefer to the help file "
                                              "for instructions on restoring this database in "
                                              "case your current database is lost or damaged. "));
    EXPECT_EQ(report.icon, MsgIcon::Information);

    const QByteArray original = readAll(m_install.databasePath());
    ASSERT_FALSE(original.isEmpty());
    EXPECT_EQ(readAll(backupFile()), original);
    // The copy is a working database with the same key.
    EXPECT_EQ(QDir(backupFolder()).entryList(QDir::Files), QStringList{"tessaly.db"});
}

TEST_F(BackupTest, LaterYesReplacesTheCopyWithTheCurrentDatabase)
{
    m_messages.answer(MsgAnswer::Yes);
    OfferBackup();
    m_install.addDepartment(QStringLiteral("Accounts"));
    m_messages.answer(MsgAnswer::Yes);
    OfferBackup();
    EXPECT_EQ(readAll(backupFile()), readAll(m_install.databasePath()));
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
    // Each case: files already in DataBackup; every one of them stays beside the new copy.
    const QList<QStringList> cases = {
        {},                                 // folder exists, empty
        {QStringLiteral("notes.txt")},      // no .db file in it
        {QStringLiteral("archive2019.db")}, // only another .db file
    };
    for (const QStringList& present : cases) {
        QDir(backupFolder()).removeRecursively();
        QDir().mkpath(backupFolder());
        for (const QString& name : present)
            writeFile(QDir(backupFolder()).filePath(name), "kept " + name.toUtf8());
        m_messages.clear();
        m_messages.answer(MsgAnswer::Yes);
        OfferBackup();
        EXPECT_EQ(readAll(backupFile()), readAll(m_install.databasePath()))
            << present.join(',').toStdString();
        for (const QString& name : present)
            EXPECT_EQ(readAll(QDir(backupFolder()).filePath(name)), "kept " + name.toUtf8());
        EXPECT_EQ(m_messages.boxes().size(), 2);
    }
}

TEST_F(BackupTest, FailedCopyKeepsThePreviousBackupWhole)
{
    writeFile(backupFile(), "previous backup");
    QFile::rename(m_install.databasePath(), m_install.databasePath() + ".away");
    m_messages.answer(MsgAnswer::Yes);
    OfferBackup();
    QFile::rename(m_install.databasePath() + ".away", m_install.databasePath());
    EXPECT_EQ(readAll(backupFile()), "previous backup");
    // The report shows all the same, as the operator expects it.
    EXPECT_EQ(m_messages.boxes().size(), 2);
    EXPECT_EQ(QDir(backupFolder()).entryList(QDir::Files), QStringList{"tessaly.db"});
}

} // namespace
