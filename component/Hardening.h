#pragma once

#include "TessalyExport.h"

#include <QByteArray>

// Keeps the database key out of places it could leak to.
namespace Hardening {

// No core file and no debugger attach by other users: a crash must not write
// the key (kept in memory while the engine is open) to disk. Called first thing
// by the set-up and the program. True when both settings took.
TESSALY_EXPORT bool disableCoreDumps();

// Overwrites the bytes in a way the compiler may not leave out.
TESSALY_EXPORT void wipe(QByteArray& bytes);

} // namespace Hardening
