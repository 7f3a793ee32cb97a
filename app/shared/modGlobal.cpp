/*
 * Holds the program-wide data object, the shared list holder and the company texts. It also has
 * the routines windows share: record checks, blank trimming, waiting, closing windows, the orderly
 * shutdown, and pictures and version texts. objJobs is made on demand by jobs() and replaced by
 * NewJobs; rsShared holds a list only between a read and CloseRecordset. ShutDown closes child
 * windows before top-level ones and then releases reports, the list, the data object and kept
 * connections in that order, while a flag makes a nested call return at once.
 */
#include "modGlobal.h"

#include "Registry.h"
#include "RegistryNames.h"
#include "Services.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QIcon>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QThread>
#include <QTimer>
#include <QWidget>

std::unique_ptr<Jobs> objJobs;
std::unique_ptr<Recordset> rsShared;
QString strCompany;
QString strCityLine;
QString strProcedure;

namespace {
// ShutDown is running: windows closing now close without a question.
bool g_shuttingDown = false;

// Only blanks go; tabs and line breaks stay.
QString trimBlanks(const QString& text)
{
    // Example: "  ab \t " loses its two leading blanks and one trailing blank, stopping at the
    // tab, to give "ab \t"; all blanks give an empty string.
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text.at(first) == QLatin1Char(' '))
        ++first;
    while (last > first && text.at(last - 1) == QLatin1Char(' '))
        --last;
    return text.mid(first, last - first);
}
} // namespace

void NewJobs()
{
    // Any previous object is destroyed here, so a reference taken earlier from jobs() no longer
    // refers to a live object.
    objJobs = std::make_unique<Jobs>();
}

Jobs& jobs()
{
    if (!objJobs)
        NewJobs();
    return *objJobs;
}

void CloseRecordset()
{
    if (rsShared) {
        rsShared->Close();
        rsShared.reset();
    }
}

Jobs::List ListOrFailure(const Jobs& data, Jobs::List list)
{
    // A non-null list is returned as it is, even with no rows; a thrown failure is a copy of the
    // one the data object kept.
    if (list)
        return list;
    if (data.lastFailure())
        throw *data.lastFailure();
    throw AppError(AppError::ObjectNotSet,
                   QStringLiteral("Object variable or With block variable not set"));
}

bool RecordsExist(qint16 selector)
{
    Jobs& data = jobs();
    try {
        // On any failure rsShared is closed and cleared before the exception goes on, so no
        // half-read list stays shared.
        rsShared = ListOrFailure(data, data.VerifyData(selector, QString(), QString()));
    } catch (...) {
        CloseRecordset();
        throw;
    }
    // Emptiness is read before release; rsShared ends empty on both paths.
    const bool any = !rsShared->isEmpty();
    CloseRecordset();
    return any;
}

void TrimTextBoxes(QWidget* form)
{
    if (!form)
        return;
    const auto children = form->findChildren<QWidget*>();
    // Children at any depth are visited. A QTextEdit is rewritten as plain text, so its formatting
    // goes when there was something to trim.
    for (QWidget* child : children) {
        if (auto* rich = qobject_cast<QTextEdit*>(child)) {
            const QString plain = rich->toPlainText();
            const QString trimmed = trimBlanks(plain);
            if (trimmed != plain) {
                // Trimming is no save: what was typed still counts as typed.
                const bool typed = rich->document()->isModified();
                rich->setPlainText(trimmed);
                rich->document()->setModified(typed);
            }
        } else if (auto* plainEdit = qobject_cast<QPlainTextEdit*>(child)) {
            const QString plain = plainEdit->toPlainText();
            const QString trimmed = trimBlanks(plain);
            if (trimmed != plain) {
                const bool typed = plainEdit->document()->isModified();
                plainEdit->setPlainText(trimmed);
                plainEdit->document()->setModified(typed);
            }
        } else if (auto* line = qobject_cast<QLineEdit*>(child)) {
            // A combo box's editor is not one of the form's text boxes.
            if (qobject_cast<QComboBox*>(line->parentWidget()))
                continue;
            const QString trimmed = trimBlanks(line->text());
            if (trimmed != line->text()) {
                const bool typed = line->isModified();
                line->setText(trimmed);
                line->setModified(typed);
            }
        }
    }
}

