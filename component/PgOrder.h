#pragma once

#include "Recordset.h"
#include "TessalyExport.h"

// Orders the server leaves to the component. Sorting by the name order on the
// server costs a three-text key per row and a comparison of such keys for
// every step of the sort (about 430 ms for 50,000 open tickets); the few
// distinct call dates and departments are ranked here once instead.
namespace PgOrder {

// The open tickets from `first` on as the embedded engine gives them: call
// date (as stored, code point order, none first), then department in the
// name order (none first), then record number.
TESSALY_EXPORT void openTickets(Recordset::Builder& rows, int first = 0);

} // namespace PgOrder
