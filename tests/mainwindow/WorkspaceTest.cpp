#include "FolderRegistration.h"
#include "MainWindowFixture.h"
#include "RegistryNames.h"
#include "UserSettings.h"

#include <QFile>
#include <QGridLayout>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <functional>

namespace {

// The main window at 1024x768 with child windows that declare the size they
// were designed with, as the working windows do, each a grid of buttons so
// that a squashed window shows in its controls.
class WorkspaceTest : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        openMain();
        m_main->showNormal();
        m_main->setGeometry(0, 0, 1024, 768);
        QCoreApplication::processEvents();
    }
    QMdiSubWindow* addWindow(const char* name, QSize designed)
    {
        auto* window = new QWidget;
        window->setObjectName(QString::fromLatin1(name));
        window->setWindowTitle(QString::fromLatin1(name));
        auto* layout = new QGridLayout(window);
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 3; ++column)
                layout->addWidget(
                    new QPushButton(QStringLiteral("Button %1").arg(row * 3 + column)), row,
                    column);
        window->setMinimumSize(designed);
        QMdiSubWindow* sub = m_main->workspace()->addSubWindow(window);
        sub->show();
        QCoreApplication::processEvents();
        return sub;
    }
    QList<QMdiSubWindow*> subs() const { return m_main->workspace()->subWindowList(); }

    // Every child window shows its whole window at no less than its designed
    // size, and every button lies where the scroll bars can bring it into view.
    void expectWholeAndReachable(const std::string& label) const
    {
        Workspace* area = m_main->workspace();
        const QScrollBar* across = area->horizontalScrollBar();
        const QScrollBar* down = area->verticalScrollBar();
        const QRect viewport = area->viewport()->rect();
        const QRect reachable(-across->value(), -down->value(),
                              across->maximum() + viewport.width(),
                              down->maximum() + viewport.height());
        for (QMdiSubWindow* sub : subs()) {
            const QWidget* window = sub->widget();
            const std::string name = label + " " + window->objectName().toStdString();
            EXPECT_GE(window->width(), window->minimumWidth()) << name;
            EXPECT_GE(window->height(), window->minimumHeight()) << name;
            EXPECT_TRUE(sub->rect().contains(window->geometry()))
                << name << ": the window is cut by its frame";
            for (const QPushButton* button : window->findChildren<QPushButton*>()) {
                const QRect place(button->mapTo(area->viewport(), QPoint(0, 0)), button->size());
                EXPECT_TRUE(reachable.contains(place))
                    << name << " " << button->text().toStdString() << " out of reach";
                EXPECT_GE(button->height(), button->minimumSizeHint().height()) << name;
            }
        }
    }
};

// Three windows that need more than the 1024 pixels: each keeps its size, side
// by side or one above the other, and the workspace scrolls to the rest.
TEST_F(WorkspaceTest, TilingNeverSquashesAWindowAndScrollsToWhatDoesNotFit)
{
    addWindow("frmWide", QSize(700, 520));
    addWindow("frmMiddle", QSize(420, 300));
    addWindow("frmSmall", QSize(300, 200));
    for (const char* command :
         {"mnuWindowsVertical", "mnuWindowsHorizontal", "mnuWindowsCascade"}) {
        choose(command);
        QCoreApplication::processEvents();
        expectWholeAndReachable(command);
    }

    choose("mnuWindowsVertical");
    QCoreApplication::processEvents();
    const QList<QMdiSubWindow*> windows = subs();
    for (int i = 1; i < windows.size(); ++i)
        EXPECT_EQ(windows[i]->x(), windows[i - 1]->geometry().right() + 1) << "side by side";
    EXPECT_TRUE(m_main->workspace()->horizontalScrollBar()->isVisible());

    choose("mnuWindowsHorizontal");
    QCoreApplication::processEvents();
    for (int i = 1; i < windows.size(); ++i)
        EXPECT_EQ(windows[i]->y(), windows[i - 1]->geometry().bottom() + 1)
            << "one above the other";
    EXPECT_TRUE(m_main->workspace()->verticalScrollBar()->isVisible());
}

