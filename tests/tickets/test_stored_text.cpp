/*
 * Checks that ticket values stored with markup reach the close, update and new-ticket windows as
 * literal plain text. Each test adds a ticket through the fixture, overwrites its text columns
 * with a markup string by SQL, opens a window and selects the ticket's row. It then compares each
 * label's text and text format. The last test also checks that a very long stored name leaves the
 * window's width unchanged and appears whole in the label's tooltip. Every loop pass deletes its
 * ticket at the end, so the next value starts from one fresh row.
 */
#include "ListFill.h"
#include "TicketFixture.h"
#include "frmAddTicket.h"
#include "frmClose.h"
#include "frmUpdateTicket.h"

#include <QCoreApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextDocument>
#include <QToolTip>
#include <QTreeView>

// Stored and typed names are shown as they are, never read as markup: an image
// tag must not load anything, a bold tag must not make bold type.
namespace {
// One string is an image tag, which rich text would try to load, and one is a bold tag, which rich
// text would reduce to a bold x. A label that shows either string unchanged has not parsed it.
const QStringList MarkupNames = {QStringLiteral("<img src=/dev/zero>"), QStringLiteral("<b>x</b>")};

class StoredTextTest : public TicketFixture
{
protected:
    StoredTextTest() { addReferenceData(); }

