#include "Jobs.h"

#include "Clock.h"
#include "DbConnection.h"
#include "Engine.h"
#include "EngineOps.h"
#include "History.h"
#include "MessageService.h"
#include "Schema.h"
#include "SearchIndex.h"
#include "ShownRow.h"
#include "SqlCipherConnection.h"
#include "Storage.h"
#include "Suggestions.h"
#include "Transaction.h"
#include "sql/HistoryStatements.h"
#include "sql/JobsStatements.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <dlfcn.h>
#include <limits>
#include <optional>
#include <utility>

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
    return Clock::current().now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// The columns UpdateTicket and CloseTicket set, in the order they bind them.
const QStringList& updatedColumns()
{
    static const QStringList columns{"Caller",  "Dept",     "Phone1", "Ext1",     "Email",  "Tech",
                                     "Problem", "Location", "Status", "Priority", "ModDate"};
    return columns;
}

// The columns a ticket's write as shown compares, in the order it binds them.
const QStringList& comparedTicketColumns()
{
    static const QStringList columns = [] {
        QStringList names;
        for (const ShownRow::Column& c : ShownRow::compared(ShownRow::Table::Tickets))
            names << QString::fromLatin1(c.name);
        return names;
    }();
    return columns;
}

// The columns AddTicket sets, in the order it binds them (the table's).
const QStringList& addedColumns()
{
    static const QStringList columns{"TicketID", "Caller", "Dept",    "Phone1", "Ext1",
                                     "Email",    "DateIn", "TimeIn",  "Tech",   "Problem",
                                     "Location", "Status", "Priority"};
    return columns;
}

