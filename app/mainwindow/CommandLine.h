#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// The options that are answered on the terminal, before any window (or display)
// is needed: --version and --help. Returns the text to print, or nothing when
// the program should start as usual. Qt's own options are left to Qt.
std::optional<QString> terminalAnswer(const QStringList& arguments);

// Prints the answer for the command line, if there is one; true when the
// program should end there.
bool answerOnTerminal(int argc, const char* const* argv);
