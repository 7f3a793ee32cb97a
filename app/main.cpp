#include "Jobs.h"
#include "Register.h"
#include "Services.h"
#include "modMain.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QtMessageService messages;
    MessageService::install(&messages);
    Jobs::setProgramFolder(QCoreApplication::applicationDirPath());
    registerAll();
    if (!Main())
        return 0;
    return app.exec();
}
