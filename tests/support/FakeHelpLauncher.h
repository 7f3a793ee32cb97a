#pragma once

#include "Services.h"

#include <QStringList>

// Records every help request instead of starting the viewer. Installs itself
// for its lifetime.
class FakeHelpLauncher : public HelpLauncher
{
public:
    FakeHelpLauncher() : m_previous(HelpLauncher::current()) { HelpLauncher::install(this); }
    ~FakeHelpLauncher() override { HelpLauncher::install(m_previous); }

    void open(const QString& topicPage) override { m_topics.append(topicPage); }
    const QStringList& topics() const { return m_topics; }

private:
    QStringList m_topics;
    HelpLauncher* m_previous = nullptr;
};
