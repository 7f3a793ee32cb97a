/*
 * Provides the main window: a multiple-document workspace that draws a centred picture, arranges
 * child windows without squashing them below their minimum size and remembers each child's place
 * in user settings, plus the menus that open those children. Most menu commands first ask
 * RecordsExist whether the records they need exist, then call showChild, which brings forward an
 * open window of that name or creates one through the Registry, cascades all windows and restores
 * a new window's saved place. An application-wide event filter lets access keys of the active
 * child win over the menu bar and lets text boxes keep Ctrl+X, which otherwise exits. Closing goes
 * through mayExit and then ShutDown.
 */
#include "frmMain.h"

#include "AppError.h"
#include "FormHelpers.h"
#include "History.h"
#include "Registry.h"
#include "RegistryNames.h"
#include "ReportDefinitions.h"
#include "Services.h"
#include "UserSettings.h"
#include "frmAbout.h"
#include "modGlobal.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyle>
#include <QSvgRenderer>
#include <QTextEdit>

namespace {
// Shown by passesChecks when the check paired with it finds no records.
const char* const kNoTechToOpen =
    "No Technician records exist.  You must have at least one Technician record before opening "
    "a ticket.  Select Add Technician under the File option above. ";
const char* const kNoDeptToOpen =
    "No Department records exist.  You must have at least one  Department record before "
    "opening a ticket.  Select Add Department  under the File option above. ";

// Selectors of the existence checks.
constexpr qint16 kOpenTickets = 1;
constexpr qint16 kTechnicians = 3;
constexpr qint16 kDepartments = 6;
constexpr qint16 kLocations = 7;
} // namespace

// --- Workspace -------------------------------------------------------------

namespace {
// Remembers a child window's place and size as it closes. It follows the
// frame's moves while the window inside shows in its own place (not minimised
// or maximised, not already closing, which shrinks the frame to its title).
class PlaceKeeper : public QObject
{
public:
    // Parented to the frame, so it is destroyed with it and its destructor saves once more, which
    // also covers a frame destroyed without a Close event.
    explicit PlaceKeeper(QMdiSubWindow* window) : QObject(window), m_window(window)
    {
        window->installEventFilter(this);
    }
    ~PlaceKeeper() override { save(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_window)
            return false;
        const QEvent::Type type = event->type();
        // Only the normal-state geometry with a visible inner widget is recorded, so a minimised
        // icon, a maximised frame or the frame shrinking while it closes never overwrites the
        // remembered place.
        if ((type == QEvent::Move || type == QEvent::Resize) && !m_window->isMinimized() &&
            !m_window->isMaximized() && m_window->widget() && m_window->widget()->isVisible())
            m_place = m_window->geometry();
        else if (type == QEvent::Close)
            save();
        return false;
    }

private:
    void save()
    {
        // m_place stays an invalid QRect until a qualifying Move or Resize is seen; until then
        // nothing is written.
        if (m_place.isValid())
            UserSettings::setValue(m_key, m_place);
    }

    // Declared before m_key, whose initialiser reads it; members are initialised in declaration
    // order, so this order must stay.
    QMdiSubWindow* m_window;
    // Kept from the start: the window's name is gone by the time it is destroyed.
    QString m_key = Workspace::placeKey(m_window);
    QRect m_place;
};
} // namespace

Workspace::~Workspace() = default;

