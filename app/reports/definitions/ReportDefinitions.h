#pragma once

#include "ReportModel.h"

#include <QList>
#include <QStringList>

// The program's reports. Each one's entry is the one place that names it: its
// pages for the layout engine, the component's result set it shows (its
// definition's command), its item in the menu "Reports" and what must exist
// before that item runs it. The menu, the commands and the windows follow
// from this list.
namespace report {

// A count of the component (RecordsExist's selector) that must not be zero,
// and the message when it is.
struct Check
{
    qint16 selector;
    const char* message;
};

// An item of the menu "Reports"; the items follow the list's order.
struct MenuItem
{
    const char* name = nullptr; // the item's object name; null: not in the menu
    const char* caption = nullptr;
    const char* separator = nullptr; // the separator after it, by name; null: none
};

struct Report
{
    Definition definition;
    MenuItem menu;
    QList<Check> checks; // in order, before the item runs the report
};

// Every report: the menu's in their order, then the ticket sheet.
const QList<Report>& allReports();
// nullptr for an unknown name.
const Report* reportNamed(const QString& reportName);

// "rptOpenTickets", "rptOpenDept", ... and "rptTicketOpen"; an unknown name
// gives a definition with an empty name.
Definition definitionFor(const QString& reportName);

// The reports of the menu "Reports", in its order.
QStringList listReportNames();

} // namespace report
