// The reference windows under the keyboard and on small or scaled screens:
// Escape, Tab in screen order, sorting by a heading, the smallest size.

#include "RefWindow.h"
#include "RefdataFixture.h"
#include "RegistryNames.h"

#include <QApplication>
#include <QHeaderView>
#include <algorithm>

namespace {

// Each habit test opens these seven windows one after another.
const QStringList AllWindows = {
    RegistryName::Window::AddTech,     RegistryName::Window::UpdateTech,
    RegistryName::Window::AddDept,     RegistryName::Window::UpdateDept,
    RegistryName::Window::AddLocation, RegistryName::Window::UpdateLocation,
    RegistryName::Window::Config};

class RefWindowHabits : public RefdataTest
{
protected:
    void SetUp() override
    {
        // The departments are inserted in the order Zeta, alpha, Mid, with mixed case, so that
        // sorting by name visibly reorders them; Ada in Mid gives the technician windows a record
        // to show.
        inst.addLocation(QStringLiteral("North Campus"));
        inst.addDepartment(QStringLiteral("Zeta"), QStringLiteral("North Campus"));
        inst.addDepartment(QStringLiteral("alpha"), QStringLiteral("North Campus"));
        inst.addDepartment(QStringLiteral("Mid"), QStringLiteral("North Campus"));
        inst.addTechnician(QStringLiteral("Ada"), QStringLiteral("Byron"), QStringLiteral("Mid"),
                           QStringLiteral("North Campus"));
    }

    QWidget* openActive(const QString& name)
    {
        QWidget* w = open(name);
        // Key events reach only the active window, so Escape and Tab tests wait here for
        // activation.
        w->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(w));
        return w;
    }

