#pragma once

#include "AppError.h"
#include "Clock.h"
#include "MessageService.h"

#include <QLoggingCategory>
#include <QString>
#include <functional>

class QWidget;

// Seams that tests replace: the help launcher here; the clock and the message
// boxes are the component's (Clock.h, MessageService.h), so that what it
// writes and asks goes through the same seams as the windows.

class HelpLauncher
{
public:
    virtual ~HelpLauncher() = default;
    // Opens the help viewer at a topic page of Help/, or at its start page when
    // topicPage is empty. Never reports a failure.
    virtual void open(const QString& topicPage) = 0;

    static void install(HelpLauncher* launcher); // not owned
    static HelpLauncher* current();
    static void show(const QString& topicPage = QString());

    // The help page of a window, by the window's name; empty (the contents)
    // for a window without a page of its own.
    static QString topicFor(const QString& windowName);
    // The page for a key pressed on this widget: that of the nearest window
    // around it that has one, the active child of a window's workspace first.
    static QString topicAt(const QWidget* widget);
    // F1 in any window of the program opens the help at that window's page.
    // Once for the application; calling it again changes nothing.
    static void installHelpKey();
};

// Production message boxes, backed by QMessageBox.
class QtMessageService : public MessageService
{
public:
    MsgAnswer show(const MsgBox& box) override;
};

// Shorthand for a box with the program's title.
MsgAnswer Msg(const QString& text, MsgIcon icon = MsgIcon::None,
              MsgButtons buttons = MsgButtons::Ok, MsgAnswer defaultButton = MsgAnswer::Ok,
              const QString& title = QStringLiteral("Corvane"));

// The two window error forms.
// Plain error box: text + number + two blanks + description; no icon.
void ShowPlainError(const QString& text, const AppError& error);
// Error-icon box: text + number + "  -  " + description; error icon.
void ShowIconError(const QString& text, const AppError& error);

enum class ErrorForm
{
    Plain,
    Icon
};
// Runs a handler body; on any failure shows the arrow pointer and the given form
// with the text. Returns false when the body failed.
bool Guarded(ErrorForm form, const QString& text, const std::function<void()>& body);

// Runs one step of a longer sequence and drops any failure of it, unseen by
// the operator and kept out of the error log. Start-up, the main window, the
// splash and About windows and the ticket windows have always gone on with
// their next step when one failed, so that they come up as far as they can (a
// missing picture costs the picture, not the window). For the developer, each
// failure goes as a debug message to the category corvane.passover, naming the
// caller's file and line; it is off unless switched on, e.g.
// QT_LOGGING_RULES=corvane.passover.debug=true.
Q_DECLARE_LOGGING_CATEGORY(lcPassOver)
// (std::source_location would do, but clang 14, which CI's clang-tidy runs,
// lacks it with this standard library; the builtins are the same at the call.)
void passOver(const std::function<void()>& step, const char* callerFile = __builtin_FILE(),
              int callerLine = __builtin_LINE());

// Pointer states, set as absolute states for the whole application.
namespace Cursor {
void busy();   // hourglass
void arrow();  // arrow pointer
void normal(); // default: whatever the widget under it asks for
} // namespace Cursor
