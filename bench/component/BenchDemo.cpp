/*
 * Builds a demonstration installation once, keeps it for later runs, and supplies the helpers the
 * component benchmarks share. Demo's constructor picks a folder named after the generator version
 * and the ticket counts. When the words file is missing it calls make to generate the data and
 * that file, then reads back the chosen words, their shares of closed tickets and the vocabulary
 * size. storedBytes sums the stored bytes of matching closed tickets through a fresh connection.
 * sizes parses benchmark sizes, and newTicket supplies fixed texts for write benchmarks.
 */
#include "BenchDemo.h"

#include "DemoData.h"
#include "Installation.h"
#include "Jobs.h"
#include "SqlCipherConnection.h"

#include <QDir>
#include <QFile>
#include <QTextStream>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace BenchDemo {

Demo::Demo(qint64 closedTickets, int openTickets, const QString& defaultFolder)
    : closed(closedTickets), open(openTickets)
{
    // When the environment variable is set, it replaces the temporary folder as the parent of
    // every versioned data folder.
    const QString base = qEnvironmentVariableIsSet("CORVANE_BENCH_DATA")
                             ? qEnvironmentVariable("CORVANE_BENCH_DATA")
                             : QDir::temp().filePath(defaultFolder);
    // The generator's version in the name: a copy made by an older one is not taken.
    folder = QDir(base).filePath(
        QStringLiteral("v%1-%2-%3").arg(DemoData::Version).arg(closed).arg(open));
    const QString wordsFile = QDir(folder).filePath(QStringLiteral("words.txt"));
    if (!QFile::exists(wordsFile))
        make(wordsFile);
    QFile f(wordsFile);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(wordsFile));
        std::abort();
    }
    // The file holds WordKinds words, then WordKinds shares, then the vocabulary count, one per
    // line; value() reads a missing line as an empty string or zero.
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    for (int k = 0; k < WordKinds; ++k) {
        words[k] = lines.value(k);
        shares[k] = lines.value(WordKinds + k).toDouble();
    }
    // With four word kinds, the vocabulary count sits at line index 8.
    vocabulary = lines.value(qsizetype(2) * WordKinds).toLongLong();
    // One call through the component opens the installation before any benchmark times it.
    Jobs::setProgramFolder(folder);
    Jobs jobs;
    jobs.FetchTicketID();
}

QString Demo::db() const
{
    return QDir(folder).filePath(QStringLiteral("mdb/tessaly.db"));
}

QString Demo::ini() const
{
    return QDir(folder).filePath(QStringLiteral("corvane.ini"));
}

double storedBytes(const Demo& demo, const QString& word)
{
    auto db = makeSqlCipherConnection(demo.db(), demo.ini());
    db->open();
    // Each column of tblTickets, named by table_info's second field, becomes one coalesced byte
    // length. Columns A and B give coalesce(length(CAST("A" AS BLOB)), 0) +
    // coalesce(length(CAST("B" AS BLOB)), 0).
    QStringList lengths;
    for (const QVariantList& column :
         db->execute(QStringLiteral("PRAGMA table_info(tblTickets)")).rows)
        lengths << QStringLiteral("coalesce(length(CAST(\"%1\" AS BLOB)), 0)")
                       .arg(column.value(1).toString());
    // When no closed ticket matches, SUM yields NULL, which converts to 0.
    const double bytes = db->execute(QStringLiteral("SELECT sum(%1) FROM tblTickets WHERE "
                                                    "Status = 'CLOSED' AND Problem LIKE ?")
                                         .arg(lengths.join(QLatin1String(" + "))),
                                     {QLatin1Char('%') + word + QLatin1Char('%')})
                             .rows.value(0)
                             .value(0)
                             .toDouble();
    db->close();
    return bytes;
}

QString Demo::describe(int kind, int decimals) const
{
    // Share 0.04 with one decimal gives "word" 4.0%.
    return QStringLiteral("\"%1\" %2%").arg(words[kind]).arg(shares[kind] * 100, 0, 'f', decimals);
}

void Demo::make(const QString& wordsFile) const
{
    // Clearing the folder first drops whatever an interrupted earlier run left behind without its
    // words file.
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    QString error;
    DemoData::Report report;
    const Installation::DemoSize size{12, 40, 60, open, int(closed)};
    std::fprintf(stderr, "making %lld closed and %d open tickets in %s\n", closed, open,
                 qPrintable(folder));
    if (!Installation::create(folder, &error) ||
        !DemoData::fill(folder, size, 1, &error, QDate(2026, 3, 14), &report)) {
        std::fprintf(stderr, "cannot build the demonstration data: %s\n", qPrintable(error));
        std::abort();
    }
    // Picks the word of at least three characters whose fraction of closed tickets is nearest the
    // target; 4,200 of 100,000 is 0.042, which is 0.002 from the 4 % target. On a tie the first
    // word in report order wins, and with no candidate the pair stays empty.
    auto nearest = [&](double share) {
        std::pair<QString, qint64> best;
        double distance = 1e9;
        for (const auto& w : report.wordTickets) {
            const double d = std::abs(double(w.second) / double(closed) - share);
            if (w.first.size() >= 3 && d < distance) {
                distance = d;
                best = w;
            }
        }
        return best;
    };
    std::pair<QString, qint64> single;
    // Scans from the report's end for a word of five or more characters held by exactly one
    // ticket; if none exists, Single stays an empty word with count zero.
    for (auto it = report.wordTickets.rbegin(); it != report.wordTickets.rend(); ++it)
        if (it->second == 1 && it->first.size() >= 5) {
            single = *it;
            break;
        }
    const std::pair<QString, qint64> chosen[WordKinds] = {single, nearest(0.01), nearest(0.04),
                                                          nearest(0.09)};
    // Written last: its presence says the installation is complete.
    QFile f(wordsFile);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Text)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(wordsFile));
        std::abort();
    }
    QTextStream out(&f);
    for (const auto& w : chosen)
        out << w.first << '\n';
    for (const auto& w : chosen)
        out << double(w.second) / double(closed) << '\n';
    out << report.wordTickets.size() << '\n';
}

QList<qint64> sizes(const char* variable, const QString& fallback)
{
    QList<qint64> out;
    const QString text =
        qEnvironmentVariableIsSet(variable) ? qEnvironmentVariable(variable) : fallback;
    // Each comma-separated entry is trimmed and read as a number: "1000, 5000" gives 1000 and
    // 5000, and a non-numeric entry becomes 0.
    for (const QString& s : text.split(QLatin1Char(',')))
        out << s.trimmed().toLongLong();
    return out;
}

QStringList newTicket(qint64 n)
{
    // n = 1 gives key T-900000001; the other nine texts are the same for every ticket.
    return {QStringLiteral("T-%1").arg(900000000 + n),
            QStringLiteral("Bench Caller"),
            QStringLiteral("Accounting"),
            QStringLiteral("613-555-0100"),
            QStringLiteral("12"),
            QStringLiteral("caller@example.com"),
            QStringLiteral("Anna Abbott"),
            QStringLiteral("The printer on floor 3 prints blank pages"),
            QStringLiteral("Main Campus"),
            QStringLiteral("HIGH")};
}

} // namespace BenchDemo
