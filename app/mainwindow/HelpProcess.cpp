#include "HelpProcess.h"

#include "modGlobal.h"

#include <QProcess>

QString HelpProcess::program()
{
    return ProgramPath(QStringLiteral("corvane-help"));
}

QStringList HelpProcess::arguments(const QString& topicPage)
{
    const QString page = topicPage.isEmpty() ? QStringLiteral("index.htm") : topicPage;
    return {ProgramPath(QStringLiteral("Help/") + page)};
}

void HelpProcess::open(const QString& topicPage)
{
    // A viewer that cannot start shows nothing.
    QProcess::startDetached(program(), arguments(topicPage), Jobs::programFolder());
}

HelpProcess& HelpProcess::instance()
{
    static HelpProcess launcher;
    return launcher;
}
