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
    // The database out of reach for a while, then back as it was.
    void takeDatabaseAway() { ASSERT_TRUE(QFile::rename(inst.databasePath(), awayPath())); }
    void bringDatabaseBack() { ASSERT_TRUE(QFile::rename(awayPath(), inst.databasePath())); }
    QString awayPath() const { return inst.databasePath() + QStringLiteral(".away"); }

    // Every field of a new ticket filled so that its checks pass.
    void fillTicket(frmAddTicket* w)
    {
        typeInto(find<QLineEdit>(w, "txtBox(0)"), QStringLiteral("Pat"));
        choose(find<QComboBox>(w, "cboBox(0)"), QStringLiteral("Sales"));
        choose(find<QComboBox>(w, "cboBox(1)"), QStringLiteral("Adam Brook"));
        choose(find<QComboBox>(w, "cboBox(2)"), QStringLiteral("Head Office"));
        typeInto(find<QTextEdit>(w, "rtBox(0)"), QStringLiteral("No network"));
        click(find<QRadioButton>(w, "optBox(0)"));
    }
    QStringList ticketKeys()
    {
        QStringList keys;
        for (const QVariantList& row :
             inst.query(QStringLiteral("SELECT TicketID FROM tblTickets ORDER BY ID")))
            keys.append(row.value(0).toString());
        return keys;
    }

    QString key;
};

// What the engine says of a database file that cannot be opened, in the icon
// form: the reason a save gives too, never "Object variable ... not set".
const QString CannotOpen = QStringLiteral("14  -  unable to open database file");

TEST_F(TicketFailureTest, ListsThatCannotBeReadSayWhichFillFailed)
{
    removeDatabase();
    auto* update = open<frmUpdateTicket>();
    EXPECT_EQ(msgs.texts(), QStringList({"LoadTicketss Error " + CannotOpen}));
    EXPECT_EQ(msgs.last().icon, MsgIcon::Critical);
    EXPECT_EQ(find<QComboBox>(update, "cboBox(0)")->count(), 0);

    msgs.clear();
    auto* close = open<frmClose>();
    EXPECT_EQ(msgs.texts(), QStringList({"LoadSolutions Error " + CannotOpen}));
    EXPECT_EQ(find<QComboBox>(close, "cboBox")->count(), 0);

    // The new-ticket window passes over what it cannot read, and offers no
    // made-up key such as "T-0".
    msgs.clear();
    auto* add = open<frmAddTicket>();
    EXPECT_TRUE(msgs.boxes().isEmpty()) << msgs.texts().join('|').toStdString();
    EXPECT_EQ(find<QLabel>(add, "lblTicketID")->text(), QString());
}

const QString NoKey = QStringLiteral(
    "The next Ticket number could not be read, so this ticket was NOT saved. Everything typed "
    "is kept; please try Save again. ");

TEST_F(TicketFailureTest, WithoutATicketNumberSaveStoresNothingAndKeepsEverything)
{
    const QStringList keysBefore = ticketKeys();
    auto* w = open<frmAddTicket>();
    ASSERT_EQ(find<QLabel>(w, "lblTicketID")->text(), QStringLiteral("T-3"));
    takeDatabaseAway();
    click(find<QPushButton>(w, "cmdClear")); // the key look-up fails
    EXPECT_EQ(find<QLabel>(w, "lblTicketID")->text(), QString());
    fillTicket(w);
    msgs.clear();
    click(find<QPushButton>(w, "cmdSave"));
    ASSERT_EQ(msgs.boxes().size(), 1) << msgs.texts().join('|').toStdString();
    EXPECT_EQ(msgs.last().text, NoKey);
    EXPECT_EQ(msgs.last().icon, MsgIcon::Critical);
    EXPECT_EQ(find<QLineEdit>(w, "txtBox(0)")->text(), QStringLiteral("Pat"));
    EXPECT_EQ(find<QTextEdit>(w, "rtBox(0)")->toPlainText(), QStringLiteral("No network"));
    EXPECT_EQ(find<QComboBox>(w, "cboBox(0)")->currentText(), QStringLiteral("Sales"));
    bringDatabaseBack();
    EXPECT_EQ(ticketKeys(), keysBefore);
}

TEST_F(TicketFailureTest, ANumberThatCouldNotBeReadIsReadAgainAtSave)
{
    auto* w = open<frmAddTicket>();
    takeDatabaseAway();
    click(find<QPushButton>(w, "cmdClear"));
    ASSERT_EQ(find<QLabel>(w, "lblTicketID")->text(), QString());
    bringDatabaseBack();
    fillTicket(w);
    msgs.answer(MsgAnswer::No); // open another
    msgs.answer(MsgAnswer::No); // the sheet
    click(find<QPushButton>(w, "cmdSave"));
    EXPECT_EQ(msgs.texts().value(0),
              QStringLiteral("New Ticket record opened. Do you want to open another Ticket?"));
    EXPECT_EQ(ticketKeys().last(), QStringLiteral("T-3"));
    EXPECT_EQ(inst.scalar(QStringLiteral("SELECT Caller FROM tblTickets WHERE TicketID = 'T-3'"))
                  .toString(),
              QStringLiteral("Pat"));
}

TEST_F(TicketFailureTest, NoNumberFollowsTheHighestPossibleOne)
{
    inst.exec(QStringLiteral("INSERT INTO tblTickets (ID, TicketID, Caller, Status) "
                             "VALUES (9223372036854775807, 'T-9223372036854775807', 'Last', "
                             "'CLOSED')"));
    const QStringList keysBefore = ticketKeys();
    auto* w = open<frmAddTicket>();
    EXPECT_EQ(find<QLabel>(w, "lblTicketID")->text(), QString());
    fillTicket(w);
    msgs.clear();
    click(find<QPushButton>(w, "cmdSave"));
    EXPECT_EQ(msgs.texts(), QStringList({NoKey}));
    EXPECT_EQ(ticketKeys(), keysBefore);
}

// The check for closed tickets cannot be answered: one box with the reason,
// not "No Closed tickets exist!", and no search after it.
TEST_F(TicketFailureTest, ASearchThatCannotReadTheDatabaseSaysSo)
{
    auto* w = open<frmAddTicket>();
    removeDatabase();
    typeInto(find<QLineEdit>(w, "txtSearch"), QStringLiteral("monitor"));
    clickSearch(w);
    EXPECT_EQ(msgs.texts(), QStringList({"LoadProblem Load Error " + CannotOpen}));
    EXPECT_EQ(msgs.last().icon, MsgIcon::Critical);
}

// The check passed, then the search's own read (on its pool thread) found the
// database gone: the reason comes back with it.
TEST_F(TicketFailureTest, ASearchWhoseReadFailsSaysWhy)
{
    auto* w = open<frmAddTicket>();
    const QString database = inst.databasePath();
    const QString away = awayPath();
    w->setSearchCall([database, away](Jobs& data, const QString& keyWord) {
        QFile::rename(database, away);
        return data.SearchProblem(keyWord);
    });
    typeInto(find<QLineEdit>(w, "txtSearch"), QStringLiteral("monitor"));
    clickSearch(w);
    bringDatabaseBack();
    EXPECT_EQ(msgs.texts(), QStringList({"LoadProblem Load Error " + CannotOpen}));
}

TEST_F(TicketFailureTest, ASaveThatCannotReachTheDatabaseKeepsEverything)
{
    auto* w = open<frmAddTicket>();
    fillTicket(w);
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
