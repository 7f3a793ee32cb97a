#include "Jobs.h"

#include "Database.h"
#include "MessageService.h"
#include "Schema.h"
#include "SearchIndex.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <dlfcn.h>

namespace {

QString& folderOverride()
{
    static QString folder;
    return folder;
}

// The folder of the library file itself, where the installation lives.
QString libraryFolder()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&libraryFolder), &info) && info.dli_fname)
        return QFileInfo(QFile::decodeName(info.dli_fname)).absolutePath();
    return QCoreApplication::applicationDirPath();
}

const QString OPEN = QStringLiteral("OPEN");
const QString CLOSED = QStringLiteral("CLOSED");

QString nowText()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// A call's time of day: hours and minutes, seconds zero.
QTime minutesOnly(const QTime& t)
{
    return t.isValid() ? QTime(t.hour(), t.minute()) : QTime();
}

Jobs::List fetchList(DbConnection& db, const QString& sql, const QVariantList& params = {})
{
    Recordset::Builder builder;
    db.fetch(sql, params, builder);
    return builder.finish();
}

AppError noConnection()
{
    return AppError(AppError::ObjectNotSet,
                    QStringLiteral("Object variable or With block variable not set"));
}

void showLibraryError(const AppError& error, const QString& function)
{
    MsgBox box;
    box.text = QStringLiteral("ERROR # %1\r\n\r\n%2\r\nIn the Dynamic Link Library\r\nFunction: %3")
                   .arg(error.number())
                   .arg(error.description(), function);
    box.title = QString::fromLatin1(Jobs::Title);
    box.icon = MsgIcon::Critical;
    box.buttons = MsgButtons::Ok;
    box.defaultButton = MsgAnswer::Ok;
    MessageService::ask(box);
}

bool confirmDeletion(const QString& question)
{
    MsgBox box;
    box.text = question + QStringLiteral("\r\n\r\nOnce deleted it can't be recovered!");
    box.title = QStringLiteral("** WARNING **");
    box.icon = MsgIcon::Question;
    box.buttons = MsgButtons::YesNo;
    box.defaultButton = MsgAnswer::No;
    return MessageService::ask(box) == MsgAnswer::Yes;
}

} // namespace

// The per-call cycles, kept out of the public header.
class Jobs::Impl
{
public:
    // Read cycle: every step runs even when an earlier one failed; nothing is
    // reported; no list when the query failed.
    static List read(Jobs& jobs, const QString& sql, const QVariantList& params = {})
    {
        return readCycle(jobs, [&](DbConnection& db) { return fetchList(db, sql, params); });
    }

    template <typename Query> static List readCycle(Jobs& jobs, Query&& query)
    {
        DbConnection* db = jobs.conDataBase.get();
        if (!db)
            return nullptr;
        List list;
        bool clean = true;
        try {
            connect(*db);
        } catch (...) {
            clean = false;
        }
        try {
            db->begin();
        } catch (...) {
            clean = false;
        }
        try {
            list = query(*db);
        } catch (...) {
            clean = false;
        }
        try {
            db->commit();
        } catch (...) {
            clean = false;
        }
        release(*db, clean);
        return list;
    }

    // The connection of the last operation serves the next one while it still
    // reaches the same database file with the same key setting and holds no
    // transaction; otherwise it is opened afresh (the key read again), and an
    // open that fails takes the operation's failure path.
    static void connect(DbConnection& db)
    {
        if (db.isOpen()) {
            if (!db.inTransaction() && db.isCurrent())
                return;
            db.close();
        }
        db.open();
    }

    // Kept after an operation that ended cleanly (no transaction, so no lock,
    // is held); closed after any failure, so the next operation starts afresh.
    static void release(DbConnection& db, bool clean)
    {
        if (!clean || db.inTransaction())
            db.close();
    }

