#pragma once

#include "TessalyExport.h"

#include <QString>

// The start-up backup copy, made through the engine: the source is opened as
// any operation opens it (so a journal left by a crash is rolled back and the
// committed content of a write-ahead log is read), copied page by page inside
// one read transaction into a new file beside the target, checked, and only
// then put in the target's place. A failure leaves the previous copy whole.
namespace Backup {

// Copies `databasePath` (key from `settingsPath`) to `backupPath`. The folder of
// `backupPath` is created 0700 when missing and the copy is 0600; a folder name
// that is a symbolic link, or not a folder, is refused before anything is
// written or changed. Throws AppError with a description of what failed; the
// target is untouched then.
TESSALY_EXPORT void copyDatabase(const QString& databasePath, const QString& settingsPath,
                                 const QString& backupPath);

} // namespace Backup
