#include "Registry.h"

#include <QHash>
#include <QtGlobal>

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

// A name nobody registered is a slip in the code (a misspelt name, a folder
// not registered), never the operator's doing: a debug build stops on it.
void unknown(const char* what, const QString& name)
{
#ifdef QT_NO_DEBUG
    Q_UNUSED(what);
    Q_UNUSED(name);
#else
    qFatal("Registry: no %s is registered as \"%s\"", what, qPrintable(name));
#endif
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
    if (it == windows().constEnd()) {
        unknown("window", name);
        return nullptr;
    }
    return (*it)(parent);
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
    if (it == actions().constEnd()) {
        unknown("action", name);
        return false;
    }
    (*it)(argument);
    return true;
}

} // namespace Registry
