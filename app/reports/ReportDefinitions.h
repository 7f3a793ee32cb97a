#pragma once

#include "ReportModel.h"

#include <QStringList>

// The nine reports of the program, each a description for the layout engine.
namespace report {

// "rptOpenTickets", "rptOpenDept", ... and "rptTicketOpen"; an unknown name
// gives a definition with an empty name.
Definition definitionFor(const QString& reportName);

// The eight list reports in the order of the menu "Reports".
QStringList listReportNames();

} // namespace report