// Windows that fit share the whole workspace, none below its size.
TEST_F(WorkspaceTest, WindowsThatFitShareTheWorkspace)
{
    addWindow("frmWide", QSize(600, 200));
    addWindow("frmSmall", QSize(200, 200));
    choose("mnuWindowsVertical");
    QCoreApplication::processEvents();
    const int width = m_main->workspace()->viewport()->width();
    const QList<QMdiSubWindow*> windows = subs();
    EXPECT_GE(windows[0]->width(), Workspace::smallestSize(windows[0]).width());
    EXPECT_EQ(windows[0]->width() + windows[1]->width(), width);
    EXPECT_FALSE(m_main->workspace()->horizontalScrollBar()->isVisible());
    EXPECT_FALSE(m_main->workspace()->verticalScrollBar()->isVisible());
    expectWholeAndReachable("fit");
}

// A child window cannot be made smaller than its designed size, whoever
// resizes it (a cascade asked for from another part of the program, a drag).
TEST_F(WorkspaceTest, AChildWindowIsNeverSmallerThanItAllows)
{
    QMdiSubWindow* sub = addWindow("frmWide", QSize(700, 520));
    sub->resize(200, 100);
    EXPECT_GE(sub->width(), 700);
    EXPECT_GE(sub->height(), 520);
    m_main->workspace()->cascadeSubWindows();
    expectWholeAndReachable("cascade");
}

// Another folder's cascade (a report, the ticket sheet) is the workspace's own:
// from the top left corner of the whole workspace, scrolled back first, each
// window whole.
TEST_F(WorkspaceTest, ACascadeAskedForElsewhereIsTheWorkspacesOwn)
{
    registerMainWindow();
    addWindow("frmWide", QSize(900, 600));
    addWindow("frmMiddle", QSize(700, 500));
    addWindow("frmSmall", QSize(300, 200));
    choose("mnuWindowsVertical");
    QCoreApplication::processEvents();
    Workspace* area = m_main->workspace();
    ASSERT_GT(area->horizontalScrollBar()->maximum(), 0);
    area->horizontalScrollBar()->setValue(area->horizontalScrollBar()->maximum());
    area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
    QCoreApplication::processEvents();

    CascadeMainWindow();
    QCoreApplication::processEvents();
    EXPECT_EQ(area->horizontalScrollBar()->value(), area->horizontalScrollBar()->minimum());
    EXPECT_EQ(area->verticalScrollBar()->value(), area->verticalScrollBar()->minimum());
    const QList<QMdiSubWindow*> windows = area->subWindowList(QMdiArea::StackingOrder);
    EXPECT_EQ(windows.first()->pos(), QPoint(0, 0));
    for (int i = 1; i < windows.size(); ++i) {
        EXPECT_GT(windows[i]->x(), windows[i - 1]->x()) << "cascaded";
        EXPECT_GT(windows[i]->y(), windows[i - 1]->y()) << "cascaded";
    }
    expectWholeAndReachable("cascade asked for elsewhere");
}

// The size a window keeps does not stop it from being minimised to its icon,
// nor from coming back whole.
TEST_F(WorkspaceTest, AWindowThatKeepsItsSizeStillMinimisesAndComesBack)
{
    QMdiSubWindow* sub = addWindow("frmWide", QSize(700, 520));
    addWindow("frmSmall", QSize(300, 200));
    choose("mnuWindowsVertical");
    sub->showMinimized();
    QCoreApplication::processEvents();
    EXPECT_LT(sub->height(), 100);
    EXPECT_LT(sub->width(), 400);
    choose("mnuWindowsIcons");
    EXPECT_EQ(sub->geometry().bottom(), m_main->workspace()->viewport()->height() - 1);
    sub->showNormal();
    QCoreApplication::processEvents();
    EXPECT_GE(sub->width(), 700);
    EXPECT_GE(sub->height(), 520);
}

