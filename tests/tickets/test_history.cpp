/*
 * Tests the ticket history window, opened with Alt+O from the update and close windows or directly
 * by typing a key into it. The fixture seeds reference data and one open ticket, then writes it
 * twice through Jobs::UpDateTicket, so the ticket has two history entries. The operator name set
 * for those writes contains markup. The problem text is over 5,000 characters long. The fixture's
 * destructor resets the operator name and deletes any history window still open, so a later test
 * cannot find a stale one. historyOf scans the top-level widgets for the shown history window.
 * pressAlt waits on a condition because a button reacts only after its animation.
 */
#include "Jobs.h"
#include "ListFill.h"
#include "TicketFixture.h"
#include "frmClose.h"
#include "frmTicketHistory.h"
#include "frmUpdateTicket.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

namespace {

class HistoryWindowTest : public TicketFixture
{
protected:
    HistoryWindowTest()
    {
        addReferenceData();
        // The tags in the name let the test check that the history holds them as typed text rather
        // than as formatting.
        Jobs::setOperatorName(QStringLiteral("<b>Dana</b> Desk"));
        key = addOpenTicket(QStringLiteral("Abe"), QStringLiteral("Warehouse"), QDate(2026, 11, 2));
        // Two writes through the component, so that the ticket has a history.
        QStringList text{key,
                         QStringLiteral("Abe"),
                         QStringLiteral("Warehouse"),
                         QStringLiteral("555-0100"),
                         QStringLiteral("7"),
                         QStringLiteral("abe@example.com"),
                         QStringLiteral("Adam Brook"),
                         longProblem,
                         QStringLiteral("North Campus"),
                         QStringLiteral("LOW")};
        Jobs data;
        // Both writes use the same fields except field 1, the caller. The newest entry is
        // therefore that one change, and the first write's entry is the one carrying the
        // "Technician: " line.
        EXPECT_TRUE(data.UpDateTicket(text));
        text[1] = QStringLiteral("Abe Lincoln");
        EXPECT_TRUE(data.UpDateTicket(text));
    }
    ~HistoryWindowTest() override
    {
        // The name is set through a static call, so it outlives this fixture unless it is cleared
        // here.
        Jobs::setOperatorName(QString());
        // History windows are found among the top-level widgets, so they are deleted here rather
        // than relying on the fixture's own windows.
        for (QWidget* window : QApplication::topLevelWidgets())
            if (qobject_cast<frmTicketHistory*>(window))
                delete window;
    }

    // The history window a History button opened.
    static frmTicketHistory* historyOf(QWidget*)
    {
        // The argument is ignored: this returns the first visible history window from any opener
        // and skips hidden ones, or nullptr if there is none.
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* h = qobject_cast<frmTicketHistory*>(window); h && h->isVisible())
                return h;
        return nullptr;
    }

    // Alt+letter as typed; the button's press comes after its short animation.
    template <typename Done> static bool pressAlt(QWidget* w, Qt::Key key, Done&& done)
    {
        // The key goes to the focused widget when there is one, as a typed shortcut would;
        // otherwise it goes to w.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : w;
        QTest::keyClick(target, key, Qt::AltModifier);
        // Returns false if done still fails after 5 seconds, so the caller's ASSERT_TRUE stops the
        // test instead of hanging it.
        return QTest::qWaitFor(done, 5000);
    }

    QString key;
    // The text is 5,000 'p' characters and a markup tail. It checks that a long value is shown
    // whole, that tags appear as text, and that the value wraps.
    const QString longProblem = QString(5000, QLatin1Char('p')) + QStringLiteral(" <i>end</i>");
};

} // namespace

