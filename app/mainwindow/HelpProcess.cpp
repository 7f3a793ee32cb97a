#include "HelpProcess.h"

#include "modGlobal.h"

#include <QProcess>

QString HelpProcess::program()
{
    return ProgramPath(QStringLiteral("corvane-help"));
}

QStringList HelpProcess::arguments(const QString& topicPage)
{
    // The viewer takes a page of its collection by name; none opens the contents.
    if (topicPage.isEmpty())
        return {};
    return {topicPage};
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
