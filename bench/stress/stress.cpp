// Several desks on one database: N processes, each one desk with one Jobs
// object kept for its whole run, add, update, close and search tickets at the
// same time, on one embedded file or on one server database. Every failed
// call (a false answer, a missing list, an exception or any error box) is
// counted. Desks add under the key the new-ticket window would show (the
// highest plus one), so they keep meeting on the same next key; the component
// must give way to the next free one. At the end every ticket a desk wrote
// must be there once, with its last update and status.
//
//   corvane_stress [--desks 4] [--operations 2000] [--seed 1]
//                  [--engine sqlcipher | --engine postgresql --connection "<libpq>"
//                   | --folder <program folder>]
//
// With no engine given, a new embedded installation in a temporary folder.
// With --engine postgresql, the server database named by the libpq string
// (its schema laid when missing); with --folder, whatever engine the folder's
// corvane.ini names. Tickets already there are left alone and not counted.
// Exits 0 only when there was no failed call, no lost write and no key twice.
#include "Engine.h"
#include "Installation.h"
#include "Jobs.h"
#include "MessageService.h"
#include "PgConnection.h"
#include "PgSchema.h"
#include "SqlCipherConnection.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

namespace {

// Counts the component's error boxes; answers each with its default button.
class CountingMessages final : public MessageService
{
public:
    MsgAnswer show(const MsgBox& box) override
    {
        if (box.icon == MsgIcon::Critical) {
            ++errors;
            ++byText[QString(box.text).replace(QLatin1String("\r\n"), QLatin1String(" / "))];
        }
        return box.defaultButton;
    }
    int errors = 0;
    QHash<QString, int> byText;
};

// What a desk believes it left in the database for one of its tickets.
struct Written
{
    QString status;
    QString problem;
};

// A word found only in one ticket of one run: searching for it finds that
// ticket alone, and another run on the same database never meets it.
QString marker(const QString& run, int desk, int op)
{
    return QStringLiteral("zq%1d%2n%3x").arg(run).arg(desk).arg(op);
}

QStringList ticketText(const QString& key, int op, const QString& tech, const QString& problem,
                       const char* priority)
{
    return {key,
            QStringLiteral("Caller %1").arg(op),
            QStringLiteral("Accounting"),
            QStringLiteral("613-555-0100"),
            QStringLiteral("12"),
            QStringLiteral("caller@example.com"),
            tech,
            problem,
            QStringLiteral("Main Campus"),
            QString::fromLatin1(priority)};
}

// One desk. Prints its figures on the first line, then one line per ticket it
// wrote: key, status and problem, separated by tabs.
int runDesk(const QString& folder, const QString& run, int desk, int operations, quint32 seed)
{
    Jobs::setProgramFolder(folder);
    Jobs jobs;
    CountingMessages messages;
    MessageService::install(&messages);

    int calls = 0;
    int failed = 0;
    int unseen = 0;  // a ticket of its own that a read of the desk did not find
    int movedOn = 0; // tickets saved under another key than the one shown
    auto count = [&](bool ok) {
        ++calls;
        failed += ok ? 0 : 1;
        return ok;
    };
    QHash<QString, Written> mine;
    QStringList open;
    QList<std::pair<QString, QString>> closed; // key and its marker
    std::mt19937 random(seed * 1000u + quint32(desk));
    auto pick = [&](qsizetype n) { return qsizetype(random() % quint32(n)); };
    const QString techs[] = {QStringLiteral("Anna Abbott"), QStringLiteral("Brian Bauer")};

    for (int op = 0; op < operations; ++op) {
        const int roll = int(random() % 100);
        try {
            if (open.isEmpty() || roll < 35) {
                // As the new-ticket window does: the next key shown, then Save.
                qint64 next = 1;
                if (const Jobs::List highest = jobs.FetchTicketID(); count(highest != nullptr)) {
                    const QVariant v = highest->value(QStringLiteral("NewTicketID"));
                    next = v.isNull() ? 1 : v.toLongLong() + 1;
                }
                const QString problem = QStringLiteral("Printer on floor %1 prints blank pages %2")
                                            .arg(op % 9)
                                            .arg(marker(run, desk, op));
                const QString shown = QStringLiteral("T-%1").arg(next);
                QStringList text = ticketText(shown, op, techs[op % 2], problem, "HIGH");
                const QDateTime now = QDateTime::currentDateTime();
                QList<QDateTime> dates{now, now};
                if (count(jobs.AddTicket(text, dates))) {
                    if (mine.contains(text[0])) {
                        std::fprintf(stderr, "desk %d: key %s given twice\n", desk,
                                     qPrintable(text[0]));
                        ++failed;
                    }
                    movedOn += text[0] == shown ? 0 : 1;
                    mine.insert(text[0], {QStringLiteral("OPEN"), problem});
                    open << text[0];
                }
            } else if (roll < 60) {
                const QString key = open[pick(open.size())];
                const QString problem = QStringLiteral("Updated at operation %1: %2")
                                            .arg(op)
                                            .arg(mine[key].problem.section(QLatin1Char(' '), -1));
                QStringList text = ticketText(key, op, techs[(op + 1) % 2], problem, "LOW");
                if (count(jobs.UpDateTicket(text)))
                    mine[key].problem = problem;
            } else if (roll < 75) {
                const qsizetype at = pick(open.size());
                const QString key = open[at];
                QStringList text{key, QStringLiteral("Replaced the fuser"), techs[op % 2]};
                const QDateTime now = QDateTime::currentDateTime();
                QList<QDateTime> dates{now, now};
                if (count(jobs.CloseTicket(text, dates))) {
                    mine[key].status = QStringLiteral("CLOSED");
                    open.removeAt(at);
                    closed.append({key, mine[key].problem.section(QLatin1Char(' '), -1)});
                }
            } else if (roll < 90) {
                // A closed ticket of this desk is found by its own word, alone;
                // before there is one, a word common to every desk.
                if (closed.isEmpty()) {
                    count(jobs.SearchProblem(QStringLiteral("blank")) != nullptr);
                } else {
                    const auto& [key, word] = closed[pick(closed.size())];
                    const Jobs::List found = jobs.SearchProblem(word);
                    if (count(found != nullptr) &&
                        (found->rowCount() != 1 ||
                         found->at(0, found->columnIndex(QStringLiteral("TicketID"))).toString() !=
                             key))
                        ++unseen;
                }
            } else {
                const Jobs::List list = jobs.LoadOpenTickets();
                if (count(list != nullptr)) {
                    QSet<QString> there;
                    const int column = list->columnIndex(QStringLiteral("TicketID"));
                    for (int r = 0; r < list->rowCount(); ++r)
                        there.insert(list->at(r, column).toString());
                    for (const QString& key : open)
                        unseen += there.contains(key) ? 0 : 1;
                }
            }
        } catch (const AppError& e) {
            count(false);
            std::fprintf(stderr, "desk %d: %d  %s\n", desk, e.number(),
                         qPrintable(e.description()));
        }
    }
    MessageService::install(nullptr);
    for (auto it = messages.byText.cbegin(); it != messages.byText.cend(); ++it)
        std::fprintf(stderr, "desk %d: %d times the box \"%s\"\n", desk, it.value(),
                     qPrintable(it.key()));
    std::printf("%d %d %d %d %d\n", calls, failed, messages.errors, unseen, movedOn);
    for (auto it = mine.cbegin(); it != mine.cend(); ++it)
        std::printf("%s\t%s\t%s\n", qPrintable(it.key()), qPrintable(it->status),
                    qPrintable(it->problem));
    return 0;
}

struct Outcome
{
    int calls = 0;
    int failedCalls = 0;
    int errorBoxes = 0;
    int unseen = 0;
    int movedOn = 0;
    int lostWrites = 0;
    int doubledKeys = 0;
    int tickets = 0;
    bool abnormal = false;
    bool integrity = true;
    qint64 ms = 0;
};

// Every ticket in the database, read through the component: key, status and
// problem; keys met twice are counted.
QHash<QString, Written> everyTicket(const QString& folder, int* doubled)
{
    Jobs::setProgramFolder(folder);
    Jobs jobs;
    QHash<QString, Written> all;
    for (const Jobs::List& list : {jobs.LoadOpenTickets(), jobs.LoadClosedTickets()}) {
        if (!list) {
            std::fprintf(stderr, "the tickets could not be read back\n");
            *doubled += 1;
            continue;
        }
        const int key = list->columnIndex(QStringLiteral("TicketID"));
        const int status = list->columnIndex(QStringLiteral("Status"));
        const int problem = list->columnIndex(QStringLiteral("Problem"));
        for (int r = 0; r < list->rowCount(); ++r) {
            const QString k = list->at(r, key).toString();
            if (all.contains(k))
                ++*doubled;
            all.insert(k, {list->at(r, status).toString(), list->at(r, problem).toString()});
        }
    }
    return all;
}

Outcome runAll(const QString& folder, int desks, int operations, quint32 seed)
{
    Outcome out;
    // Tells this run's tickets from those of earlier runs on the same database.
    const QString run = QString::number(QDateTime::currentMSecsSinceEpoch() % 100000000, 36);
    QElapsedTimer clock;
    clock.start();
    std::vector<std::unique_ptr<QProcess>> processes;
    for (int d = 0; d < desks; ++d) {
        auto p = std::make_unique<QProcess>();
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--desk"), folder, run, QString::number(d),
                  QString::number(operations), QString::number(seed)});
        processes.push_back(std::move(p));
    }
    QHash<QString, std::pair<int, Written>> written; // key: desk and what it wrote
    for (int d = 0; d < desks; ++d) {
        QProcess& p = *processes[size_t(d)];
        p.waitForFinished(-1);
        const QList<QByteArray> lines = p.readAllStandardOutput().split('\n');
        const QList<QByteArray> figures = lines.value(0).trimmed().split(' ');
        if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0 || figures.size() != 5) {
            std::fprintf(stderr, "desk %d ended abnormally\n", d);
            out.abnormal = true;
            continue;
        }
        out.calls += figures[0].toInt();
        out.failedCalls += figures[1].toInt();
        out.errorBoxes += figures[2].toInt();
        out.unseen += figures[3].toInt();
        out.movedOn += figures[4].toInt();
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QList<QByteArray> cells = lines[i].split('\t');
            if (cells.size() != 3)
                continue;
            const QString key = QString::fromUtf8(cells[0]);
            if (written.contains(key)) {
                std::fprintf(stderr, "key %s saved by desks %d and %d\n", qPrintable(key),
                             written[key].first, d);
                ++out.doubledKeys;
            }
            written.insert(key, {d, {QString::fromUtf8(cells[1]), QString::fromUtf8(cells[2])}});
        }
    }
    out.ms = clock.elapsed();
    out.tickets = int(written.size());

    const QHash<QString, Written> stored = everyTicket(folder, &out.doubledKeys);
    for (auto it = written.cbegin(); it != written.cend(); ++it) {
        const auto there = stored.constFind(it.key());
        if (there == stored.cend() || there->status != it->second.status ||
            there->problem != it->second.problem) {
            if (out.lostWrites < 3)
                std::fprintf(stderr, "lost: %s %s \"%s\"\n", qPrintable(it.key()),
                             qPrintable(it->second.status), qPrintable(it->second.problem));
            ++out.lostWrites;
        }
    }

    if (Engine::read(QDir(folder).filePath(QStringLiteral("corvane.ini"))).kind ==
        Engine::Kind::SqlCipher) {
        auto db = makeSqlCipherConnection(QDir(folder).filePath(QStringLiteral("mdb/tessaly.db")),
                                          QDir(folder).filePath(QStringLiteral("corvane.ini")));
        db->open();
        out.integrity = db->execute(QStringLiteral("PRAGMA integrity_check"), {})
                            .rows.value(0)
                            .value(0)
                            .toString() == QLatin1String("ok");
        db->close();
    }
    return out;
}