Workspace::Workspace(QWidget* parent) : QMdiArea(parent)
{
    setObjectName(QStringLiteral("Workspace"));
    setBackground(Qt::white);
    // Child windows keep their size; the workspace scrolls to what does not fit.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

// The new picture replaces the old one only after it has parsed, so a missing or invalid file
// throws and leaves the current picture drawn.
void Workspace::setPicture(const QString& svgPath)
{
    if (!QFileInfo::exists(svgPath))
        throw AppError(AppError::FileNotFound, QStringLiteral("File not found"));
    auto picture = std::make_unique<QSvgRenderer>(svgPath);
    if (!picture->isValid())
        throw AppError(481, QStringLiteral("Invalid picture"));
    m_picture = std::move(picture);
    viewport()->update();
}

void Workspace::paintEvent(QPaintEvent* event)
{
    // The base paint comes first, so the picture lies over the white background.
    QMdiArea::paintEvent(event);
    if (!m_picture)
        return;
    // Centred, at most half the workspace, never larger than drawn.
    const QRect area = viewport()->rect();
    QSizeF size = m_picture->defaultSize();
    // For example, a 1000 by 800 viewport and a 200 by 100 picture: scaling to fit 500 by 400
    // gives 500 by 250, wider than 200, so the picture keeps its own size and its top left goes to
    // the centre (499, 399) less (100, 50).
    size.scale(QSizeF(area.size()) * 0.5, Qt::KeepAspectRatio);
    if (size.width() > m_picture->defaultSize().width())
        size = m_picture->defaultSize();
    const QRectF target(QPointF(area.center()) - QPointF(size.width() / 2, size.height() / 2),
                        size);
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    m_picture->render(&painter, target);
}

// The key comes from the inner widget's object name, so a widget named frmNotes gives
// "windows/frmNotes/geometry"; windows with the same name share one key.
QString Workspace::placeKey(const QMdiSubWindow* window)
{
    const QString name = window->widget() ? window->widget()->objectName() : QString();
    return QStringLiteral("windows/%1/geometry").arg(name);
}

void Workspace::keepPlace(QMdiSubWindow* window)
{
    // The keeper's parent is the window, which owns and deletes it; the workspace keeps no
    // pointer.
    new PlaceKeeper(window);
}

void Workspace::restorePlace(QMdiSubWindow* window)
{
    const std::optional<QRect> place =
        UserSettings::geometry(placeKey(window), viewport()->rect(), smallestSize(window));
    // With no place returned, the window keeps the geometry it already has.
    if (place)
        window->setGeometry(*place);
}

QSize Workspace::smallestSize(const QMdiSubWindow* window)
{
    // The frame's own minimum counts the window's declared minimum size, which
    // Qt lets win over what its layout needs; a window is not squashed below
    // either. The frame's margins hold the border and the title bar.
    QSize size = window->minimumSizeHint();
    // For example, an inner minimum of 300 by 200 with margins of 4, 4, 30 and 4 gives at least
    // 308 by 234.
    const QWidget* inner = window->widget();
    if (inner && inner->minimumSizeHint().isValid()) {
        const QMargins frame = window->contentsMargins();
        size = size.expandedTo(inner->minimumSizeHint() +
                               QSize(frame.left() + frame.right(), frame.top() + frame.bottom()));
    }
    return size;
}

// Repeats because fixing one window lowers the share left for the rest, which may then fall below
// another's minimum. For example, total 900 with minimums {100, 500, 200}: the share is 300, so
// 500 is fixed; 400 remain for two, a share of 200, which 200 does not exceed, so the result is
// {200, 500, 200}. Integer division can leave a few pixels unused, and an empty list gives an
// empty result.
QList<int> Workspace::shareLengths(int total, const QList<int>& smallest)
{
    // Windows that need more than an even share get what they need; the rest
    // share what is left, evenly.
    const int count = static_cast<int>(smallest.size());
    QList<int> lengths(count, 0);
    QList<bool> fixed(count, false);
    int left = total;
    int sharing = count;
    bool changed = true;
    while (changed && sharing > 0) {
        changed = false;
        const int share = left / sharing;
        for (int i = 0; i < count; ++i) {
            if (!fixed[i] && smallest[i] > share) {
                fixed[i] = true;
                lengths[i] = smallest[i];
                left -= smallest[i];
                --sharing;
                changed = true;
            }
        }
    }
    // When the fixed windows need more than the total, left goes negative and the remaining
    // windows would get 0.
    const int share = sharing > 0 ? qMax(left, 0) / sharing : 0;
    for (int i = 0; i < count; ++i)
        if (!fixed[i])
            lengths[i] = share;
    return lengths;
}

bool Workspace::viewportEvent(QEvent* event)
{
    // A child window is never made smaller than it allows, by a tile, a
    // cascade (also one asked for from elsewhere) or a drag of its frame.
    if (event->type() == QEvent::ChildPolished) {
        // ChildPolished reaches the viewport once a new frame is polished, so its minimum holds
        // before any arrangement or user drag.
        auto* child = static_cast<QChildEvent*>(event)->child();
        if (auto* window = qobject_cast<QMdiSubWindow*>(child))
            window->setMinimumSize(smallestSize(window));
    }
    return QMdiArea::viewportEvent(event);
}

// Minimised and hidden windows are left out; each minimum is refreshed because the inner content
// may have changed since the window was added.
QList<QMdiSubWindow*> Workspace::arrangeable()
{
    QList<QMdiSubWindow*> windows;
    for (QMdiSubWindow* window : subWindowList()) {
        if (window->isMinimized() || window->isHidden())
            continue;
        window->setMinimumSize(smallestSize(window));
        windows.append(window);
    }
    return windows;
}

void Workspace::scrollToOrigin()
{
    // Positions are taken from the top left corner of the whole workspace.
    horizontalScrollBar()->setValue(horizontalScrollBar()->minimum());
    // Geometry set on a child is in viewport coordinates, so without this a tile would start at
    // the scrolled-to position rather than the workspace's corner.
    verticalScrollBar()->setValue(verticalScrollBar()->minimum());
}

void Workspace::tileVertically()
{
    // Horizontal here means side by side, so the windows become vertical strips.
    tile(Qt::Horizontal);
}

void Workspace::tileHorizontally()
{
    tile(Qt::Vertical);
}

void Workspace::cascade()
{
    scrollToOrigin();
    // Called only for its side effect: fresh minimum sizes before Qt's own cascade.
    arrangeable();
    cascadeSubWindows();
}

// Side by side (Qt::Horizontal) or one above the other (Qt::Vertical); minimised
// windows keep their icons.
void Workspace::tile(Qt::Orientation direction)
{
    // For example, across with a 1000 by 600 area, 16-pixel bars and minimums 400 and 700 wide:
    // 1100 exceeds 1000, so a horizontal bar appears and the windows are 584 high.
    scrollToOrigin();
    const QList<QMdiSubWindow*> windows = arrangeable();
    if (windows.isEmpty())
        return;
    for (QMdiSubWindow* window : windows)
        window->showNormal();
    const bool across = direction == Qt::Horizontal;
    QList<int> along;
    int deepest = 0;
    for (QMdiSubWindow* window : windows) {
        const QSize smallest = smallestSize(window);
        along.append(across ? smallest.width() : smallest.height());
        // The largest minimum across the strips decides whether they overflow the other way.
        deepest = qMax(deepest, across ? smallest.height() : smallest.width());
    }
    // The space without scroll bars, less a bar wherever the windows will not fit.
    const QSize whole = contentsRect().size();
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    int length = across ? whole.width() : whole.height();
    int breadth = across ? whole.height() : whole.width();
    int needed = 0;
    for (int smallest : std::as_const(along))
        needed += smallest;
    const bool scrollsAlong = needed > length;
    if (scrollsAlong)
        breadth -= bar;
    // A bar down the side takes its width from the length the strips share.
    if (deepest > breadth)
        length -= bar;
    // Losing that width can make the strips overflow after all, for example needed 990 against
    // 1000 shrinking to 984, and then the second bar appears too.
    if (!scrollsAlong && needed > length)
        breadth -= bar;
    const QList<int> lengths = shareLengths(length, along);
    int offset = 0;
    for (int i = 0; i < windows.size(); ++i) {
        QMdiSubWindow* window = windows.at(i);
        if (across)
            window->setGeometry(offset, 0, lengths.at(i), breadth);
        else
            window->setGeometry(0, offset, breadth, lengths.at(i));
        // The offset follows each window's actual size, which its minimum can make larger than the
        // breadth asked for.
        offset += across ? window->width() : window->height();
    }
}

// Lays minimised windows in rows from the bottom left, left to right, starting a new row above
// when the next icon would pass the right edge. With a 500-wide area and 160-wide icons, three fit
// and the fourth starts the next row; the x > 0 test keeps one icon per row even when it is wider
// than the area.
void Workspace::arrangeIcons()
{
    const QRect area = viewport()->rect();
    int x = 0;
    int y = area.bottom();
    for (QMdiSubWindow* window : subWindowList()) {
        if (!window->isMinimized())
            continue;
        const QSize size = window->size();
        if (x > 0 && x + size.width() > area.width()) {
            x = 0;
            y -= size.height();
        }
        // bottom() is the last pixel row, height minus 1, hence the + 1.
        window->move(x, y - size.height() + 1);
        x += size.width();
    }
}

// --- frmMain ---------------------------------------------------------------

frmMain::frmMain(QWidget* parent) : QMainWindow(parent)
{
    // The name is the one that Registry child windows and settings keys are not; find() locates
    // this window by type instead.
    setObjectName(QStringLiteral("frmMain"));
    // The main window belongs to nobody; closing it deletes it.
    setAttribute(Qt::WA_DeleteOnClose);
    m_workspace = new Workspace(this);
    setCentralWidget(m_workspace);
    // The built-in icon stays when the icon file cannot be read.
    setWindowIcon(QIcon(QStringLiteral(":/builtin/orrimoor.svg")));
    // Restored size; start-up shows the window maximised. Without a window
    // manager to maximise it, it still fills the screen.
    resize(1024, 720);
    // The available geometry excludes panels and task bars.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        setGeometry(screen->availableGeometry());
    buildMenus();
    // Who this desk's writes are recorded under (the login's name, set at start).
    QLabel* operatorLabel =
        plainLabel(QStringLiteral("Operator: %1").arg(History::operatorName()), statusBar());
    operatorLabel->setObjectName(QStringLiteral("lblOperator"));
    statusBar()->addPermanentWidget(operatorLabel);
    // Sees the Ctrl+X of every widget of this window before the menu's shortcut does.
    qApp->installEventFilter(this);
    // F1 in this window, its working windows and the reports.
    HelpLauncher::installHelpKey();
    // Form_Load runs after the menus and status bar exist, so its message box has a complete
    // window behind it.
    Form_Load();
}

QString frmMain::captionFor(const QString& company)
{
    // AppTitle, two spaces, the short version, four spaces, then the company name.
    return QString::fromLatin1(AppTitle) + QStringLiteral("  ") + versionMajorMinorZero() +
           QStringLiteral("    ") + company;
}

frmMain* frmMain::find()
{
    // Returns the first top-level main window, or null once it has closed and been deleted.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* main = qobject_cast<frmMain*>(window))
            return main;
    return nullptr;
}

void frmMain::Form_Load()
{
    // One try covers every step, so a failure skips the steps after it, for example a missing
    // picture after the title and icon are already set, and the cursor is reset on both paths.
    try {
        QGuiApplication::clipboard()->clear();
        NewJobs();
        setCursor(Qt::WaitCursor);
        setWindowTitle(captionFor(strCompany));
        setWindowIcon(LoadIcon(QStringLiteral("images/orrimoor.ico")));
        m_workspace->setPicture(ProgramPath(QStringLiteral("images/cv-03.svg")));
        unsetCursor();
    } catch (...) {
        const AppError error = AppError::from(std::current_exception());
        unsetCursor();
        Msg(QStringLiteral("Error: ") + QString::number(error.number()) + QStringLiteral("  ") +
            error.description());
    }
}

void frmMain::closeEvent(QCloseEvent* event)
{
    // While ShutDown runs, the window closes without a question. The close box
    // takes the same way out as "eXit", so that no report window stays behind.
    if (ShuttingDown()) {
        event->accept();
        return;
    }
    if (!mayExit()) {
        event->ignore();
        return;
    }
    event->accept();
    ShutDown();
}

// Only line edits, rich and plain text boxes that are enabled, editable and marked modified count;
// combo boxes, spin boxes and check boxes never do.
bool frmMain::hasUnsavedInput() const
{
    for (QMdiSubWindow* sub : m_workspace->subWindowList()) {
        QWidget* window = sub->widget();
        if (!window)
            continue;
        const auto lines = window->findChildren<QLineEdit*>();
        for (const QLineEdit* line : lines)
            if (line->isEnabled() && !line->isReadOnly() && line->isModified())
                return true;
        const auto texts = window->findChildren<QTextEdit*>();
        for (const QTextEdit* text : texts)
            if (text->isEnabled() && !text->isReadOnly() && text->document()->isModified())
                return true;
        const auto plains = window->findChildren<QPlainTextEdit*>();
        for (const QPlainTextEdit* plain : plains)
            if (plain->isEnabled() && !plain->isReadOnly() && plain->document()->isModified())
                return true;
    }
    return false;
}

bool frmMain::mayExit()
{
    if (!hasUnsavedInput())
        return true;
    // No is the default, so Enter keeps the program open.
    return Msg(QStringLiteral("A window holds input that is not saved. Exit Corvane and lose it?"),
               MsgIcon::Question, MsgButtons::YesNo, MsgAnswer::No) == MsgAnswer::Yes;
}

// Returns false when the user declines, leaving every window as it was.
bool frmMain::exitProgram()
{
    if (!mayExit())
        return false;
    ShutDown();
    return true;
}

bool frmMain::keepsCutKey(const QWidget* widget)
{
    // Boxes that show text, editable or not, where Ctrl+X is the cut (or
    // nothing, read-only). A date or time box is one too.
    if (qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QTextEdit*>(widget) ||
        qobject_cast<const QPlainTextEdit*>(widget) ||
        qobject_cast<const QAbstractSpinBox*>(widget))
        return true;
    // A combo box keeps the key only when it is editable; from a fixed list Ctrl+X reaches the
    // menu's eXit.
    const auto* combo = qobject_cast<const QComboBox*>(widget);
    return combo && combo->isEditable();
}

// Only a plain Alt with a letter or digit, with the focus inside this main window and an active
// child that is not minimised, qualifies. The child's widgets are searched in Tab order: the first
// visible, enabled button whose mnemonic matches, such as "&Save" for Alt+S, or a label whose
// buddy is visible and enabled, is returned; otherwise null.
QWidget* frmMain::accessKeyTarget(const QKeyEvent* key, const QWidget* focus) const
{
    if (key->modifiers() != Qt::AltModifier)
        return nullptr;
    const int code = key->key();
    if (!((code >= Qt::Key_A && code <= Qt::Key_Z) || (code >= Qt::Key_0 && code <= Qt::Key_9)))
        return nullptr;
    if (!focus || focus->window() != this)
        return nullptr;
    const QMdiSubWindow* active = m_workspace->activeSubWindow();
    if (!active || !active->widget() || active->isMinimized())
        return nullptr;
    const QKeySequence sequence(QKeyCombination(Qt::AltModifier, Qt::Key(code)));
    const QWidget* window = active->widget();
    // The focus chain holds every widget of the window, in Tab order.
    for (QWidget* widget = window->nextInFocusChain(); widget && widget != window;
         widget = widget->nextInFocusChain()) {
        // The focus chain runs through the whole application window, so widgets of other children
        // are skipped, and the loop ends when it comes back to the child.
        if (!window->isAncestorOf(widget))
            continue;
        if (!widget->isVisible() || !widget->isEnabled())
            continue;
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            if (QKeySequence::mnemonic(button->text()) == sequence)
                return button;
        } else if (auto* label = qobject_cast<QLabel*>(widget)) {
            const QWidget* buddy = label->buddy();
            if (buddy && buddy->isVisible() && buddy->isEnabled() &&
                QKeySequence::mnemonic(label->text()) == sequence)
                return label;
        }
    }
    return nullptr;
}

