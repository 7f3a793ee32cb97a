#include "Register.h"
#include "Services.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QtMessageService messages;
    MessageService::install(&messages);
    registerAll();
    return 0;
}
