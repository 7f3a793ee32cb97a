#pragma once

#include "DbConnection.h"
#include "Storage.h"
#include "TessalyExport.h"

#include <QString>
#include <memory>

// The embedded engine: an SQLCipher file opened with the raw key found in the
// installation's setting file (`[Database] Password=`, 64 hex digits). The key is
// read at every open and never kept outside the engine. Only the set-up may
// create a missing file. Opened for the installation (not `create`), it is
// brought to the latest schema as it opens (Schema::prepare). `pageSize` is for measuring other
// page sizes only: a file must always be opened with the page size it was written with.
TESSALY_EXPORT std::unique_ptr<DbConnection>
makeSqlCipherConnection(const QString& databasePath, const QString& settingsPath,
                        bool create = false, int pageSize = Storage::CipherPageSize,
                        int pageCacheKiB = Storage::PageCacheKiB);

// The embedded file as the Jobs objects use it: the process keeps one open
// engine connection per file, key setting and page cache, lent to the
// objects' operations in turn, so that a new object's first operation finds
// the pages another one decrypted. An operation takes the kept connection
// only when it passes every check a connection kept by one object passes
// (isCurrent: the same file, size, times and first page on the disk, the key
// setting unchanged) and holds no transaction; otherwise it opens afresh, the
// key read again. Two operations at once each have one; the one with more
// pages cached is kept.
TESSALY_EXPORT std::unique_ptr<DbConnection>
makeLentSqlCipherConnection(const QString& databasePath, const QString& settingsPath,
                            int pageCacheKiB = Storage::KeptPageCacheKiB);
// Closes the kept connections that no operation holds (at the program's end,
// so that the file is closed as the engine closes it).
TESSALY_EXPORT void closeLentConnections();
