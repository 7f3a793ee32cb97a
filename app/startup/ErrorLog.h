#pragma once

#include <QDateTime>
#include <QString>

class AppError;

// The error log "error.log" in the program folder: one entry per start-up
// failure, lines ending in CR LF, a header when the file is new.
namespace ErrorLog {

QString fileName(); // "error.log"

// The text of one entry as it goes into the file: with the header when the
// file is new.
QString entryText(int number, const QString& description, const QDateTime& when, bool withHeader);

// Appends an entry to folder/error.log. False when the file cannot be written
// (read-only folder, full disk); the caller goes on all the same.
bool append(const QString& folder, int number, const QString& description, const QDateTime& when);

} // namespace ErrorLog

// The start-up error handler: for errors 53 and 75 it shows the default
// pointer and answers true (start-up goes on with its next step). Every other
// error is logged, shown in the start-up error box, and answered false.
bool HandleStartupError(const AppError& error);