    // The controls Tab can reach, in the order a person reads them: rows top
    // to bottom, left to right within a row.
    static QList<QWidget*> readingOrder(QWidget* w)
    {
        QList<QWidget*> controls;
        // Only direct children count, and each one must be visible within the window, enabled and
        // accept Tab focus.
        for (QWidget* child : w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (child->isVisibleTo(w) && child->isEnabled() &&
                (child->focusPolicy() & Qt::TabFocus) == Qt::TabFocus)
                controls.append(child);
        // A stable sort keeps the findChildren order for controls that compare equal.
        std::stable_sort(controls.begin(), controls.end(), [](QWidget* a, QWidget* b) {
            const QRect ra = a->geometry();
            const QRect rb = b->geometry();
            // Two rects share a row when their vertical spans overlap. For example, tops 10 and 14
            // with bottoms 30 and 34 overlap, so the two controls are ordered by their left edges.
            const bool sameRow = ra.top() < rb.bottom() && rb.top() < ra.bottom();
            return sameRow ? ra.left() < rb.left() : ra.top() < rb.top();
        });
        return controls;
    }
};

TEST_F(RefWindowHabits, EscapeDoesWhatEXitDoes)
{
    for (const QString& name : AllWindows) {
        SCOPED_TRACE(name.toStdString());
        QWidget* w = openActive(name);
        // value(0) returns null for an empty list, so a window with no Tab stops fails the
        // assertion instead of crashing.
        QWidget* first = readingOrder(w).value(0);
        ASSERT_NE(first, nullptr);
        first->setFocus();
        QTest::keyClick(first, Qt::Key_Escape);
        EXPECT_TRUE(closed());
        flushDeletes();
    }
    // Escape must close all seven windows without raising any message box; any box texts that did
    // appear are printed on failure.
    EXPECT_TRUE(boxes.boxes().isEmpty()) << boxes.texts().join('|').toStdString();
}

TEST_F(RefWindowHabits, TabVisitsEveryControlInReadingOrder)
{
    for (const QString& name : AllWindows) {
        SCOPED_TRACE(name.toStdString());
        QWidget* w = openActive(name);
        const QList<QWidget*> order = readingOrder(w);
        ASSERT_GE(order.size(), 3);
        order.first()->setFocus();
        QStringList expected;
        QStringList visited;
        for (QWidget* control : order)
            expected.append(control->objectName());
        // After one Tab per control, focus is expected to wrap back to the first control.
        expected.append(order.first()->objectName()); // and round again
        visited.append(QApplication::focusWidget()->objectName());
        for (qsizetype i = 0; i < order.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visited.append(QApplication::focusWidget()->objectName());
        }
        EXPECT_EQ(visited, expected);
        delete w;
        flushDeletes();
    }
}

TEST_F(RefWindowHabits, GeometryAtTheSmallestSizeCutsNothing)
{
    for (const QString& name : AllWindows) {
        SCOPED_TRACE(name.toStdString());
        QWidget* w = open(name);
        w->resize(w->minimumSize());
        // Processing events lets the layout apply the new size before anything is measured.
        QCoreApplication::processEvents();
        ASSERT_EQ(w->size(), w->minimumSize());
        // Room for it in the workspace of a 1024 by 768 screen: the main
        // window's caption, menu bar and frame, and the child window's own.
        EXPECT_LE(w->width(), 1024 - 24);
        EXPECT_LE(w->height(), 768 - 148);
        QList<QWidget*> shown;
        for (QWidget* child : w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (child->isVisibleTo(w))
                shown.append(child);
        for (QWidget* child : shown) {
            const std::string id = child->objectName().toStdString();
            // Each visible child must lie fully inside the window, be no smaller than a valid
            // minimum size hint, and overlap no other visible child.
            EXPECT_TRUE(w->rect().contains(child->geometry())) << id;
            const QSize least = child->minimumSizeHint();
            if (least.isValid()) {
                EXPECT_GE(child->width(), least.width()) << id;
                EXPECT_GE(child->height(), least.height()) << id;
            }
            for (QWidget* other : shown) {
                if (other == child)
                    continue;
                // Every pair is checked in both directions, so one overlap reports two failures.
                EXPECT_FALSE(child->geometry().intersects(other->geometry()))
                    << id << " / " << other->objectName().toStdString();
            }
        }
        delete w;
        flushDeletes();
    }
}

TEST_F(RefWindowHabits, SortingKeepsTheSelectedRecordAndWhatWasTyped)
{
    open(RegistryName::Window::UpdateDept);
    auto* view = child<QTreeView>(QStringLiteral("lvDepts"));
    ASSERT_EQ(rows(QStringLiteral("lvDepts")), 3);
    clickRow(QStringLiteral("lvDepts"), 0); // Zeta, as read
    ASSERT_EQ(qobject_cast<RefWindow*>(window.data())->oldName(), QStringLiteral("Zeta"));
    type(QStringLiteral("txtBox(0)"), QStringLiteral("Omega"));

    QHeaderView* header = view->header();
    // This point is the middle of column 1's heading, and clicking it sorts the view by that
    // column.
    const QPoint heading(header->sectionViewportPosition(1) + header->sectionSize(1) / 2,
                         header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, heading);
    QStringList names;
    for (int row = 0; row < 3; ++row)
        names.append(view->model()->index(row, 1).data().toString());
    // The expected order ignores case: a case-sensitive comparison would put "Mid" and "Zeta"
    // before "alpha".
    EXPECT_EQ(names, QStringList({"alpha", "Mid", "Zeta"}));
    EXPECT_EQ(box(QStringLiteral("txtBox(0)"))->text(), QStringLiteral("Omega"));
    EXPECT_EQ(qobject_cast<RefWindow*>(window.data())->oldName(), QStringLiteral("Zeta"));
    // Zeta moves from row 0 to row 2, and the selection must move with it.
    EXPECT_EQ(view->selectionModel()->selectedRows().value(0).row(), 2);

    // Save raises a box that is answered No, and the table must still show the rename: one Omega
    // and no Zeta.
    boxes.answer(MsgAnswer::No);
    click(QStringLiteral("cmdSave"));
    EXPECT_EQ(cell(QStringLiteral("SELECT COUNT(*) FROM tblDepts WHERE Dept = 'Omega'")),
              QStringLiteral("1"));
    EXPECT_EQ(cell(QStringLiteral("SELECT COUNT(*) FROM tblDepts WHERE Dept = 'Zeta'")),
              QStringLiteral("0"));
}

} // namespace
