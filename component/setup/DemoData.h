#pragma once

#include "DbConnection.h"
#include "Installation.h"
#include "TessalySetupExport.h"

#include <QDate>
#include <QString>
#include <functional>
#include <utility>
#include <vector>

// Demonstration records for trying the program out and for measuring it at
// realistic sizes. Problem texts mix a small everyday vocabulary (devices,
// symptoms, models, well-known error messages) with a long tail that keeps
// growing with the number of tickets, as real help-desk texts do: people's
// names, host names, error codes, model and asset numbers, case references
// and misspelt words, drawn so that word frequencies fall off with rank
// (Zipf-like). Everything is drawn from one seeded generator, so a size, seed
// and day always give the same records.
namespace DemoData {

// Changes whenever the same size, seed and day would give other records, so
// that stored copies made by an older generator are not taken for current ones.
inline constexpr int Version = 4;

// The longest problem text the ticket windows invite ("limited to 250
// characters").
inline constexpr int ProblemLimit = 250;

struct Report
{
    qint64 closedTickets = 0;
    qint64 openTickets = 0;
    // Every word of the closed tickets' problems, split and folded as the search
    // table does, with the number of closed tickets that hold it; most frequent
    // first, ties in word order.
    std::vector<std::pair<QString, qint64>> wordTickets;
};

// Told how far the work has come: a short name of the step, done, total.
using Progress = std::function<void(const QString& step, qint64 done, qint64 total)>;

// Adds the records to an existing installation's database (and a company row
// when there is none) in one transaction, the search table included: either
// everything is added or nothing. Tickets are dated in the two years up to
// `today` (the current date when not given), open ones in its last month.
// A report is made only when asked for (it costs a second pass over the
// words).
TESSALY_SETUP_EXPORT bool fill(const QString& programFolder, const Installation::DemoSize& size,
                               quint32 seed = 1, QString* error = nullptr, QDate today = QDate(),
                               Report* report = nullptr, const Progress& progress = {});
// The same on a connection of the caller's, not yet open, which it closes
// again (the set-up's, before the installation's setting names it).
TESSALY_SETUP_EXPORT bool fill(DbConnection& db, const Installation::DemoSize& size,
                               quint32 seed = 1, QString* error = nullptr, QDate today = QDate(),
                               Report* report = nullptr, const Progress& progress = {});

} // namespace DemoData
