// The reference windows' lists and the company window, told of another
// desk's writes (the test installation's own connection) and read again by F5.

#include "RefWindow.h"
#include "RefdataFixture.h"
#include "RegistryNames.h"

#include <functional>

namespace {

// One update window with a list: its registry name, the object name of its list view, and how to
// insert a record of that kind through the test installation, returning the key the list shows in
// its first column.
struct Listed
{
    const char* window;
    const char* listView;
    std::function<QString(TestInstallation&, const QString&)> add;
};

// The technician and department entries refer to "Accounts" and "North Campus", which the test
// inserts before the loop so that these inserts have their references.
const Listed kLists[] = {
    {RegistryName::Window::UpdateTech, "lvTechs",
     [](TestInstallation& i, const QString& name) {
         return i.addTechnician(QStringLiteral("Ada"), name, QStringLiteral("Accounts"),
                                QStringLiteral("North Campus"));
     }},
    {RegistryName::Window::UpdateDept, "lvDepts",
     [](TestInstallation& i, const QString& name) {
         return i.addDepartment(name, QStringLiteral("North Campus"));
     }},
    {RegistryName::Window::UpdateLocation, "lvLocations",
     [](TestInstallation& i, const QString& name) { return i.addLocation(name); }},
};

class RefChangeNoticeTest : public RefdataTest
{
protected:
    QLabel* notice() const { return child<QLabel>(QStringLiteral("lblChanges")); }
    // Processes events for up to 5000 ms until the change notice shows any text, and returns false
    // if it stays empty for the whole wait.
    bool told() const
    {
        return QTest::qWaitFor([this] { return !notice()->text().isEmpty(); }, 5000);
    }
};

TEST_F(RefChangeNoticeTest, ListsAreToldAndF5RefreshesKeepingTheChosenRecord)
{
    inst.addLocation(QStringLiteral("North Campus"));
    inst.addDepartment(QStringLiteral("Accounts"), QStringLiteral("North Campus"));
    for (const Listed& list : kLists) {
        SCOPED_TRACE(list.window);
        // The key of the record this iteration selects; it must be selected again after F5.
        const QString chosen = list.add(inst, QStringLiteral("Baker"));
        open(QString::fromLatin1(list.window));
        auto* view = child<QTreeView>(QString::fromLatin1(list.listView));
        const int before = view->model()->rowCount();
        // Finds the row whose first column shows the chosen key, or -1 if the list does not
        // contain it.
        const int row = [&] {
            for (int r = 0; r < before; ++r)
                if (view->model()->index(r, 0).data().toString() == chosen)
                    return r;
            return -1;
        }();
        ASSERT_GE(row, 0);
        clickRow(QString::fromLatin1(list.listView), row);
        // The old name is kept so that the test can check that the F5 reload does not reset it.
        const QString oldName = qobject_cast<RefWindow*>(window.data())->oldName();
        ASSERT_FALSE(oldName.isEmpty());

        // This insert goes through the test installation's own connection, which the window treats
        // as another desk; the list must not change until F5.
        list.add(inst, QStringLiteral("Archer"));
        ASSERT_TRUE(told());
        EXPECT_EQ(notice()->text(),
                  QStringLiteral("Another desk changed the database: F5 refreshes"));
        EXPECT_EQ(view->model()->rowCount(), before);

        // F5 re-reads the list: it gains the new row and clears the notice, and the selection
        // comes back to the chosen key with its ID label and old name unchanged.
        QTest::keyClick(view, Qt::Key_F5);
        EXPECT_EQ(view->model()->rowCount(), before + 1);
        EXPECT_TRUE(notice()->text().isEmpty());
        const QModelIndex current = view->selectionModel()->currentIndex();
        ASSERT_TRUE(current.isValid());
        EXPECT_EQ(view->model()->index(current.row(), 0).data().toString(), chosen);
        EXPECT_EQ(child<QLabel>(QStringLiteral("lblID"))->text(), chosen);
        EXPECT_EQ(qobject_cast<RefWindow*>(window.data())->oldName(), oldName);
        // Deleting the window lets the next entry open its own window from scratch.
        delete window.data();
    }
}

// The company window has no list: F5 is its Reload.
TEST_F(RefChangeNoticeTest, CompanyWindowIsToldAndF5Reloads)
{
    inst.exec(
        QStringLiteral("INSERT INTO tblConfig (ConfigID, Company) VALUES ('C0', 'Orrimoor')"));
    open(RegistryName::Window::Config);
    ASSERT_EQ(box(QStringLiteral("txtBox(0)"))->text().trimmed(), QStringLiteral("Orrimoor"));
    inst.exec(QStringLiteral("UPDATE tblConfig SET Company = 'Orrimoor Ltd'"));
    ASSERT_TRUE(told());
    // The notice alone does not re-read the row; the box keeps the value read at opening until F5.
    EXPECT_EQ(box(QStringLiteral("txtBox(0)"))->text().trimmed(), QStringLiteral("Orrimoor"));
    QTest::keyClick(box(QStringLiteral("txtBox(0)")), Qt::Key_F5);
    EXPECT_EQ(box(QStringLiteral("txtBox(0)"))->text().trimmed(), QStringLiteral("Orrimoor Ltd"));
    EXPECT_TRUE(notice()->text().isEmpty());
}

} // namespace
