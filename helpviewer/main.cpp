#include "HelpWindow.h"

#include <QApplication>
#include <QDir>
#include <QIcon>

// corvane-help [page]: shows a page of the program's Help folder; without a
// page, the folder's start page.
int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const QDir programFolder(QCoreApplication::applicationDirPath());
    const QStringList arguments = QCoreApplication::arguments();
    const QString page = arguments.size() > 1
                             ? arguments.at(1)
                             : programFolder.filePath(QStringLiteral("Help/index.htm"));
    app.setWindowIcon(QIcon(programFolder.filePath(QStringLiteral("images/help.ico"))));
    HelpWindow window(page);
    window.show();
    return app.exec();
}