bool frmMain::eventFilter(QObject* watched, QEvent* event)
{
    // The filter is installed on the whole application, so it sees every widget's key events,
    // including those of other top-level windows.
    const QEvent::Type type = event->type();
    if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    const auto* widget = qobject_cast<QWidget*>(watched);

    // An access key of the active child window comes before the menu bar's:
    // the override keeps the key from the menu's shortcut, the press acts.
    if (QWidget* target = accessKeyTarget(key, widget)) {
        // Accepting the override keeps the key from the menu bar's shortcut; Qt then delivers it
        // as a KeyPress, which acts below.
        if (type == QEvent::ShortcutOverride) {
            event->accept();
            return true;
        }
        if (auto* button = qobject_cast<QAbstractButton*>(target)) {
            // A button that takes no focus is still clicked.
            if (button->focusPolicy() != Qt::NoFocus)
                button->setFocus(Qt::ShortcutFocusReason);
            // Shows the button pressed and emits clicked a moment later, as a mouse click would.
            button->animateClick();
        } else if (auto* label = qobject_cast<QLabel*>(target)) {
            // accessKeyTarget returns a label only when it has a buddy, so this is never null.
            label->buddy()->setFocus(Qt::ShortcutFocusReason);
        }
        return true;
    }

    // Ctrl+X is settled at the override stage; its KeyPress then reaches the box as usual.
    if (type != QEvent::ShortcutOverride)
        return false;
    if (key->keyCombination() != QKeyCombination(Qt::ControlModifier, Qt::Key_X))
        return false;
    // Ctrl+X in another top-level window or in a widget that does not keep it falls through to the
    // eXit shortcut.
    if (!widget || widget->window() != this || !keepsCutKey(widget))
        return false;
    // The box keeps the key; from anything else the menu's eXit takes it.
    event->accept();
    return true;
}

