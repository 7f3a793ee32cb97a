// corvane-setup: lays down an installation's database and key setting, and on
// request fills the database with demonstration records.
#include "DemoData.h"
#include "Hardening.h"
#include "Installation.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <cstdio>
#include <memory>

namespace {

bool demoSize(const QString& name, Installation::DemoSize& size)
{
    if (name == QLatin1String("small")) {
        size = Installation::DemoSize{};
        return true;
    }
    if (name == QLatin1String("medium")) {
        size = Installation::DemoSize{10, 25, 25, 300, 5000};
        return true;
    }
    if (name == QLatin1String("large")) {
        size = Installation::DemoSize{12, 40, 60, 1000, 100000};
        return true;
    }
    bool ok = false;
    const int closed = name.toInt(&ok);
    if (!ok || closed < 0)
        return false;
    size = Installation::DemoSize{12, 40, 60, closed / 20, closed};
    return true;
}

// From this many tickets on, the set-up says how far it has come.
constexpr qint64 ProgressFrom = 50000;

// Prints each step once it starts and the tickets at every tenth of the way.
DemoData::Progress progressPrinter(const QElapsedTimer& clock)
{
    auto lastTenth = std::make_shared<qint64>(-1);
    return [&clock, lastTenth](const QString& step, qint64 done, qint64 total) {
        if (total <= 0)
            return;
        const qint64 tenth = done * 10 / total;
        if (step == QLatin1String("tickets")) {
            if (tenth == *lastTenth)
                return;
            *lastTenth = tenth;
            std::printf("  tickets: %lld of %lld (%.0f s)\n", static_cast<long long>(done),
                        static_cast<long long>(total), double(clock.elapsed()) / 1000);
        } else if (done == 0) {
            std::printf("  %s ... (%.0f s)\n", qPrintable(step), double(clock.elapsed()) / 1000);
        }
        std::fflush(stdout);
    };
}

} // namespace

int main(int argc, char* argv[])
{
    Hardening::disableCoreDumps(); // before the key is ever read
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("corvane-setup"));
    QCoreApplication::setApplicationVersion(QStringLiteral(CORVANE_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Creates mdb/tessaly.db and corvane.ini in the program folder when they are missing. "
        "An existing database is never overwritten."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption folderOption(
        QStringLiteral("folder"),
        QStringLiteral("Program folder (default: this program's folder)."), QStringLiteral("DIR"));
    const QCommandLineOption demoOption(
        QStringLiteral("demo"),
        QStringLiteral("Add demonstration records: small, medium, large, or a number of closed "
                       "tickets."),
        QStringLiteral("SIZE"));
    parser.addOption(folderOption);
    parser.addOption(demoOption);
    parser.process(app);

    const QString folder = parser.isSet(folderOption)
                               ? QDir(parser.value(folderOption)).absolutePath()
                               : QCoreApplication::applicationDirPath();
    Installation::DemoSize size;
    if (parser.isSet(demoOption) && !demoSize(parser.value(demoOption), size)) {
        std::fprintf(stderr, "corvane-setup: unknown demonstration size \"%s\"\n",
                     qPrintable(parser.value(demoOption)));
        return 2;
    }

    QString error;
    if (!Installation::create(folder, &error)) {
        std::fprintf(stderr, "corvane-setup: %s\n", qPrintable(error));
        return 1;
    }
    if (parser.isSet(demoOption)) {
        QElapsedTimer clock;
        clock.start();
        const qint64 tickets = qint64(size.closedTickets) + size.openTickets;
        const DemoData::Progress progress =
            tickets >= ProgressFrom ? progressPrinter(clock) : DemoData::Progress();
        if (!DemoData::fill(folder, size, 1, &error, QDate(), nullptr, progress)) {
            std::fprintf(stderr, "corvane-setup: %s\n", qPrintable(error));
            return 1;
        }
        std::printf("Demonstration records added to %s (%lld tickets, %.1f s)\n",
                    qPrintable(QDir(folder).filePath(QStringLiteral("mdb/tessaly.db"))),
                    static_cast<long long>(tickets), double(clock.elapsed()) / 1000);
    }
    return 0;
}