    // Write cycle. `body` runs the statements inside the open transaction and
    // answers false when the operator declined (roll back, no box).
    template <typename Prepare, typename Body>
    static bool write(Jobs& jobs, const QString& name, Prepare&& prepare, Body&& body)
    {
        DbConnection* db = jobs.conDataBase.get();
        bool began = false;
        try {
            prepare();
            if (!db)
                throw noConnection();
            connect(*db);
            db->beginWrite();
            began = true;
            const bool go = body(*db);
            if (!go) {
                db->rollback();
                release(*db, true);
                return false;
            }
            db->commit();
            release(*db, true);
            return true;
        } catch (...) {
            const AppError error = AppError::from(std::current_exception());
            if (!began) {
                // Nothing to roll back: the failure belongs to the caller.
                if (db)
                    db->close();
                throw error;
            }
            try {
                db->rollback();
            } catch (...) {
            }
            db->close();
            jobs.strFunction = name;
            showLibraryError(error, jobs.strFunction);
            return false;
        }
    }

    // An update of a ticket that another desk deleted meanwhile is not done.
    static void requireChanged(DbConnection& db)
    {
        if (db.execute(QStringLiteral("SELECT changes()")).rows.value(0).value(0).toLongLong() == 0)
            throw AppError(AppError::NoCurrentRecord,
                           QStringLiteral("The record was not found. It may have been deleted "
                                          "already."));
    }

    // A delete that matched no row asks nothing and is not reported as done.
    static bool remove(Jobs& jobs, const QString& name, const QString& sql, const QString& key,
                       const QString& question, bool ticket)
    {
        bool found = true;
        const bool done = write(
            jobs, name, [] {},
            [&](DbConnection& db) {
                db.execute(sql, {key});
                found = db.execute(QStringLiteral("SELECT changes()"))
                            .rows.value(0)
                            .value(0)
                            .toLongLong() > 0;
                if (!found)
                    return false;
                if (ticket)
                    SearchIndex::flush(db);
                return confirmDeletion(question);
            });
        if (!found) {
            jobs.strFunction = name;
            MsgBox box;
            box.text =
                QStringLiteral("The record was not found. It may have been deleted already.");
            box.title = QString::fromLatin1(Jobs::Title);
            box.icon = MsgIcon::Critical;
            box.buttons = MsgButtons::Ok;
            box.defaultButton = MsgAnswer::Ok;
            MessageService::ask(box);
        }
        return done;
    }

    // An array shorter than the positions an operation reads is a bad argument:
    // it fails before the transaction, nothing is padded or written.
    template <typename List> static void requirePositions(const List& list, int last)
    {
        if (list.size() <= last)
            throw AppError(9, QStringLiteral("Subscript out of range"));
    }

    // Prepares positions 0..last with StripTic, storing each back.
    static void prepareTexts(Jobs& jobs, QStringList& text, int last)
    {
        requirePositions(text, last);
        for (int i = 0; i <= last; ++i)
            text[i] = jobs.StripTic(text[i]);
    }

    // The value stored for a prepared text: the caller's array holds it with
    // single quotes doubled; the database keeps it as typed.
    static QVariant stored(const QString& prepared)
    {
        QString value = prepared;
        value.replace(QStringLiteral("''"), QStringLiteral("'"));
        return value;
    }

    static QVariantList storedRange(const QStringList& text, int first, int last)
    {
        QVariantList values;
        for (int i = first; i <= last; ++i)
            values << stored(text[i]);
        return values;
    }

    static List fetchKey(Jobs& jobs, const QString& sql, const QString& function)
    {
        DbConnection* db = jobs.conDataBase.get();
        if (!db)
            throw noConnection();
        bool began = false;
        List list;
        try {
            connect(*db);
            db->begin();
            began = true;
            list = fetchList(*db, sql);
            db->commit();
            release(*db, true);
            QCoreApplication::processEvents();
            return list;
        } catch (...) {
            const AppError error = AppError::from(std::current_exception());
            if (!began || !list) {
                // Without a transaction or a list the failure path itself fails:
                // the failure reaches the caller.
                db->close();
                throw error;
            }
            try {
                db->rollback();
            } catch (...) {
            }
            db->close();
            MsgBox box;
            box.text = QStringLiteral("DLL Error %1  -  %2  In %3 Function")
                           .arg(error.number())
                           .arg(error.description(), function);
            box.title = QString::fromLatin1(Jobs::Title);
            box.icon = MsgIcon::Critical;
            MessageService::ask(box);
            return list;
        }
    }
};