QAction* frmMain::addItem(QMenu* menu, const char* name, const QString& caption)
{
    QAction* action = menu->addAction(caption);
    // Each item carries its menu name as object name, so it can be found by that name.
    action->setObjectName(QString::fromLatin1(name));
    return action;
}

void frmMain::addSeparator(QMenu* menu, const char* name)
{
    menu->addSeparator()->setObjectName(QString::fromLatin1(name));
}

void frmMain::buildMenus()
{
    QMenuBar* bar = menuBar();

    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("mnuFile"));
    connect(addItem(file, "mnuFileOpenNewTicket", QStringLiteral("Open New Ticket")),
            &QAction::triggered, this, [this] {
                // Both checks run in order; the first that finds no records shows its message and
                // the window is not opened.
                openChecked(RegistryName::Window::AddTicket,
                            {{kTechnicians, kNoTechToOpen}, {kDepartments, kNoDeptToOpen}});
            });
    addSeparator(file, "F0");
    connect(addItem(file, "mnuFileAddTech", QStringLiteral("Add Technician")), &QAction::triggered,
            this, &frmMain::mnuFileAddTech_Click);
    addSeparator(file, "F1");
    connect(addItem(file, "mnuFileAddDept", QStringLiteral("Add Department")), &QAction::triggered,
            this, [this] { openChecked(RegistryName::Window::AddDept, {}); });
    addSeparator(file, "F2");
    connect(addItem(file, "mnuFileAddLocation", QStringLiteral("Add Location")),
            &QAction::triggered, this, &frmMain::mnuFileAddLocation_Click);
    addSeparator(file, "F4");
    QAction* exitItem = addItem(file, "mnuFileExit", QStringLiteral("eXit"));
    // Text boxes keep this key through eventFilter; everywhere else in the window it exits.
    exitItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_X));
    connect(exitItem, &QAction::triggered, this, &frmMain::mnuFileExit_Click);

    QMenu* utils = bar->addMenu(QStringLiteral("&Utilities"));
    utils->setObjectName(QStringLiteral("mnuutils"));
    struct Update
    {
        const char* item;
        const char* caption;
        const char* window;
        qint16 selector;
        const char* message;
        const char* separator;
    };
    // Static so that the lambdas, which capture each entry by reference, still point at live data
    // when an item is chosen later.
    static const Update updates[] = {
        {"mnuUtilsCloseOpenTicket", "Close Open Tickets", RegistryName::Window::CloseTicket,
         kOpenTickets, "No Open tickets exist! ", "U0"},
        {"mnuUtilsUpdateOpenTickets", "Update Open Tickets", RegistryName::Window::UpdateTicket,
         kOpenTickets, "No Open tickets exist to update! ", "U1"},
        {"mnuUtilsUpdateTech", "Update Technicians", RegistryName::Window::UpdateTech, kTechnicians,
         "No Technician records exist to update! ", "U2"},
        {"mnuUtilsUpdateDepts", "Update Departments", RegistryName::Window::UpdateDept,
         kDepartments, "No Department records exist to update! ", "U3"},
        {"mnuUtilsUpdateLocations", "Update Locations", RegistryName::Window::UpdateLocation,
         kLocations, "No Location records exist to update! ", nullptr},
    };
    for (const Update& update : updates) {
        connect(addItem(utils, update.item, QString::fromLatin1(update.caption)),
                &QAction::triggered, this, [this, &update] {
                    openChecked(QString::fromLatin1(update.window),
                                {{update.selector, update.message}});
                });
        // The last entry has no separator of its own; U4 is added before the history item.
        if (update.separator)
            addSeparator(utils, update.separator);
    }
    // Any ticket by its key, open, closed or deleted, and its history.
    addSeparator(utils, "U4");
    connect(addItem(utils, "mnuUtilsTicketHistory", QStringLiteral("Ticket Hist&ory")),
            &QAction::triggered, this,
            [this] { openChecked(RegistryName::Window::TicketHistory, {}); });

    QMenu* reports = bar->addMenu(QStringLiteral("&Reports"));
    reports->setObjectName(QStringLiteral("mnuReports"));
    // The reports' items in the order of their list, each running its report.
    for (const report::Report& entry : report::allReports()) {
        // Reports without a menu name get no item; the lambda copies the action name, so the list
        // entry need not outlive the menu.
        if (!entry.menu.name)
            continue;
        const QString action = entry.definition.name;
        connect(addItem(reports, entry.menu.name, QString::fromLatin1(entry.menu.caption)),
                &QAction::triggered, this, [this, action] { mnuReport_Click(action); });
        if (entry.menu.separator)
            addSeparator(reports, entry.menu.separator);
    }
    addSeparator(reports, "R6");
    // The one item with an access key: S is no other item's first letter.
    connect(addItem(reports, "mnuReportsStatistics", QStringLiteral("&Statistics")),
            &QAction::triggered, this,
            [this] { openChecked(RegistryName::Window::Statistics, {}); });

    m_windowsMenu = bar->addMenu(QStringLiteral("&Windows"));
    m_windowsMenu->setObjectName(QStringLiteral("mnuWindows"));
    connect(addItem(m_windowsMenu, "mnuWindowsCascade", QStringLiteral("Cascade")),
            &QAction::triggered, this, [this] { passOver([this] { m_workspace->cascade(); }); });
    addSeparator(m_windowsMenu, "W0");
    connect(addItem(m_windowsMenu, "mnuWindowsVertical", QStringLiteral("Tile Vertically")),
            &QAction::triggered, this,
            [this] { passOver([this] { m_workspace->tileVertically(); }); });
    addSeparator(m_windowsMenu, "W1");
    connect(addItem(m_windowsMenu, "mnuWindowsHorizontal", QStringLiteral("Tile Horizontally")),
            &QAction::triggered, this,
            [this] { passOver([this] { m_workspace->tileHorizontally(); }); });
    addSeparator(m_windowsMenu, "W2");
    connect(addItem(m_windowsMenu, "mnuWindowsIcons", QStringLiteral("Arrange Icons")),
            &QAction::triggered, this,
            [this] { passOver([this] { m_workspace->arrangeIcons(); }); });
    // The list of open windows is rebuilt each time the menu opens.
    connect(m_windowsMenu, &QMenu::aboutToShow, this, &frmMain::fillWindowList);

    QMenu* company = bar->addMenu(QStringLiteral("&Company"));
    company->setObjectName(QStringLiteral("mnuCompany"));
    connect(addItem(company, "mnuCompanyInfo", QStringLiteral("Company Information")),
            &QAction::triggered, this, [this] { openChecked(RegistryName::Window::Config, {}); });

    QMenu* help = bar->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("mnuHelp"));
    QAction* instructions =
        addItem(help, "mnuHelpUserInstructions", QStringLiteral("User Instructions"));
    instructions->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));
    connect(instructions, &QAction::triggered, this, [] {
        passOver([] { HelpLauncher::show(); });
        Cursor::normal();
    });
    addSeparator(help, "H0");
    connect(addItem(help, "mnHelpAbout", QStringLiteral("About Corvane")), &QAction::triggered,
            this, [this] {
                passOver([this] {
                    // The dialog is built on the stack and destroyed when exec returns, so each
                    // opening creates a new one.
                    frmAbout about(this);
                    about.exec();
                });
            });
}

