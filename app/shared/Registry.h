#pragma once

#include <QString>
#include <functional>

class QWidget;

// Windows and actions that later subsystems plug into the main window's
// commands and into start-up, one line each, without the main window knowing
// their classes.
namespace Registry {

// Creates a working window (not yet shown) with the given parent.
using WindowFactory = std::function<QWidget*(QWidget* parent)>;
// Runs a command that takes at most one text argument (a report, the ticket
// sheet of a key).
using Action = std::function<void(const QString& argument)>;

void addWindow(const QString& name, const WindowFactory& factory);
bool hasWindow(const QString& name);
// Names are RegistryNames.h's. A name nothing is registered under stops a
// debug build at once; a release build gets nullptr.
QWidget* createWindow(const QString& name, QWidget* parent);

void addAction(const QString& name, const Action& action);
bool hasAction(const QString& name);
// A name nothing is registered under stops a debug build at once; a release
// build gets false.
bool runAction(const QString& name, const QString& argument = QString());

} // namespace Registry
