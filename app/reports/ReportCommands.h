#pragma once

#include <QString>
#include <exception>

class ReportWindow;

namespace reports {

// The printer's own complaints, told apart from other failures so that they
// get their own messages.
class PrinterError : public std::exception
{
public:
    enum class Kind
    {
        NoDriver,
        Device
    };
    explicit PrinterError(Kind kind) : m_kind(kind) {}
    Kind kind() const { return m_kind; }
    const char* what() const noexcept override { return "printer error"; }

private:
    Kind m_kind;
};

// The three printer messages: no driver, a printer error, anything else as
// "Print Error: " with its number and description.
void showPrintFailure(const std::exception_ptr& error);

// Run-and-show: closes an earlier result and window of the report, runs its
// command afresh and shows a new window, then cascades the main window's child
// windows. A failing run shows the plain error box with the report's caption,
// "Load Error: ", the number and the description, and no window.
ReportWindow* runAndShow(const QString& reportName);

// A menu command of "Reports": its existence checks with their messages, in
// order, then the report.
void runReportCommand(const QString& reportName);

// The ticket sheet of a key: one sheet window at a time; a failure shows one of
// the printer messages.
void showTicketSheet(const QString& ticketKey);

// The open window of a report; nullptr when none.
ReportWindow* openWindow(const QString& reportName);

// The folder of the last file a report window wrote in this run; empty before
// the first.
QString lastExportFolder();
void rememberExportFolder(const QString& folder);

// Closes every report window and releases the report data environment.
void releaseReports();

} // namespace reports