Jobs::Jobs()
{
    strConnect = QStringLiteral("Provider=SQLCipher;Data Source=%1;Key Setting=%2 [Database] "
                                "Password;Persist Security Info=False;")
                     .arg(QDir::toNativeSeparators(databasePath()),
                          QDir::toNativeSeparators(settingsPath()));
    try {
        conDataBase = makeSqlCipherConnection(databasePath(), settingsPath(), false,
                                              Storage::CipherPageSize, Storage::KeptPageCacheKiB);
    } catch (...) {
        conDataBase.reset();
        MsgBox box;
        box.text = QStringLiteral(
            "The database cannot be found!  If the database has been moved or renamed it must be "
            "relocated back to the original installation folder! ");
        box.title = QString::fromLatin1(Title);
        box.icon = MsgIcon::Critical;
        MessageService::ask(box);
    }
}

Jobs::~Jobs() = default;

void Jobs::setProgramFolder(const QString& folder)
{
    folderOverride() = folder;
}

QString Jobs::programFolder()
{
    return folderOverride().isEmpty() ? libraryFolder() : folderOverride();
}

QString Jobs::databasePath()
{
    return QDir(programFolder()).filePath(QStringLiteral("mdb/tessaly.db"));
}

QString Jobs::settingsPath()
{
    return QDir(programFolder()).filePath(QStringLiteral("corvane.ini"));
}

// ---- reads

Jobs::List Jobs::LoadConfig()
{
    return Impl::read(*this, QStringLiteral("SELECT * FROM tblConfig;"));
}

Jobs::List Jobs::LoadDepartments()
{
    return Impl::read(*this, QStringLiteral("SELECT * FROM tblDepts;"));
}

Jobs::List Jobs::LoadTechs()
{
    return Impl::read(*this, QStringLiteral("SELECT * FROM tblTechs;"));
}

Jobs::List Jobs::LoadLocations()
{
    return Impl::read(*this, QStringLiteral("SELECT * FROM tblLocations;"));
}

Jobs::List Jobs::SearchProblem(const QString& strProblem)
{
    const QString pattern = QLatin1Char('%') + strProblem + QLatin1Char('%');
    return Impl::readCycle(*this, [&](DbConnection& db) {
        Recordset::Builder builder;
        SearchIndex::search(db, pattern, builder);
        return builder.finish();
    });
}

Jobs::List Jobs::LoadClosedTickets()
{
    return Impl::read(*this, QStringLiteral("SELECT * FROM tblTickets WHERE Status = 'CLOSED';"));
}

Jobs::List Jobs::LoadSolutions()
{
    return Impl::read(*this,
                      QStringLiteral("SELECT TicketID,Caller,Dept,Problem,Solution,Location,DateIn,"
                                     "TimeIn,Tech FROM tblTickets WHERE Status = 'CLOSED' ORDER BY "
                                     "Dept COLLATE NAMES,DateIn,TimeIn;"));
}

Jobs::List Jobs::LoadOpenTickets()
{
    return Impl::read(
        *this,
        QStringLiteral(
            "SELECT * FROM tblTickets WHERE Status = 'OPEN' ORDER BY DateIn,Dept COLLATE NAMES;"));
}

// ---- ticket writes

bool Jobs::AddTicket(QStringList& strText, QList<QDateTime>& datDate)
{
    return Impl::write(
        *this, QStringLiteral("AddTicket"),
        [&] {
            Impl::requirePositions(datDate, 1);
            Impl::prepareTexts(*this, strText, 9);
        },
        [&](DbConnection& db) {
            const QDateTime dateIn = datDate.value(0);
            const QDateTime timeIn = datDate.value(1);
            QVariantList values = Impl::storedRange(strText, 0, 5);
            values << QVariant(dateIn.date()) << QVariant(minutesOnly(timeIn.time()))
                   << Impl::stored(strText[6]) << Impl::stored(strText[7])
                   << Impl::stored(strText[8]) << OPEN << Impl::stored(strText[9]);
            db.execute(QStringLiteral("INSERT INTO tblTickets (TicketID,Caller,Dept,Phone1,Ext1,"
                                      "Email,DateIn,TimeIn,Tech,Problem,Location,Status,Priority) "
                                      "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?);"),
                       values);
            SearchIndex::flush(db);
            return true;
        });
}

