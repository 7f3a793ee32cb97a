#include "FakeClock.h"
#include "FakeHelpLauncher.h"
#include "Installation.h"
#include "PgSchema.h"
#include "ScratchDatabase.h"
#include "ScriptedMessages.h"
#include "TestInstallation.h"
#include "frmMain.h"
#include "modGlobal.h"
#include "modMain.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// ctest hands over the file that names the throwaway cluster's folder; the
// cluster's settings follow from it.
void findCluster()
{
    if (ScratchDatabase::available())
        return;
    QFile file(qEnvironmentVariable("CORVANE_PG_FOLDER_FILE"));
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray folder = file.readAll().trimmed();
    qputenv("CORVANE_PG_FOLDER", folder);
    qputenv("CORVANE_PG_CONNINFO", "host=" + folder + " port=5432 dbname=corvane user=corvane");
}

bool mainWindowShown()
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->objectName() == QLatin1String("frmMain") && window->isVisible())
            return true;
    return false;
}

class ServerStartup : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { findCluster(); }
    void TearDown() override
    {
        ShutDown();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The installation's corvane.ini names the server database instead.
    void useServer(const QString& conninfo)
    {
        QString error;
        ASSERT_TRUE(Installation::writeEngineSetting(
            m_install.folder(), QStringLiteral("postgresql"), conninfo, &error))
            << error;
        NewJobs();
    }

    // Start-up ends after its one box, which names what is wrong.
    void expectEndsSaying(const QString& what)
    {
        EXPECT_FALSE(Main());
        ASSERT_EQ(m_messages.boxes().size(), 1);
        const MsgBox& box = m_messages.last();
        EXPECT_TRUE(box.text.startsWith(QStringLiteral("The database cannot be used.\r\n\r\n")))
            << box.text;
        EXPECT_TRUE(box.text.contains(what)) << box.text;
        EXPECT_EQ(box.title, QStringLiteral(" ERROR - DATABASE NOT FOUND"));
        EXPECT_EQ(box.icon, MsgIcon::Critical);
        EXPECT_EQ(box.buttons, MsgButtons::Ok);
        EXPECT_FALSE(mainWindowShown());
        EXPECT_FALSE(objJobs);
    }

    TestInstallation m_install;
    ScriptedMessages m_messages;
    FakeHelpLauncher m_help;
    FakeClock m_clock{QDateTime(QDate(2026, 3, 14), QTime(8, 0, 0))};
};

} // namespace

TEST_F(ServerStartup, NoServerAtTheSocketFolderSaysItCannotBeReached)
{
    QTemporaryDir nothingThere;
    useServer(QStringLiteral("host=%1 port=5432 dbname=corvane user=corvane connect_timeout=5")
                  .arg(nothingThere.path()));
    // The embedded file is still there, but it is not the database now.
    expectEndsSaying(QStringLiteral("cannot be reached"));
}

TEST_F(ServerStartup, AnUnreadableEngineSettingEndsStartUp)
{
    QFile ini(QDir(m_install.folder()).filePath(QStringLiteral("corvane.ini")));
    ASSERT_TRUE(ini.open(QIODevice::Append));
    ini.write("Engine=oracle\n");
    ini.close();
    EXPECT_FALSE(Main());
    ASSERT_FALSE(m_messages.boxes().isEmpty());
    const MsgBox& box = m_messages.last();
    EXPECT_TRUE(box.text.contains(QStringLiteral("Engine=oracle"))) << box.text;
    EXPECT_EQ(box.title, QStringLiteral(" ERROR - DATABASE NOT FOUND"));
    EXPECT_FALSE(mainWindowShown());
}

TEST_F(ServerStartup, SchemaMissingTooOldOrTooNewIsNamed)
{
    REQUIRE_CLUSTER();
    struct Case
    {
        int version; // 0: no tables at all
        const char* says;
    };
    for (const Case& c : {Case{0, "schema missing"}, Case{1, "schema too old"},
                          Case{2, "corvane-setup --upgrade"}, Case{99, "schema too new"}}) {
        ScratchDatabase scratch;
        if (c.version > 0) {
            auto owner = scratch.connect();
            PgSchema::create(*owner);
            owner->execute(
                QStringLiteral("COMMENT ON TABLE \"tblTickets\" IS 'Corvane schema version %1'")
                    .arg(c.version));
        }
        m_messages.clear();
        useServer(scratch.conninfo());
        expectEndsSaying(QString::fromLatin1(c.says));
        ShutDown();
    }
}

TEST_F(ServerStartup, ServerDatabaseStartsWithoutTheBackupOffer)
{
    REQUIRE_CLUSTER();
    ScratchDatabase scratch;
    {
        auto owner = scratch.connect();
        PgSchema::create(*owner);
        owner->execute(QStringLiteral("INSERT INTO \"tblConfig\" (\"ConfigID\", \"Company\", "
                                      "\"City\") VALUES ('C0', 'Orrimoor', 'Kingston')"));
    }
    useServer(scratch.conninfo());
    ASSERT_TRUE(Main());
    // Not a word about a backup copy: the server keeps its own.
    EXPECT_TRUE(m_messages.boxes().isEmpty());
    EXPECT_TRUE(mainWindowShown());
    EXPECT_EQ(strCompany, QStringLiteral("Orrimoor"));
    EXPECT_FALSE(QDir(m_install.folder()).exists(QStringLiteral("DataBackup")));
}

TEST_F(ServerStartup, HelpTellsHowToSetUpSeveralDesks)
{
    auto read = [&](const char* page) {
        QFile file(QDir(m_install.folder()).filePath(QStringLiteral("Help/") + page));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    for (const char* page : {"index.htm", "Getting_Started.htm"})
        EXPECT_TRUE(read(page).contains(QStringLiteral("href=\"Several_Desks.htm\""))) << page;
    const QString help = read("Several_Desks.htm");
    for (const char* told :
         {"Engine=postgresql", "Connection=", "~/.pgpass", "service=", "sslmode=verify-full",
          "--desk-role", "--grant", "GRANT", "--move-from", "pg_dump", "Never put a password"})
        EXPECT_TRUE(help.contains(QLatin1String(told))) << told;
}
