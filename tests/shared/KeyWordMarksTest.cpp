/*
 * Checks KeyWordMarks: runs() finds the places a keyword stands as start and length pairs,
 * ignoring letter case, with % and _ acting as wildcards whose matched text stays unmarked. mark()
 * shows those runs in a QTextEdit as extra selections in the marking colour, leaving the stored
 * text and its format untouched.
 */
#include "KeyWordMarks.h"

#include <QTextBlock>
#include <QTextEdit>
#include <gtest/gtest.h>

namespace {

TEST(KeyWordMarks, RunsAreWhereTheKeyWordStandsInAnyLetterCase)
{
    struct Case
    {
        const char* text;
        const char* keyWord;
        QList<KeyWordMarks::Run> runs;
    };
    // Traces: in "paper jam in tray", pa%jam marks "pa" at 0 and "jam" at 6 but not the text
    // between; in "a cable", c_ble marks "c" at 2 alone and "ble" from 4.
    const Case cases[] = {
        {"Printer jams", "print", {{0, 5}}},
        {"the PRINTER and the printer", "Printer", {{4, 7}, {20, 7}}},
        {"paper jam in tray", "pa%jam", {{0, 2}, {6, 3}}}, // wildcards mark what is around them
        {"a cable", "c_ble", {{2, 1}, {4, 3}}},
        {"aaaa", "aa", {{0, 4}}},                       // overlapping runs are one
        {"Screen shows <b>bold</b>", "<b>", {{13, 3}}}, // markup is text like any other
        {"Monitor", "keyboard", {}},
        {"Monitor", "", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KeyWordMarks::runs(QString::fromUtf8(c.text), QString::fromUtf8(c.keyWord)),
                  c.runs)
            << c.text << " / " << c.keyWord;
}

TEST(KeyWordMarks, MarksInABoxLeaveItsPlainTextAsItIs)
{
    QTextEdit box;
    box.setAcceptRichText(false);
    const QString stored = QStringLiteral("Removed the <b> tag\nfrom the <B>template</b>");
    box.setPlainText(stored);
    KeyWordMarks::mark(&box, QStringLiteral("<b>"));
    const QList<QTextEdit::ExtraSelection> marks = box.extraSelections();
    ASSERT_EQ(marks.size(), 2);
    EXPECT_EQ(marks[0].cursor.selectedText(), QStringLiteral("<b>"));
    EXPECT_EQ(marks[1].cursor.selectedText(), QStringLiteral("<B>")); // on the second line
    EXPECT_EQ(marks[0].format.background().color(), KeyWordMarks::colour());
    // The text is what was stored, shown as typed: no bold anywhere.
    EXPECT_EQ(box.toPlainText(), stored);
    // Every fragment of every block is checked, so markup-like text such as <b> cannot have turned
    // anything bold.
    for (QTextBlock block = box.document()->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            EXPECT_EQ(it.fragment().charFormat().fontWeight(), QFont::Normal);

    // An empty keyword removes the marks made before.
    KeyWordMarks::mark(&box, QString());
    EXPECT_TRUE(box.extraSelections().isEmpty());
}

} // namespace
