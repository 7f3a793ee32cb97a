/*
 * Tests the start-up sequence that Main runs against a test installation with its embedded
 * database file. Through the Registry, FakeConfig takes the company window's place: it records in
 * g_visits how and when it was shown, optionally saves a company through g_save, and closes
 * itself. That lets tests check the order of the backup question, the company window, the splash
 * and the main window. Other tests cover a missing or unreadable database, the caption and city
 * line built from the company row, the company reload action, closing the main window, and the
 * check that the key settings file is private. strCompany, strCityLine, g_messages and g_save are
 * reset around each test.
 */
#include "FakeClock.h"
#include "FakeHelpLauncher.h"
#include "Registry.h"
#include "RegistryNames.h"
#include "ScriptedMessages.h"
#include "TestInstallation.h"
#include "frmMain.h"
#include "modGlobal.h"
#include "modMain.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// What the stand-in company window saw when it was shown.
struct ConfigVisit
{
    Qt::WindowModality modality = Qt::NonModal;
    // -1 when no ScriptedMessages was attached at the time.
    qsizetype boxesBefore = 0;
    bool splashLoaded = false;
    bool mainLoaded = false;
};
// These are globals because FakeConfig is made by a registry factory that cannot reach the
// fixture.
QList<ConfigVisit> g_visits;
ScriptedMessages* g_messages = nullptr;
// When set, the stand-in company window saves this company before it closes.
std::function<void()> g_save;

// Looks at every top-level widget by object name, shown or not.
bool topLevelNamed(const char* name)
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->objectName() == QLatin1String(name))
            return true;
    return false;
}

// Stands in for the company window: records the moment it shows, then closes.
class FakeConfig : public QWidget
{
public:
    FakeConfig()
    {
        setObjectName(RegistryName::Window::Config);
        setAttribute(Qt::WA_DeleteOnClose);
    }

protected:
    // The close is posted on a zero timer rather than done inside showEvent, so the show finishes
    // first. With this as context the timer is dropped if the window is already gone, and
    // WA_DeleteOnClose deletes the window once it closes.
    void showEvent(QShowEvent*) override
    {
        g_visits.append({windowModality(), g_messages ? g_messages->boxes().size() : -1,
                         topLevelNamed("frmSplash"), topLevelNamed("frmMain")});
        if (g_save)
            g_save();
        QTimer::singleShot(0, this, &QWidget::close);
    }
};

class StartupTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // This registration is made once and shared by every test in the suite.
        Registry::addWindow(RegistryName::Window::Config,
                            [](QWidget*) -> QWidget* { return new FakeConfig; });
        registerStartup();
    }
    void SetUp() override
    {
        // Start-up leaves strCompany and strCityLine set, so each test starts with them empty.
        g_visits.clear();
        g_messages = &m_messages;
        strCompany.clear();
        strCityLine.clear();
    }
    void TearDown() override
    {
        ShutDown();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Cleared so that a company window shown later cannot reach this test's destroyed messages
        // or run its save.
        g_messages = nullptr;
        g_save = nullptr;
    }

    TestInstallation m_install;
    ScriptedMessages m_messages;
    FakeHelpLauncher m_help;
    FakeClock m_clock{QDateTime(QDate(2026, 3, 14), QTime(8, 0, 0))};
};

TEST_F(StartupTest, MissingDatabaseShowsOnlyItsBoxAndEnds)
{
    // Without the file, start-up shows only its box: no company window is shown and no main window
    // is made.
    ASSERT_TRUE(QFile::remove(m_install.databasePath()));
    EXPECT_FALSE(Main());
    ASSERT_EQ(m_messages.boxes().size(), 1);
    const MsgBox& box = m_messages.last();
    EXPECT_EQ(box.text, QStringLiteral("Database Not Found.\r\n\r\nThe database must reside in the "
                                       "folder where it was originally installed."));
    EXPECT_EQ(box.title, QStringLiteral(" ERROR - DATABASE NOT FOUND"));
    EXPECT_EQ(box.icon, MsgIcon::Critical);
    EXPECT_EQ(box.buttons, MsgButtons::Ok);
    EXPECT_FALSE(topLevelNamed("frmMain"));
    EXPECT_TRUE(g_visits.isEmpty());
    EXPECT_FALSE(objJobs); // released by ShutDown
}