void frmMain::fillWindowList()
{
    // Each opening replaces the list built by the previous one; the separator is part of that list
    // too.
    for (QAction* action : std::as_const(m_windowListActions)) {
        m_windowsMenu->removeAction(action);
        action->deleteLater();
    }
    m_windowListActions.clear();
    const QList<QMdiSubWindow*> windows = m_workspace->subWindowList();
    if (windows.isEmpty())
        return;
    QAction* separator = m_windowsMenu->addSeparator();
    m_windowListActions.append(separator);
    int number = 1;
    for (QMdiSubWindow* window : windows) {
        // Items are numbered "&1", "&2" and so on, the number being the access key; a & in a title
        // is doubled so it shows as written and is not taken as an access key.
        QAction* item = m_windowsMenu->addAction(QStringLiteral("&%1 %2").arg(number++).arg(
            QString(window->windowTitle()).replace(QLatin1Char('&'), QLatin1String("&&"))));
        // Only the active window carries a mark, as a check.
        const bool active = window == m_workspace->activeSubWindow();
        // Only the active window's item is checkable, so the others show no check mark.
        item->setCheckable(active);
        item->setChecked(active);
        connect(item, &QAction::triggered, this, [this, window] {
            // The window may have closed since the menu was built; the contains test keeps the
            // stale pointer from being used.
            if (m_workspace->subWindowList().contains(window)) {
                if (window->isMinimized())
                    window->showNormal();
                m_workspace->setActiveSubWindow(window);
            }
        });
        m_windowListActions.append(item);
    }
}

