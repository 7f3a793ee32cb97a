#pragma once

#include "ReportModel.h"

#include <QString>
#include <map>
#include <memory>

class DbConnection;
class ReportData;

// The report data environment: a read-only connection of its own, opened at
// the first command run and kept until ShutDown releases the environment, and
// the named commands whose results the report windows show. The commands'
// statements belong to the data component (ReportData).
//
// A result read in slices reads all its slices in one snapshot, which ends
// when its last slice is read, a slice fails, the result is closed, its
// reading is stopped (its window closed) or the environment is released. A
// connection holds one snapshot at a time: a command run while another
// result's reading goes on on the kept connection reads over a connection of
// its own, closed as soon as its reading ends, so that each result shows the
// database as it stood when its command ran.
class DataReport
{
public:
    // Rows of the first slice of a read in slices: enough for the first pages.
    static constexpr int FirstSlice = 100;

    DataReport();
    ~DataReport();
    DataReport(const DataReport&) = delete;
    DataReport& operator=(const DataReport&) = delete;

    // The program's environment, created at its first use.
    static DataReport& instance();
    static bool exists();
    // Closes every result set and the connection, and drops the environment.
    static void release();

    // The query text behind a command; empty for an unknown name.
    static QString queryText(const QString& command);
    // The grouping column of a grouping command; empty for the others.
    static QString groupColumn(const QString& command);

    // Runs a command and reads every row; cmdTicketOpen takes the ticket key as
    // its parameter TID. The result set "rs" + command is open afterwards.
    // Throws AppError when the command is unknown, its result is still open,
    // or the database cannot be read.
    void Run(const QString& command, const QString& tid = QString());
    // Runs a command to be read in slices: the result set is open afterwards
    // and its first rows come back at once, the rest through More(). Throws as
    // Run does.
    report::Result Open(const QString& command, const QString& tid = QString(),
                        int firstRows = FirstSlice);
    // Appends the next rows (at most `rows`) of a result opened in slices,
    // grouped, and marks it complete at the end. Throws AppError when the
    // result is not open in slices or the database cannot be read.
    void More(const QString& command, report::Result& result, int rows);
    bool isOpen(const QString& command) const;
    void Close(const QString& command);
    // Which run of a command its open result is (0 while it is closed), so
    // that a reader of an earlier run never reads from a later one.
    quint64 runOf(const QString& command) const;
    // Ends the reading of the open result of that run, if it still goes on:
    // its snapshot is given up and More() fails; the result stays open until
    // it is closed. Never throws.
    void stopReading(const QString& command, quint64 run);
    // The open result of a command read whole; nullptr while it is closed or
    // read in slices.
    const report::Result* result(const QString& command) const;

    bool connected() const;

private:
    struct OpenSet;
    void connect();
    // The kept connection, or a new one when a reading holds its snapshot.
    DbConnection& freeConnection(std::unique_ptr<DbConnection>& own);
    void append(OpenSet& open, report::Result& result, int rows);
    void endReading(OpenSet& open);

    std::unique_ptr<DbConnection> conReport;
    std::map<QString, std::unique_ptr<OpenSet>> m_open; // by command name
    quint64 m_runs = 0;
};
