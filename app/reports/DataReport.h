#pragma once

#include "ReportModel.h"

#include <QHash>
#include <QString>
#include <memory>

class DbConnection;

// The report data environment: a read-only connection of its own, opened at
// the first command run and kept until ShutDown releases the environment, and
// the named commands whose results the report windows show.
class DataReport
{
public:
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

    // Runs a command; cmdTicketOpen takes the ticket key as its parameter TID.
    // The result set "rs" + command is open afterwards. Throws AppError when the
    // command is unknown, its result is still open, or the database cannot be
    // read.
    void Run(const QString& command, const QString& tid = QString());
    bool isOpen(const QString& command) const;
    void Close(const QString& command);
    // The open result of a command; nullptr while it is closed.
    const report::Result* result(const QString& command) const;

    bool connected() const;

private:
    void connect();

    std::unique_ptr<DbConnection> conReport;
    QHash<QString, report::Result> m_open; // by command name
};