// Alt+O in the update window: the selected ticket's history, newest first,
// as plain text, a 5,000-character value whole and wrapped in its box.
TEST_F(HistoryWindowTest, TheUpdateWindowShowsTheSelectedTicketsHistory)
{
    auto* w = open<frmUpdateTicket>();
    // With no row selected, Alt+O must give the "No record selected!" box and open no history
    // window.
    ASSERT_TRUE(pressAlt(w, Qt::Key_O, [&] { return !msgs.boxes().isEmpty(); }));
    EXPECT_EQ(msgs.last().text, QStringLiteral("No record selected! "));
    EXPECT_EQ(historyOf(w), nullptr);

    auto* list = find<QTreeView>(w, "lvTickets");
    clickRow(list, w->ticketModel().findKey(key));
    ASSERT_TRUE(pressAlt(w, Qt::Key_O, [&] { return historyOf(w) != nullptr; }));
    frmTicketHistory* h = historyOf(w);
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(h->isVisible());
    const QString shown = find<QPlainTextEdit>(h, "txtHistory")->toPlainText();
    // indexOf gives -1 when the text is absent. The assert below then fails and prints the first
    // 300 characters of what is shown.
    const qsizetype lastChange =
        shown.indexOf(QStringLiteral("Caller: \"Abe\" -> \"Abe Lincoln\""));
    const qsizetype firstChange = shown.indexOf(QStringLiteral("Technician: "));
    ASSERT_GE(lastChange, 0) << shown.left(300).toStdString();
    // Newest first: the caller change must appear above the first write's Technician line.
    EXPECT_LT(lastChange, firstChange) << "newest first";
    EXPECT_TRUE(shown.contains(longProblem));
    EXPECT_TRUE(shown.contains(QStringLiteral("<b>Dana</b> Desk")));
    EXPECT_LE(h->width(), 1000) << "a long value wraps instead of widening the window";
    EXPECT_EQ(find<QLabel>(h, "lblState")->text(), key + QStringLiteral(" is OPEN."));
    // A plain-text label shows the key and state literally, whatever characters they hold.
    EXPECT_EQ(find<QLabel>(h, "lblState")->textFormat(), Qt::PlainText);
    // Escape closes the history window alone.
    ASSERT_TRUE(QTest::qWaitForWindowActive(h));
    // QPointer turns null when its widget is destroyed. Escape must therefore destroy the history
    // window, not just hide it, while the update window survives and stays visible.
    QPointer<QWidget> history = h;
    QPointer<QWidget> update = w;
    QTest::keyClick(find<QPlainTextEdit>(h, "txtHistory"), Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return history.isNull(); }));
    ASSERT_FALSE(update.isNull());
    EXPECT_TRUE(w->isVisible());
}

// Same lookup from the close window: a message when nothing is selected, then the selected
// ticket's caller change.
TEST_F(HistoryWindowTest, TheCloseWindowShowsTheSelectedTicketsHistory)
{
    auto* w = open<frmClose>();
    ASSERT_TRUE(pressAlt(w, Qt::Key_O, [&] { return !msgs.boxes().isEmpty(); }));
    EXPECT_EQ(msgs.last().text, QStringLiteral("No record selected! "));
    clickRow(find<QTreeView>(w, "lvTickets"), w->ticketModel().findKey(key));
    ASSERT_TRUE(pressAlt(w, Qt::Key_O, [&] { return historyOf(w) != nullptr; }));
    frmTicketHistory* h = historyOf(w);
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(find<QPlainTextEdit>(h, "txtHistory")
                    ->toPlainText()
                    .contains(QStringLiteral("Caller: \"Abe\" -> \"Abe Lincoln\"")));
}

// Any key, whatever the ticket's state: open, closed, deleted, or none.
TEST_F(HistoryWindowTest, AKeyIsLookedUpWhateverTheTicketsState)
{
    const QString closed = addClosedTicket(QStringLiteral("Cy"), QStringLiteral("No sound"),
                                           QStringLiteral("Unmuted"));
    Jobs data;
    msgs.answer(MsgAnswer::Yes);
    // The delete asks a question; answering Yes lets it go through. That question is the only box
    // the test allows at its end.
    ASSERT_TRUE(data.DeleteOpenTicket(key));

    auto* h = open<frmTicketHistory>();
    auto* box = find<QLineEdit>(h, "txtKey");
    const struct
    {
        QString typed;
        QString state;
        QString ticketHolds;
    } cases[] = {
        {key.toLower(), key + QStringLiteral(" was deleted on "), QStringLiteral("Abe Lincoln")},
        {closed, closed + QStringLiteral(" is CLOSED."), QStringLiteral("Unmuted")},
        {QStringLiteral("T-999"), QStringLiteral("No ticket T-999 is recorded."), QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        // Selecting everything first makes the typed key replace the previous one.
        box->selectAll();
        QTest::keyClicks(box, c.typed);
        QTest::keyClick(box, Qt::Key_Return);
        // On failure, the label, the box and all message texts are printed together.
        EXPECT_TRUE(find<QLabel>(h, "lblState")->text().startsWith(c.state))
            << find<QLabel>(h, "lblState")->text().toStdString() << " / "
            << box->text().toStdString() << " / " << msgs.texts().join('|').toStdString();
        EXPECT_TRUE(find<QPlainTextEdit>(h, "txtTicket")->toPlainText().contains(c.ticketHolds));
    }
    // The deleted ticket's history ends with its deletion.
    box->selectAll();
    QTest::keyClicks(box, key);
    auto* history = find<QPlainTextEdit>(h, "txtHistory");
    // Emptied first, so the wait below passes only once Alt+S has filled the history anew.
    history->clear();
    ASSERT_TRUE(pressAlt(h, Qt::Key_S, [&] { return !history->toPlainText().isEmpty(); }));
    EXPECT_TRUE(history->toPlainText().contains(QStringLiteral("Deleted")));
    // Exactly one box: the delete's question. No lookup above raised a message.
    EXPECT_EQ(msgs.boxes().size(), 1) << "only the delete's question";
}
