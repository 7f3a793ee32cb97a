#pragma once

#include "TessalySetupExport.h"

#include <QDate>
#include <QString>

// Lays down an installation's data: mdb/tessaly.db with its five tables (no
// company row) and corvane.ini with a fresh random key. Never overwrites an
// existing database.
namespace Installation {

struct DemoSize
{
    int locations = 6;
    int departments = 12;
    int technicians = 10;
    int openTickets = 40;
    int closedTickets = 200;
};

// Creates whatever is missing under programFolder. False with a message in
// *error when something could not be made.
TESSALY_SETUP_EXPORT bool create(const QString& programFolder, QString* error = nullptr);

// Whether writeEngineSetting would take this engine and connection; false
// with the message it would give in *error when not.
TESSALY_SETUP_EXPORT bool checkEngineSetting(const QString& engine, const QString& connection,
                                             QString* error = nullptr);

// Names the database engine in programFolder's corvane.ini ([Database]
// Engine=, and Connection= for "postgresql"), every other line kept; the file
// is made owner-only. A connection setting that carries a password or that
// libpq cannot read is refused, and nothing is written. False with a message
// in *error when refused or not written.
TESSALY_SETUP_EXPORT bool writeEngineSetting(const QString& programFolder, const QString& engine,
                                             const QString& connection, QString* error = nullptr);

// Fills an existing installation's database with demonstration records (and a
// company row when there is none): DemoData::fill without a report. The tickets
// are dated in the two years up to `today` (the current date when not given),
// open ones in its last month. Deterministic for a given seed and day, whatever
// the compiler or build.
TESSALY_SETUP_EXPORT bool fillDemoData(const QString& programFolder, const DemoSize& size,
                                       quint32 seed = 1, QString* error = nullptr,
                                       QDate today = QDate());

} // namespace Installation