bool Jobs::UpDateTicket(QStringList& strText)
{
    return Impl::write(
        *this, QStringLiteral("UpdateTicket"), [&] { Impl::prepareTexts(*this, strText, 9); },
        [&](DbConnection& db) {
            QVariantList values = Impl::storedRange(strText, 1, 8);
            values << OPEN << Impl::stored(strText[9]) << nowText() << Impl::stored(strText[0]);
            db.execute(QStringLiteral("UPDATE tblTickets SET Caller=?,Dept=?,Phone1=?,Ext1=?,"
                                      "Email=?,Tech=?,Problem=?,Location=?,Status=?,Priority=?,"
                                      "ModDate=? WHERE TicketID=?;"),
                       values);
            Impl::requireChanged(db);
            SearchIndex::flush(db);
            return true;
        });
}

bool Jobs::CloseTicket(QStringList& strText, QList<QDateTime>& datDate)
{
    return Impl::write(
        *this, QStringLiteral("CloseTicket"),
        [&] {
            Impl::requirePositions(datDate, 1);
            Impl::prepareTexts(*this, strText, 2);
        },
        [&](DbConnection& db) {
            db.execute(QStringLiteral("UPDATE tblTickets SET Solution=?,DateOut=?,TimeOut=?,Tech=?,"
                                      "Status=? WHERE TicketID=?;"),
                       {Impl::stored(strText[1]), QVariant(datDate.value(0).date()),
                        QVariant(minutesOnly(datDate.value(1).time())), Impl::stored(strText[2]),
                        CLOSED, Impl::stored(strText[0])});
            Impl::requireChanged(db);
            SearchIndex::flush(db);
            return true;
        });
}

bool Jobs::DeleteOpenTicket(const QString& strTicketID)
{
    return Impl::remove(*this, QStringLiteral("DeleteOpenTicket"),
                        QStringLiteral("DELETE FROM tblTickets WHERE TicketID=?;"), strTicketID,
                        QStringLiteral("Delete this Open Ticket?"), true);
}

bool Jobs::DeleteTicket(const QString& strTicketID)
{
    return Impl::remove(*this, QStringLiteral("DeleteTicket"),
                        QStringLiteral("DELETE FROM tblTickets WHERE TicketID=?;"), strTicketID,
                        QStringLiteral("Delete this Ticket?"), true);
}

bool Jobs::DeleteClosedTicket(const QString& strTicketID)
{
    return Impl::remove(*this, QStringLiteral("DeleteClosedTicket"),
                        QStringLiteral("DELETE FROM tblTickets WHERE TicketID=?;"), strTicketID,
                        QStringLiteral("Delete this Closed Ticket?"), true);
}

// ---- reference-data writes

bool Jobs::DeleteTech(const QString& strID)
{
    return Impl::remove(*this, QStringLiteral("DeleteTech"),
                        QStringLiteral("DELETE FROM tblTechs WHERE TechID=?;"), strID,
                        QStringLiteral("Delete this Technician?"), false);
}

bool Jobs::DeleteDept(const QString& strID)
{
    return Impl::remove(*this, QStringLiteral("DeleteDept"),
                        QStringLiteral("DELETE FROM tblDepts WHERE DeptID=?;"), strID,
                        QStringLiteral("Delete this Deptartment?"), false);
}

bool Jobs::DeleteLocation(const QString& strID)
{
    return Impl::remove(*this, QStringLiteral("DeleteLocation"),
                        QStringLiteral("DELETE FROM tblLocations WHERE LocationID=?;"), strID,
                        QStringLiteral("Delete this Location?"), false);
}

