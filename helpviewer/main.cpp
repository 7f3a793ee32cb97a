#include "HelpWindow.h"

#include <QApplication>
#include <QDir>
#include <QIcon>

// corvane-help [page]: shows a page of the program's Help folder; without a
// page, the folder's start page. A page outside that folder is not shown.
int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const QDir programFolder(QCoreApplication::applicationDirPath());
    const QString helpFolder = programFolder.filePath(QStringLiteral("Help"));
    const QStringList arguments = QCoreApplication::arguments();
    const QString page = arguments.size() > 1
                             ? arguments.at(1)
                             : QDir(helpFolder).filePath(QStringLiteral("index.htm"));
    app.setWindowIcon(QIcon(programFolder.filePath(QStringLiteral("images/help.ico"))));
    HelpWindow window(helpFolder, page);
    window.show();
    return app.exec();
}
