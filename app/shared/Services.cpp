/*
 * Connects the program's help, message boxes, error reporting and pointer states to Qt. For help,
 * one installed launcher is kept in a file-level pointer. HelpKey, an application event filter,
 * catches a plain F1 and asks topicAt for the page, which walks up from the widget and looks names
 * up in the windowTopics table. It then hands the page to the launcher inside passOver.
 * QtMessageService turns a MsgBox into a modal QMessageBox and its result back into a MsgAnswer,
 * while Msg, the two error forms and Guarded build their boxes through MessageService::ask. The
 * Cursor functions leave at most one override cursor on Qt's stack.
 */
#include "Services.h"

#include "RegistryNames.h"

#include <QApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

namespace {
// The launcher that show forwards to. It is not owned here, and until install is called show does
// nothing.
HelpLauncher* g_help = nullptr;

// Maps an answer to the button the box makes default; the last return only covers a value outside
// the four enumerators.
QMessageBox::StandardButton toStandard(MsgAnswer answer)
{
    switch (answer) {
    case MsgAnswer::Ok:
        return QMessageBox::Ok;
    case MsgAnswer::Cancel:
        return QMessageBox::Cancel;
    case MsgAnswer::Yes:
        return QMessageBox::Yes;
    case MsgAnswer::No:
        return QMessageBox::No;
    }
    return QMessageBox::Ok;
}
} // namespace

void HelpLauncher::install(HelpLauncher* launcher)
{
    g_help = launcher;
}
HelpLauncher* HelpLauncher::current()
{
    return g_help;
}

void HelpLauncher::show(const QString& topicPage)
{
    if (g_help)
        g_help->open(topicPage);
}

namespace {
// Every window with a help page of its own. The main window, the About box
// and any window not named here open the contents.
struct WindowTopic
{
    const char* window;
    const char* page;
};
// findTopic compares entries with widgets' object names, first entry first; several windows may
// share one page.
constexpr WindowTopic windowTopics[] = {
    {RegistryName::Window::AddTicket, "Taking_A_Call.htm"},
    {RegistryName::Window::UpdateTicket, "Updating_Tickets.htm"},
    {RegistryName::Window::CloseTicket, "Closing_Tickets.htm"},
    {RegistryName::Window::AddTech, "Reference_Lists.htm"},
    {RegistryName::Window::UpdateTech, "Reference_Lists.htm"},
    {RegistryName::Window::AddDept, "Reference_Lists.htm"},
    {RegistryName::Window::UpdateDept, "Reference_Lists.htm"},
    {RegistryName::Window::AddLocation, "Reference_Lists.htm"},
    {RegistryName::Window::UpdateLocation, "Reference_Lists.htm"},
    {RegistryName::Window::Config, "Reference_Lists.htm"},
    {RegistryName::Action::OpenTickets, "Reports.htm"},
    {RegistryName::Action::ClosedTickets, "Reports.htm"},
    {RegistryName::Action::OpenByDept, "Reports.htm"},
    {RegistryName::Action::OpenByTech, "Reports.htm"},
    {RegistryName::Action::OpenByPriority, "Reports.htm"},
    {RegistryName::Action::ClosedByDept, "Reports.htm"},
    {RegistryName::Action::ClosedByTech, "Reports.htm"},
    {RegistryName::Action::DeptList, "Reports.htm"},
    {RegistryName::Action::TicketSheet, "Reports.htm"},
    {RegistryName::Window::Statistics, "Statistics.htm"},
};

// A linear, exact and case-sensitive comparison; null when no entry has this name.
const WindowTopic* findTopic(const QString& windowName)
{
    for (const WindowTopic& topic : windowTopics)
        if (windowName == QLatin1String(topic.window))
            return &topic;
    return nullptr;
}

// Sees F1 before any widget does: a filter on the application.
class HelpKey : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Only an unmodified F1 press on a widget is taken; Shift+F1, Ctrl+F1 and every other
        // event go on untouched.
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_F1 || key->modifiers() != Qt::NoModifier)
            return false;
        if (key->isAutoRepeat())
            return true; // a held key opens one viewer, not one a repeat
        // The watched widget is the one the key was delivered to, so the search starts there.
        const QString topic = HelpLauncher::topicAt(static_cast<QWidget*>(watched));
        // The viewer opens inside passOver, so a failure to open it is dropped and F1 is still
        // consumed.
        passOver([&topic] { HelpLauncher::show(topic); });
        return true;
    }
};
} // namespace

QString HelpLauncher::topicFor(const QString& windowName)
{
    const WindowTopic* topic = findTopic(windowName);
    return topic ? QString::fromLatin1(topic->page) : QString();
}

QString HelpLauncher::topicAt(const QWidget* widget)
{
    // A widget named in the table wins at once, and a widget that is not a window is passed over.
    // The first window reached ends the walk, after its workspace's active child is tried.
    // Example: F1 in a line edit inside a widget named RegistryName::Window::UpdateTicket gives
    // Updating_Tickets.htm before the main window is reached.
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (findTopic(w->objectName()))
            return topicFor(w->objectName());
        if (!w->isWindow())
            continue;
        // A key on the main window itself: the working window in front. The
        // search ends at the window, so a box over a window is not taken for it.
        if (const auto* area = w->findChild<QMdiArea*>()) {
            const QMdiSubWindow* active = area->activeSubWindow();
            // The child's inner widget carries the window name, not its QMdiSubWindow frame; an
            // unknown name gives the empty topic, the contents.
            if (active && active->widget())
                return topicFor(active->widget()->objectName());
        }
        break;
    }
    return {};
}

