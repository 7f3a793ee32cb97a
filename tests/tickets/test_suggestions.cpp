/*
 * Exercises the new-ticket window's two lists of solved tickets. One list holds suggestions that
 * follow the problem text as it is typed and are read after a pause in the background; the other
 * holds key-word search results with offers of near words. The fixture opens the window at screen
 * size with three closed tickets, two of them mentioning a printer, and keeps two of their keys
 * for order and exclusion checks. Tests wait for suggesting() or searching() to turn false before
 * reading a model, because both lists fill asynchronously. Pixel scans confirm the painted
 * key-word mark.
 */
#include "ListFill.h"
#include "TicketFixture.h"
#include "frmAddTicket.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QThread>
#include <QTreeView>
#include <atomic>

namespace {

// The box text must match exactly, trailing space included.
const QString NothingFound =
    QStringLiteral("No Problem descriptions containing that key word or phrase were found! ");

// The new-ticket window at the size of a 1024 by 768 screen, with a few
// solved tickets to suggest and search.
class SuggestionsWindowTest : public TicketFixture
{
protected:
    SuggestionsWindowTest()
    {
        addReferenceData();
        // jam and toner are kept so that tests can check which suggestion leads and that a
        // superseded read's result never appears; the monitor ticket needs no key.
        jam = addClosedTicket(QStringLiteral("Ann"),
                              QStringLiteral("Printer on floor three jams with envelopes"),
                              QStringLiteral("Took the envelopes out of tray 2"));
        toner = addClosedTicket(QStringLiteral("Bob"), QStringLiteral("Printer out of toner"),
                                QStringLiteral("New toner"));
        addClosedTicket(QStringLiteral("Cyd"), QStringLiteral("Monitor flickers on floor two"),
                        QStringLiteral("Replaced the cable"));
    }

    frmAddTicket* openWindow()
    {
        auto* w = open<frmAddTicket>();
        // Events are processed after the resize so layouts settle before widgets are found,
        // grabbed or clicked.
        w->resize(1024, 768);
        QCoreApplication::processEvents();
        return w;
    }

    static bool waitForSuggestions(frmAddTicket* w)
    {
        // Pumps events for up to a minute until the suggestion read ends. It returns false on
        // timeout, and callers ASSERT on that result.
        return QTest::qWaitFor([w] { return !w->suggesting(); }, 60000);
    }

    static QStringList keys(const RecordListModel& model)
    {
        QStringList out;
        for (int row = 0; row < model.rowCount(); ++row)
            out << model.key(row);
        return out;
    }

    void search(frmAddTicket* w, const QString& keyWord)
    {
        auto* box = find<QLineEdit>(w, "txtSearch");
        // The box is cleared first so the new word replaces the last one instead of being appended
        // to it.
        box->clear();
        typeInto(box, keyWord);
        clickSearch(w);
    }

