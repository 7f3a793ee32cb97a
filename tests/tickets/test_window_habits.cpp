#include "ListFill.h"
#include "RegistryNames.h"
#include "TicketFixture.h"
#include "frmAddTicket.h"
#include "frmClose.h"
#include "frmUpdateTicket.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QGuiApplication>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSemaphore>
#include <QTest>
#include <QTextEdit>
#include <QThreadPool>
#include <QTimer>
#include <QTreeView>
#include <atomic>
#include <functional>

// What a desktop user expects of the ticket windows beyond the mouse: Enter
// and Escape, sorting by a heading, the count of a list, Tab through every
// control, a window that keeps its size, a search that leaves it answering.
namespace {

class WindowHabitsTest : public TicketFixture
{
protected:
    WindowHabitsTest()
    {
        addReferenceData();
        addOpenTicket(QStringLiteral("Bea"), QStringLiteral("Sales"), QDate(2026, 11, 20));
        addOpenTicket(QStringLiteral("abe"), QStringLiteral("Sales"), QDate(2026, 12, 2));
        addOpenTicket(QStringLiteral("Cid"), QStringLiteral("Sales"), QDate(2026, 10, 3));
        addClosedTicket(QStringLiteral("Ann"), QStringLiteral("Printer smudges"),
                        QStringLiteral("Cleaned the drum"));
        addClosedTicket(QStringLiteral("Bob"), QStringLiteral("Printer offline"),
                        QStringLiteral("Rebooted the print server"));
    }

