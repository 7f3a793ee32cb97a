#include "ReportCommands.h"

#include "DataReport.h"
#include "RegistryNames.h"
#include "ReportDefinitions.h"
#include "ReportWindow.h"
#include "Services.h"
#include "UserSettings.h"
#include "modGlobal.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QPointer>

namespace reports {
namespace {

QHash<QString, QPointer<ReportWindow>>& windows()
{
    static QHash<QString, QPointer<ReportWindow>> open;
    return open;
}

// Kept with the open windows, for the program's run.
QString& exportFolder()
{
    static QString folder;
    return folder;
}

void closeWindow(const QString& reportName)
{
    QPointer<ReportWindow> window = windows().take(reportName);
    if (window)
        window->close(); // deletes itself
}

// Steps 1 and 2 of run-and-show: the earlier result and window go, the command
// runs afresh, its first rows read. Throws what the run throws.
report::Result rerun(const report::Definition& definition, const QString& parameter)
{
    DataReport& environment = DataReport::instance();
    if (environment.isOpen(definition.command))
        environment.Close(definition.command);
    closeWindow(definition.name);
    return environment.Open(definition.command, parameter);
}

// The window reads the rest of its rows as it lays out its pages, from the run
// it was opened for only; once it closes, that run's reading ends.
ReportWindow* show(const report::Definition& definition, report::Result first)
{
    const QString command = definition.command;
    const quint64 run = DataReport::instance().runOf(command);
    auto more = [command, run](report::Result& result, int rows) {
        if (!DataReport::exists() || DataReport::instance().runOf(command) != run)
            throw AppError(3704,
                           QStringLiteral("Operation is not allowed when the object is closed."));
        DataReport::instance().More(command, result, rows);
    };
    auto* window = new ReportWindow(definition, std::move(first), more);
    const auto stop = [command, run] {
        if (DataReport::exists())
            DataReport::instance().stopReading(command, run);
    };
    QObject::connect(window, &ReportWindow::closing, stop);
    QObject::connect(window, &QObject::destroyed, stop);
    windows().insert(definition.name, window);
    window->show();
    // Opened from another window's menu: the keys go to the report at once.
    window->raise();
    window->activateWindow();
    return window;
}

// The plain error form of a report that cannot be read.
QString loadErrorText(const report::Definition& definition)
{
    return definition.caption.trimmed() + QStringLiteral(" Load Error: ");
}

} // namespace

void showPrintFailure(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const PrinterError& printer) {
        if (printer.kind() == PrinterError::Kind::NoDriver)
            Msg(QStringLiteral("Printer Driver not found or WIN.INI printer information is "
                               "missing or insufficient"),
                MsgIcon::Critical, MsgButtons::Ok, MsgAnswer::Ok, QStringLiteral("Printer Error"));
        else
            Msg(QStringLiteral("Make sure your printer is ON and has paper! "), MsgIcon::Critical,
                MsgButtons::Ok, MsgAnswer::Ok, QStringLiteral("Printer Error"));
    } catch (...) {
        const AppError failure = AppError::from(std::current_exception());
        Msg(QStringLiteral("Print Error: %1 - %2").arg(failure.number()).arg(failure.description()),
            MsgIcon::Critical);
    }
}

ReportWindow* runAndShow(const QString& reportName)
{
    const report::Definition definition = report::definitionFor(reportName);
    if (definition.name.isEmpty())
        return nullptr;
    // A run that fails shows why, never an empty report that reads as if there
    // were no rows.
    ReportWindow* window = nullptr;
    Guarded(ErrorForm::Plain, loadErrorText(definition), [&] {
        report::Result first = rerun(definition, QString());
        Cursor::normal();
        window = show(definition, std::move(first));
        CascadeMainWindow();
    });
    return window;
}

void runReportCommand(const QString& reportName)
{
    const report::Report* report = report::reportNamed(reportName);
    if (!report || !report->menu.name)
        return;
    Cursor::busy();
    for (const report::Check& check : report->checks) {
        bool any = false;
        // A check that cannot be answered says why, as the run would, once.
        if (!Guarded(ErrorForm::Plain, loadErrorText(report->definition),
                     [&] { any = RecordsExist(check.selector); })) {
            Cursor::normal();
            return;
        }
        if (!any) {
            Cursor::normal();
            Msg(QString::fromLatin1(check.message), MsgIcon::Exclamation);
            return;
        }
    }
    Cursor::normal();
    runAndShow(reportName);
}

void showTicketSheet(const QString& ticketKey)
{
    const report::Definition definition = report::definitionFor(RegistryName::Action::TicketSheet);
    try {
        Cursor::busy();
        QCoreApplication::processEvents();
        report::Result first = rerun(definition, ticketKey);
        Cursor::normal();
        show(definition, std::move(first));
        CascadeMainWindow();
    } catch (...) {
        Cursor::normal();
        showPrintFailure(std::current_exception());
    }
}

ReportWindow* openWindow(const QString& reportName)
{
    const auto it = windows().constFind(reportName);
    return it == windows().constEnd() ? nullptr : it->data();
}

QString lastExportFolder()
{
    // The run's own, else the last of an earlier run; only a folder that is still there.
    if (!exportFolder().isEmpty() && QFileInfo(exportFolder()).isDir())
        return exportFolder();
    return UserSettings::folder(QStringLiteral("reports/exportFolder"));
}

void rememberExportFolder(const QString& folder)
{
    exportFolder() = folder;
    UserSettings::setValue(QStringLiteral("reports/exportFolder"), folder);
}

void releaseReports()
{
    exportFolder().clear();
    const QStringList names = windows().keys();
    for (const QString& name : names)
        closeWindow(name);
    DataReport::release();
}

} // namespace reports