    QString jam;
    QString toner;
};

TEST_F(SuggestionsWindowTest, TypingShowsSuggestionsAfterAPauseAndKeepsTheFocus)
{
    auto* w = openWindow();
    auto* problem = find<QTextEdit>(w, "rtBox(0)");
    auto* list = find<QTreeView>(w, "lvSuggestions");
    typeInto(problem, QStringLiteral("The printer jams on floor three"));
    // Nothing is read while the operator types.
    EXPECT_TRUE(w->suggesting());
    EXPECT_EQ(w->suggestionModel().rowCount(), 0);
    ASSERT_TRUE(waitForSuggestions(w));
    const QStringList shown = keys(w->suggestionModel());
    // All three solved tickets are suggested, and the jam ticket must lead the list.
    ASSERT_EQ(shown.size(), 3);
    EXPECT_EQ(shown.first(), jam);
    // Focus stays in the problem box, so filling the list does not take the caret away from
    // typing.
    EXPECT_EQ(QApplication::focusWidget(), problem);
    EXPECT_TRUE(list->isVisible());
    EXPECT_TRUE(msgs.boxes().isEmpty());

    // A click shows the solution as a result row does; the search's list stays empty.
    clickRow(list, 0);
    EXPECT_EQ(find<QTextEdit>(w, "rtBox(1)")->toPlainText(),
              QStringLiteral("Took the envelopes out of tray 2"));
    EXPECT_EQ(find<QLabel>(w, "lblData(0)")->text(), QStringLiteral("Ann"));
    // The search result model stays empty: a click on a suggestion fills the solution and data
    // labels without touching the search list.
    EXPECT_EQ(w->resultModel().rowCount(), 0);

    // The problem emptied (Clear does): no suggestions.
    click(find<QPushButton>(w, "cmdClear"));
    // Clear empties the problem text, which starts another wait that ends with no suggestions.
    ASSERT_TRUE(waitForSuggestions(w));
    EXPECT_EQ(w->suggestionModel().rowCount(), 0);
}

TEST_F(SuggestionsWindowTest, TypingNeverReplacesTheListOfASearch)
{
    auto* w = openWindow();
    search(w, QStringLiteral("toner"));
    const QStringList found = keys(w->resultModel());
    ASSERT_EQ(found.size(), 1);
    typeInto(find<QTextEdit>(w, "rtBox(0)"), QStringLiteral("monitor flickers"));
    ASSERT_TRUE(waitForSuggestions(w));
    // The search's one result survives the suggestion read, which fills only its own model, here
    // with the monitor ticket alone.
    EXPECT_EQ(keys(w->resultModel()), found);
    EXPECT_EQ(w->suggestionModel().rowCount(), 1);
    EXPECT_EQ(QApplication::focusWidget(), find<QTextEdit>(w, "rtBox(0)"));
}

TEST_F(SuggestionsWindowTest, AReadOfATextTypedOverIsNotShown)
{
    auto* w = openWindow();
    std::atomic<bool> release{false};
    std::atomic<int> reads{0};
    // The replacement counts reads. The first read spins until release is set; later reads go
    // straight through. Both end by delegating to the real SuggestTickets.
    w->setSuggestCall([&](Jobs& data, const QString& problem) {
        if (reads++ == 0)
            while (!release) // the first read is slow
                QThread::yieldCurrentThread();
        return data.SuggestTickets(problem);
    });
    QStringList everShown;
    // Every reset of the suggestion model is logged, so a result shown even briefly would be
    // caught, not only the final one.
    QObject::connect(&w->suggestionModel(), &QAbstractItemModel::modelReset, w,
                     [&] { everShown << keys(w->suggestionModel()).join(QLatin1Char(',')); });
    auto* problem = find<QTextEdit>(w, "rtBox(0)");
    typeInto(problem, QStringLiteral("toner"));
    // The text is changed only once the first read has started and is being held.
    ASSERT_TRUE(QTest::qWaitFor([&] { return reads == 1; }, 60000));
    // Typed over while the first read runs.
    problem->selectAll();
    QTest::keyClicks(problem, QStringLiteral("monitor flickers"));
    // Release comes after the new text is typed, so the first read finishes only after its text
    // has been replaced.
    release = true;
    ASSERT_TRUE(waitForSuggestions(w));
    // There are two reads in all: the held one for the old text and one for the new text. Neither
    // the final model nor any logged reset may contain the toner ticket.
    EXPECT_EQ(reads, 2);
    ASSERT_EQ(w->suggestionModel().rowCount(), 1);
    EXPECT_EQ(w->suggestionModel().text(0, 1), QStringLiteral("Monitor flickers on floor two"));
    for (const QString& list : everShown)
        EXPECT_FALSE(list.split(QLatin1Char(',')).contains(toner)) << list.toStdString();
}

TEST_F(SuggestionsWindowTest, NothingFoundOffersTheNearWordsAndOneSearchesForIt)
{
    auto* w = openWindow();
    find<QLineEdit>(w, "txtBox(0)")->setText(QStringLiteral("Typed caller"));
    // The misspelled word finds nothing. The caller is typed beforehand to check that taking the
    // offer leaves other input alone.
    search(w, QStringLiteral("printr"));
    ASSERT_EQ(msgs.boxes().size(), 1);
    EXPECT_EQ(msgs.last().text, NothingFound);
    EXPECT_EQ(msgs.last().icon, MsgIcon::Critical);
    // Each offer is a near word followed by its count in parentheses; two of the three solved
    // tickets contain this one.
    EXPECT_EQ(w->offeredWords(), QStringList{QStringLiteral("printer (2)")});
    auto* offer = find<QPushButton>(w, "cmdNear(0)");
    EXPECT_TRUE(offer->isVisible());

    msgs.clear();
    click(offer);
    // Clicking the offer starts a search for that word, so the test waits on searching() instead
    // of suggesting().
    ASSERT_TRUE(QTest::qWaitFor([w] { return !w->searching(); }, 60000));
    EXPECT_TRUE(msgs.boxes().isEmpty());
    EXPECT_EQ(find<QLineEdit>(w, "txtSearch")->text(), QStringLiteral("printer"));
    EXPECT_EQ(w->resultModel().rowCount(), 2);
    // Once the search succeeds, the offers are withdrawn.
    EXPECT_TRUE(w->offeredWords().isEmpty());
    EXPECT_EQ(find<QLineEdit>(w, "txtBox(0)")->text(), QStringLiteral("Typed caller"));

    // A word close to nothing: the box, and nothing offered.
    msgs.clear();
    search(w, QStringLiteral("xylophone"));
    ASSERT_EQ(msgs.boxes().size(), 1);
    EXPECT_EQ(msgs.last().text, NothingFound);
    EXPECT_TRUE(w->offeredWords().isEmpty());
    // With nothing to offer, the container of the offer buttons is hidden as well as empty.
    EXPECT_FALSE(find<QWidget>(w, "nearWords")->isVisible());
}

TEST_F(SuggestionsWindowTest, TheKeyWordIsMarkedAndTheStoredTextStaysPlain)
{
    const QString problemText = QStringLiteral("Screen shows <b>bold</b> tags");
    // The solution holds the tag in both cases, so the solution marks below must match without
    // regard to case.
    const QString solutionText = QStringLiteral("Removed the <b> tag from the <B>template");
    addClosedTicket(QStringLiteral("Dee"), problemText, solutionText);
    // Far beyond the cell's end: the cell shows the text around it.
    const QString longText =
        QStringLiteral("A long story of what happened ").repeated(6) + QStringLiteral("<B>");
    addClosedTicket(QStringLiteral("Eve"), longText, QStringLiteral("Told the story"));
    auto* w = openWindow();
    auto* list = find<QTreeView>(w, "lvTickets");
    search(w, QStringLiteral("<b>"));
    ASSERT_EQ(w->resultModel().rowCount(), 2);
    // The check does not fix result order, so the row holding the short problem is found first and
    // the other row is 1 - shortRow.
    const int shortRow = w->resultModel().text(0, 1) == problemText ? 0 : 1;
    // The display role returns the stored text unchanged; the mark exists only in painting.
    EXPECT_EQ(w->resultModel().index(shortRow, 1).data().toString(), problemText);
    EXPECT_EQ(w->resultModel().index(1 - shortRow, 1).data().toString(), longText);

    // The problem cell is painted with the mark behind the key word (a chosen
    // row's colour may shine through it a little).
    const auto marked = [&](int column, int row) {
        // Grabs the viewport and scans the cell's rectangle in device pixels, scaled by the
        // image's pixel ratio, for any pixel in the yellow range. At ratio 2, every coordinate
        // doubles.
        const QImage shot = list->viewport()->grab().toImage();
        const QRect rect = list->visualRect(w->resultModel().index(row, column));
        const qreal ratio = shot.devicePixelRatio();
        for (int y = int(rect.top() * ratio); y < int(rect.bottom() * ratio); ++y)
            for (int x = int(rect.left() * ratio); x < int(rect.right() * ratio); ++x)
                if (const QColor c = shot.pixelColor(x, y);
                    c.red() > 200 && c.green() > 170 && c.blue() < 140) // the marker's yellow
                    return true;
        return false;
    };
    EXPECT_TRUE(marked(1, shortRow));
    EXPECT_TRUE(marked(1, 1 - shortRow));
    // The short row's solution contains the tag as well, yet that column carries no mark.
    EXPECT_FALSE(marked(2, shortRow)); // the solution column is not marked

    clickRow(list, shortRow);
    auto* solution = find<QTextEdit>(w, "rtBox(1)");
    EXPECT_EQ(solution->toPlainText(), solutionText);
    const QList<QTextEdit::ExtraSelection> marks = solution->extraSelections();
    // There is one extra selection per occurrence, in text order, and one of them matches the
    // upper-case tag.
    ASSERT_EQ(marks.size(), 2);
    EXPECT_EQ(marks[0].cursor.selectedText(), QStringLiteral("<b>"));
    EXPECT_EQ(marks[1].cursor.selectedText(), QStringLiteral("<B>"));

    // In the problem being typed too.
    auto* problem = find<QTextEdit>(w, "rtBox(0)");
    typeInto(problem, QStringLiteral("Bold <b> again"));
    // The typed problem gets one mark for its single occurrence, and its plain text keeps the tag
    // as typed.
    ASSERT_EQ(problem->extraSelections().size(), 1);
    EXPECT_EQ(problem->toPlainText(), QStringLiteral("Bold <b> again"));
    // The test ends only after the suggestion read started by typing has finished.
    ASSERT_TRUE(waitForSuggestions(w));
}

} // namespace