void HelpLauncher::installHelpKey()
{
    // While the filter lives, a second call returns at once. Because the QPointer clears when the
    // filter is destroyed with the application, a later application can get one again. Without
    // qApp there is nothing to filter.
    static QPointer<HelpKey> installed;
    if (installed || !qApp)
        return;
    installed = new HelpKey(qApp);
    qApp->installEventFilter(installed);
}

MsgAnswer QtMessageService::show(const MsgBox& box)
{
    // The parent is the active window, or none when no window is active.
    QMessageBox dialog(QApplication::activeWindow());
    dialog.setWindowTitle(box.title);
    // Messages carry stored names and engine texts: never markup.
    dialog.setTextFormat(Qt::PlainText);
    dialog.setText(box.text);
    switch (box.icon) {
    case MsgIcon::None:
        dialog.setIcon(QMessageBox::NoIcon);
        break;
    case MsgIcon::Critical:
        dialog.setIcon(QMessageBox::Critical);
        break;
    case MsgIcon::Question:
        dialog.setIcon(QMessageBox::Question);
        break;
    case MsgIcon::Exclamation:
        dialog.setIcon(QMessageBox::Warning);
        break;
    case MsgIcon::Information:
        dialog.setIcon(QMessageBox::Information);
        break;
    }
    QMessageBox::StandardButtons buttons;
    switch (box.buttons) {
    case MsgButtons::Ok:
        buttons = QMessageBox::Ok;
        break;
    case MsgButtons::OkCancel:
        buttons = QMessageBox::Ok | QMessageBox::Cancel;
        break;
    case MsgButtons::YesNo:
        buttons = QMessageBox::Yes | QMessageBox::No;
        break;
    case MsgButtons::YesNoCancel:
        buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        break;
    }
    dialog.setStandardButtons(buttons);
    dialog.setDefaultButton(toStandard(box.defaultButton));
    // A box shown under the busy pointer must still be usable.
    const bool overridden = QApplication::overrideCursor() != nullptr;
    if (overridden)
        QApplication::setOverrideCursor(Qt::ArrowCursor);
    const int result = dialog.exec();
    if (overridden)
        QApplication::restoreOverrideCursor();
    switch (result) {
    case QMessageBox::Yes:
        return MsgAnswer::Yes;
    case QMessageBox::No:
        return MsgAnswer::No;
    case QMessageBox::Cancel:
        return MsgAnswer::Cancel;
    case QMessageBox::Ok:
        return MsgAnswer::Ok;
    default:
        // Escape or the close box: the answer that does nothing.
        if (box.buttons == MsgButtons::YesNo)
            return MsgAnswer::No;
        // So an Ok/Cancel or Yes/No/Cancel box gives Cancel, and an Ok box gives Ok.
        return box.buttons == MsgButtons::Ok ? MsgAnswer::Ok : MsgAnswer::Cancel;
    }
}

MsgAnswer Msg(const QString& text, MsgIcon icon, MsgButtons buttons, MsgAnswer defaultButton,
              const QString& title)
{
    return MessageService::ask(MsgBox{text, title, icon, buttons, defaultButton});
}

void ShowPlainError(const QString& text, const AppError& error)
{
    // Example: text "Cannot save. " with error 91 reads "Cannot save. 91  " and then the
    // description, with no icon and one OK button.
    Msg(text + QString::number(error.number()) + QStringLiteral("  ") + error.description());
}

void ShowIconError(const QString& text, const AppError& error)
{
    Msg(text + QString::number(error.number()) + QStringLiteral("  -  ") + error.description(),
        MsgIcon::Critical);
}

bool Guarded(ErrorForm form, const QString& text, const std::function<void()>& body)
{
    // Every exception is caught, not only AppError, and converted by AppError::from. Since arrow
    // clears every override, the busy pointer does not come back after the box.
    try {
        body();
        return true;
    } catch (...) {
        const AppError error = AppError::from(std::current_exception());
        Cursor::arrow();
        if (form == ErrorForm::Plain)
            ShowPlainError(text, error);
        else
            ShowIconError(text, error);
        return false;
    }
}

// Debug messages stay off by default: the operator never sees a passed-over step.
Q_LOGGING_CATEGORY(lcPassOver, "corvane.passover", QtInfoMsg)

void passOver(const std::function<void()>& step, const char* callerFile, int callerLine)
{
    // Each exception is swallowed. The error is converted and formatted only when the category's
    // debug output is on, giving a line such as "Window.cpp:40: 53  File not found".
    try {
        step();
    } catch (...) {
        if (!lcPassOver().isDebugEnabled())
            return;
        const AppError error = AppError::from(std::current_exception());
        // Only the file name of the caller's path is kept, without its folders.
        qCDebug(lcPassOver).noquote()
            << QStringLiteral("%1:%2: %3  %4")
                   .arg(QFileInfo(QString::fromUtf8(callerFile)).fileName())
                   .arg(callerLine)
                   .arg(error.number())
                   .arg(error.description());
    }
}

namespace Cursor {
namespace {
// Pops every override Qt has stacked, then pushes at most one, so states are absolute rather than
// nested: busy() twice still needs only one arrow() or normal() to clear.
void setOnly(const QCursor* cursor)
{
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    if (cursor)
        QApplication::setOverrideCursor(*cursor);
}
} // namespace

void busy()
{
    const QCursor wait(Qt::WaitCursor);
    setOnly(&wait);
}

// The arrow is what every window shows without an override; forcing it
// application-wide would hide the text boxes' I-beam.
void arrow()
{
    setOnly(nullptr);
}

// Same as arrow: with no override left, each widget's own cursor shows.
void normal()
{
    setOnly(nullptr);
}
} // namespace Cursor