bool Jobs::UpdateConfig(QStringList& strText)
{
    return Impl::write(
        *this, QStringLiteral("UpdateConfig"), [&] { Impl::prepareTexts(*this, strText, 8); },
        [&](DbConnection& db) {
            // A missing company row is created rather than losing the input.
            db.execute(QStringLiteral("INSERT OR IGNORE INTO tblConfig (ConfigID) VALUES ('C0');"));
            QVariantList values = Impl::storedRange(strText, 0, 8);
            values << nowText();
            db.execute(
                QStringLiteral("UPDATE tblConfig SET Company=?,Add1=?,Add2=?,City=?,State=?,"
                               "Zip=?,Phone1=?,Email=?,URL=?,ModDate=? WHERE ConfigID='C0';"),
                values);
            return true;
        });
}

bool Jobs::AddDept(QStringList& strText)
{
    return Impl::write(
        *this, QStringLiteral("AddDept"), [&] { Impl::prepareTexts(*this, strText, 7); },
        [&](DbConnection& db) {
            QVariantList values = Impl::storedRange(strText, 0, 7);
            values << nowText();
            db.execute(QStringLiteral("INSERT INTO tblDepts (DeptID,Dept,DeptNo,Location,Phone1,"
                                      "Ext1,Email,Contact,AddDate) VALUES (?,?,?,?,?,?,?,?,?);"),
                       values);
            return true;
        });
}

bool Jobs::AddLocation(QStringList& strText)
{
    return Impl::write(
        *this, QStringLiteral("AddLocation"), [&] { Impl::prepareTexts(*this, strText, 11); },
        [&](DbConnection& db) {
            db.execute(QStringLiteral("INSERT INTO tblLocations (LocationID,Location,Add1,Add2,"
                                      "City,State,Zip,Phone1,Ext1,Contact,Email,URL) VALUES "
                                      "(?,?,?,?,?,?,?,?,?,?,?,?);"),
                       Impl::storedRange(strText, 0, 11));
            return true;
        });
}

bool Jobs::UpdateLocation(QStringList& strText)
{
    return Impl::write(
        *this, QStringLiteral("UpdateLocation"), [&] { Impl::prepareTexts(*this, strText, 12); },
        [&](DbConnection& db) {
            QVariantList values = Impl::storedRange(strText, 1, 11);
            values << Impl::stored(strText[0]);
            db.execute(QStringLiteral("UPDATE tblLocations SET Location=?,Add1=?,Add2=?,City=?,"
                                      "State=?,Zip=?,Phone1=?,Ext1=?,Contact=?,Email=?,URL=? "
                                      "WHERE LocationID=?;"),
                       values);
            db.execute(QStringLiteral("UPDATE tblTickets SET Location=?,ModDate=? WHERE "
                                      "Status='OPEN' AND Location=?;"),
                       {Impl::stored(strText[1]), nowText(), Impl::stored(strText[12])});
            return true;
        });
}

bool Jobs::UpdateDept(QStringList& strText)
{
    return Impl::write(
        *this, QStringLiteral("UpdateDept"), [&] { Impl::prepareTexts(*this, strText, 8); },
        [&](DbConnection& db) {
            QVariantList values = Impl::storedRange(strText, 1, 7);
            values << nowText() << Impl::stored(strText[0]);
            db.execute(QStringLiteral("UPDATE tblDepts SET Dept=?,DeptNo=?,Location=?,Phone1=?,"
                                      "Ext1=?,Email=?,Contact=?,ModDate=? WHERE DeptID=?;"),
                       values);
            db.execute(QStringLiteral("UPDATE tblTickets SET Dept=?,ModDate=? WHERE "
                                      "Status='OPEN' AND Dept=?;"),
                       {Impl::stored(strText[1]), nowText(), Impl::stored(strText[8])});
            return true;
        });
}

bool Jobs::AddTech(QStringList& strText)
{
    return Impl::write(
        *this, QStringLiteral("AddTech"), [&] { Impl::prepareTexts(*this, strText, 8); },
        [&](DbConnection& db) {
            QVariantList values = Impl::storedRange(strText, 0, 8);
            values << nowText();
            db.execute(QStringLiteral("INSERT INTO tblTechs (TechID,FName,LName,Tech,Location,"
                                      "Phone1,Ext1,Email,Dept,AddDate) VALUES "
                                      "(?,?,?,?,?,?,?,?,?,?);"),
                       values);
            return true;
        });
}

