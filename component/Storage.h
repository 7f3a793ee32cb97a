#pragma once

#include "DbConnection.h"
#include "Recordset.h"
#include "TessalyExport.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

namespace Storage {

// Page size of the encrypted file; it is not stored in the file, so every open
// must give it again.
inline constexpr int CipherPageSize = 4096;

// How long an operation waits for another program's write to end before it
// fails with "database is locked".
inline constexpr int BusyWaitMs = 10000;

// Page cache, in KiB, of a connection opened with no other choice (the engine's
// own default).
inline constexpr int PageCacheKiB = 2000;

// Page cache of the component's own connection, which is kept between calls so
// that pages read by one search serve the next. Memory is taken only as pages
// are read, up to this much: enough for the pages that a word in a tenth of a
// million tickets touches (docs/performance.md).
inline constexpr int KeptPageCacheKiB = 512 * 1024;

// The longest text, blob or row the engine accepts.
inline constexpr int MaxValueBytes = 16 * 1024 * 1024;

} // namespace Storage

namespace Storage {

// How values are stored (ISO text that sorts as stored) and read back by
// column name: DateIn/DateOut as QDate, TimeIn/TimeOut as QTime,
// AddDate/ModDate as QDateTime, ID and the key look-ups as integers.
TESSALY_EXPORT QVariant toStorage(const QVariant& value);
enum class Form
{
    Plain,
    Date,
    Time,
    DateTime
};
Form formOf(const QString& column);
// A stored text into a list being built: typed when it is in its column's
// stored form, else the text as it is.
void appendText(const char* utf8, qsizetype size, Form form, Recordset::Builder& out);
// A stored text's value in its column's form; an invalid QVariant when the
// text is not in that form.
QVariant fromStoredText(Form form, const char* utf8, qsizetype size);
TESSALY_EXPORT QVariant fromStorage(const QString& column, const QVariant& stored);
// Converts every row of a result in place.
TESSALY_EXPORT void fromStorage(DbResult& result);
// A dated column's text that is not in its stored form, as another tool may
// write it (a 'T' before the time, a time without seconds): a QDateTime, a
// QDate or a QTime when it reads as one, else the text as it is.
TESSALY_EXPORT QVariant fromOtherForm(const QVariant& text);
// The texts fromStorage left in a result's dated columns, through
// fromOtherForm: the values the reports show.
TESSALY_EXPORT void fromOtherForms(DbResult& result);

// Reads the 64-digit key of an installation's setting file; empty when the
// file or the setting is missing or malformed.
TESSALY_EXPORT QByteArray readKey(const QString& settingsPath);

} // namespace Storage
