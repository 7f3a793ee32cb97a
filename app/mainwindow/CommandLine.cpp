/*
 * Answers --version and --help from the raw arguments before any QApplication exists.
 * answerOnTerminal turns argv into a string list, terminalAnswer picks the text, and a true result
 * tells main to stop there.
 */
#include "CommandLine.h"

#include "modGlobal.h"

#include <cstdio>

namespace {
QString usage()
{
    return QStringLiteral(
               "Usage: corvane [--help | --version]\n"
               "\n"
               "%1 %2, the help-desk ticket tracker. Without an option it opens its main\n"
               "window. The database, mdb/tessaly.db, and its key setting, corvane.ini, are\n"
               "found in the folder of the program.\n"
               "\n"
               "Options:\n"
               "  -h, --help     Show this text and end.\n"
               "  -v, --version  Show the version and end.\n"
               "Qt's own options (such as -platform or -style) are passed to Qt.\n")
        .arg(QString::fromLatin1(AppTitle), versionFull());
}
} // namespace

std::optional<QString> terminalAnswer(const QStringList& arguments)
{
    // The first argument is the program itself.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        // A bare -- ends the scan, so an option after it, as in "-- --help", is not answered and
        // the program starts as usual.
        if (argument == QLatin1String("--"))
            break;
        // The first matching option wins, so "-v -h" prints only the version line.
        if (argument == QLatin1String("--version") || argument == QLatin1String("-v"))
            return QString::fromLatin1(AppTitle) + QLatin1Char(' ') + versionFull() +
                   QLatin1Char('\n');
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h") ||
            argument == QLatin1String("-?"))
            return usage();
    }
    return std::nullopt;
}

bool answerOnTerminal(int argc, const char* const* argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const std::optional<QString> answer = terminalAnswer(arguments);
    if (!answer)
        return false;
    // The text goes out in the local 8-bit encoding, the same one the arguments were read in.
    std::fputs(answer->toLocal8Bit().constData(), stdout);
    std::fflush(stdout);
    return true;
}