bool Jobs::UpdateTech(QStringList& strText)
{
    return Impl::write(
        *this, QStringLiteral("UpdateTech"), [&] { Impl::prepareTexts(*this, strText, 9); },
        [&](DbConnection& db) {
            QVariantList values = Impl::storedRange(strText, 1, 8);
            values << nowText() << Impl::stored(strText[0]);
            db.execute(QStringLiteral("UPDATE tblTechs SET FName=?,LName=?,Tech=?,Location=?,"
                                      "Phone1=?,Ext1=?,Email=?,Dept=?,ModDate=? WHERE TechID=?;"),
                       values);
            db.execute(QStringLiteral("UPDATE tblTickets SET Tech=?,ModDate=? WHERE "
                                      "Status='OPEN' AND Tech=?;"),
                       {Impl::stored(strText[3]), nowText(), Impl::stored(strText[9])});
            return true;
        });
}

// ---- key look-ups: from the highest number ever handed out, so that a deleted
// newest record's number and key never come back

Jobs::List Jobs::FetchDeptID()
{
    return Impl::fetchKey(
        *this, Schema::highestNumberQuery(QStringLiteral("tblDepts"), QStringLiteral("NewDeptID")),
        QStringLiteral("FetchDeptID"));
}

Jobs::List Jobs::FetchLocationID()
{
    return Impl::fetchKey(
        *this,
        Schema::highestNumberQuery(QStringLiteral("tblLocations"), QStringLiteral("NewLocationID")),
        QStringLiteral("FetchLocationID"));
}

Jobs::List Jobs::FetchTicketID()
{
    return Impl::fetchKey(
        *this,
        Schema::highestNumberQuery(QStringLiteral("tblTickets"), QStringLiteral("NewTicketID")),
        QStringLiteral("FetchTicketID"));
}

Jobs::List Jobs::FetchTechID()
{
    return Impl::fetchKey(
        *this, Schema::highestNumberQuery(QStringLiteral("tblTechs"), QStringLiteral("NewTechID")),
        QStringLiteral("FetchTechID"));
}

// ---- existence checks and quoting

Jobs::List Jobs::VerifyData(qint16 intType, const QString& strDept, const QString& strTech)
{
    switch (intType) {
    case 0:
        return Impl::read(*this, QStringLiteral("SELECT TicketID FROM tblTickets;"));
    case 1:
        return Impl::read(*this,
                          QStringLiteral("SELECT TicketID FROM tblTickets WHERE Status = 'OPEN';"));
    case 2:
        // Its callers ask only whether a closed ticket exists: the first one
        // found answers that without reading the whole history.
        return Impl::read(
            *this,
            QStringLiteral("SELECT TicketID FROM tblTickets WHERE Status = 'CLOSED' LIMIT 1;"));
    case 3:
        return Impl::read(*this, QStringLiteral("SELECT TechID FROM tblTechs;"));
    case 4:
        return Impl::read(*this, QStringLiteral("SELECT TicketID FROM tblTickets WHERE Dept = ?;"),
                          {strDept});
    case 5:
        return Impl::read(*this, QStringLiteral("SELECT TicketID FROM tblTickets WHERE Tech = ?;"),
                          {strTech});
    case 6:
        return Impl::read(*this, QStringLiteral("SELECT DeptID FROM tblDepts;"));
    case 7:
        return Impl::read(*this, QStringLiteral("SELECT LocationID FROM tblLocations;"));
    default:
        return nullptr;
    }
}

QString Jobs::StripTic(QString& strText)
{
    // Double every single quote once, searching on behind the inserted one.
    qsizetype pos = strText.indexOf(QLatin1Char('\''));
    while (pos >= 0 && pos < strText.size()) {
        strText.insert(pos + 1, QLatin1Char('\''));
        pos = strText.indexOf(QLatin1Char('\''), pos + 2);
    }
    strText.remove(QChar(u'\0'));
    qsizetype first = 0, last = strText.size();
    while (first < last && strText[first] == QLatin1Char(' '))
        ++first;
    while (last > first && strText[last - 1] == QLatin1Char(' '))
        --last;
    return strText.mid(first, last - first);
}
