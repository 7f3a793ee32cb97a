#include "HelpWindow.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <cstdio>

// corvane-help [page]: shows the program's help collection (Help/Corvane.qhc)
// at a page of it, named alone ("Knowledge_Base.htm"); without a page, at its
// contents. A name the collection does not hold is not shown.
// corvane-help --search WORDS: prints the pages the Search tab finds for the
// words, one name a line, and ends (1 when the help cannot be read).
int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("corvane-help"));
    const QDir programFolder(QCoreApplication::applicationDirPath());
    const QString helpFolder = programFolder.filePath(QStringLiteral("Help"));
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() > 2 && arguments.at(1) == QLatin1String("--search")) {
        HelpWindow window(helpFolder, QString());
        QString error;
        const QStringList pages =
            window.searchPages(arguments.mid(2).join(QLatin1Char(' ')), &error);
        if (!error.isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        for (const QString& page : pages)
            std::printf("%s\n", qPrintable(page));
        return 0;
    }
    app.setWindowIcon(QIcon(programFolder.filePath(QStringLiteral("images/help.ico"))));
    HelpWindow window(helpFolder, arguments.size() > 1 ? arguments.at(1) : QString());
    window.show();
    return app.exec();
}