// Stops at the first check that fails or cannot be answered and restores the normal cursor; when
// all pass, the caller resets the cursor itself.
bool frmMain::passesChecks(std::initializer_list<Check> checks)
{
    for (const Check& check : checks) {
        bool any = false;
        // A check that cannot be answered is no "none exist", which reads as
        // data gone: its reason is said once and no further check is made.
        if (!Guarded(ErrorForm::Plain, QStringLiteral("Error: "),
                     [&] { any = RecordsExist(check.selector); })) {
            // Guarded reports the error itself, so no second message follows.
            Cursor::normal();
            return false;
        }
        if (!any) {
            Cursor::normal();
            Msg(QString::fromLatin1(check.message), MsgIcon::Exclamation);
            return false;
        }
    }
    return true;
}

// Windows are matched by the inner widget's object name: an open one is restored if minimised,
// activated and raised; otherwise the Registry creates it. Returns the shown widget, or null when
// the Registry knows no such name.
QWidget* frmMain::showChild(const QString& name)
{
    Cursor::normal();
    QWidget* shown = nullptr;
    QMdiSubWindow* opened = nullptr;
    for (QMdiSubWindow* sub : m_workspace->subWindowList()) {
        if (sub->widget() && sub->widget()->objectName() == name) {
            if (sub->isMinimized())
                sub->showNormal();
            m_workspace->setActiveSubWindow(sub);
            sub->raise();
            shown = sub->widget();
            break;
        }
    }
    if (!shown) {
        if (QWidget* window = Registry::createWindow(name, nullptr)) {
            QMdiSubWindow* sub = m_workspace->addSubWindow(window);
            // Closing the frame deletes it, and with it the PlaceKeeper that saves its place.
            sub->setAttribute(Qt::WA_DeleteOnClose);
            sub->setWindowIcon(window->windowIcon());
            window->show();
            sub->show();
            m_workspace->setActiveSubWindow(sub);
            // The keeper starts after the first show, so only geometry the window takes in the
            // workspace is recorded.
            m_workspace->keepPlace(sub);
            shown = window;
            opened = sub;
        }
    }
    m_workspace->cascade();
    // The others are cascaded; a window opened now takes the place it had.
    if (opened)
        m_workspace->restorePlace(opened);
    // The cascade runs on every call, even when an open window is only brought forward.
    return shown;
}

