#include "CommandLine.h"
#include "Hardening.h"
#include "Jobs.h"
#include "Services.h"
#include "modMain.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    // Before anything can hold the key: a crash must not write it to a core file.
    Hardening::disableCoreDumps();
    // --version and --help need no display, so they are answered before Qt looks for one.
    if (answerOnTerminal(argc, argv))
        return 0;
    QApplication app(argc, argv);
    // Lets the desktop match the windows with the installed menu entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("corvane"));
    QtMessageService messages;
    MessageService::install(&messages);
    Jobs::setProgramFolder(QCoreApplication::applicationDirPath());
    registerAll();
    if (!Main())
        return 0;
    return app.exec();
}
