#pragma once

// The one spelling of each name the registry (Registry.h) knows. A window's
// name is also its objectName, under which the main window finds it open, the
// help finds its page and the user settings keep its place.
namespace RegistryName {

// Working windows, each registered by its folder.
namespace Window {
inline constexpr char AddTicket[] = "frmAddTicket";
inline constexpr char UpdateTicket[] = "frmUpdateTicket";
inline constexpr char CloseTicket[] = "frmClose";
inline constexpr char TicketHistory[] = "frmTicketHistory";
inline constexpr char AddTech[] = "frmAddTech";
inline constexpr char UpdateTech[] = "frmUpdateTech";
inline constexpr char AddDept[] = "frmAddDept";
inline constexpr char UpdateDept[] = "frmUpdateDept";
inline constexpr char AddLocation[] = "frmAddLocation";
inline constexpr char UpdateLocation[] = "frmUpdateLocation";
inline constexpr char Config[] = "frmConfig";
inline constexpr char Statistics[] = "frmStatistics";
} // namespace Window

// Commands. A report's action has the name of its report window.
namespace Action {
inline constexpr char OpenTickets[] = "rptOpenTickets";
inline constexpr char OpenByDept[] = "rptOpenDept";
inline constexpr char OpenByTech[] = "rptOpenTech";
inline constexpr char OpenByPriority[] = "rptOpenPriority";
inline constexpr char ClosedTickets[] = "rptClosedTickets";
inline constexpr char ClosedByDept[] = "rptClosedDept";
inline constexpr char ClosedByTech[] = "rptClosedTech";
inline constexpr char DeptList[] = "rptDeptList";
// The sheet of one ticket; its argument is the ticket's key.
inline constexpr char TicketSheet[] = "rptTicketOpen";
// Lets go of every report window's rows (at shut-down).
inline constexpr char ReleaseReports[] = "dataReport.release";
// Reads the company's details again after they changed.
inline constexpr char ReloadCompany[] = "company.reload";
// Cascades the main window's child windows.
inline constexpr char CascadeMainWindow[] = "frmMain.cascade";
} // namespace Action

} // namespace RegistryName