// A program folder whose setting names the server database; its schema is
// laid when the database has none.
bool prepareServerFolder(const QString& folder, const QString& connection)
{
    QFile ini(QDir(folder).filePath(QStringLiteral("corvane.ini")));
    if (!ini.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    ini.write("[Database]\nEngine=postgresql\nConnection=" + connection.toUtf8() + '\n');
    ini.close();
    ini.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    auto db = makePostgresConnection(connection);
    db->open();
    try {
        PgSchema::check(*db);
    } catch (const AppError&) {
        PgSchema::create(*db);
    }
    db->close();
    return true;
}

int usage()
{
    std::fprintf(stderr,
                 "usage: corvane_stress [--desks N] [--operations N] [--seed N]\n"
                 "                      [--engine sqlcipher | --engine postgresql --connection "
                 "\"<libpq string>\" | --folder DIR]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 7 && args[1] == QLatin1String("--desk"))
        return runDesk(args[2], args[3], args[4].toInt(), args[5].toInt(), args[6].toUInt());

    int desks = 4;
    int operations = 2000;
    quint32 seed = 1;
    QString engine = QStringLiteral("sqlcipher");
    QString connection;
    QString folder;
    for (int i = 1; i < args.size(); i += 2) {
        if (i + 1 >= args.size())
            return usage();
        const QString& name = args[i];
        const QString& value = args[i + 1];
        if (name == QLatin1String("--desks"))
            desks = value.toInt();
        else if (name == QLatin1String("--operations"))
            operations = value.toInt();
        else if (name == QLatin1String("--seed"))
            seed = value.toUInt();
        else if (name == QLatin1String("--engine"))
            engine = value.toLower();
        else if (name == QLatin1String("--connection"))
            connection = value;
        else if (name == QLatin1String("--folder"))
            folder = value;
        else
            return usage();
    }
    if (desks < 1 || operations < 1 ||
        (engine != QLatin1String("sqlcipher") && engine != QLatin1String("postgresql")) ||
        (engine == QLatin1String("postgresql") && connection.isEmpty() && folder.isEmpty()))
        return usage();

    QTemporaryDir temporary;
    try {
        if (folder.isEmpty()) {
            folder = temporary.path();
            QString error;
            if (!temporary.isValid())
                throw AppError(75, QStringLiteral("no temporary folder"));
            if (engine == QLatin1String("postgresql")) {
                if (!prepareServerFolder(folder, connection))
                    throw AppError(75, QStringLiteral("cannot write the setting file"));
            } else if (!Installation::create(folder, &error)) {
                throw AppError(75, error);
            }
        }
        Engine::read(QDir(folder).filePath(QStringLiteral("corvane.ini")));
    } catch (const AppError& e) {
        std::fprintf(stderr, "cannot prepare the database: %s\n", qPrintable(e.description()));
        return 1;
    }

    const Outcome o = runAll(folder, desks, operations, seed);
    const bool good = !o.abnormal && o.failedCalls == 0 && o.errorBoxes == 0 && o.unseen == 0 &&
                      o.lostWrites == 0 && o.doubledKeys == 0 && o.integrity;
    std::printf("%-6s %-10s %-8s %-8s %-8s %-7s %-7s %-7s %-6s %-8s %-9s %-9s %-8s\n", "desks",
                "operations", "calls", "tickets", "moved on", "failed", "boxes", "unseen", "lost",
                "doubled", "integrity", "seconds", "ops/s");
    const double seconds = double(o.ms) / 1000.0;
    std::printf("%-6d %-10d %-8d %-8d %-8d %-7d %-7d %-7d %-6d %-8d %-9s %-9.1f %-8.0f\n", desks,
                operations, o.calls, o.tickets, o.movedOn, o.failedCalls, o.errorBoxes, o.unseen,
                o.lostWrites, o.doubledKeys, o.integrity ? "ok" : "FAILED", seconds,
                seconds > 0 ? double(desks) * operations / seconds : 0.0);
    std::printf("%s\n", good ? "PASSED" : "FAILED");
    return good ? 0 : 1;
}
