#pragma once

#include "Dialect.h"

namespace Sql {

// The statements of the data component's operations.
enum class JobsStatement
{
    LoadConfig,
    LoadDepartments,
    LoadTechs,
    LoadLocations,
    LoadClosedTickets,
    LoadSolutions,
    LoadOpenTickets,
    // The number of rows the last statement changed, as one row.
    ChangedRows,
    AddTicket,
    UpdateTicket,
    CloseTicket,
    // The writes of a ticket as a window showed it: the key, then the shown
    // values in ShownRow's order; a row changed or closed since is not matched.
    UpdateShownTicket,
    CloseShownTicket,
    DeleteShownTicket,
    // The whole row of a ticket as it is now.
    ReadTicket,
    // One row when a ticket of the key exists.
    FindTicket,
    DeleteTicket,
    FindTech,
    DeleteTech,
    FindDept,
    DeleteDept,
    FindLocation,
    DeleteLocation,
    // The company row, made when it is missing (nothing when it is there).
    AddConfigRow,
    UpdateConfig,
    AddDept,
    UpdateDept,
    RenameDeptInOpenTickets,
    AddLocation,
    UpdateLocation,
    RenameLocationInOpenTickets,
    AddTech,
    UpdateTech,
    RenameTechInOpenTickets,
    // The reference records and the company row as a window showed them:
    // the update's values (and key), then the shown values in ShownRow's
    // order; the record's whole row as it is now.
    UpdateShownTech,
    DeleteShownTech,
    ReadTech,
    UpdateShownDept,
    DeleteShownDept,
    ReadDept,
    UpdateShownLocation,
    DeleteShownLocation,
    ReadLocation,
    UpdateShownConfig,
    ReadConfig,
    // The highest record number ever handed out (null when none was), as
    // NewDeptID, NewLocationID, NewTicketID, NewTechID.
    HighestDeptNumber,
    HighestLocationNumber,
    HighestTicketNumber,
    HighestTechNumber,
    // The existence checks' selectors 0 to 7.
    VerifyTickets,
    VerifyOpenTickets,
    VerifyClosedTicket,
    VerifyTechs,
    VerifyDeptTickets,
    VerifyTechTickets,
    VerifyDepts,
    VerifyLocations,
    // Not a statement: one past the last, for the checks that walk the group.
    End,
};

namespace sqlite {
TESSALY_EXPORT const std::vector<QString>& jobs();
}
namespace postgres {
TESSALY_EXPORT const std::vector<QString>& jobs();
}

inline const QString& sql(SqlDialect dialect, JobsStatement id)
{
    return choose(dialect, id, &sqlite::jobs, &postgres::jobs);
}

} // namespace Sql
