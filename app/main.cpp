#include "Hardening.h"
#include "Jobs.h"
#include "Register.h"
#include "Services.h"
#include "modMain.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    // Before anything can hold the key: a crash must not write it to a core file.
    Hardening::disableCoreDumps();
    QApplication app(argc, argv);
    QtMessageService messages;
    MessageService::install(&messages);
    Jobs::setProgramFolder(QCoreApplication::applicationDirPath());
    registerAll();
    if (!Main())
        return 0;
    return app.exec();
}
