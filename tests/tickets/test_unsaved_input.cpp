/*
 * Checks, window by window, which editable boxes report typed but unsaved input after typing,
 * saving, a refused save, a search, clearing and selecting list rows. The fixture adds two open
 * tickets and one closed ticket. unsaved() gathers, in sorted order, the names of editable boxes
 * whose modified flag is set, so each step's expectation is a fixed list. Answers to message boxes
 * are queued before each save, in the order the save asks its follow-up questions.
 */
#include "TicketFixture.h"
#include "frmAddTicket.h"
#include "frmClose.h"
#include "frmUpdateTicket.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTextEdit>
#include <QTreeView>

// Whether a window holds typed input that is not saved is read from the
// editable text boxes' modified flags; saving, clearing and filling the fields
// from a list row leave none set, typing sets them.
namespace {
class UnsavedInputTest : public TicketFixture
{
protected:
    UnsavedInputTest()
    {
        addReferenceData();
        first =
            addOpenTicket(QStringLiteral("Abe"), QStringLiteral("Warehouse"), QDate(2026, 11, 2));
        second =
            addOpenTicket(QStringLiteral("Bea"), QStringLiteral("Accounts"), QDate(2026, 12, 1));
        addClosedTicket(QStringLiteral("Ann"), QStringLiteral("Monitor flickers"),
                        QStringLiteral("New cable"));
    }

    // The editable boxes whose flag says typed and not saved, as the main
    // window reads them (the date pickers' own text boxes included).
    static QStringList unsaved(QWidget* w)
    {
        QStringList names;
        // A line edit counts only when it is editable. One without its own name, such as the
        // editor inside a date picker, is reported under its parent's name.
        for (const QLineEdit* box : w->findChildren<QLineEdit*>())
            if (!box->isReadOnly() && box->isModified())
                names.append(box->objectName().isEmpty() ? box->parentWidget()->objectName()
                                                         : box->objectName());
        // A text edit keeps its modified flag on its document, not on the widget.
        for (const QTextEdit* box : w->findChildren<QTextEdit*>())
            if (!box->isReadOnly() && box->document()->isModified())
                names.append(box->objectName());
        // Sorting makes the expected lists independent of child order.
        names.sort();
        return names;
    }
    void selectRow(QWidget* w, int row) { clickRow(find<QTreeView>(w, "lvTickets"), row); }

