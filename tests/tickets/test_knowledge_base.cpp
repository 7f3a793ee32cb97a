/*
 * Tests the knowledge-base search in the new-ticket window. A key word of 3 to 25 characters,
 * trimmed, finds closed tickets whose problem contains it, whatever the case. Clicking a result
 * row fills a solution pane and three labels without touching the ticket being entered. The
 * fixture adds a few closed tickets and one open ticket that must never match, or 130 printer
 * tickets in a single write. The streaming tests pass setSearchStream a function that wraps the
 * component's RowStream in HeldStream. The first part of the result then reaches the list at once
 * while later parts wait on a semaphore the test releases. A scope guard releases that semaphore
 * and waits for the global thread pool, so no search is left waiting on a destroyed semaphore.
 */
#include "DbConnection.h"
#include "ListFill.h"
#include "TicketFixture.h"
#include "frmAddTicket.h"

#include <QComboBox>
#include <QCursor>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTest>
#include <QTextEdit>
#include <QThreadPool>
#include <QTreeView>
#include <algorithm>
#include <atomic>

namespace {
// Messages are compared as whole strings, trailing space included.
const QString NoClosed = QStringLiteral(
    "No Closed tickets exist! You must have Closed tickets with Solutions before the Knowledge "
    "Base can be loaded. ");
const QString BadLength = QStringLiteral("Key word or phrase must be 3 to 25 characters. ");
const QString NothingFound =
    QStringLiteral("No Problem descriptions containing that key word or phrase were found! ");

class KnowledgeBaseTest : public TicketFixture
{
protected:
    KnowledgeBaseTest() { addReferenceData(); }

    void addKnowledge()
    {
        // Two closed problems contain "monitor" in different case, one holds an apostrophe, and
        // the third closed ticket has no solution. The open ticket also mentions monitor, so a
        // "monitor" search must give exactly 2 rows.
        addClosedTicket(QStringLiteral("Ann"), QStringLiteral("Monitor flickers after lunch"),
                        QStringLiteral("Replaced the cable"));
        addClosedTicket(QStringLiteral("Bob"), QStringLiteral("Cannot print O'Brien's report"),
                        QStringLiteral("Reinstalled the driver"));
        addClosedTicket(QStringLiteral("Cyd"), QStringLiteral("The MONITOR stays black"),
                        QString());
        // Open tickets are no knowledge.
        inst.addTicket(QStringLiteral("Dee"), QStringLiteral("OPEN"),
                       QStringLiteral("monitor on fire"));
    }

    void search(frmAddTicket* w, const QString& keyWord)
    {
        auto* box = find<QLineEdit>(w, "txtSearch");
        box->clear();
        typeInto(box, keyWord);
        clickSearch(w);
    }

    // Closed tickets "Printer jams, tray n" (caller "Caller n", solution
    // "Solution n"), in one write; their keys in the order of their IDs.
    QStringList addPrinterTickets(int count)
    {
        // All rows are written in one transaction. Keys run "T-1" to "T-n" in insertion order,
        // which is the order the tests expect the component to return them.
        auto db = inst.connect();
        db->beginWrite();
        QStringList keys;
        for (int i = 1; i <= count; ++i) {
            keys << QStringLiteral("T-%1").arg(i);
            db->execute(QStringLiteral("INSERT INTO tblTickets (TicketID, Caller, Dept, Location, "
                                       "Problem, Solution, Status, DateIn, TimeIn) VALUES (?, ?, "
                                       "'Accounts', 'Head Office', ?, ?, 'CLOSED', '2025-03-14', "
                                       "'09:30:00')"),
                        {keys.last(), QStringLiteral("Caller %1").arg(i),
                         QStringLiteral("Printer jams, tray %1").arg(i),
                         QStringLiteral("Solution %1").arg(i)});
        }
        db->commit();
        return keys;
    }