TEST_F(StartupTest, FreshDatabaseAsksForBackupThenCompanyBeforeSplash)
{
    // The scripted No declines the backup offer.
    m_messages.answer(MsgAnswer::No);
    ASSERT_TRUE(Main());
    ASSERT_EQ(g_visits.size(), 1);
    // The company window appears application-modal after only the backup question, before any
    // splash or main window exists. With no company saved, the caption ends in blanks where the
    // name would go.
    EXPECT_EQ(g_visits[0].modality, Qt::ApplicationModal);
    EXPECT_EQ(g_visits[0].boxesBefore, 1); // the backup question only
    EXPECT_FALSE(g_visits[0].splashLoaded);
    EXPECT_FALSE(g_visits[0].mainLoaded);
    EXPECT_EQ(m_messages.boxes().at(0).buttons, MsgButtons::YesNo);
    EXPECT_EQ(m_messages.boxes().size(), 1);

    frmMain* main = frmMain::find();
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(main->isVisible());
    EXPECT_EQ(main->windowTitle(), QStringLiteral("Corvane  5.0.0    "));
    EXPECT_FALSE(topLevelNamed("frmSplash"));
    EXPECT_TRUE(strCompany.isEmpty());
}

TEST_F(StartupTest, CompanyRowGivesCaptionAndCityLine)
{
    // The third part is empty, so the city line keeps the blank on each side of it: city, comma,
    // blank, empty part, blank, code. Because a company row exists, no company window is shown.
    m_install.setCompany(QStringLiteral("Acme Supply"), QStringLiteral("Springfield"), QString(),
                         QStringLiteral("12345"));
    m_messages.answer(MsgAnswer::No);
    ASSERT_TRUE(Main());
    EXPECT_TRUE(g_visits.isEmpty());
    EXPECT_EQ(strCompany, QStringLiteral("Acme Supply"));
    EXPECT_EQ(strCityLine, QStringLiteral("Springfield,  12345"));
    ASSERT_NE(frmMain::find(), nullptr);
    EXPECT_EQ(frmMain::find()->windowTitle(), QStringLiteral("Corvane  5.0.0    Acme Supply"));
}

TEST_F(StartupTest, CityLineWithEveryPartEmptyKeepsItsSeparators)
{
    m_install.setCompany(QStringLiteral("Acme"));
    // NewJobs and LoadCompanyInfo run here without Main. With every address part empty only the
    // comma and two blanks remain, and rsShared is released afterwards.
    NewJobs();
    LoadCompanyInfo();
    EXPECT_EQ(strCityLine, QStringLiteral(",  "));
    EXPECT_FALSE(rsShared);
}

TEST_F(StartupTest, DatabaseCheckMakesTheProgramFolderCurrent)
{
    const QString elsewhere = QDir::tempPath();
    ASSERT_TRUE(QDir::setCurrent(elsewhere));
    // DatabaseExists makes the program folder current even when called from elsewhere; once the
    // file is removed it returns false.
    EXPECT_TRUE(DatabaseExists());
    EXPECT_EQ(QDir::current(), QDir(m_install.folder()));
    QFile::remove(m_install.databasePath());
    EXPECT_FALSE(DatabaseExists());
}

