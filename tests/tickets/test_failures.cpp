#include "TicketFixture.h"
#include "frmAddTicket.h"
#include "frmClose.h"
#include "frmUpdateTicket.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>
#include <QTreeView>

namespace {
class TicketFailureTest : public TicketFixture
{
protected:
    TicketFailureTest()
    {
        addReferenceData();
        key = addOpenTicket(QStringLiteral("Abe"), QStringLiteral("Sales"), QDate(2026, 12, 1));
        addClosedTicket(QStringLiteral("Ann"), QStringLiteral("Monitor flickers"),
                        QStringLiteral("New cable"));
    }
    void removeDatabase() { ASSERT_TRUE(QFile::remove(inst.databasePath())); }

    QString key;
};

const QString NotSet = QStringLiteral("91  -  Object variable or With block variable not set");

TEST_F(TicketFailureTest, ListsThatCannotBeReadSayWhichFillFailed)
{
    removeDatabase();
    auto* update = open<frmUpdateTicket>();
    EXPECT_EQ(msgs.texts(), QStringList({"LoadTicketss Error " + NotSet}));
    EXPECT_EQ(msgs.last().icon, MsgIcon::Critical);
    EXPECT_EQ(find<QComboBox>(update, "cboBox(0)")->count(), 0);

    msgs.clear();
    auto* close = open<frmClose>();
    EXPECT_EQ(msgs.texts(), QStringList({"LoadSolutions Error " + NotSet}));
    EXPECT_EQ(find<QComboBox>(close, "cboBox")->count(), 0);

    // The new-ticket window passes over what it cannot read.
    msgs.clear();
    auto* add = open<frmAddTicket>();
    EXPECT_TRUE(msgs.boxes().isEmpty()) << msgs.texts().join('|').toStdString();
    EXPECT_EQ(find<QLabel>(add, "lblTicketID")->text(), QStringLiteral("T-0"));
}

TEST_F(TicketFailureTest, ASearchThatCannotReadTheDatabaseSaysSo)
{
    auto* w = open<frmAddTicket>();
    removeDatabase();
    typeInto(find<QLineEdit>(w, "txtSearch"), QStringLiteral("monitor"));
    click(find<QPushButton>(w, "cmdSearch"));
    EXPECT_EQ(msgs.texts(), QStringList({"LoadProblem Load Error " + NotSet}));
}

TEST_F(TicketFailureTest, ASaveThatCannotReachTheDatabaseKeepsEverything)
{
    auto* w = open<frmAddTicket>();
    typeInto(find<QLineEdit>(w, "txtBox(0)"), QStringLiteral("Pat"));
    choose(find<QComboBox>(w, "cboBox(0)"), QStringLiteral("Sales"));
    choose(find<QComboBox>(w, "cboBox(1)"), QStringLiteral("Adam Brook"));
    choose(find<QComboBox>(w, "cboBox(2)"), QStringLiteral("Head Office"));
    typeInto(find<QTextEdit>(w, "rtBox(0)"), QStringLiteral("No network"));
    click(find<QRadioButton>(w, "optBox(0)"));
    removeDatabase();
    click(find<QPushButton>(w, "cmdSave"));
    // The component cannot even begin: the window's plain error form, no icon.
    ASSERT_EQ(msgs.boxes().size(), 1);
    EXPECT_TRUE(msgs.last().text.startsWith(QStringLiteral("New Open Ticket Save Error: ")))
        << msgs.last().text.toStdString();
    EXPECT_EQ(msgs.last().icon, MsgIcon::None);
    EXPECT_EQ(find<QLineEdit>(w, "txtBox(0)")->text(), QStringLiteral("Pat"));
    EXPECT_EQ(find<QLabel>(w, "lblTicketID")->text(), QStringLiteral("T-3"));
}

} // namespace
