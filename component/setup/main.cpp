// corvane-setup: lays down an installation's database and key setting, and on
// request fills the database with demonstration records.
#include "Hardening.h"
#include "Installation.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <cstdio>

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
        if (!Installation::fillDemoData(folder, size, 1, &error)) {
            std::fprintf(stderr, "corvane-setup: %s\n", qPrintable(error));
            return 1;
        }
        std::printf("Demonstration records added to %s\n",
                    qPrintable(QDir(folder).filePath(QStringLiteral("mdb/tessaly.db"))));
    }
    return 0;
}
