// Several desks on the same tickets: N processes, each one desk, repeatedly
// show one of the shared tickets (read it as a window does) and save a change
// of their own to it, handing the component the row as shown. Every save must
// either apply to the ticket as that desk saw it or be refused with the
// changed-at-another-desk box; no applied save may be overwritten unseen.
//
//   corvane_stress_shared [--desks 4] [--operations 500] [--tickets 50] [--seed 1]
//                         [--engine sqlcipher | --engine postgresql --connection "<libpq>"]
//
// Each save writes a value found in no other save into the extension: the
// applied saves of a ticket must then form one chain, each seeing the value
// the one before it wrote, from the ticket's first value to its final row.
// The ticket's history must hold exactly that chain after its opening, one
// entry a save, in order, each naming the desk that applied it and the
// extension alone. Exits 0 only when all of it holds, for every ticket, with
// no failed call.
#include "Engine.h"
#include "History.h"
#include "Installation.h"
#include "Jobs.h"
#include "MessageService.h"
#include "PgConnection.h"
#include "PgSchema.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <iterator>
#include <memory>
#include <random>
#include <vector>

namespace {

const char* const Columns[] = {"TicketID", "Caller", "Dept",    "Phone1",   "Ext1",
                               "Email",    "Tech",   "Problem", "Location", "Priority"};

// Counts refusals and every other box (a fault); answers with the default.
class CountingMessages final : public MessageService
{
public:
    MsgAnswer show(const MsgBox& box) override
    {
        // "... at another desk [by NAME] since you opened it ..."
        if (box.text.contains(QLatin1String("at another desk")) &&
            box.text.contains(QLatin1String("since you opened it")))
            ++refusals;
        else
            ++others;
        return box.defaultButton;
    }
    int refusals = 0;
    int others = 0;
};

QString keyOf(int ticket)
{
    return QStringLiteral("T-%1").arg(ticket + 1);
}

QString deskName(int desk)
{
    return QStringLiteral("Desk %1").arg(desk);
}

// A shared ticket as it is added, the extension "0".
QStringList firstText(int ticket)
{
    return {keyOf(ticket),
            QStringLiteral("Caller %1").arg(ticket),
            QStringLiteral("Accounting"),
            QStringLiteral("613-555-0100"),
            QStringLiteral("0"),
            QStringLiteral("caller@example.com"),
            QStringLiteral("Anna Abbott"),
            QStringLiteral("Shared problem %1").arg(ticket),
            QStringLiteral("Main Campus"),
            QStringLiteral("HIGH")};
}

// One applied save as its desk logged it.
struct Save
{
    QString seen;
    QString wrote;
    int desk = 0;
};

// Whether the ticket's history, newest first, holds exactly `chain` (oldest
// first) after this run's opening of the ticket: one entry a save, in order,
// naming its desk and changing the extension alone from what the save saw to
// what it wrote. A server database keeps the entries of earlier runs' tickets
// of the same keys before their openings.
QString historyFault(const QList<History::Entry>& newestFirst, const QList<Save>& chain)
{
    QList<History::Entry> run;
    bool opened = false;
    for (const History::Entry& e : newestFirst) {
        if (e.action == QLatin1String(History::Opened)) {
            opened = true;
            break;
        }
        run.prepend(e);
    }
    if (!opened)
        return QStringLiteral("no opening");
    if (run.size() != chain.size())
        return QStringLiteral("%1 entries after the opening for %2 applied saves")
            .arg(run.size())
            .arg(chain.size());
    for (qsizetype i = 0; i < run.size(); ++i) {
        const History::Entry& e = run.at(i);
        const Save& save = chain.at(i);
        const bool extensionAlone = e.fields.size() == 1 &&
                                    e.fields.constFirst().name == QLatin1String("Ext1") &&
                                    e.fields.constFirst().before.toString() == save.seen &&
                                    e.fields.constFirst().after.toString() == save.wrote;
        if (e.action != QLatin1String(History::Changed) || !extensionAlone ||
            e.operatorName != deskName(save.desk))
            return QStringLiteral("entry %1 is not the save %2 -> %3 of %4")
                .arg(i + 1)
                .arg(save.seen, save.wrote, deskName(save.desk));
    }
    return {};
}

// One desk. Prints its figures on the first line, then one line per applied
// save: key, the extension it saw, the extension it wrote.
int runDesk(const QString& folder, int desk, int operations, int tickets, quint32 seed)
{
    Jobs::setProgramFolder(folder);
    Jobs::setOperatorName(deskName(desk));
    Jobs jobs;
    CountingMessages messages;
    MessageService::install(&messages);
    std::mt19937 random(seed * 1000u + quint32(desk));
    int failed = 0;
    int refused = 0;
    QStringList applied;
    for (int op = 0; op < operations; ++op) {
        const QString key = keyOf(int(random() % quint32(tickets)));
        try {
            const Jobs::List row = jobs.LoadTicket(key);
            if (!row || row->rowCount() != 1) {
                ++failed;
                continue;
            }
            Jobs::Shown shown;
            for (int c = 0; c < row->columnCount(); ++c)
                shown.insert(row->columns().at(c), row->at(0, c));
            QStringList text;
            for (const char* column : Columns)
                text << shown.value(QString::fromLatin1(column)).toString();
            const QString seen = text[4];
            text[4] = QStringLiteral("d%1n%2").arg(desk).arg(op);
            const QString wrote = text[4];
            // The operator types for a moment: other desks save meanwhile.
            QThread::usleep(random() % 1500);
            if (jobs.UpDateTicket(text, shown)) {
                applied << key + QLatin1Char('\t') + seen + QLatin1Char('\t') + wrote;
            } else if (jobs.lastFailure() &&
                       jobs.lastFailure()->number() == AppError::ChangedMeanwhile) {
                ++refused;
            } else {
                ++failed;
            }
        } catch (const AppError& e) {
            ++failed;
            std::fprintf(stderr, "desk %d: %d  %s\n", desk, e.number(),
                         qPrintable(e.description()));
        }
    }
    MessageService::install(nullptr);
    if (messages.refusals != refused)
        failed += 1; // a refusal without its box, or a box without one
    std::printf("%d %d %d\n", failed + messages.others, refused, int(applied.size()));
    for (const QString& line : applied)
        std::printf("%s\n", qPrintable(line));
    return 0;
}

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
    // The shared tickets start afresh on every run.
    db->execute(QStringLiteral("DELETE FROM \"tblTickets\""));
    db->close();
    return true;
}

