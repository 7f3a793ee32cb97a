#pragma once

#include "DbConnection.h"
#include "Storage.h"
#include "TessalyExport.h"

#include <QString>
#include <QVariant>
#include <memory>

// The reports' nine result sets, by the names the reports know them
// ("cmdOpenTickets" ... "cmdTicketOpen"; only cmdTicketOpen takes a value, the
// ticket key). A set is read whole, or in slices: each slice goes on after the
// last row of the one before, and every slice of one read sees the database
// as it stood at the first (DbConnection::beginSnapshot), so a set read in
// slices gives exactly the rows and order of one whole read, whatever other
// desks write meanwhile. Writers are never held back; the snapshot ends with
// the read: at its last slice, a failed slice, stop() or the destructor.
// Dates and times come typed (QDate, QTime, QDateTime), also when another
// tool wrote them in another ISO form (Storage::fromOtherForms); the reports
// never read the stored forms themselves.
class TESSALY_EXPORT ReportData
{
public:
    // Whether a name is one of the nine sets.
    static bool knows(const QString& name);
    // The column a grouping set groups by, and the order within a group that
    // its rows come in; empty for the sets that are not grouped.
    static QString groupColumn(const QString& name);
    static QString orderColumn(const QString& name);
    static bool orderDescending(const QString& name);
    // The statement that reads a set whole; throws AppError for an unknown
    // name or a dialect without it.
    static QString statementText(const QString& name, SqlDialect dialect = SqlDialect::SQLite);

    // The reports' own connection to an installation's database, on the
    // engine its setting file names: it only reads.
    static std::unique_ptr<DbConnection> connect(const QString& programFolder);
    // While a read in slices goes on, the connection's page cache keeps the
    // pages each slice reads for the next one (memory taken as pages are
    // read); once it ends, the memory is given back.
    static void keepPages(DbConnection& db);
    static void releaseCache(DbConnection& db);

    // Every row of a set in one read.
    static DbResult readAll(DbConnection& db, const QString& name,
                            const QVariant& parameter = QVariant());

    // A read in slices on an open connection, which must outlive it. Throws
    // AppError for an unknown name.
    ReportData(DbConnection& db, const QString& name, const QVariant& parameter = QVariant());
    ~ReportData();
    ReportData(const ReportData&) = delete;
    ReportData& operator=(const ReportData&) = delete;

    // The next rows, at most `rows`, in the set's order; no rows once the set
    // is read to its end. The first slice begins the read's snapshot, so the
    // connection must not be in a transaction then (AppError 3705). A failed
    // slice ends the read: the slices after it would see another picture.
    DbResult next(int rows);
    bool atEnd() const { return m_atEnd; }
    qint64 rowsRead() const { return m_read; }
    // Whether the read holds its snapshot: from the first slice until it ends.
    bool inSnapshot() const { return m_inSnapshot; }
    // Ends a read that is no longer wanted; next() then fails (AppError 3704)
    // unless the set was read to its end. Never throws.
    void stop();

    // Whether a row still to come may belong to the group of a value already
    // read (grouping sets; values that differ only in letter case are one
    // group). False once the set is read to its end.
    bool mayJoinLater(const QVariant& groupValue) const;
    // Whether every row still to come of the group being read (the last
    // row's) follows, in the set's order, the rows already read: no other
    // spelling of its name is still to come. Asks the engine once a group
    // (by name, through the set's index), and says false where it cannot
    // tell (grouping by text, a null or empty name).
    bool groupGoesOnInOrder();

private:
    DbConnection& m_db;
    int m_set;
    QVariant m_parameter;
    QVariantList m_last;  // sort values and ID of the last row read, as stored
    QString m_lastGroup;  // its group value, as stored
    QString m_askedGroup; // the last group groupGoesOnInOrder asked about
    bool m_inOrder = false;
    bool m_byCollation = false; // this run orders names by the collation
    qint64 m_read = 0;
    bool m_atEnd = false;
    bool m_inSnapshot = false;
    bool m_stopped = false; // ended before its end: no slice may follow
};
