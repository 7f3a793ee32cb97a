#include "HelpWindow.h"

#include <QApplication>
#include <QDir>
#include <QIcon>

// corvane-help [page]: shows the program's help collection (Help/Corvane.qhc)
// at a page of it, named alone ("Knowledge_Base.htm"); without a page, at its
// contents. A name the collection does not hold is not shown.
int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("corvane-help"));
    const QDir programFolder(QCoreApplication::applicationDirPath());
    const QStringList arguments = QCoreApplication::arguments();
    app.setWindowIcon(QIcon(programFolder.filePath(QStringLiteral("images/help.ico"))));
    HelpWindow window(programFolder.filePath(QStringLiteral("Help")),
                      arguments.size() > 1 ? arguments.at(1) : QString());
    window.show();
    return app.exec();
}