TEST_F(StartupTest, MainWindowCloseBoxEndsTheProgramWithReportWindows)
{
    m_messages.answer(MsgAnswer::No);
    ASSERT_TRUE(Main());
    auto* report = new QWidget;
    report->setAttribute(Qt::WA_DeleteOnClose);
    report->setObjectName(RegistryName::Action::OpenTickets);
    report->show();
    QPointer<QWidget> reportWindow = report;
    QPointer<frmMain> main = frmMain::find();

    int exitCode = -1;
    // main is closed from inside the event loop. The watchdog ends the loop with 99 after five
    // seconds, so a program that does not end fails the exit-code check instead of hanging.
    QTimer::singleShot(0, main, [&] { main->close(); });
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    watchdog.start(5000);
    exitCode = QCoreApplication::exec();
    // Deferred deletions run before the check that both windows are gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(reportWindow.isNull());
    EXPECT_TRUE(main.isNull());
    EXPECT_TRUE(m_messages.boxes().size() == 1); // no question on the way out
}

// The company saved at the first start is the company of this run at once.
TEST_F(StartupTest, FirstStartUsesTheCompanySavedInTheCompanyWindow)
{
    // Runs inside FakeConfig::showEvent while the company window is up, so the row is there when
    // start-up reads it afterwards.
    g_save = [this] {
        m_install.setCompany(QStringLiteral("Acme Supply"), QStringLiteral("Springfield"),
                             QStringLiteral("IL"), QStringLiteral("62701"));
    };
    m_messages.answer(MsgAnswer::No);
    ASSERT_TRUE(Main());
    ASSERT_EQ(g_visits.size(), 1);
    EXPECT_EQ(strCompany, QStringLiteral("Acme Supply"));
    EXPECT_EQ(strCityLine, QStringLiteral("Springfield, IL 62701"));
    ASSERT_NE(frmMain::find(), nullptr);
    EXPECT_EQ(frmMain::find()->windowTitle(), QStringLiteral("Corvane  5.0.0    Acme Supply"));
}

// The company window runs "company.reload" after a save: the values and the
// main window's caption follow at once.
TEST_F(StartupTest, CompanyReloadReadsTheRowAndRefreshesTheCaption)
{
    m_install.setCompany(QStringLiteral("Acme Supply"));
    m_messages.answer(MsgAnswer::No);
    ASSERT_TRUE(Main());
    m_install.setCompany(QStringLiteral("Orrimoor Health"), QStringLiteral("Kingston"),
                         QStringLiteral("ON"), QStringLiteral("K7L 3N6"));
    // Rereads the changed row and resets the caption at once, returning true for the registered
    // action.
    EXPECT_TRUE(Registry::runAction(RegistryName::Action::ReloadCompany));
    EXPECT_EQ(strCompany, QStringLiteral("Orrimoor Health"));
    EXPECT_EQ(strCityLine, QStringLiteral("Kingston, ON K7L 3N6"));
    EXPECT_EQ(frmMain::find()->windowTitle(), QStringLiteral("Corvane  5.0.0    Orrimoor Health"));
    EXPECT_FALSE(rsShared);
}