TEST(WorkspaceShares, LengthsAreEvenAboveEachWindowsSmallest)
{
    struct Case
    {
        int total;
        QList<int> smallest;
        QList<int> lengths;
    };
    const QList<Case> cases = {
        {1000, {100, 100}, {500, 500}},           {1000, {700, 100, 100}, {700, 150, 150}},
        {1000, {450, 100, 480}, {450, 100, 480}}, // the small one takes what is left
        {1000, {600, 600}, {600, 600}},           // too wide: each keeps its own
        {999, {0, 0, 0}, {333, 333, 333}},        {1000, {}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Workspace::shareLengths(c.total, c.smallest), c.lengths) << c.total;
}

} // namespace

namespace {

// The place and size a child window had when it closed, kept for the user.
class RememberedPlaceTest : public WorkspaceTest
{
protected:
    QMdiSubWindow* open(const char* name)
    {
        m_main->showChild(QString::fromLatin1(name));
        QCoreApplication::processEvents();
        for (QMdiSubWindow* sub : subs())
            if (sub->widget()->objectName() == QLatin1String(name))
                return sub;
        return nullptr;
    }
    void close(QMdiSubWindow* sub)
    {
        sub->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // A main window as a new run makes it.
    void restart()
    {
        ShutDown();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_TRUE(m_main.isNull());
        SetUp();
    }
};

TEST_F(RememberedPlaceTest, AChildWindowOpensWhereItClosedAlsoAfterARestart)
{
    const QRect place(120, 80, 420, 300);
    QMdiSubWindow* other = open(RegistryName::Window::AddLocation);
    QMdiSubWindow* sub = open(RegistryName::Window::AddDept);
    ASSERT_NE(sub, nullptr);
    ASSERT_NE(sub->geometry(), place);
    sub->setGeometry(place);
    close(sub);

    sub = open(RegistryName::Window::AddDept);
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->geometry(), place);
    EXPECT_NE(other->geometry(), place) << "each window has its own place";

    // Nothing of it in corvane.ini, which holds the key.
    QFile ini(m_install.folder() + QStringLiteral("/corvane.ini"));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    EXPECT_FALSE(ini.readAll().contains("geometry"));

    restart();
    sub = open(RegistryName::Window::AddDept);
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->geometry(), place);
}

// A value that no longer fits is passed over: the window opens as it would
// with nothing remembered, never off the workspace nor smaller than it allows.
TEST_F(RememberedPlaceTest, AValueThatNoLongerFitsIsIgnored)
{
    QMdiSubWindow* sub = open(RegistryName::Window::AddDept);
    ASSERT_NE(sub, nullptr);
    const QRect fresh = sub->geometry();
    close(sub);

    const QString key = QStringLiteral("windows/frmAddDept/geometry");
    const QList<std::pair<const char*, std::function<void()>>> cases = {
        {"off the workspace", [&] { UserSettings::setValue(key, QRect(3000, 2000, 420, 300)); }},
        {"partly off it", [&] { UserSettings::setValue(key, QRect(800, 500, 420, 300)); }},
        {"smaller than the window allows",
         [&] { UserSettings::setValue(key, QRect(10, 10, 40, 30)); }},
        {"not a geometry", [&] { UserSettings::setValue(key, QStringLiteral("120,80,420,300")); }},
        {"a damaged file",
         [&] {
             const QString path = UserSettings::open()->fileName();
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
             file.write("[windows\n\x01\x02geometry=@Rect(1 2\n\xff\xfe");
         }},
    };
    for (const auto& [what, spoil] : cases) {
        SCOPED_TRACE(what);
        UserSettings::open()->clear();
        spoil();
        sub = open(RegistryName::Window::AddDept);
        ASSERT_NE(sub, nullptr);
        EXPECT_EQ(sub->geometry(), fresh);
        EXPECT_TRUE(m_main->workspace()->viewport()->rect().contains(sub->geometry()));
        close(sub);
    }
}

} // namespace