    // Expects the label to show text exactly, as plain text, and the window to
    // draw itself with it.
    static void expectPlain(QWidget* w, const char* label, const QString& text)
    {
        auto* shown = find<QLabel>(w, label);
        EXPECT_EQ(shown->text(), text) << label;
        EXPECT_EQ(shown->textFormat(), Qt::PlainText) << label;
        // A null pixmap from grab fails the check, so the window must also render with the text in
        // place.
        EXPECT_FALSE(w->grab().isNull());
    }
    // Every label of the window, captions and headings included.
    static void expectOnlyPlainLabels(QWidget* w)
    {
        // Every QLabel child is checked, not just the data labels, so fixed captions must be plain
        // as well.
        for (const QLabel* label : w->findChildren<QLabel*>())
            EXPECT_EQ(label->textFormat(), Qt::PlainText)
                << label->objectName().toStdString() << " " << label->text().toStdString();
    }
    void setMarkup(const QString& key, const QString& value)
    {
        // ?1 binds one value to all four columns and ?2 picks the ticket, so a single call spreads
        // the markup across caller, department, location and technician.
        inst.exec(QStringLiteral("UPDATE tblTickets SET Caller = ?1, Dept = ?1, Location = ?1, "
                                 "Tech = ?1 WHERE TicketID = ?2"),
                  {value, key});
    }
};

TEST_F(StoredTextTest, TheCloseWindowShowsMarkupInStoredNamesAsTyped)
{
    for (const QString& value : MarkupNames) {
        SCOPED_TRACE(value.toStdString());
        const QString key =
            addOpenTicket(QStringLiteral("Abe"), QStringLiteral("Sales"), QDate(2026, 11, 2));
        setMarkup(key, value);
        auto* w = open<frmClose>();
        // This runs before any row is clicked, so it covers the labels set up when the window
        // opens, not only those filled from the ticket.
        expectOnlyPlainLabels(w);
        clickRow(find<QTreeView>(w, "lvTickets"), w->ticketModel().findKey(key));
        EXPECT_TRUE(msgs.boxes().isEmpty()) << msgs.texts().join('|').toStdString();
        // The close window's data labels put one space before the stored value, so the expected
        // text is a space followed by the unchanged markup.
        expectPlain(w, "lblData(1)", QLatin1Char(' ') + value);
        expectPlain(w, "lblData(2)", QLatin1Char(' ') + value);
        expectPlain(w, "lblData(5)", QLatin1Char(' ') + value);
        w->close();
        // The row is removed so the next pass lists only its own markup ticket.
        inst.exec(QStringLiteral("DELETE FROM tblTickets WHERE TicketID = ?"), {key});
    }
}

TEST_F(StoredTextTest, TheUpdateWindowShowsMarkupInAStoredKeyAndCallerAsTyped)
{
    for (const QString& value : MarkupNames) {
        SCOPED_TRACE(value.toStdString());
        const QString key =
            addOpenTicket(QStringLiteral("Abe"), QStringLiteral("Sales"), QDate(2026, 11, 2));
        setMarkup(key, value);
        // The key itself becomes the markup string, so the later lookup and the final delete use
        // value, not key.
        inst.exec(QStringLiteral("UPDATE tblTickets SET TicketID = ? WHERE TicketID = ?"),
                  {value, key});
        auto* w = open<frmUpdateTicket>();
        expectOnlyPlainLabels(w);
        clickRow(find<QTreeView>(w, "lvTickets"), w->ticketModel().findKey(value));
        EXPECT_TRUE(msgs.boxes().isEmpty()) << msgs.texts().join('|').toStdString();
        // The update window shows the key without the leading space that the close window's labels
        // add.
        expectPlain(w, "lblTicketID", value);
        EXPECT_EQ(find<QLineEdit>(w, "txtBox(0)")->text(), value);
        w->close();
        inst.exec(QStringLiteral("DELETE FROM tblTickets WHERE TicketID = ?"), {value});
    }
}

TEST_F(StoredTextTest, TheKnowledgeBaseShowsMarkupInAFoundTicketAsTyped)
{
    for (const QString& value : MarkupNames) {
        SCOPED_TRACE(value.toStdString());
        const QString key = addClosedTicket(QStringLiteral("Ann"), QStringLiteral("Toner leaks"),
                                            QStringLiteral("New cartridge"));
        setMarkup(key, value);
        auto* w = open<frmAddTicket>();
        expectOnlyPlainLabels(w);
        typeInto(find<QLineEdit>(w, "txtSearch"), QStringLiteral("toner"));
        clickSearch(w);
        // The search must find exactly the one ticket of this pass; ASSERT ends the pass instead
        // of clicking a row that is not there.
        ASSERT_EQ(w->resultModel().rowCount(), 1);
        clickRow(find<QTreeView>(w, "lvTickets"), 0);
        EXPECT_TRUE(msgs.boxes().isEmpty()) << msgs.texts().join('|').toStdString();
        expectPlain(w, "lblData(0)", value);
        expectPlain(w, "lblData(1)", value);
        expectPlain(w, "lblData(2)", value);
        w->close();
        inst.exec(QStringLiteral("DELETE FROM tblTickets WHERE TicketID = ?"), {key});
    }
}

// A stored value far longer than its box shows what fits, with the whole value
// at hand, and never makes the window wider.
TEST_F(StoredTextTest, AVeryLongStoredNameDoesNotWidenTheWindow)
{
    // The repeated unit is 22 characters long, so 250 repeats give 5500 characters of tag-like
    // text that ends in a space.
    const QString longName = QStringLiteral("<b>Departmentname</b> ").repeated(250);
    const QString key =
        addOpenTicket(QStringLiteral("Abe"), QStringLiteral("Sales"), QDate(2026, 11, 2));
    auto* w = open<frmClose>();
    // The baseline width and minimum width are taken from a window opened before the long value is
    // written.
    const int before = w->minimumSizeHint().width();
    const int width = w->width();
    setMarkup(key, longName);
    // The window is reopened so that its list reads the ticket again, now with the long value.
    w->close();
    w = open<frmClose>();
    clickRow(find<QTreeView>(w, "lvTickets"), w->ticketModel().findKey(key));
    QCoreApplication::processEvents();
    auto* shown = find<QLabel>(w, "lblData(2)");
    EXPECT_EQ(shown->text(), QLatin1Char(' ') + longName);
    // A tooltip event for a point inside the label is sent directly, so the label's tooltip is
    // raised without any real mouse movement.
    QHelpEvent hover(QEvent::ToolTip, QPoint(4, 4), shown->mapToGlobal(QPoint(4, 4)));
    QCoreApplication::sendEvent(shown, &hover);
    QTextDocument tip;
    // Parsing the tooltip as HTML and taking its plain text undoes any escaping. HTML whitespace
    // handling drops the trailing space, which is why the value is compared trimmed.
    tip.setHtml(QToolTip::text());
    EXPECT_EQ(tip.toPlainText(), longName.trimmed());
    EXPECT_EQ(w->minimumSizeHint().width(), before);
    EXPECT_EQ(w->width(), width);
    // The label's right edge must stay inside the window, so the text is cut at the label instead
    // of spilling past it.
    EXPECT_LE(shown->geometry().right(), w->width());
}

} // namespace