const QStringList& closedColumns()
{
    static const QStringList columns{"Solution", "DateOut", "TimeOut", "Tech", "Status"};
    return columns;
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

// A record another desk deleted meanwhile.
AppError notFound()
{
    return AppError(AppError::NoCurrentRecord,
                    QStringLiteral("The record was not found. It may have been deleted already."));
}

void showLibraryError(const AppError& error, const QString& function)
{
    if (error.number() == AppError::ChangedMeanwhile) {
        // Not a fault: the operator is told what happened in plain words.
        MsgBox box;
        box.text = error.description();
        box.title = QString::fromLatin1(Jobs::Title);
        box.icon = MsgIcon::Exclamation;
        box.buttons = MsgButtons::Ok;
        box.defaultButton = MsgAnswer::Ok;
        MessageService::ask(box);
        return;
    }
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
    using Statement = Sql::JobsStatement;
    using Shown = Jobs::Shown;

    static const QString& sql(DbConnection& db, Statement id) { return Sql::sql(db.dialect(), id); }

    // Read cycle: every step runs even when an earlier one failed; nothing is
    // shown; no list when the query failed. The first failure is kept as the
    // reason (the later steps fail because of it), so that a caller can tell
    // an unreachable database from one without rows.
    static List read(Jobs& jobs, Statement id, const QVariantList& params = {})
    {
        return readCycle(jobs,
                         [&](DbConnection& db) { return fetchList(db, sql(db, id), params); });
    }

    template <typename Query> static List readCycle(Jobs& jobs, Query&& query)
    {
        jobs.m_lastFailure.reset();
        DbConnection* db = jobs.conDataBase.get();
        if (!db) {
            jobs.m_lastFailure = std::make_unique<AppError>(noConnection());
            return nullptr;
        }
        List list;
        bool clean = true;
        const auto failed = [&] {
            clean = false;
            if (!jobs.m_lastFailure)
                jobs.m_lastFailure =
                    std::make_unique<AppError>(AppError::from(std::current_exception()));
        };
        try {
            connect(*db);
        } catch (...) {
            failed();
        }
        {
            std::optional<Transaction> transaction;
            try {
                transaction.emplace(*db, Transaction::Kind::Read);
            } catch (...) {
                failed();
            }
            try {
                list = query(*db);
            } catch (...) {
                failed();
            }
            try {
                if (transaction)
                    transaction->commit();
                else
                    db->commit();
            } catch (...) {
                failed();
            }
        }
        release(*db, clean);
        if (list)
            jobs.m_lastFailure.reset();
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
    // is held), and lent to the process's other Jobs objects until this one's
    // next operation; closed after any failure, so the next operation starts
    // afresh.
    static void release(DbConnection& db, bool clean)
    {
        if (!clean || db.inTransaction())
            db.close();
        else
            db.lend();
    }

    // Write cycle. `body` runs the statements inside the open transaction and
    // answers false when nothing is to be written (roll back, no box). A
    // write of one ticket names it in `ticket`, which the body may fill.
    template <typename Prepare, typename Body>
    static bool write(Jobs& jobs, const QString& name, Prepare&& prepare, Body&& body,
                      const QString* ticket = nullptr)
    {
        jobs.m_lastFailure.reset();
        DbConnection* db = jobs.conDataBase.get();
        std::optional<Transaction> transaction;
        try {
            prepare();
            if (!db)
                throw noConnection();
            connect(*db);
            transaction.emplace(*db, Transaction::Kind::Write);
            const bool go = body(*db);
            if (go) {
                // Names another tool wrote meanwhile are keyed with this write's.
                Schema::fillNameKeys(*db);
                db->engine().announceWrite(*db, name, ticket ? *ticket : QString());
                transaction->commit();
                db->engine().writeCommitted(*db);
            } else {
                transaction->rollback();
            }
            transaction.reset();
            release(*db, true);
            return go;
        } catch (...) {
            reportFailure(jobs, db, transaction, name);
            return false;
        }
    }

    // The failure being handled, in the write path's forms: before the
    // transaction began it belongs to the caller and is thrown on; after, the
    // transaction is rolled back, the connection closed and the box shown.
    static void reportFailure(Jobs& jobs, DbConnection* db, std::optional<Transaction>& transaction,
                              const QString& name)
    {
        const AppError error = AppError::from(std::current_exception());
        jobs.m_lastFailure = std::make_unique<AppError>(error);
        if (!transaction) {
            if (db)
                db->close();
            throw error;
        }
        transaction.reset();
        db->close();
        jobs.strFunction = name;
        showLibraryError(error, jobs.strFunction);
    }

    static qint64 changedRows(DbConnection& db)
    {
        return db.execute(sql(db, Statement::ChangedRows)).rows.value(0).value(0).toLongLong();
    }

    // An update of a ticket that another desk deleted meanwhile is not done.
    static void requireChanged(DbConnection& db)
    {
        if (changedRows(db) == 0)
            throw notFound();
    }

    // What a record's writes compare, and how its row is read as it is now.
    struct Guarded
    {
        ShownRow::Table table;
        Statement read;
        Statement remove; // the delete as shown
    };

    static Guarded guardOf(ShownRow::Table table)
    {
        using T = ShownRow::Table;
        switch (table) {
        case T::Tickets:
            return {table, Statement::ReadTicket, Statement::DeleteShownTicket};
        case T::Techs:
            return {table, Statement::ReadTech, Statement::DeleteShownTech};
        case T::Depts:
            return {table, Statement::ReadDept, Statement::DeleteShownDept};
        case T::Locations:
            return {table, Statement::ReadLocation, Statement::DeleteShownLocation};
        case T::Config:
            break;
        }
        return {table, Statement::ReadConfig, Statement::ReadConfig};
    }

    // A write of a record as a window showed it changed nothing: the row as
    // it is now, read in the same transaction, tells why. Gone: 3021 as any
    // write; a ticket closed or any record changed: refused, naming when and
    // what.
    static void requireShown(DbConnection& db, ShownRow::Table table, const QString& key,
                             const Shown& shown)
    {
        if (changedRows(db) > 0)
            return;
        const List now = fetchList(db, sql(db, guardOf(table).read), {key});
        if (!now || now->isEmpty())
            throw notFound();
        const auto column = [&](const char* name) {
            const int at = now->columnIndex(QString::fromLatin1(name));
            return at < 0 ? QVariant() : now->at(0, at);
        };
        const bool ticket = table == ShownRow::Table::Tickets;
        const bool closed = ticket && column("Status").toString() == CLOSED;
        const QString who = ShownRow::lastChangedBy(db, table, key, closed);
        if (closed)
            throw AppError(AppError::ChangedMeanwhile,
                           ShownRow::closedText(
                               key, ShownRow::whenText(column("DateOut"), column("TimeOut")), who));
        const bool company = table == ShownRow::Table::Config;
        throw AppError(
            AppError::ChangedMeanwhile,
            ShownRow::changedText(
                company ? QStringLiteral("The company information") : key,
                ShownRow::whenText(column("ModDate")), ShownRow::differing(table, shown, *now), who,
                company  ? QStringLiteral("Reload shows it as it is now.")
                : ticket ? QStringLiteral("select the ticket again to see it as it is now.")
                         : QStringLiteral("select the record again to see it as it is now.")));
    }

    static void requireShownTicket(DbConnection& db, const QString& key, const Shown& shown)
    {
        requireShown(db, ShownRow::Table::Tickets, key, shown);
    }

    // The first statement of a reference update: as the window showed the
    // record when it hands one over, else as before.
    static void writeRecord(DbConnection& db, Statement plain, Statement guarded,
                            ShownRow::Table table, const QVariantList& values, const QString& key,
                            const Shown* shown, const QVariantList& compared)
    {
        if (!shown) {
            db.execute(sql(db, plain), values);
            return;
        }
        db.execute(sql(db, guarded), values + compared);
        requireShown(db, table, key, *shown);
    }

    static QVariantList comparedValues(ShownRow::Table table, const Shown* shown)
    {
        return shown ? ShownRow::values(table, *shown) : QVariantList();
    }

    static void showNotFound(Jobs& jobs, const QString& name)
    {
        jobs.strFunction = name;
        jobs.m_lastFailure = std::make_unique<AppError>(notFound());
        MsgBox box;
        box.text = jobs.m_lastFailure->description();
        box.title = QString::fromLatin1(Jobs::Title);
        box.icon = MsgIcon::Critical;
        box.buttons = MsgButtons::Ok;
        box.defaultButton = MsgAnswer::Ok;
        MessageService::ask(box);
    }

    // Whether the row of `key` is there, read in a short transaction of its
    // own. Failures take the write path's forms: before the transaction they
    // reach the caller, after it they are reported and answer nullopt.
    static std::optional<bool> exists(Jobs& jobs, const QString& name, Statement find,
                                      const QString& key)
    {
        jobs.m_lastFailure.reset();
        DbConnection* db = jobs.conDataBase.get();
        std::optional<Transaction> transaction;
        try {
            if (!db)
                throw noConnection();
            connect(*db);
            transaction.emplace(*db, Transaction::Kind::Read);
            const bool found = !db->execute(sql(*db, find), {key}).rows.isEmpty();
            transaction->commit();
            transaction.reset();
            release(*db, true);
            return found;
        } catch (...) {
            reportFailure(jobs, db, transaction, name);
            return std::nullopt;
        }
    }

    // The question is asked with no transaction open, so that no other desk
    // waits on the lock while the operator thinks: the row is looked up, the
    // operator asked, and only then is it deleted, in a short write of its
    // own. A row that is not there (or went meanwhile) is reported as not
    // found, and a delete that did not happen is not reported as done.
    static bool remove(Jobs& jobs, const QString& name, Statement find, Statement remove,
                       const QString& key, const QString& question, bool ticket,
                       const Shown* shown = nullptr,
                       ShownRow::Table table = ShownRow::Table::Tickets)
    {
        const std::optional<bool> there = exists(jobs, name, find, key);
        if (!there)
            return false;
        if (!*there) {
            showNotFound(jobs, name);
            return false;
        }
        if (!confirmDeletion(question))
            return false;
        bool found = true;
        const bool done = write(
            jobs, name, [] {},
            [&](DbConnection& db) {
                // The whole row as it stood, recorded once it is gone, so a
                // refused delete's question of who changed it meets the
                // other desk's entry, not this one.
                std::optional<History::Row> before;
                if (ticket)
                    before = History::ticketRow(db, key);
                if (shown) {
                    const Guarded guard = guardOf(table);
                    QVariantList values{key};
                    values << ShownRow::values(table, *shown);
                    db.execute(sql(db, guard.remove), values);
                    if (changedRows(db) == 0) {
                        const List now = fetchList(db, sql(db, guard.read), {key});
                        if (now && !now->isEmpty())
                            requireShown(db, table, key, *shown);
                    }
                } else {
                    db.execute(sql(db, remove), {key});
                }
                found = changedRows(db) > 0;
                if (!found)
                    return false;
                if (before)
                    History::recordDeleted(db, key, *before);
                if (ticket)
                    SearchIndex::flush(db);
                return true;
            },
            ticket ? &key : nullptr);
        if (!found)
            showNotFound(jobs, name);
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

    // The key a new ticket is stored under. Two desks that opened the window
    // together were shown the same next key; the second to save takes the
    // next one free. Runs inside the write transaction, which holds the write
    // lock from its start, so no other desk can take the same key meanwhile.
    static QString freeTicketKey(DbConnection& db, const QString& given)
    {
        auto taken = [&](const QString& key) {
            return !db.execute(sql(db, Statement::FindTicket), {key}).rows.isEmpty();
        };
        if (!taken(given))
            return given;
        qint64 number =
            db.execute(sql(db, Statement::HighestTicketNumber)).rows.value(0).value(0).toLongLong();
        QString key;
        do {
            if (number == std::numeric_limits<qint64>::max())
                throw AppError(AppError::ItemNotFound,
                               QStringLiteral("No ticket number follows %1.").arg(number));
            key = QStringLiteral("T-%1").arg(++number);
        } while (taken(key));
        return key;
    }

    static List fetchKey(Jobs& jobs, Statement id, const QString& function)
    {
        jobs.m_lastFailure.reset();
        DbConnection* db = jobs.conDataBase.get();
        if (!db) {
            jobs.m_lastFailure = std::make_unique<AppError>(noConnection());
            throw *jobs.m_lastFailure;
        }
        std::optional<Transaction> transaction;
        List list;
        try {
            connect(*db);
            transaction.emplace(*db, Transaction::Kind::Read);
            list = fetchList(*db, sql(*db, id));
            transaction->commit();
            transaction.reset();
            release(*db, true);
            QCoreApplication::processEvents();
            return list;
        } catch (...) {
            const AppError error = AppError::from(std::current_exception());
            jobs.m_lastFailure = std::make_unique<AppError>(error);
            const bool began = transaction.has_value();
            transaction.reset();
            if (!began || !list) {
                // Without a transaction or a list the failure path itself fails:
                // the failure reaches the caller.
                db->close();
                throw error;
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

    static bool updateTicket(Jobs& jobs, QStringList& strText, const Jobs::Shown* shown)
    {
        QVariantList compared;
        QString key;
        return Jobs::Impl::write(
            jobs, QStringLiteral("UpdateTicket"),
            [&] {
                Jobs::Impl::prepareTexts(jobs, strText, 9);
                if (shown)
                    compared = ShownRow::values(ShownRow::Table::Tickets, *shown);
            },
            [&](DbConnection& db) {
                using Impl = Jobs::Impl;
                key = Impl::stored(strText[0]).toString();
                // A write as shown applies only where the row still holds
                // the shown values of every column it sets but its time
                // stamp: those are the row as it stood.
                std::optional<History::Row> before;
                if (!shown)
                    before = History::ticketRow(db, key);
                QVariantList values = Impl::storedRange(strText, 1, 8);
                values << OPEN << Impl::stored(strText[9]) << nowText() << key;
                if (shown) {
                    db.execute(Impl::sql(db, Impl::Statement::UpdateShownTicket),
                               values + compared);
                    Impl::requireShownTicket(db, key, *shown);
                    before = History::written(comparedTicketColumns(), compared);
                } else {
                    db.execute(Impl::sql(db, Impl::Statement::UpdateTicket), values);
                    Impl::requireChanged(db);
                }
                History::recordChanges(db, key, History::Changed, before,
                                       History::written(updatedColumns(), values));
                SearchIndex::flush(db);
                return true;
            },
            &key);
    }

    static bool closeTicket(Jobs& jobs, QStringList& strText, QList<QDateTime>& datDate,
                            const Jobs::Shown* shown)
    {
        QVariantList compared;
        QString key;
        return Jobs::Impl::write(
            jobs, QStringLiteral("CloseTicket"),
            [&] {
                Jobs::Impl::requirePositions(datDate, 1);
                Jobs::Impl::prepareTexts(jobs, strText, 2);
                if (shown)
                    compared = ShownRow::values(ShownRow::Table::Tickets, *shown);
            },
            [&](DbConnection& db) {
                using Impl = Jobs::Impl;
                key = Impl::stored(strText[0]).toString();
                const QVariantList values = {Impl::stored(strText[1]),
                                             QVariant(datDate.value(0).date()),
                                             QVariant(minutesOnly(datDate.value(1).time())),
                                             Impl::stored(strText[2]),
                                             CLOSED,
                                             key};
                const auto before = History::ticketRow(db, key);
                if (shown) {
                    db.execute(Impl::sql(db, Impl::Statement::CloseShownTicket), values + compared);
                    Impl::requireShownTicket(db, key, *shown);
                } else {
                    db.execute(Impl::sql(db, Impl::Statement::CloseTicket), values);
                    Impl::requireChanged(db);
                }
                History::recordChanges(db, key, History::Closed, before,
                                       History::written(closedColumns(), values));
                SearchIndex::flush(db);
                return true;
            },
            &key);
    }
    static bool updateConfig(Jobs& jobs, QStringList& strText, const Shown* shown)
    {
        QVariantList compared;
        return write(
            jobs, QStringLiteral("UpdateConfig"),
            [&] {
                prepareTexts(jobs, strText, 8);
                compared = comparedValues(ShownRow::Table::Config, shown);
            },
            [&](DbConnection& db) {
                // A missing company row is created rather than losing the input.
                db.execute(sql(db, Statement::AddConfigRow));
                QVariantList values = storedRange(strText, 0, 8);
                values << nowText();
                writeRecord(db, Statement::UpdateConfig, Statement::UpdateShownConfig,
                            ShownRow::Table::Config, values, QStringLiteral("C0"), shown, compared);
                return true;
            });
    }

    static bool updateLocation(Jobs& jobs, QStringList& strText, const Shown* shown)
    {
        QVariantList compared;
        return write(
            jobs, QStringLiteral("UpdateLocation"),
            [&] {
                prepareTexts(jobs, strText, 12);
                compared = comparedValues(ShownRow::Table::Locations, shown);
            },
            [&](DbConnection& db) {
                const QString key = stored(strText[0]).toString();
                QVariantList values = storedRange(strText, 1, 11);
                values << key;
                writeRecord(db, Statement::UpdateLocation, Statement::UpdateShownLocation,
                            ShownRow::Table::Locations, values, key, shown, compared);
                History::recordRename(db, QStringLiteral("Location"), stored(strText[12]),
                                      stored(strText[1]));
                db.execute(sql(db, Statement::RenameLocationInOpenTickets),
                           {stored(strText[1]), nowText(), stored(strText[12])});
                return true;
            });
    }

    static bool updateDept(Jobs& jobs, QStringList& strText, const Shown* shown)
    {
        QVariantList compared;
        return write(
            jobs, QStringLiteral("UpdateDept"),
            [&] {
                prepareTexts(jobs, strText, 8);
                compared = comparedValues(ShownRow::Table::Depts, shown);
            },
            [&](DbConnection& db) {
                const QString key = stored(strText[0]).toString();
                QVariantList values = storedRange(strText, 1, 7);
                values << nowText() << key;
                writeRecord(db, Statement::UpdateDept, Statement::UpdateShownDept,
                            ShownRow::Table::Depts, values, key, shown, compared);
                History::recordRename(db, QStringLiteral("Dept"), stored(strText[8]),
                                      stored(strText[1]));
                db.execute(sql(db, Statement::RenameDeptInOpenTickets),
                           {stored(strText[1]), nowText(), stored(strText[8])});
                return true;
            });
    }

    static bool updateTech(Jobs& jobs, QStringList& strText, const Shown* shown)
    {
        QVariantList compared;
        return write(
            jobs, QStringLiteral("UpdateTech"),
            [&] {
                prepareTexts(jobs, strText, 9);
                compared = comparedValues(ShownRow::Table::Techs, shown);
            },
            [&](DbConnection& db) {
                const QString key = stored(strText[0]).toString();
                QVariantList values = storedRange(strText, 1, 8);
                values << nowText() << key;
                writeRecord(db, Statement::UpdateTech, Statement::UpdateShownTech,
                            ShownRow::Table::Techs, values, key, shown, compared);
                History::recordRename(db, QStringLiteral("Tech"), stored(strText[9]),
                                      stored(strText[3]));
                db.execute(sql(db, Statement::RenameTechInOpenTickets),
                           {stored(strText[3]), nowText(), stored(strText[9])});
                return true;
            });
    }
};

Jobs::Jobs()
{
    strConnect = QStringLiteral("Provider=SQLCipher;Data Source=%1;Key Setting=%2 [Database] "
                                "Password;Persist Security Info=False;")
                     .arg(QDir::toNativeSeparators(databasePath()),
                          QDir::toNativeSeparators(settingsPath()));
    auto refuse = [](const QString& text) {
        MsgBox box;
        box.text = text;
        box.title = QString::fromLatin1(Title);
        box.icon = MsgIcon::Critical;
        MessageService::ask(box);
    };
    // A setting or a server that fails says what is wrong in its own words;
    // only the embedded file "cannot be found".
    bool file = true;
    try {
        const Engine::Setting setting = Engine::read(settingsPath());
        file = setting.kind == Engine::Kind::SqlCipher;
        if (!file)
            strConnect =
                QStringLiteral("Provider=PostgreSQL;Connection=%1;").arg(setting.connection);
    } catch (...) {
        refuse(AppError::from(std::current_exception()).description());
        return;
    }
    try {
        conDataBase = makeConfiguredConnection(programFolder(), Storage::KeptPageCacheKiB, true);
    } catch (...) {
        conDataBase.reset();
        refuse(file ? QStringLiteral("The database cannot be found!  If the database has been "
                                     "moved or renamed it must be relocated back to the original "
                                     "installation folder! ")
                    : AppError::from(std::current_exception()).description());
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

void Jobs::closeKeptConnections()
{
    closeLentConnections();
}

// ---- reads

Jobs::List Jobs::LoadConfig()
{
    return Impl::read(*this, Impl::Statement::LoadConfig);
}

Jobs::List Jobs::LoadDepartments()
{
    return Impl::read(*this, Impl::Statement::LoadDepartments);
}

Jobs::List Jobs::LoadTechs()
{
    return Impl::read(*this, Impl::Statement::LoadTechs);
}

Jobs::List Jobs::LoadLocations()
{
    return Impl::read(*this, Impl::Statement::LoadLocations);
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

Jobs::List Jobs::SuggestTickets(const QString& strProblem)
{
    return Impl::readCycle(*this, [&](DbConnection& db) {
        Recordset::Builder builder;
        Suggestions::similar(db, strProblem, Suggestions::MostTickets, builder);
        return builder.finish();
    });
}

Jobs::List Jobs::NearWords(const QString& strWord)
{
    return Impl::readCycle(*this, [&](DbConnection& db) {
        Recordset::Builder builder;
        builder.setColumns({QStringLiteral("Word"), QStringLiteral("Tickets")});
        for (const Suggestions::Correction& c :
             Suggestions::closeWords(db, strWord, Suggestions::MostWords)) {
            builder.addText(c.word);
            builder.addInteger(c.tickets);
            builder.endRow();
        }
        return builder.finish();
    });
}

bool Jobs::SearchProblem(const QString& strProblem, RowStream& out)
{
    const QString pattern = QLatin1Char('%') + strProblem + QLatin1Char('%');
    return Impl::readCycle(*this, [&](DbConnection& db) {
               Recordset::Builder builder;
               builder.streamTo(out);
               SearchIndex::search(db, pattern, builder);
               return builder.finish();
           }) != nullptr;
}

Jobs::List Jobs::LoadClosedTickets()
{
    return Impl::read(*this, Impl::Statement::LoadClosedTickets);
}

Jobs::List Jobs::LoadSolutions()
{
    return Impl::read(*this, Impl::Statement::LoadSolutions);
}

Jobs::List Jobs::LoadOpenTickets()
{
    return Impl::readCycle(*this, [](DbConnection& db) {
        Recordset::Builder builder;
        db.fetch(Impl::sql(db, Impl::Statement::LoadOpenTickets), {}, builder);
        db.engine().orderOpenTickets(builder);
        return builder.finish();
    });
}

// ---- ticket writes

bool Jobs::AddTicket(QStringList& strText, QList<QDateTime>& datDate)
{
    QString key;
    const bool saved = Impl::write(
        *this, QStringLiteral("AddTicket"),
        [&] {
            Impl::requirePositions(datDate, 1);
            Impl::prepareTexts(*this, strText, 9);
        },
        [&](DbConnection& db) {
            key = Impl::freeTicketKey(db, Impl::stored(strText[0]).toString());
            const QDateTime dateIn = datDate.value(0);
            const QDateTime timeIn = datDate.value(1);
            QVariantList values = Impl::storedRange(strText, 0, 5);
            values[0] = key;
            values << QVariant(dateIn.date()) << QVariant(minutesOnly(timeIn.time()))
                   << Impl::stored(strText[6]) << Impl::stored(strText[7])
                   << Impl::stored(strText[8]) << OPEN << Impl::stored(strText[9]);
            db.execute(Impl::sql(db, Impl::Statement::AddTicket), values);
            History::recordOpened(db, key, History::written(addedColumns(), values));
            SearchIndex::flush(db);
            return true;
        },
        &key);
    // The caller learns the key the ticket was stored under.
    if (saved && key != Impl::stored(strText[0]).toString())
        strText[0] = key;
    return saved;
}

bool Jobs::UpDateTicket(QStringList& strText)
{
    return Impl::updateTicket(*this, strText, nullptr);
}

bool Jobs::UpDateTicket(QStringList& strText, const Shown& shown)
{
    return Impl::updateTicket(*this, strText, &shown);
}

bool Jobs::CloseTicket(QStringList& strText, QList<QDateTime>& datDate)
{
    return Impl::closeTicket(*this, strText, datDate, nullptr);
}

bool Jobs::CloseTicket(QStringList& strText, QList<QDateTime>& datDate, const Shown& shown)
{
    return Impl::closeTicket(*this, strText, datDate, &shown);
}

Jobs::List Jobs::LoadTicket(const QString& strTicketID)
{
    return Impl::read(*this, Impl::Statement::ReadTicket, {strTicketID});
}

bool Jobs::DeleteOpenTicket(const QString& strTicketID)
{
    return Impl::remove(*this, QStringLiteral("DeleteOpenTicket"), Impl::Statement::FindTicket,
                        Impl::Statement::DeleteTicket, strTicketID,
                        QStringLiteral("Delete this Open Ticket?"), true);
}

bool Jobs::DeleteTicket(const QString& strTicketID)
{
    return Impl::remove(*this, QStringLiteral("DeleteTicket"), Impl::Statement::FindTicket,
                        Impl::Statement::DeleteTicket, strTicketID,
                        QStringLiteral("Delete this Ticket?"), true);
}

bool Jobs::DeleteTicket(const QString& strTicketID, const Shown& shown)
{
    return Impl::remove(*this, QStringLiteral("DeleteTicket"), Impl::Statement::FindTicket,
                        Impl::Statement::DeleteTicket, strTicketID,
                        QStringLiteral("Delete this Ticket?"), true, &shown);
}

bool Jobs::DeleteClosedTicket(const QString& strTicketID)
{
    return Impl::remove(*this, QStringLiteral("DeleteClosedTicket"), Impl::Statement::FindTicket,
                        Impl::Statement::DeleteTicket, strTicketID,
                        QStringLiteral("Delete this Closed Ticket?"), true);
}

// ---- reference-data writes

bool Jobs::DeleteTech(const QString& strID)
{
    return Impl::remove(*this, QStringLiteral("DeleteTech"), Impl::Statement::FindTech,
                        Impl::Statement::DeleteTech, strID,
                        QStringLiteral("Delete this Technician?"), false);
}

bool Jobs::DeleteTech(const QString& strID, const Shown& shown)
{
    return Impl::remove(
        *this, QStringLiteral("DeleteTech"), Impl::Statement::FindTech, Impl::Statement::DeleteTech,
        strID, QStringLiteral("Delete this Technician?"), false, &shown, ShownRow::Table::Techs);
}

bool Jobs::DeleteDept(const QString& strID)
{
    return Impl::remove(*this, QStringLiteral("DeleteDept"), Impl::Statement::FindDept,
                        Impl::Statement::DeleteDept, strID,
                        QStringLiteral("Delete this Deptartment?"), false);
}

bool Jobs::DeleteDept(const QString& strID, const Shown& shown)
{
    return Impl::remove(
        *this, QStringLiteral("DeleteDept"), Impl::Statement::FindDept, Impl::Statement::DeleteDept,
        strID, QStringLiteral("Delete this Deptartment?"), false, &shown, ShownRow::Table::Depts);
}

bool Jobs::DeleteLocation(const QString& strID)
{
    return Impl::remove(*this, QStringLiteral("DeleteLocation"), Impl::Statement::FindLocation,
                        Impl::Statement::DeleteLocation, strID,
                        QStringLiteral("Delete this Location?"), false);
}

bool Jobs::DeleteLocation(const QString& strID, const Shown& shown)
{
    return Impl::remove(*this, QStringLiteral("DeleteLocation"), Impl::Statement::FindLocation,
                        Impl::Statement::DeleteLocation, strID,
                        QStringLiteral("Delete this Location?"), false, &shown,
                        ShownRow::Table::Locations);
}

bool Jobs::UpdateConfig(QStringList& strText)
{
    return Impl::updateConfig(*this, strText, nullptr);
}

bool Jobs::UpdateConfig(QStringList& strText, const Shown& shown)
{
    // A company row missing when the window read it has nothing to compare.
    return Impl::updateConfig(*this, strText, shown.isEmpty() ? nullptr : &shown);
}

bool Jobs::AddDept(QStringList& strText)
{
    return Impl::write(
        *this, QStringLiteral("AddDept"), [&] { Impl::prepareTexts(*this, strText, 7); },
        [&](DbConnection& db) {
            QVariantList values = Impl::storedRange(strText, 0, 7);
            values << nowText();
            db.execute(Impl::sql(db, Impl::Statement::AddDept), values);
            return true;
        });
}

bool Jobs::AddLocation(QStringList& strText)
{
    return Impl::write(
        *this, QStringLiteral("AddLocation"), [&] { Impl::prepareTexts(*this, strText, 11); },
        [&](DbConnection& db) {
            db.execute(Impl::sql(db, Impl::Statement::AddLocation),
                       Impl::storedRange(strText, 0, 11));
            return true;
        });
}

bool Jobs::UpdateLocation(QStringList& strText)
{
    return Impl::updateLocation(*this, strText, nullptr);
}

bool Jobs::UpdateLocation(QStringList& strText, const Shown& shown)
{
    return Impl::updateLocation(*this, strText, &shown);
}

bool Jobs::UpdateDept(QStringList& strText)
{
    return Impl::updateDept(*this, strText, nullptr);
}

bool Jobs::UpdateDept(QStringList& strText, const Shown& shown)
{
    return Impl::updateDept(*this, strText, &shown);
}

bool Jobs::AddTech(QStringList& strText)
{
    return Impl::write(
        *this, QStringLiteral("AddTech"), [&] { Impl::prepareTexts(*this, strText, 8); },
        [&](DbConnection& db) {
            QVariantList values = Impl::storedRange(strText, 0, 8);
            values << nowText();
            db.execute(Impl::sql(db, Impl::Statement::AddTech), values);
            return true;
        });
}

bool Jobs::UpdateTech(QStringList& strText)
{
    return Impl::updateTech(*this, strText, nullptr);
}

bool Jobs::UpdateTech(QStringList& strText, const Shown& shown)
{
    return Impl::updateTech(*this, strText, &shown);
}

// ---- key look-ups: from the highest number ever handed out, so that a deleted
// newest record's number and key never come back

Jobs::List Jobs::FetchDeptID()
{
    return Impl::fetchKey(*this, Impl::Statement::HighestDeptNumber, QStringLiteral("FetchDeptID"));
}

Jobs::List Jobs::FetchLocationID()
{
    return Impl::fetchKey(*this, Impl::Statement::HighestLocationNumber,
                          QStringLiteral("FetchLocationID"));
}

Jobs::List Jobs::FetchTicketID()
{
    return Impl::fetchKey(*this, Impl::Statement::HighestTicketNumber,
                          QStringLiteral("FetchTicketID"));
}

Jobs::List Jobs::FetchTechID()
{
    return Impl::fetchKey(*this, Impl::Statement::HighestTechNumber, QStringLiteral("FetchTechID"));
}

// ---- the tickets' history

void Jobs::setOperatorName(const QString& name)
{
    History::setOperatorName(name);
}

Jobs::List Jobs::LoadTicketHistory(const QString& strTicketID)
{
    return Impl::readCycle(*this, [&](DbConnection& db) {
        return fetchList(db, Sql::sql(db.dialect(), Sql::HistoryStatement::TicketHistory),
                         {strTicketID});
    });
}

std::optional<History::Entry> Jobs::LastTicketChange(const QString& strTicketID)
{
    const List list = Impl::readCycle(*this, [&](DbConnection& db) {
        return fetchList(db, Sql::sql(db.dialect(), Sql::HistoryStatement::LastEntry),
                         {strTicketID});
    });
    if (!list)
        return std::nullopt;
    const QList<History::Entry> entries = History::entries(*list);
    if (entries.isEmpty())
        return std::nullopt;
    return entries.constFirst();
}

// ---- existence checks and quoting

Jobs::List Jobs::VerifyData(qint16 intType, const QString& strDept, const QString& strTech)
{
    using S = Impl::Statement;
    switch (intType) {
    case 0:
        return Impl::read(*this, S::VerifyTickets);
    case 1:
        return Impl::read(*this, S::VerifyOpenTickets);
    case 2:
        return Impl::read(*this, S::VerifyClosedTicket);
    case 3:
        return Impl::read(*this, S::VerifyTechs);
    case 4:
        return Impl::read(*this, S::VerifyDeptTickets, {strDept});
    case 5:
        return Impl::read(*this, S::VerifyTechTickets, {strTech});
    case 6:
        return Impl::read(*this, S::VerifyDepts);
    case 7:
        return Impl::read(*this, S::VerifyLocations);
    default:
        m_lastFailure.reset();
        return nullptr;
    }
}

QString Jobs::StripTic(QString& strText)
{
    // One pass: every single quote doubled once, every NUL dropped. A text
    // with neither is left alone, so the common case copies nothing.
    const QChar quote = QLatin1Char('\'');
    const QChar nul = QChar(u'\0');
    const qsizetype quotes = strText.count(quote);
    if (quotes > 0 || strText.contains(nul)) {
        QString prepared(strText.size() + quotes, Qt::Uninitialized);
        QChar* out = prepared.data();
        for (const QChar c : std::as_const(strText)) {
            if (c == nul)
                continue;
            *out++ = c;
            if (c == quote)
                *out++ = quote;
        }
        prepared.truncate(out - prepared.constData());
        strText = std::move(prepared);
    }
    qsizetype first = 0, last = strText.size();
    while (first < last && strText.at(first) == QLatin1Char(' '))
        ++first;
    while (last > first && strText.at(last - 1) == QLatin1Char(' '))
        --last;
    return strText.mid(first, last - first);
}
