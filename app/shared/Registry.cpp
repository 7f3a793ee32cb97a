#include "Registry.h"

#include <QHash>

namespace Registry {
namespace {
QHash<QString, WindowFactory>& windows()
{
    static QHash<QString, WindowFactory> table;
    return table;
}
QHash<QString, Action>& actions()
{
    static QHash<QString, Action> table;
    return table;
}
} // namespace

void addWindow(const QString& name, const WindowFactory& factory)
{
    windows().insert(name, factory);
}

bool hasWindow(const QString& name)
{
    return windows().contains(name);
}

QWidget* createWindow(const QString& name, QWidget* parent)
{
    const auto it = windows().constFind(name);
    return it == windows().constEnd() ? nullptr : (*it)(parent);
}

void addAction(const QString& name, const Action& action)
{
    actions().insert(name, action);
}

bool hasAction(const QString& name)
{
    return actions().contains(name);
}

bool runAction(const QString& name, const QString& argument)
{
    const auto it = actions().constFind(name);
    if (it == actions().constEnd())
        return false;
    (*it)(argument);
    return true;
}

} // namespace Registry