void frmMain::openChecked(const QString& window, std::initializer_list<Check> checks)
{
    // passesChecks resets the cursor on failure, so the early return leaves no busy cursor.
    Cursor::busy();
    if (!passesChecks(checks))
        return;
    passOver([&] { showChild(window); });
    Cursor::normal();
}

void frmMain::mnuFileAddTech_Click()
{
    Cursor::busy();
    // Adding a technician needs at least one department, unlike opening a ticket, which needs
    // both.
    if (!passesChecks({{kDepartments, kNoDeptToOpen}}))
        return;
    Guarded(ErrorForm::Plain, QStringLiteral("Add Technician Load Error: "),
            [this] { showChild(RegistryName::Window::AddTech); });
    Cursor::normal();
}

void frmMain::mnuFileAddLocation_Click()
{
    // Adding a location needs no existing records, so no check runs.
    Guarded(ErrorForm::Plain, QStringLiteral("Add Location Load Error: "),
            [this] { showChild(RegistryName::Window::AddLocation); });
    Cursor::normal();
}

void frmMain::mnuReport_Click(const QString& action)
{
    // The report's action comes first, so its new windows are included in the cascade that
    // follows.
    passOver([&] { Registry::runAction(action); });
    passOver([this] { m_workspace->cascade(); });
    Cursor::normal();
}

void frmMain::mnuFileExit_Click()
{
    // Pending events are handled before the exit question; the result of exitProgram is not
    // needed, since declining leaves everything open.
    QCoreApplication::processEvents();
    Cursor::normal();
    exitProgram();
}