    QStringList resultKeys(frmAddTicket* w)
    {
        QStringList keys;
        for (int row = 0; row < w->resultModel().rowCount(); ++row)
            keys.append(w->resultModel().key(row));
        // Sorted, so that comparisons do not depend on the order the list shows.
        keys.sort();
        return keys;
    }
};

// The open ticket contains "monitor" yet counts for nothing. The no-closed-tickets message comes
// first for an empty, a too-short and a valid key word alike, before any length check.
TEST_F(KnowledgeBaseTest, WithoutClosedTicketsEverySearchSaysSoFirst)
{
    inst.addTicket(QStringLiteral("Dee"), QStringLiteral("OPEN"), QStringLiteral("monitor"));
    auto* w = open<frmAddTicket>();
    for (const QString& keyWord : {QString(), QStringLiteral("ab"), QStringLiteral("monitor")}) {
        SCOPED_TRACE(keyWord.toStdString());
        msgs.clear();
        search(w, keyWord);
        ASSERT_EQ(msgs.boxes().size(), 1);
        EXPECT_EQ(msgs.last().text, NoClosed);
        EXPECT_EQ(msgs.last().icon, MsgIcon::Exclamation);
    }
    EXPECT_EQ(w->resultModel().rowCount(), 0);
}

TEST_F(KnowledgeBaseTest, KeyWordNeedsThreeCharactersAfterTrimming)
{
    addKnowledge();
    auto* w = open<frmAddTicket>();
    struct Case
    {
        QString typed;
        QString boxAfter;
        bool refused;
    };
    // The box is trimmed before the length rule, and the trimmed text stays in it. "nit" has
    // exactly three characters and occurs in both closed monitor problems, so it finds 2 rows. A
    // refusal puts the focus back in the search box; a success puts it in the list.
    const QList<Case> cases = {
        {"ab", "ab", true},    {"   ab   ", "ab", true},          {"", "", true},
        {"nit", "nit", false}, {"  monitor  ", "monitor", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        msgs.clear();
        search(w, c.typed);
        EXPECT_EQ(find<QLineEdit>(w, "txtSearch")->text(), c.boxAfter);
        if (c.refused) {
            ASSERT_EQ(msgs.boxes().size(), 1);
            EXPECT_EQ(msgs.last().text, BadLength);
            EXPECT_EQ(msgs.last().icon, MsgIcon::Exclamation);
            EXPECT_EQ(w->focusWidget()->objectName(), QStringLiteral("txtSearch"));
        } else {
            EXPECT_TRUE(msgs.boxes().isEmpty()) << msgs.texts().join('|').toStdString();
            EXPECT_EQ(w->resultModel().rowCount(), 2);
            EXPECT_EQ(w->focusWidget()->objectName(), QStringLiteral("lvTickets"));
        }
    }
}

TEST_F(KnowledgeBaseTest, SearchBoxTakesNoTwentySixthCharacter)
{
    auto* w = open<frmAddTicket>();
    // 30 characters are typed; the box keeps 25, the longest key word allowed.
    typeInto(find<QLineEdit>(w, "txtSearch"), QString(30, QLatin1Char('k')));
    EXPECT_EQ(find<QLineEdit>(w, "txtSearch")->text().size(), 25);
}

TEST_F(KnowledgeBaseTest, FindsClosedTicketsRegardlessOfCaseAndApostrophes)
{
    addKnowledge();
    auto* w = open<frmAddTicket>();
    search(w, QStringLiteral("monitor"));
    EXPECT_EQ(resultKeys(w).size(), 2);
    // Nine columns in this order. Column 4, CALLER, is read below.
    EXPECT_EQ(w->resultModel().columnCount(), 9);
    QStringList headers;
    for (int c = 0; c < 9; ++c)
        headers.append(w->resultModel().headerData(c, Qt::Horizontal).toString());
    EXPECT_EQ(headers, QStringList({"TICKET NO.", "PROBLEM", "SOLUTION", "DEPARTMENT", "CALLER",
                                    "CALL DATE", "CALL TIME", "TECHNICIAN", "LOCATION"}));

    // A lower-case key word with an apostrophe matches "O'Brien's" in the problem text.
    search(w, QStringLiteral("o'brien"));
    ASSERT_EQ(w->resultModel().rowCount(), 1);
    EXPECT_EQ(w->resultModel().text(0, 4), QStringLiteral("Bob"));
    // Nothing was disturbed by the quote.
    EXPECT_EQ(inst.scalar(QStringLiteral("SELECT COUNT(*) FROM tblTickets")).toInt(), 4);

    // A key word shaped like SQL is matched as plain text and finds nothing.
    search(w, QStringLiteral("' OR 1=1 --"));
    EXPECT_EQ(msgs.texts().last(), NothingFound);
}

TEST_F(KnowledgeBaseTest, NothingFoundEmptiesTheKnowledgeBaseSideAndKeepsTheTicketBeingTyped)
{
    addKnowledge();
    auto* w = open<frmAddTicket>();
    search(w, QStringLiteral("monitor"));
    clickRow(find<QTreeView>(w, "lvTickets"), 0);
    ASSERT_FALSE(find<QTextEdit>(w, "rtBox(1)")->toPlainText().isEmpty());
    typeInto(find<QLineEdit>(w, "txtBox(0)"), QStringLiteral("Someone"));
    choose(find<QComboBox>(w, "cboBox(0)"), QStringLiteral("Sales"));
    typeInto(find<QTextEdit>(w, "rtBox(0)"), QStringLiteral("Keyboard sticky"));
    click(find<QRadioButton>(w, "optBox(2)"));
    // Another desk took a ticket meanwhile; the key shown stays as it is.
    inst.addTicket(QStringLiteral("Eve"));
    const QString keyBefore = find<QLabel>(w, "lblTicketID")->text();
    // Cleared so that only the search below can add a box.
    msgs.clear();

    search(w, QStringLiteral("keyboard"));
    ASSERT_EQ(msgs.boxes().size(), 1);
    EXPECT_EQ(msgs.last().text, NothingFound);
    // Finding nothing is reported with a Critical icon, unlike the Exclamation icon used for
    // refused key words.
    EXPECT_EQ(msgs.last().icon, MsgIcon::Critical);
    // The knowledge-base side is empty.
    EXPECT_EQ(w->resultModel().rowCount(), 0);
    EXPECT_TRUE(find<QTextEdit>(w, "rtBox(1)")->toPlainText().isEmpty());
    for (const char* name : {"lblData(0)", "lblData(1)", "lblData(2)"})
        EXPECT_TRUE(find<QLabel>(w, name)->text().isEmpty()) << name;
    // The key word stays to be corrected.
    EXPECT_EQ(find<QLineEdit>(w, "txtSearch")->text(), QStringLiteral("keyboard"));
    EXPECT_EQ(w->focusWidget()->objectName(), QStringLiteral("txtSearch"));
    // The ticket being typed is untouched.
    EXPECT_EQ(find<QLabel>(w, "lblTicketID")->text(), keyBefore);
    EXPECT_EQ(find<QLineEdit>(w, "txtBox(0)")->text(), QStringLiteral("Someone"));
    // QLineEdit::setText resets the modified flag, so a flag still set shows the field was not
    // rewritten by the search.
    EXPECT_TRUE(find<QLineEdit>(w, "txtBox(0)")->isModified());
    EXPECT_EQ(find<QComboBox>(w, "cboBox(0)")->currentText(), QStringLiteral("Sales"));
    EXPECT_EQ(find<QTextEdit>(w, "rtBox(0)")->toPlainText(), QStringLiteral("Keyboard sticky"));
    EXPECT_TRUE(find<QRadioButton>(w, "optBox(2)")->isChecked());
}

TEST_F(KnowledgeBaseTest, ClickingARowShowsItsSolutionAndClearKeepsTheRows)
{
    addKnowledge();
    auto* w = open<frmAddTicket>();
    // "print" occurs only in the apostrophe ticket's problem, so row 0 is that ticket. Its caller,
    // department and location fill the three labels.
    search(w, QStringLiteral("print"));
    auto* view = find<QTreeView>(w, "lvTickets");
    clickRow(view, 0);
    EXPECT_EQ(find<QTextEdit>(w, "rtBox(1)")->toPlainText(),
              QStringLiteral("Reinstalled the driver"));
    EXPECT_EQ(find<QLabel>(w, "lblData(0)")->text(), QStringLiteral("Bob"));
    EXPECT_EQ(find<QLabel>(w, "lblData(1)")->text(), QStringLiteral("Accounts"));
    EXPECT_EQ(find<QLabel>(w, "lblData(2)")->text(), QStringLiteral("Head Office"));
    // Nothing of the found ticket goes into the ticket being entered.
    EXPECT_TRUE(find<QLineEdit>(w, "txtBox(0)")->text().isEmpty());

    // A new search keeps the pane until one of its rows is clicked.
    search(w, QStringLiteral("black"));
    EXPECT_EQ(find<QTextEdit>(w, "rtBox(1)")->toPlainText(),
              QStringLiteral("Reinstalled the driver"));
    clickRow(view, 0);
    EXPECT_TRUE(find<QTextEdit>(w, "rtBox(1)")->toPlainText().isEmpty()); // no solution stored
    EXPECT_EQ(find<QLabel>(w, "lblData(0)")->text(), QStringLiteral("Cyd"));

    // Clear empties the labels and the key word but keeps the one result row, and it raises no
    // message.
    click(find<QPushButton>(w, "cmdClear"));
    EXPECT_EQ(w->resultModel().rowCount(), 1);
    EXPECT_TRUE(find<QLabel>(w, "lblData(0)")->text().isEmpty());
    EXPECT_TRUE(find<QLineEdit>(w, "txtSearch")->text().isEmpty());
    EXPECT_TRUE(msgs.boxes().isEmpty()) << msgs.texts().join('|').toStdString();
}

TEST_F(KnowledgeBaseTest, ClickingIntoTheEmptyListSaysNoRecords)
{
    auto* w = open<frmAddTicket>();
    // A click on the empty list area with no rows gives the Critical "No records found!" box.
    clickEmptyPart(find<QTreeView>(w, "lvTickets"));
    ASSERT_EQ(msgs.boxes().size(), 1);
    EXPECT_EQ(msgs.last().text, QStringLiteral("No records found! "));
    EXPECT_EQ(msgs.last().icon, MsgIcon::Critical);
}

// Hands the first part of a search over at once and holds every later one
// until the test lets it go, as a long read would.
class HeldStream final : public RowStream
{
public:
    // Both are references: the wrapped stream and the semaphore must outlive this object.
    HeldStream(RowStream& out, QSemaphore& rest) : m_out(out), m_rest(rest) {}
    void rows(std::unique_ptr<Recordset> part) override
    {
        // The first part passes at once. Each later part waits up to 60 seconds for one permit.
        // tryAcquire runs before the && test, so every later part still waits even after an
        // earlier timeout. Once any wait times out, held stays false. With 1,000 permits released,
        // three later parts all pass at once and held stays true.
        if (m_parts++ > 0)
            held = m_rest.tryAcquire(1, 60000) && held;
        m_out.rows(std::move(part));
    }
    // Reversing and ordering are forwarded without waiting, so a sort asked for mid-search reaches
    // the real stream at once.
    void reverse(int first) override { m_out.reverse(first); }
    void order(int first, int column) override { m_out.order(first, column); }
    bool held = true; // every later part waited for the test

private:
    RowStream& m_out;
    QSemaphore& m_rest;
    int m_parts = 0;
};

// The list fills as the rows arrive: the first rows show, and one of them can
// be chosen, while the rest is still held back; the count grows, the pointer
// stays busy until the end, and the finished list is the whole result in the
// component's order, the chosen row still chosen. Twice, so that both ways
// the component scans the table in turn are met.
TEST_F(KnowledgeBaseTest, AnEarlyRowCanBeChosenWhileTheRestArrives)
{
    // Enough rows that the first part is smaller than the whole result, as EXPECT_LT below
    // requires.
    constexpr int Tickets = 130;
    const QStringList inOrder = addPrinterTickets(Tickets);
    auto* w = open<frmAddTicket>();
    auto* view = find<QTreeView>(w, "lvTickets");
    auto* count = find<QLabel>(w, "lblCount");
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        QSemaphore rest;
        // Whatever the test meets, the read is let go before its semaphore goes.
        const auto letGo = qScopeGuard([&] {
            rest.release(1000);
            QThreadPool::globalInstance()->waitForDone();
        });
        // Atomic because the search writes it on its own thread while the test reads it on this
        // one.
        std::atomic<bool> held = false;
        w->setSearchStream([&](Jobs& data, const QString& keyWord, RowStream& out) {
            HeldStream stream(out, rest);
            const bool done = data.SearchProblem(keyWord, stream);
            held = stream.held;
            return done;
        });
        auto* box = find<QLineEdit>(w, "txtSearch");
        box->clear();
        typeInto(box, QStringLiteral("printer"));
        click(find<QPushButton>(w, "cmdSearch"));
        ASSERT_TRUE(QTest::qWaitFor([w] { return w->resultModel().rowCount() > 0; }, 60000));
        // Only the first part is in; the count label already matches the rows shown.
        const int first = w->resultModel().rowCount();
        EXPECT_LT(first, Tickets);
        EXPECT_TRUE(w->searching());
        EXPECT_EQ(count->text(), QStringLiteral("%1 tickets").arg(first));

        clickRow(view, 2);
        const QString chosen = w->resultModel().key(2);
        // Key "T-k" sits at index k-1 of inOrder, so number is k. For example, "T-3" gives index 2
        // and number 3, so the pane must show "Solution 3" and the label "Caller 3".
        const qsizetype number = inOrder.indexOf(chosen) + 1;
        ASSERT_GT(number, 0);
        EXPECT_EQ(find<QTextEdit>(w, "rtBox(1)")->toPlainText(),
                  QStringLiteral("Solution %1").arg(number));
        EXPECT_EQ(find<QLabel>(w, "lblData(0)")->text(), QStringLiteral("Caller %1").arg(number));
        EXPECT_TRUE(w->searching());
        // The wait cursor stays on while later parts are still held.
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        EXPECT_TRUE(msgs.boxes().isEmpty()) << msgs.texts().join('|').toStdString();

        rest.release(1000);
        ASSERT_TRUE(QTest::qWaitFor([w] { return !w->searching(); }, 60000));
        // Every later part got its permit rather than timing out, so the rows really were held.
        EXPECT_TRUE(held);
        QStringList keys;
        for (int row = 0; row < w->resultModel().rowCount(); ++row)
            keys << w->resultModel().key(row);
        // The finished list holds all 130 keys in ID order, so the held parts were appended in
        // order.
        EXPECT_EQ(keys, inOrder);
        EXPECT_EQ(count->text(), QStringLiteral("%1 tickets").arg(Tickets));
        // The row chosen during loading is still the only selected row after the rest arrives.
        const QModelIndexList selected = view->selectionModel()->selectedRows();
        ASSERT_EQ(selected.size(), 1);
        EXPECT_EQ(w->resultModel().key(selected.first().row()), chosen);
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_TRUE(msgs.boxes().isEmpty()) << msgs.texts().join('|').toStdString();
    }
}

// "Nothing found" comes only once the search has ended, whatever came before.
TEST_F(KnowledgeBaseTest, NothingFoundShowsOnlyOnceTheSearchEnded)
{
    addKnowledge();
    auto* w = open<frmAddTicket>();
    QSemaphore started;
    QSemaphore release;
    w->setSearchStream([&](Jobs& data, const QString& keyWord, RowStream& out) {
        // started tells the test the search has begun. release holds the search before it reads
        // any rows.
        started.release();
        EXPECT_TRUE(release.tryAcquire(1, 60000));
        return data.SearchProblem(keyWord, out);
    });
    typeInto(find<QLineEdit>(w, "txtSearch"), QStringLiteral("scanner"));
    click(find<QPushButton>(w, "cmdSearch"));
    ASSERT_TRUE(started.tryAcquire(1, 60000));
    // Lets any queued message appear; while the search is held, none may.
    QCoreApplication::processEvents();
    EXPECT_TRUE(w->searching());
    EXPECT_TRUE(msgs.boxes().isEmpty());
    release.release();
    ASSERT_TRUE(QTest::qWaitFor([w] { return !w->searching(); }, 60000));
    // Exactly one message, NothingFound, and only after the search has ended.
    EXPECT_EQ(msgs.texts(), QStringList{NothingFound});
}

// A heading clicked while the rows arrive: the finished list is in that
// column's order, the rows that came later included.
TEST_F(KnowledgeBaseTest, AListSortedWhileItFillsEndsSorted)
{
    constexpr int Tickets = 130;
    const QStringList inOrder = addPrinterTickets(Tickets);
    auto* w = open<frmAddTicket>();
    auto* view = find<QTreeView>(w, "lvTickets");
    QSemaphore rest;
    const auto letGo = qScopeGuard([&] {
        rest.release(1000);
        QThreadPool::globalInstance()->waitForDone();
    });
    w->setSearchStream([&](Jobs& data, const QString& keyWord, RowStream& out) {
        HeldStream stream(out, rest);
        return data.SearchProblem(keyWord, stream);
    });
    typeInto(find<QLineEdit>(w, "txtSearch"), QStringLiteral("printer"));
    click(find<QPushButton>(w, "cmdSearch"));
    ASSERT_TRUE(QTest::qWaitFor([w] { return w->resultModel().rowCount() > 0; }, 60000));
    QHeaderView* header = view->header();
    const int column = 0; // TICKET NO., by the number in it
    // The middle of the TICKET NO. heading, in header viewport coordinates.
    const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                    header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at); // upwards
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at); // downwards
    QCoreApplication::processEvents();
    EXPECT_TRUE(w->searching());
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    // The held parts arrive after the sort and must be merged into the descending order.
    rest.release(1000);
    ASSERT_TRUE(QTest::qWaitFor([w] { return !w->searching(); }, 60000));
    QStringList keys;
    for (int row = 0; row < w->resultModel().rowCount(); ++row)
        keys << w->resultModel().key(row);
    // Descending by number: "T-130" first and "T-1" last. A string sort would instead put "T-99"
    // ahead of "T-130".
    QStringList downwards = inOrder;
    std::reverse(downwards.begin(), downwards.end());
    EXPECT_EQ(keys, downwards);
    EXPECT_TRUE(msgs.boxes().isEmpty()) << msgs.texts().join('|').toStdString();
}

} // namespace
