#pragma once

#include "AppError.h"
#include "History.h"
#include "Recordset.h"
#include "TessalyExport.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <memory>
#include <optional>

class DbConnection;

// The data component: every read and write of the windows. Each operation works
// in one transaction and commits or rolls it back. The connection is kept
// between operations (decrypted pages then serve the next call) but holds no
// transaction or lock; it is opened afresh, the key read again, when the
// database file or the key setting changed on disk, and after any failure.
// On the embedded file the process keeps one such connection per file and
// key, lent to the objects' operations in turn, so that a new object's first
// call finds the pages the last one read.
//
// Reads return a detached list, or nullptr after a failure (told apart from an
// empty list); they show nothing, and lastFailure() says why. Writes return
// true or false and show their own "CV2" error box before answering false; a
// failure before the transaction began is thrown as AppError to the caller
// instead. Deletions ask the operator with no transaction open: the row is
// looked up, the question asked, and the row deleted in a short write of its
// own. The key look-ups show their own "CV2" box only when the commit fails
// after the query; any earlier failure is thrown as AppError.
class TESSALY_EXPORT Jobs
{
public:
    Jobs();
    ~Jobs();
    Jobs(const Jobs&) = delete;
    Jobs& operator=(const Jobs&) = delete;

    using List = std::unique_ptr<Recordset>;

    // The program folder holding mdb/tessaly.db and corvane.ini. Defaults to the
    // folder of the library file; the program and the tests may set it before
    // they create Jobs objects.
    static void setProgramFolder(const QString& folder);
    static QString programFolder();
    static QString databasePath(); // programFolder()/mdb/tessaly.db
    static QString settingsPath(); // programFolder()/corvane.ini
    // Closes the file connections kept for the objects that no operation
    // holds now (at the program's end).
    static void closeKeptConnections();

    // Component title of the component's own boxes.
    static constexpr const char* Title = "CV2";

    // 1-8: reads
    List LoadConfig();
    List LoadDepartments();
    List LoadTechs();
    List LoadLocations();
    List SearchProblem(const QString& strProblem);
    // The same search with its rows handed to `out` in parts as they are
    // read (on the calling thread), then how they are put in the list's
    // order. False after a failure (lastFailure() says why); the rows handed
    // over before it stay handed. A search that finds nothing hands over one
    // part with the columns and no rows.
    bool SearchProblem(const QString& strProblem, RowStream& out);
    List LoadClosedTickets();
    List LoadSolutions();
    List LoadOpenTickets();

    // Beside the search: the closed tickets most like a problem being typed,
    // best first, at most ten (Suggestions.h; a list without rows when none
    // shares a word of three letters or more); and up to five words of the
    // closed tickets near a key word that found nothing, nearest first, in the
    // columns Word and Tickets (the closed tickets holding it).
    List SuggestTickets(const QString& strProblem);
    List NearWords(const QString& strWord);

    // 9-13, 17: ticket writes. AddTicket stores the ticket under the next free
    // key when the key given is taken already, and leaves that key in
    // strText[0].
    bool AddTicket(QStringList& strText, QList<QDateTime>& datDate);
    bool UpDateTicket(QStringList& strText);
    bool CloseTicket(QStringList& strText, QList<QDateTime>& datDate);
    bool DeleteOpenTicket(const QString& strTicketID);
    bool DeleteTicket(const QString& strTicketID);

    // The row as a window showed it: column name to the value as read.
    using Shown = QVariantMap;

    // The same writes of a ticket as the window showed it (its row from the
    // list). A ticket another desk changed or closed since is not written: a
    // box names when and which fields, the answer is false and lastFailure()
    // is ChangedMeanwhile; a closed ticket is never reopened. One deleted
    // meanwhile fails with 3021 as above.
    bool UpDateTicket(QStringList& strText, const Shown& shown);
    bool CloseTicket(QStringList& strText, QList<QDateTime>& datDate, const Shown& shown);
    bool DeleteTicket(const QString& strTicketID, const Shown& shown);
    // The ticket as it is now (no rows when it is gone), whatever its state.
    List LoadTicket(const QString& strTicketID);
    bool DeleteClosedTicket(const QString& strTicketID);

    // 14-16, 18-24: reference-data writes
    bool DeleteTech(const QString& strID);
    bool DeleteDept(const QString& strID);
    bool DeleteLocation(const QString& strID);
    bool UpdateConfig(QStringList& strText);
    bool AddDept(QStringList& strText);
    bool AddLocation(QStringList& strText);
    bool UpdateLocation(QStringList& strText);
    bool UpdateDept(QStringList& strText);
    bool AddTech(QStringList& strText);
    bool UpdateTech(QStringList& strText);

    // The same writes of a record as the window showed it (its row from the
    // list; the company row as read). A record another desk changed since is
    // not written and no rename is carried into the tickets: a box names when
    // and which fields, the answer is false and lastFailure() is
    // ChangedMeanwhile. A company row that was missing when read is written as
    // without one.
    bool DeleteTech(const QString& strID, const Shown& shown);
    bool DeleteDept(const QString& strID, const Shown& shown);
    bool DeleteLocation(const QString& strID, const Shown& shown);
    bool UpdateConfig(QStringList& strText, const Shown& shown);
    bool UpdateLocation(QStringList& strText, const Shown& shown);
    bool UpdateDept(QStringList& strText, const Shown& shown);
    bool UpdateTech(QStringList& strText, const Shown& shown);

    // 25-28: key look-ups, one row with the highest ID (null on an empty table)
    List FetchDeptID();
    List FetchLocationID();
    List FetchTicketID();
    List FetchTechID();

    // 29: existence checks, selectors 0 to 7; any other selector gives nullptr
    List VerifyData(qint16 intType, const QString& strDept = QString(),
                    const QString& strTech = QString());

    // The operator every write's history entry names (the program sets it at
    // start from the login; tests set their own).
    static void setOperatorName(const QString& name);

    // A ticket's history, newest first (ID, TicketID, ChangedAt, Operator,
    // DbUser, Action, Detail; History::entries reads it), whatever the
    // ticket's state, also once it is deleted.
    List LoadTicketHistory(const QString& strTicketID);
    // Who last wrote the ticket, when, and which fields: its newest entry;
    // none when it has none or the read failed (lastFailure() tells).
    std::optional<History::Entry> LastTicketChange(const QString& strTicketID);

    // 30: trims, removes NUL characters and doubles single quotes; the argument
    // keeps the untrimmed prepared text.
    QString StripTic(QString& strText);

    // Why the last operation failed: for a read that gave no list, the first
    // failure it met (error 91 without a connection); for a write, a delete or
    // a key look-up, what its box showed or it threw (3021 for a record
    // another desk deleted). nullptr after an operation that succeeded, a
    // declined delete, or a selector without a query.
    const AppError* lastFailure() const { return m_lastFailure.get(); }

    // The three members of the interface.
    std::unique_ptr<DbConnection> conDataBase;
    QString strConnect;  // names the database and the key setting, never the key
    QString strFunction; // the write operation that failed last

private:
    class Impl;
    friend class Impl;
    std::unique_ptr<AppError> m_lastFailure;
};