    struct Window
    {
        const char* name;
        std::function<QWidget*()> open;
    };
    QList<Window> windows()
    {
        return {
            {RegistryName::Window::AddTicket,
             [this] { return static_cast<QWidget*>(open<frmAddTicket>()); }},
            {RegistryName::Window::UpdateTicket,
             [this] { return static_cast<QWidget*>(open<frmUpdateTicket>()); }},
            {RegistryName::Window::CloseTicket,
             [this] { return static_cast<QWidget*>(open<frmClose>()); }},
        };
    }
};

void clickHeading(QTreeView* view, int column)
{
    QHeaderView* header = view->header();
    const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                    header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
}

TEST_F(WindowHabitsTest, EnterInTheKeyWordBoxSearches)
{
    auto* w = open<frmAddTicket>();
    typeInto(find<QLineEdit>(w, "txtSearch"), QStringLiteral("printer"));
    QTest::keyClick(find<QLineEdit>(w, "txtSearch"), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([w] { return w->resultModel().rowCount() == 2; }, 30000));
    EXPECT_EQ(find<QLabel>(w, "lblCount")->text(), QStringLiteral("2 tickets"));
    EXPECT_TRUE(msgs.boxes().isEmpty());
}

TEST_F(WindowHabitsTest, EscapeDoesWhatEXitDoes)
{
    for (const Window& window : windows()) {
        SCOPED_TRACE(window.name);
        for (const char* focus : {"txtBox(0)", "lvTickets", "rtBox", "rtBox(0)"}) {
            QWidget* w = window.open();
            QWidget* target = w->findChild<QWidget*>(QString::fromLatin1(focus));
            if (!target) {
                delete w;
                continue;
            }
            QPointer<QWidget> alive(w);
            target->setFocus();
            QTest::keyClick(target, Qt::Key_Escape);
            EXPECT_TRUE(gone(alive)) << focus;
        }
    }
    EXPECT_TRUE(msgs.boxes().isEmpty());
}

TEST_F(WindowHabitsTest, ASortedListStillShowsTheTicketOfTheClickedRow)
{
    auto* w = open<frmUpdateTicket>();
    auto* view = find<QTreeView>(w, "lvTickets");
    clickHeading(view, 1); // CALLER: abe, Bea, Cid whatever the case
    EXPECT_EQ(w->ticketModel().text(0, 1), QStringLiteral("abe"));
    clickHeading(view, 7); // OPENED ON, as dates: Cid (October) first
    clickHeading(view, 7); // then the other way: abe (December) first
    ASSERT_EQ(w->ticketModel().text(0, 1), QStringLiteral("abe"));
    ASSERT_EQ(w->ticketModel().text(2, 1), QStringLiteral("Cid"));
    clickRow(view, 2);
    EXPECT_EQ(find<QLineEdit>(w, "txtBox(0)")->text(), QStringLiteral("Cid"));
    EXPECT_EQ(find<QDateEdit>(w, "datBox(0)")->date(), QDate(2026, 10, 3));
    EXPECT_EQ(find<QLabel>(w, "lblTicketID")->text(), w->ticketModel().key(2));
    EXPECT_TRUE(msgs.boxes().isEmpty());
}

TEST_F(WindowHabitsTest, ResultListsSayHowManyTicketsTheyHold)
{
    auto* update = open<frmUpdateTicket>();
    EXPECT_EQ(find<QLabel>(update, "lblCount")->text(), QStringLiteral("3 tickets"));
    auto* closing = open<frmClose>();
    EXPECT_EQ(find<QLabel>(closing, "lblCount")->text(), QStringLiteral("3 tickets"));
    auto* adding = open<frmAddTicket>();
    EXPECT_TRUE(find<QLabel>(adding, "lblCount")->text().isEmpty());
    typeInto(find<QLineEdit>(adding, "txtSearch"), QStringLiteral("offline"));
    clickSearch(adding);
    EXPECT_EQ(find<QLabel>(adding, "lblCount")->text(), QStringLiteral("1 ticket"));
}

// Tab from the first control visits every control once, in the order the
// window reads, and comes back to the first.
TEST_F(WindowHabitsTest, TabReachesEveryControlInScreenOrder)
{
    const QList<std::pair<Window, QStringList>> cases = {
        {windows()[0],
         {"txtBox(0)", "cboBox(2)", "cboBox(0)", "txtBox(1)", "txtBox(2)", "txtBox(3)", "datBox(0)",
          "datBox(1)", "cboBox(1)", "rtBox(0)", "optBox(0)", "cmdSave", "cmdClear", "cmdExit",
          "txtSearch", "cmdSearch", "imgBox", "lvTickets", "rtBox(1)"}},
        {windows()[1],
         {"lvTickets", "txtBox(0)", "cboBox(2)", "cboBox(0)", "txtBox(1)", "txtBox(2)", "txtBox(3)",
          "rtBox", "datBox(0)", "cboBox(1)", "optBox(0)", "imgBox", "cmdSave", "cmdDelete",
          "cmdClear", "cmdHistory", "cmdExit"}},
        {windows()[2],
         {"lvTickets", "rtBox", "cboBox", "cmdClose", "cmdClear", "cmdHistory", "cmdExit"}},
    };
    for (const auto& [window, chain] : cases) {
        SCOPED_TRACE(window.name);
        QWidget* w = window.open();
        // Every control the operator can reach is in the chain; the three
        // priority buttons are one stop, as option buttons are on every
        // desktop, and the arrow keys move between them.
        QStringList reachable;
        for (QWidget* child : w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (child->isVisibleTo(w) && child->isEnabled() &&
                (child->focusPolicy() & Qt::TabFocus) == Qt::TabFocus &&
                child->objectName() != QLatin1String("optBox(1)") &&
                child->objectName() != QLatin1String("optBox(2)"))
                reachable.append(child->objectName());
        QStringList sortedChain = chain;
        sortedChain.sort();
        reachable.sort();
        EXPECT_EQ(reachable, sortedChain);

        find<QWidget>(w, chain.first())->setFocus();
        QStringList visited = {QApplication::focusWidget()->objectName()};
        for (int i = 0; i < chain.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visited.append(QApplication::focusWidget()->objectName());
        }
        EXPECT_EQ(visited, chain + QStringList({chain.first()}));

        if (auto* low = w->findChild<QWidget*>(QStringLiteral("optBox(0)"))) {
            low->setFocus();
            QTest::keyClick(low, Qt::Key_Right);
            EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("optBox(1)"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
            EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("optBox(2)"));
        }
        delete w;
    }
}

// A control reached with Tab looks different from the same control without
// the focus: the operator sees where the keys go. Lists are shown both empty
// and with rows.
TEST_F(WindowHabitsTest, TheFocusIsVisibleOnEveryControl)
{
    for (const Window& window : windows()) {
        SCOPED_TRACE(window.name);
        QWidget* w = window.open();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
        QWidget* start = QApplication::focusWidget();
        ASSERT_NE(start, nullptr);
        QWidget* control = start;
        do {
            QTest::keyClick(control, Qt::Key_Tab);
            QWidget* next = QApplication::focusWidget();
            const QImage withFocus = next->grab().toImage();
            QTest::keyClick(next, Qt::Key_Tab);
            const QImage without = next->grab().toImage();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
            ASSERT_EQ(QApplication::focusWidget(), next);
            EXPECT_NE(withFocus, without) << next->objectName().toStdString();
            control = next;
        } while (control != start);
        delete w;
    }
}

// Every control lies inside the window and clear of the others at the
// window's smallest size, with room for its own contents: nothing cut,
// squashed or laid over another, whatever the screen's scaling.
TEST_F(WindowHabitsTest, GeometryAtTheSmallestSizeCutsNothing)
{
    for (const Window& window : windows()) {
        SCOPED_TRACE(window.name);
        QWidget* w = window.open();
        w->resize(w->minimumSize());
        QCoreApplication::processEvents();
        ASSERT_EQ(w->size(), w->minimumSize());
        // Room for it in the workspace of a 1024 by 768 screen: the main
        // window's caption, menu bar and frame, and the child window's own.
        EXPECT_LE(w->width(), 1024 - 24);
        EXPECT_LE(w->height(), 768 - 148);
        const QList<QWidget*> all = w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        QList<QWidget*> shown;
        for (QWidget* child : all)
            if (child->isVisibleTo(w))
                shown.append(child);
        for (QWidget* child : shown) {
            const QString name = child->objectName().isEmpty()
                                     ? QString::fromLatin1(child->metaObject()->className())
                                     : child->objectName();
            EXPECT_TRUE(w->rect().contains(child->geometry())) << name.toStdString();
            const QSize least = child->minimumSizeHint();
            if (least.isValid()) {
                EXPECT_GE(child->height(), least.height()) << name.toStdString();
                EXPECT_GE(child->width(), least.width()) << name.toStdString();
            }
            for (QWidget* other : shown) {
                if (other == child)
                    continue;
                EXPECT_FALSE(child->geometry().intersects(other->geometry()))
                    << name.toStdString() << " / " << other->objectName().toStdString();
            }
        }
        delete w;
    }
}

// The knowledge-base read runs while the window answers: a timer of the
// window's thread fires while the read is held, the pointer is busy, a
// second search waits its turn, and the results are those of the read.
TEST_F(WindowHabitsTest, TheWindowKeepsAnsweringDuringALongSearch)
{
    auto* w = open<frmAddTicket>();
    QSemaphore release;
    std::atomic<int> reads = 0;
    std::atomic<bool> heldUntilReleased = false;
    w->setSearchCall([&](Jobs& data, const QString& keyWord) {
        ++reads;
        // Gives up after a minute only so that a window that does not answer
        // fails the test instead of hanging it.
        heldUntilReleased = release.tryAcquire(1, 60000);
        return data.SearchProblem(keyWord);
    });
    typeInto(find<QLineEdit>(w, "txtSearch"), QStringLiteral("printer"));

    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ++ticks;
        if (ticks == 1) {
            EXPECT_TRUE(w->searching());
            ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
            EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
            // Search again while the first one runs: nothing new starts.
            QTest::keyClick(find<QLineEdit>(w, "txtSearch"), Qt::Key_Return);
        }
        if (ticks == 3)
            release.release();
    });
    timer.start(10);
    click(find<QPushButton>(w, "cmdSearch"));
    EXPECT_LT(ticks, 3); // the click came back before the read was let go
    ASSERT_TRUE(QTest::qWaitFor([w] { return !w->searching(); }, 120000));
    timer.stop();