    QString first, second;
};

TEST_F(UnsavedInputTest, NewTicketWindow)
{
    auto* w = open<frmAddTicket>();
    EXPECT_EQ(unsaved(w), QStringList());
    typeInto(find<QLineEdit>(w, "txtBox(0)"), QStringLiteral("Pat"));
    typeInto(find<QTextEdit>(w, "rtBox(0)"), QStringLiteral("Screen stays black"));
    typeInto(find<QLineEdit>(w, "txtSearch"), QStringLiteral("monitor"));
    // The problem box, caller and search box are all flagged.
    EXPECT_EQ(unsaved(w), QStringList({"rtBox(0)", "txtBox(0)", "txtSearch"}));

    // A found ticket's solution shown beneath the list is nothing typed.
    clickSearch(w);
    // Selecting a found ticket fills the solution beneath the list, yet the set of flagged boxes
    // stays the same.
    selectRow(w, 0);
    EXPECT_EQ(unsaved(w), QStringList({"rtBox(0)", "txtBox(0)", "txtSearch"}));

    choose(find<QComboBox>(w, "cboBox(0)"), QStringLiteral("Sales"));
    choose(find<QComboBox>(w, "cboBox(1)"), QStringLiteral("Adam Brook"));
    choose(find<QComboBox>(w, "cboBox(2)"), QStringLiteral("Head Office"));
    click(find<QRadioButton>(w, "optBox(0)"));
    // The Yes keeps the window open, so the checks after the save can still read it.
    msgs.answer(MsgAnswer::Yes); // open another
    msgs.answer(MsgAnswer::No);  // no sheet
    click(find<QPushButton>(w, "cmdSave"));
    ASSERT_EQ(msgs.texts().value(0),
              QStringLiteral("New Ticket record opened. Do you want to open another Ticket?"));
    // A save clears every flag, including the search box's, though the search text is not part of
    // the ticket.
    EXPECT_EQ(unsaved(w), QStringList());

    typeInto(find<QLineEdit>(w, "txtBox(3)"), QStringLiteral("pat@example.com"));
    typeInto(find<QLineEdit>(w, "txtSearch"), QStringLiteral("printer"));
    EXPECT_EQ(unsaved(w), QStringList({"txtBox(3)", "txtSearch"}));
    click(find<QPushButton>(w, "cmdClear"));
    EXPECT_EQ(unsaved(w), QStringList());
}

TEST_F(UnsavedInputTest, TrimmingBeforeACheckOrASearchIsNoSave)
{
    auto* w = open<frmAddTicket>();
    typeInto(find<QLineEdit>(w, "txtBox(0)"), QStringLiteral("Pat "));
    typeInto(find<QTextEdit>(w, "rtBox(0)"), QStringLiteral("Printer jams "));
    click(find<QPushButton>(w, "cmdSave")); // refused: no department yet
    ASSERT_EQ(msgs.texts(), QStringList({"Please select Department for this Ticket. "}));
    // The refused save has already trimmed the caller, yet the trim counts as no save and the flag
    // stays set.
    EXPECT_EQ(find<QLineEdit>(w, "txtBox(0)")->text(), QStringLiteral("Pat"));
    EXPECT_EQ(unsaved(w), QStringList({"rtBox(0)", "txtBox(0)"}));

    typeInto(find<QLineEdit>(w, "txtBox(3)"), QStringLiteral(" pat@example.com "));
    typeInto(find<QLineEdit>(w, "txtSearch"), QStringLiteral(" monitor "));
    clickSearch(w);
    // The search, even with its key word padded by spaces, leaves all four flags set.
    EXPECT_EQ(unsaved(w), QStringList({"rtBox(0)", "txtBox(0)", "txtBox(3)", "txtSearch"}));
}

TEST_F(UnsavedInputTest, UpdateWindow)
{
    auto* w = open<frmUpdateTicket>();
    EXPECT_EQ(unsaved(w), QStringList());
    selectRow(w, 0);
    // Filling the fields from a row sets no flag.
    EXPECT_EQ(unsaved(w), QStringList());
    typeInto(find<QLineEdit>(w, "txtBox(1)"), QStringLiteral("9"));
    typeInto(find<QTextEdit>(w, "rtBox"), QStringLiteral(" again"));
    EXPECT_EQ(unsaved(w), QStringList({"rtBox", "txtBox(1)"}));

    // Another row replaces what was typed with what is stored.
    selectRow(w, 1);
    EXPECT_EQ(unsaved(w), QStringList());

    typeInto(find<QLineEdit>(w, "txtBox(0)"), QStringLiteral("x"));
    EXPECT_EQ(unsaved(w), QStringList({"txtBox(0)"}));
    click(find<QRadioButton>(w, "optBox(1)"));
    msgs.answer(MsgAnswer::Yes); // update another
    msgs.answer(MsgAnswer::No);  // no sheet
    click(find<QPushButton>(w, "cmdSave"));
    ASSERT_EQ(msgs.texts().value(0),
              QStringLiteral("Ticket record updated. Do you want to update another Ticket?"));
    // The save clears the flags, and the Yes to updating another keeps the window open for the
    // rest of the test.
    EXPECT_EQ(unsaved(w), QStringList());

    selectRow(w, 0);
    typeInto(find<QLineEdit>(w, "txtBox(3)"), QStringLiteral("x"));
    EXPECT_EQ(unsaved(w), QStringList({"txtBox(3)"}));
    click(find<QPushButton>(w, "cmdClear"));
    EXPECT_EQ(unsaved(w), QStringList());
}

TEST_F(UnsavedInputTest, CloseWindow)
{
    auto* w = open<frmClose>();
    EXPECT_EQ(unsaved(w), QStringList());
    typeInto(find<QTextEdit>(w, "rtBox"), QStringLiteral("Cleaned the rollers"));
    EXPECT_EQ(unsaved(w), QStringList({"rtBox"}));
    // A solution typed before a row is clicked stays, and stays unsaved.
    selectRow(w, 0);
    EXPECT_EQ(unsaved(w), QStringList({"rtBox"}));

    // Only a technician is chosen here; the solution typed earlier is what the close saves.
    choose(find<QComboBox>(w, "cboBox"), QStringLiteral("Zoe Quinn"));
    msgs.answer(MsgAnswer::Yes); // close another
    click(find<QPushButton>(w, "cmdClose"));
    ASSERT_EQ(msgs.texts().value(0),
              QStringLiteral("Ticket closed successfully. Do you want to close another ticket? "));
    // Closing the ticket clears the solution's flag.
    EXPECT_EQ(unsaved(w), QStringList());

    typeInto(find<QTextEdit>(w, "rtBox"), QStringLiteral("Not yet"));
    click(find<QPushButton>(w, "cmdClear"));
    // Clear also drops the flag from a solution typed after the close.
    EXPECT_EQ(unsaved(w), QStringList());
}

} // namespace