// A database file that is there but cannot be read (its first page overwritten)
// is no company table without a row: start-up says why through its error
// handler, logs it, and offers no company window that could save nothing.
TEST_F(StartupTest, CompanyReadThatFailsIsReportedNotTakenForNoCompany)
{
    m_install.setCompany(QStringLiteral("Acme Supply"));
    {
        QFile file(m_install.databasePath());
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // 4096 filler bytes replace the start of the file, so the file still exists but reading
        // the company fails.
        ASSERT_EQ(file.write(QByteArray(4096, '\x5a')), 4096);
    }
    m_messages.answer(MsgAnswer::No);
    EXPECT_FALSE(Main());
    EXPECT_TRUE(g_visits.isEmpty());
    ASSERT_EQ(m_messages.boxes().size(), 2); // the backup question, then the reason
    const MsgBox& box = m_messages.last();
    // The box carries the database driver's number and message with the module and procedure, in
    // the same form as the start-up error box in ErrorLogTest.
    EXPECT_EQ(box.text, QStringLiteral("ERROR #26\r\n\r\nfile is encrypted or is not a database\r\n"
                                       "In the: ModMain "
                                       "code module\r\nProcedure: SubMain Load Procedure"));
    EXPECT_EQ(box.icon, MsgIcon::Critical);
    QFile log(m_install.folder() + QStringLiteral("/error.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString logged = QString::fromUtf8(log.readAll());
    EXPECT_EQ(logged.count(QStringLiteral("SubMain Load Procedure")), 1);
    EXPECT_TRUE(logged.contains(QStringLiteral("Error: 26\r\n")));
    EXPECT_TRUE(
        logged.contains(QStringLiteral("---\r\nfile is encrypted or is not a database\r\n")));
    EXPECT_FALSE(topLevelNamed("frmMain"));
    EXPECT_TRUE(strCompany.isEmpty());
    EXPECT_FALSE(rsShared);
    EXPECT_FALSE(objJobs);
}

// A key setting that group or others can read or change stops start-up with
// one box that says how to mend it; nothing else is asked or opened.
TEST_F(StartupTest, KeySettingOpenToOthersStopsStartUp)
{
    const QString settings = m_install.folder() + QStringLiteral("/corvane.ini");
    const QByteArray name = QFile::encodeName(settings);
    // Each of the first four modes opens a single read or write bit to group or others, and 0666
    // opens all of them. Every one must end start-up with the mending box before any backup folder
    // is made.
    for (const int mode : {0640, 0604, 0620, 0602, 0666}) {
        m_messages.clear();
        ASSERT_EQ(::chmod(name.constData(), static_cast<mode_t>(mode)), 0);
        EXPECT_FALSE(Main()) << std::oct << mode;
        ASSERT_EQ(m_messages.boxes().size(), 1) << std::oct << mode;
        const MsgBox& box = m_messages.last();
        EXPECT_EQ(box.text, QStringLiteral("The key setting %1 can be read or changed by other "
                                           "users of this computer, so Corvane will not start."
                                           "\r\n\r\nMake it private, then start Corvane "
                                           "again:\r\n\r\nchmod 600 %1")
                                .arg(settings));
        EXPECT_EQ(box.icon, MsgIcon::Critical);
        EXPECT_FALSE(topLevelNamed("frmMain"));
        EXPECT_FALSE(objJobs);
        EXPECT_FALSE(QFileInfo::exists(m_install.folder() + QStringLiteral("/DataBackup")));
    }
    // Private again, it starts.
    ASSERT_EQ(::chmod(name.constData(), 0600), 0);
    m_messages.clear();
    // A company row keeps the company window out of the final start.
    m_install.setCompany(QStringLiteral("Acme"));
    m_messages.answer(MsgAnswer::No);
    EXPECT_TRUE(Main());
}

TEST_F(StartupTest, KeySettingPathWithBlanksIsQuotedInTheMending)
{
    QString warning;
    // The fixture's own settings file is private, so the check gives true and leaves the warning
    // empty.
    EXPECT_TRUE(KeySettingIsPrivate(&warning));
    EXPECT_TRUE(warning.isEmpty());
    const QString folder = m_install.folder() + QStringLiteral("/Help Desk's");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QFile::copy(m_install.folder() + QStringLiteral("/corvane.ini"),
                            folder + QStringLiteral("/corvane.ini")));
    ASSERT_EQ(::chmod(QFile::encodeName(folder + QStringLiteral("/corvane.ini")).constData(), 0644),
              0);
    const QString previous = Jobs::programFolder();
    // The program folder is restored right after the call, before any expectation can fail.
    Jobs::setProgramFolder(folder);
    EXPECT_FALSE(KeySettingIsPrivate(&warning));
    Jobs::setProgramFolder(previous);
    // The mending puts the path in single quotes and writes its apostrophe as quote, backslash,
    // quote, quote. chopped(2) drops the folder name's trailing apostrophe and s, so the expected
    // end is the path up to the blank-containing name, then that escape, then s/corvane.ini and a
    // closing quote.
    EXPECT_TRUE(warning.endsWith(QStringLiteral("chmod 600 '") + folder.chopped(2) +
                                 QStringLiteral("'\\''s/corvane.ini'")))
        << warning.toStdString();
}

} // namespace
