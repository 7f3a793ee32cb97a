#include "modMain.h"

#include "Backup.h"
#include "Engine.h"
#include "ErrorLog.h"
#include "HelpProcess.h"
#include "Jobs.h"
#include "Operator.h"
#include "Registry.h"
#include "RegistryNames.h"
#include "Services.h"
#include "frmMain.h"
#include "frmSplash.h"
#include "modGlobal.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QScreen>
#include <functional>
#include <memory>

namespace {

QString backupFile()
{
    return ProgramPath(QStringLiteral("DataBackup/tessaly.db"));
}

// A step from the database check on: failures go to the start-up error
// handler. False when start-up must end here.
bool guardedStep(const std::function<void()>& step)
{
    try {
        step();
        return true;
    } catch (...) {
        return HandleStartupError(AppError::from(std::current_exception()));
    }
}

// Waits until the window has closed (hidden or destroyed), letting events run.
class CloseWaiter : public QObject
{
public:
    explicit CloseWaiter(QWidget* window) : m_window(window)
    {
        window->installEventFilter(this);
        connect(window, &QObject::destroyed, &m_loop, &QEventLoop::quit);
    }
    void wait()
    {
        if (m_window && m_window->isVisible())
            m_loop.exec();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_window && event->type() == QEvent::Hide)
            m_loop.quit();
        return false;
    }

private:
    QPointer<QWidget> m_window;
    QEventLoop m_loop;
};

} // namespace

bool DatabaseExists()
{
    Cursor::busy();
    passOver([] {
        if (QDir::current() != QDir(Jobs::programFolder()))
            QDir::setCurrent(Jobs::programFolder());
    });
    bool found = true;
    passOver([&] { found = QFileInfo::exists(Jobs::databasePath()); });
    Cursor::arrow();
    return found;
}

bool ServerMode(QString* problem)
{
    try {
        return Engine::read(Jobs::settingsPath()).kind == Engine::Kind::PostgreSQL;
    } catch (...) {
        if (problem)
            *problem = AppError::from(std::current_exception()).description();
        return false;
    }
}

bool ServerDatabaseReady(QString* problem, QString* warning)
{
    try {
        const QString weak = checkConfiguredConnection(Jobs::programFolder());
        if (warning)
            *warning = weak;
    } catch (...) {
        if (problem)
            *problem = AppError::from(std::current_exception()).description();
        return false;
    }
    return true;
}

bool ReadCompanyValues()
{
    try {
        Jobs& data = jobs();
        rsShared = ListOrFailure(data, data.LoadConfig());
    } catch (...) {
        CloseRecordset();
        throw;
    }
    if (rsShared->isEmpty()) {
        CloseRecordset();
        return false;
    }
    passOver([] {
        rsShared->MoveFirst();
        const QVariant company = rsShared->value(QStringLiteral("Company"));
        if (!company.isNull())
            strCompany = company.toString();
    });
    passOver([] {
        auto column = [](const char* name) {
            const QVariant value = rsShared->value(QString::fromLatin1(name));
            return value.isNull() ? QString() : value.toString();
        };
        strCityLine = column("City") + QStringLiteral(", ") + column("State") +
                      QStringLiteral(" ") + column("Zip");
    });
    CloseRecordset();
    return true;
}

void LoadCompanyInfo()
{
    // Only a table without the row opens the company window: a read that
    // failed goes to the start-up error handler, since a save there could not
    // be read back either.
    if (ReadCompanyValues()) {
        Cursor::normal();
        return;
    }
    passOver([] {
        QPointer<QWidget> window = Registry::createWindow(RegistryName::Window::Config, nullptr);
        if (!window)
            return;
        window->setWindowModality(Qt::ApplicationModal);
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            window->move(screen->availableGeometry().center() - window->rect().center());
        CloseWaiter waiter(window);
        Cursor::normal();
        window->show();
        waiter.wait();
        // A window that only hid itself goes now; it belongs to nobody.
        if (window)
            window->deleteLater();
    });
    // What the operator saved there is the company from now on, not only from
    // the next start.
    passOver([] { ReadCompanyValues(); });
}

void ReloadCompany()
{
    passOver([] { ReadCompanyValues(); });
    if (frmMain* main = frmMain::find())
        main->setWindowTitle(frmMain::captionFor(strCompany));
}

void registerStartup()
{
    Registry::addAction(RegistryName::Action::ReloadCompany,
                        [](const QString&) { ReloadCompany(); });
}

bool CopyDatabase(QString* reason)
{
    bool copied = false;
    try {
        QCoreApplication::processEvents();
        Backup::copyDatabase(Jobs::databasePath(), Jobs::settingsPath(), backupFile());
        copied = true;
    } catch (...) {
        if (reason)
            *reason = AppError::from(std::current_exception()).description();
    }
    passOver([] { QCoreApplication::processEvents(); });
    return copied;
}

