// Several programs on one database: N processes add and update tickets through
// Jobs at the same time on one temporary installation. Every failed call (a
// false answer, a missing list, an exception or any error box) is counted; at
// the end every ticket must be there once, with its last update.
//
//   corvane_stress [--writers 2,4] [--tickets 2000]
//
// Exits 0 only when every run had no failed call and no lost or doubled write.
#include "Database.h"
#include "Installation.h"
#include "Jobs.h"
#include "MessageService.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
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
            if (errors <= 3)
                std::fprintf(stderr, "error box: %s\n", qPrintable(box.text));
        }
        return box.defaultButton;
    }
    int errors = 0;
};

// Keys of different writers never meet: the adding window's look-up is for one
// operator at a time, and a clash would be a collision of the test, not a lock.
QString keyOf(int writer, int n)
{
    return QStringLiteral("T-%1").arg(qint64(writer + 1) * 1000000 + n + 1);
}

QString updatedProblem(int writer, int n)
{
    return QStringLiteral("Updated by writer %1: ticket %2 prints blank pages").arg(writer).arg(n);
}

int runWriter(const QString& folder, int writer, int tickets)
{
    CountingMessages messages;
    MessageService::install(&messages);
    Jobs::setProgramFolder(folder);
    int calls = 0;
    int failed = 0;
    auto count = [&](bool ok) {
        ++calls;
        failed += ok ? 0 : 1;
    };
    for (int n = 0; n < tickets; ++n) {
        Jobs jobs;
        try {
            count(jobs.FetchTicketID() != nullptr);
            const QString key = keyOf(writer, n);
            QStringList text{key,
                             QStringLiteral("Caller %1").arg(n),
                             QStringLiteral("Accounting"),
                             QStringLiteral("613-555-0100"),
                             QStringLiteral("12"),
                             QStringLiteral("caller@example.com"),
                             QStringLiteral("Anna Abbott"),
                             QStringLiteral("The printer prints blank pages"),
                             QStringLiteral("Main Campus"),
                             QStringLiteral("HIGH")};
            QList<QDateTime> dates{QDateTime::currentDateTime(), QDateTime::currentDateTime()};
            count(jobs.AddTicket(text, dates));
            text = QStringList{key,
                               QStringLiteral("Caller %1").arg(n),
                               QStringLiteral("Accounting"),
                               QStringLiteral("613-555-0100"),
                               QStringLiteral("12"),
                               QStringLiteral("caller@example.com"),
                               QStringLiteral("Brian Bauer"),
                               updatedProblem(writer, n),
                               QStringLiteral("Main Campus"),
                               QStringLiteral("LOW")};
            count(jobs.UpDateTicket(text));
        } catch (const AppError& e) {
            count(false);
            std::fprintf(stderr, "writer %d: %d  %s\n", writer, e.number(),
                         qPrintable(e.description()));
        }
    }
    MessageService::install(nullptr);
    // The error boxes belong to calls already counted as false; a box without a
    // false answer is a failure of its own.
    std::printf("%d %d %d\n", calls, failed, messages.errors);
    return 0;
}

struct Outcome
{
    int calls = 0;
    int failedCalls = 0;
    int errorBoxes = 0;
    int lostWrites = 0;
    int doubledKeys = 0;
    bool integrity = false;
    qint64 ms = 0;
};

Outcome runAll(int writers, int tickets)
{
    Outcome out;
    QTemporaryDir dir;
    QString error;
    if (!dir.isValid() || !Installation::create(dir.path(), &error)) {
        std::fprintf(stderr, "cannot make the installation: %s\n", qPrintable(error));
        out.failedCalls = 1;
        return out;
    }
    QElapsedTimer clock;
    clock.start();
    std::vector<std::unique_ptr<QProcess>> processes;
    for (int w = 0; w < writers; ++w) {
        auto p = std::make_unique<QProcess>();
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(
            QCoreApplication::applicationFilePath(),
            {QStringLiteral("--writer"), dir.path(), QString::number(w), QString::number(tickets)});
        processes.push_back(std::move(p));
    }
    for (auto& p : processes) {
        p->waitForFinished(-1);
        const QList<QByteArray> figures = p->readAllStandardOutput().trimmed().split(' ');
        if (p->exitStatus() != QProcess::NormalExit || p->exitCode() != 0 || figures.size() != 3) {
            std::fprintf(stderr, "a writer ended abnormally\n");
            out.failedCalls += tickets * 3;
            continue;
        }
        out.calls += figures[0].toInt();
        out.failedCalls += figures[1].toInt();
        out.errorBoxes += figures[2].toInt();
    }
    out.ms = clock.elapsed();

    auto db = makeSqlCipherConnection(QDir(dir.path()).filePath(QStringLiteral("mdb/tessaly.db")),
                                      QDir(dir.path()).filePath(QStringLiteral("corvane.ini")));
    db->open();
    QHash<QString, QString> problems;
    for (const QVariantList& row :
         db->execute(QStringLiteral("SELECT TicketID, Problem FROM tblTickets"), {}).rows) {
        const QString key = row.value(0).toString();
        if (problems.contains(key))
            ++out.doubledKeys;
        problems.insert(key, row.value(1).toString());
    }
    for (int w = 0; w < writers; ++w)
        for (int n = 0; n < tickets; ++n)
            if (problems.value(keyOf(w, n)) != updatedProblem(w, n))
                ++out.lostWrites;
    out.integrity = db->execute(QStringLiteral("PRAGMA integrity_check"), {})
                        .rows.value(0)
                        .value(0)
                        .toString() == QLatin1String("ok");
    db->close();
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 5 && args[1] == QLatin1String("--writer"))
        return runWriter(args[2], args[3].toInt(), args[4].toInt());

    QList<int> writerCounts{2, 4};
    int tickets = 2000;
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--writers")) {
            writerCounts.clear();
            for (const QString& n : args[i + 1].split(QLatin1Char(',')))
                writerCounts << n.toInt();
        } else if (args[i] == QLatin1String("--tickets")) {
            tickets = args[i + 1].toInt();
        }
    }

    bool allGood = true;
    std::printf("%-8s %-8s %-8s %-8s %-8s %-8s %-8s %-10s %-10s\n", "writers", "tickets", "calls",
                "failed", "boxes", "lost", "doubled", "integrity", "seconds");
    for (int writers : writerCounts) {
        const Outcome o = runAll(writers, tickets);
        const bool good = o.failedCalls == 0 && o.errorBoxes == 0 && o.lostWrites == 0 &&
                          o.doubledKeys == 0 && o.integrity && o.calls == writers * tickets * 3;
        allGood = allGood && good;
        std::printf("%-8d %-8d %-8d %-8d %-8d %-8d %-8d %-10s %-10.1f\n", writers, tickets, o.calls,
                    o.failedCalls, o.errorBoxes, o.lostWrites, o.doubledKeys,
                    o.integrity ? "ok" : "FAILED", double(o.ms) / 1000.0);
        std::fflush(stdout);
    }
    return allGood ? 0 : 1;
}