bool Pause(qint16 intSeconds)
{
    // Both times are cut to whole seconds. Example: from 10:00:00.700 with intSeconds 1 the loop
    // ends at 10:00:02.000, after 1.3 seconds, and Pause(0) from there ends at 10:00:01.000.
    const QDateTime start = Clock::current().now();
    const QDateTime startSecond = start.addMSecs(-start.time().msec());
    for (;;) {
        const QDateTime now = Clock::current().now();
        const QDateTime nowSecond = now.addMSecs(-now.time().msec());
        if (startSecond.secsTo(nowSecond) > intSeconds)
            break;
        // Wait briefly for events instead of spinning the processor.
        QEventLoop wait;
        // Each round runs a local event loop for about 10 ms, so window events and timers run
        // during the wait and may re-enter window code.
        QTimer::singleShot(10, &wait, &QEventLoop::quit);
        wait.exec();
    }
    return true;
}

void ShutDown()
{
    // Closing the main window runs ShutDown too; one pass is enough.
    if (g_shuttingDown)
        return;
    g_shuttingDown = true;
    const auto windows = QApplication::topLevelWidgets();
    // Child windows first, each with its own unload handling, then every
    // top-level window (the main window, report windows), without a question.
    for (QWidget* window : windows) {
        // Each child's close runs that window's own close handling while ShuttingDown() is true.
        const auto children = window->findChildren<QMdiSubWindow*>();
        for (QMdiSubWindow* child : children)
            child->close();
    }
    // The top-level list is read again after the children are closed rather than reusing the
    // earlier one.
    for (QWidget* window : QApplication::topLevelWidgets())
        window->close();
    Registry::runAction(RegistryName::Action::ReleaseReports);
    CloseRecordset();
    // Once released, a later jobs() call makes a new object.
    objJobs.reset();
    Jobs::closeKeptConnections();
    // The working folder goes back to the program folder.
    QDir::setCurrent(Jobs::programFolder());
    Cursor::normal();
    // Ends the running event loops. Outside any loop (start-up) the caller
    // returns instead; an exit request there would stop every later loop,
    // modal dialogs included, at once.
    if (QThread::currentThread()->loopLevel() > 0)
        QCoreApplication::exit(0);
    // Cleared at the end, so ShuttingDown() is true only during this pass and a later call runs
    // the pass again.
    g_shuttingDown = false;
}

bool ShuttingDown()
{
    return g_shuttingDown;
}

void UnloadWindow(QWidget* window)
{
    if (!window)
        return;
    // The walk starts at the parent, so the window's nearest enclosing child frame is closed; with
    // none, the window itself is closed.
    for (QWidget* w = window->parentWidget(); w; w = w->parentWidget()) {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w)) {
            sub->close();
            return;
        }
    }
    window->close();
}

void CascadeMainWindow()
{
    Registry::runAction(RegistryName::Action::CascadeMainWindow);
}

QString ProgramPath(const QString& relativePath)
{
    return QDir(Jobs::programFolder()).filePath(relativePath);
}

QPixmap LoadPicture(const QString& relativePath)
{
    const QString path = ProgramPath(relativePath);
    QPixmap picture;
    // A missing file and one that cannot be loaded both raise AppError 53.
    if (!QFileInfo::exists(path) || !picture.load(path))
        throw AppError(AppError::FileNotFound, QStringLiteral("File not found"));
    return picture;
}

QIcon LoadIcon(const QString& relativePath)
{
    return QIcon(LoadPicture(relativePath));
}

QString versionMajorMinorZero()
{
    // Example: major 5 and minor 1 give "5.1.0", whatever the patch number.
    return QStringLiteral("%1.%2.0").arg(CORVANE_VERSION_MAJOR).arg(CORVANE_VERSION_MINOR);
}

QString versionFull()
{
    return QStringLiteral("%1.%2.%3")
        .arg(CORVANE_VERSION_MAJOR)
        .arg(CORVANE_VERSION_MINOR)
        .arg(CORVANE_VERSION_PATCH);
}