void OfferBackup()
{
    MsgAnswer answer = MsgAnswer::No;
    passOver([&] {
        answer = Msg(QStringLiteral("Do you want to make a backup copy of your current database "
                                    "before you begin?"),
                     MsgIcon::Question, MsgButtons::YesNo, MsgAnswer::Yes);
    });
    if (answer != MsgAnswer::Yes)
        return;
    Cursor::busy();
    QCoreApplication::processEvents();
    QString reason;
    const bool copied = CopyDatabase(&reason);
    Pause(0);
    Cursor::normal();
    const QString folder =
        QDir::toNativeSeparators(Jobs::programFolder()) + QStringLiteral("/DataBackup folder");
    if (copied) {
        Msg(QStringLiteral("A copy of your database has been placed in the ") + folder +
                QStringLiteral(" \r\n\r\nRefer to the help file for instructions on restoring this "
                               "database in case your current database is lost or damaged. "),
            MsgIcon::Information);
    } else {
        Msg(QStringLiteral("The backup copy of your database could not be made.\r\n\r\n") + reason +
                QStringLiteral("\r\n\r\nAny earlier copy in the ") + folder +
                QStringLiteral(" is kept as it was."),
            MsgIcon::Critical);
    }
}

bool KeySettingIsPrivate(QString* warning)
{
    const QString path = Jobs::settingsPath();
    const QFileInfo info(path);
    // A missing setting fails the first operation with its own box.
    if (!info.exists())
        return true;
    const QFileDevice::Permissions open = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                          QFileDevice::ReadOther | QFileDevice::WriteOther;
    if (!(info.permissions() & open))
        return true;
    if (warning) {
        static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_./+-]+$"));
        const QString shown = QDir::toNativeSeparators(path);
        const QString argument =
            plain.match(shown).hasMatch()
                ? shown
                : QLatin1Char('\'') +
                      QString(shown).replace(QLatin1String("'"), QLatin1String("'\\''")) +
                      QLatin1Char('\'');
        *warning = QStringLiteral("The key setting %1 can be read or changed by other users of "
                                  "this computer, so Corvane will not start.\r\n\r\nMake it "
                                  "private, then start Corvane again:\r\n\r\nchmod 600 %2")
                       .arg(shown, argument);
    }
    return false;
}

bool Main()
{
    // Windows of start-up come and go before the main window shows; only
    // ShutDown and the main window end the program.
    QApplication::setQuitOnLastWindowClosed(false);

    // Steps 1 to 5 pass over any failure.
    passOver([] { Cursor::busy(); });
    passOver([] {
        if (!HelpLauncher::current())
            HelpLauncher::install(&HelpProcess::instance());
    });
    passOver([] { QGuiApplication::clipboard()->clear(); });
    // Every write's history entry names the operator of this desk.
    passOver([] { Jobs::setOperatorName(loginOperatorName()); });
    passOver([] { NewJobs(); });
    // Linux needs no registration of the data component.

    bool exists = true;
    bool server = false;
    QString problem;
    QString weakTransport;
    if (!guardedStep([&] {
            exists = DatabaseExists();
            server = ServerMode(&problem);
            if (server) {
                Cursor::busy(); // a server that does not answer takes a while to say so
                ServerDatabaseReady(&problem, &weakTransport);
                Cursor::arrow();
            }
        }))
        return false;
    // A server that cannot be used ends start-up as a missing file does,
    // saying what is wrong.
    if (!problem.isEmpty()) {
        Cursor::normal();
        Msg(QStringLiteral("The database cannot be used.\r\n\r\n") + problem, MsgIcon::Critical,
            MsgButtons::Ok, MsgAnswer::Ok, QStringLiteral(" ERROR - DATABASE NOT FOUND"));
        ShutDown();
        return false;
    }
    // A weaker TLS mode than the default is the installation's choice; it is
    // told at every start, and logged.
    if (!weakTransport.isEmpty()) {
        Cursor::normal();
        ErrorLog::append(Jobs::programFolder(), 0, weakTransport, Clock::current().now());
        Msg(weakTransport, MsgIcon::Exclamation);
    }
    if (!exists && !server) {
        Cursor::normal();
        Msg(QStringLiteral("Database Not Found.\r\n\r\nThe database must reside in the folder "
                           "where it was originally installed."),
            MsgIcon::Critical, MsgButtons::Ok, MsgAnswer::Ok,
            QStringLiteral(" ERROR - DATABASE NOT FOUND"));
        ShutDown();
        return false;
    }
    // The database key must be nobody else's to read.
    QString warning;
    if (!KeySettingIsPrivate(&warning)) {
        Cursor::normal();
        Msg(warning, MsgIcon::Critical);
        ShutDown();
        return false;
    }

    QPointer<frmMain> mainWindow;
    std::unique_ptr<frmSplash> splash;
    const std::function<void()> steps[] = {
        [] { QCoreApplication::processEvents(); },
        // The copy is of the embedded file; a server has backups of its own.
        [&] {
            if (!server)
                OfferBackup();
        },
        [] { LoadCompanyInfo(); },
        [&] { mainWindow = new frmMain(); },
        [&] {
            splash = std::make_unique<frmSplash>();
            splash->Load();
        },
        [&] {
            Cursor::busy();
            splash.reset();
            QCoreApplication::processEvents();
            Cursor::arrow();
        },
        [&] {
            if (mainWindow) {
                mainWindow->showMaximized();
                mainWindow->activateWindow();
            }
        },
    };
    for (const auto& step : steps) {
        if (!guardedStep(step))
            break;
    }
    if (mainWindow && mainWindow->isVisible())
        return true;
    // Start-up ended before the main window showed: end rather than linger
    // without a window.
    ShutDown();
    return false;
}