// The shared tickets, each with the extension "0".
bool addTickets(const QString& folder, int tickets)
{
    Jobs::setProgramFolder(folder);
    Jobs jobs;
    for (int t = 0; t < tickets; ++t) {
        QStringList text = firstText(t);
        const QDateTime now = QDateTime::currentDateTime();
        QList<QDateTime> dates{now, now};
        if (!jobs.AddTicket(text, dates) || text[0] != keyOf(t))
            return false;
    }
    return true;
}

int usage()
{
    std::fprintf(stderr, "usage: corvane_stress_shared [--desks N] [--operations N] [--tickets N] "
                         "[--seed N] [--engine sqlcipher | --engine postgresql --connection "
                         "\"<libpq string>\"]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 7 && args[1] == QLatin1String("--desk"))
        return runDesk(args[2], args[3].toInt(), args[4].toInt(), args[5].toInt(),
                       args[6].toUInt());

    int desks = 4, operations = 500, tickets = 50;
    quint32 seed = 1;
    QString engine = QStringLiteral("sqlcipher");
    QString connection;
    for (int i = 1; i < args.size(); i += 2) {
        if (i + 1 >= args.size())
            return usage();
        const QString& name = args[i];
        const QString& value = args[i + 1];
        if (name == QLatin1String("--desks"))
            desks = value.toInt();
        else if (name == QLatin1String("--operations"))
            operations = value.toInt();
        else if (name == QLatin1String("--tickets"))
            tickets = value.toInt();
        else if (name == QLatin1String("--seed"))
            seed = value.toUInt();
        else if (name == QLatin1String("--engine"))
            engine = value.toLower();
        else if (name == QLatin1String("--connection"))
            connection = value;
        else
            return usage();
    }
    if (desks < 1 || operations < 1 || tickets < 1 ||
        (engine != QLatin1String("sqlcipher") && engine != QLatin1String("postgresql")) ||
        (engine == QLatin1String("postgresql") && connection.isEmpty()))
        return usage();

    QTemporaryDir temporary;
    const QString folder = temporary.path();
    try {
        QString error;
        if (!temporary.isValid())
            throw AppError(75, QStringLiteral("no temporary folder"));
        if (engine == QLatin1String("postgresql")) {
            if (!prepareServerFolder(folder, connection))
                throw AppError(75, QStringLiteral("cannot write the setting file"));
        } else if (!Installation::create(folder, &error)) {
            throw AppError(75, error);
        }
        if (!addTickets(folder, tickets))
            throw AppError(75, QStringLiteral("the shared tickets could not be added"));
    } catch (const AppError& e) {
        std::fprintf(stderr, "cannot prepare the database: %s\n", qPrintable(e.description()));
        return 1;
    }

    QElapsedTimer clock;
    clock.start();
    std::vector<std::unique_ptr<QProcess>> processes;
    for (int d = 0; d < desks; ++d) {
        auto p = std::make_unique<QProcess>();
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--desk"), folder, QString::number(d), QString::number(operations),
                  QString::number(tickets), QString::number(seed)});
        processes.push_back(std::move(p));
    }
    int failed = 0, refused = 0, applied = 0;
    bool abnormal = false;
    // Per ticket: the extension each applied save saw, to that save.
    QHash<QString, QHash<QString, Save>> next;
    int lost = 0;
    for (int d = 0; d < desks; ++d) {
        QProcess& p = *processes[size_t(d)];
        p.waitForFinished(-1);
        const QList<QByteArray> lines = p.readAllStandardOutput().split('\n');
        const QList<QByteArray> figures = lines.value(0).trimmed().split(' ');
        if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0 || figures.size() != 3) {
            std::fprintf(stderr, "desk %d ended abnormally\n", d);
            abnormal = true;
            continue;
        }
        failed += figures[0].toInt();
        refused += figures[1].toInt();
        applied += figures[2].toInt();
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QList<QByteArray> cells = lines[i].split('\t');
            if (cells.size() != 3)
                continue;
            QHash<QString, Save>& chain = next[QString::fromUtf8(cells[0])];
            const QString seen = QString::fromUtf8(cells[1]);
            // Two applied saves of one value seen: the later overwrote the other.
            if (chain.contains(seen))
                ++lost;
            chain.insert(seen, Save{seen, QString::fromUtf8(cells[2]), d});
        }
    }
    const qint64 ms = clock.elapsed();

    // Each ticket's chain from its first value must take in every applied save
    // and end at the row as stored, which is the ticket as added with the
    // last save's extension; its history must hold the same chain.
    Jobs::setProgramFolder(folder);
    Jobs jobs;
    int wrongRows = 0;
    int wrongHistories = 0;
    for (int t = 0; t < tickets; ++t) {
        const QString key = keyOf(t);
        const QHash<QString, Save> links = next.value(key);
        QList<Save> chain;
        QString value = QStringLiteral("0");
        while (links.contains(value) && chain.size() <= links.size()) {
            chain << links.value(value);
            value = chain.constLast().wrote;
        }
        if (chain.size() != links.size())
            ++lost;
        QStringList expected = firstText(t);
        expected[4] = value;
        const Jobs::List row = jobs.LoadTicket(key);
        bool same = row && row->rowCount() == 1 &&
                    row->text(QStringLiteral("Status")) == QLatin1String("OPEN");
        for (int c = 0; same && c < int(std::size(Columns)); ++c)
            same = row->text(QString::fromLatin1(Columns[c])) == expected.at(c);
        if (!same) {
            if (wrongRows < 3)
                std::fprintf(stderr, "%s: the row is not the last applied save (%s)\n",
                             qPrintable(key), qPrintable(value));
            ++wrongRows;
        }
        const Jobs::List history = jobs.LoadTicketHistory(key);
        const QString fault = history ? historyFault(History::entries(*history), chain)
                                      : QStringLiteral("the history could not be read");
        if (!fault.isEmpty()) {
            if (wrongHistories < 3)
                std::fprintf(stderr, "%s: the history is not the applied saves: %s\n",
                             qPrintable(key), qPrintable(fault));
            ++wrongHistories;
        }
    }
    const bool good =
        !abnormal && failed == 0 && lost == 0 && wrongRows == 0 && wrongHistories == 0;
    std::printf("%-6s %-10s %-8s %-8s %-8s %-7s %-6s %-6s %-8s %-9s %-8s\n", "desks", "operations",
                "tickets", "applied", "refused", "failed", "lost", "wrong", "history", "seconds",
                "saves/s");
    const double seconds = double(ms) / 1000.0;
    std::printf("%-6d %-10d %-8d %-8d %-8d %-7d %-6d %-6d %-8d %-9.1f %-8.0f\n", desks, operations,
                tickets, applied, refused, failed, lost, wrongRows, wrongHistories, seconds,
                seconds > 0 ? double(desks) * operations / seconds : 0.0);
    std::printf("%s\n", good ? "PASSED" : "FAILED");
    return good ? 0 : 1;
}