    EXPECT_TRUE(heldUntilReleased);
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(w->resultModel().rowCount(), 2);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(msgs.boxes().isEmpty());
}

TEST_F(WindowHabitsTest, AWindowClosedMidSearchIsQuiet)
{
    auto* w = open<frmAddTicket>();
    QSemaphore started;
    QSemaphore release;
    w->setSearchCall([&](Jobs& data, const QString& keyWord) {
        started.release();
        release.acquire();
        return data.SearchProblem(keyWord);
    });
    typeInto(find<QLineEdit>(w, "txtSearch"), QStringLiteral("printer"));
    click(find<QPushButton>(w, "cmdSearch"));
    ASSERT_TRUE(started.tryAcquire(1, 60000));
    QPointer<QWidget> alive(w);
    click(find<QPushButton>(w, "cmdExit"));
    EXPECT_TRUE(gone(alive));
    release.release();
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(msgs.boxes().isEmpty());
}

TEST_F(WindowHabitsTest, ASearchClearedWhileItRunsShowsNothing)
{
    auto* w = open<frmAddTicket>();
    QSemaphore release;
    w->setSearchCall([&](Jobs& data, const QString& keyWord) {
        release.acquire();
        return data.SearchProblem(keyWord);
    });
    typeInto(find<QLineEdit>(w, "txtSearch"), QStringLiteral("printer"));
    click(find<QPushButton>(w, "cmdSearch"));
    click(find<QPushButton>(w, "cmdClear"));
    release.release();
    ASSERT_TRUE(QTest::qWaitFor([w] { return !w->searching(); }, 60000));
    EXPECT_EQ(w->resultModel().rowCount(), 0);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(WindowHabitsTest, AFailedSearchStillShowsItsErrorBox)
{
    auto* w = open<frmAddTicket>();
    w->setSearchCall([](Jobs&, const QString&) -> Jobs::List {
        throw AppError(AppError::FileNotFound, QStringLiteral("File not found"));
    });
    typeInto(find<QLineEdit>(w, "txtSearch"), QStringLiteral("printer"));
    clickSearch(w);
    ASSERT_EQ(msgs.boxes().size(), 1);
    EXPECT_TRUE(msgs.texts().first().startsWith(QStringLiteral("LoadProblem Load Error 53")))
        << msgs.texts().first().toStdString();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

} // namespace
