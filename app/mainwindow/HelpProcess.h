#pragma once

#include "Services.h"

#include <QStringList>

// The production help launcher: starts the help viewer program corvane-help
// from the program folder as a separate process, with the name of a page of
// the help collection, or none for its contents. The program keeps no hold on
// the viewer.
class HelpProcess : public HelpLauncher
{
public:
    void open(const QString& topicPage) override;

    // The program and arguments a topic opens with (the start page when empty).
    static QString program();
    static QStringList arguments(const QString& topicPage);

    static HelpProcess& instance();
};
