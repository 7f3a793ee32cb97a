/*
 * Tests the RTF reader at three levels: Rtf::parse turns bytes into paragraphs of formatted runs,
 * Rtf::read lays them into a QTextDocument, and Rtf::readFile does the same from a file on disk.
 * The parameterized cases compare plain text only. The format tests check alignment, bold, italic,
 * underline and size per run and per document fragment. The rest feed malformed, deeply nested and
 * oversized input, where a refusal must leave the document as it was.
 */
#include "RtfReader.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <gtest/gtest.h>

namespace {

// The name field becomes each case's test-name suffix through the lambda that ends the
// instantiation, so it must stay a valid and unique test name.
struct TextCase
{
    const char* name;
    QByteArray rtf;
    QString text;
};

class RtfTextTest : public ::testing::TestWithParam<TextCase>
{
};

TEST_P(RtfTextTest, GivesThePlainText)
{
    EXPECT_EQ(Rtf::parse(GetParam().rtf).plainText(), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Rtf, RtfTextTest,
    ::testing::Values(
        TextCase{"plain", "{\\rtf1 Hello world}", QStringLiteral("Hello world")},
        TextCase{"paragraphs", "{\\rtf1 one\\par two\\par}", QStringLiteral("one\ntwo")},
        TextCase{"escapedSymbols", "{\\rtf1 a\\{b\\}c\\\\d}", QStringLiteral("a{b}c\\d")},
        TextCase{"hexCp1252", "{\\rtf1 caf\\'e9 \\'80 \\'93x\\'94}",
                 QStringLiteral("caf\u00e9 \u20ac \u201cx\u201d")},
        TextCase{"unicodeWithFallback", "{\\rtf1\\uc1 \\u8364?5 and \\u-3913?}",
                 QStringLiteral("\u20ac5 and \uf0b7")},
        TextCase{"unicodeSkipsTwo", "{\\rtf1\\uc2 \\u12354\\'82\\'a0x}", QStringLiteral("\u3042x")},
        TextCase{"surrogatePair", "{\\rtf1 \\u-10179?\\u-8704?}", QStringLiteral("\U0001F600")},
        TextCase{"skippedTables",
                 "{\\rtf1{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red0\\green0\\blue0;}"
                 "{\\*\\generator Writer;}{\\info{\\title T}}Body}",
                 QStringLiteral("Body")},
        TextCase{"specialWords", "{\\rtf1 a\\tab b\\line c\\emdash d\\~e}",
                 QStringLiteral("a\tb\u2028c\u2014d\u00a0e")},
        TextCase{"binarySkipped", "{\\rtf1 x{\\*\\blob\\bin4 }}}}}y}", QStringLiteral("xy")},
        TextCase{"notRtf", "Hello", QString()}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(RtfFormatTest, KeepsBoldItalicUnderlineSizeAndAlignment)
{
    const Rtf::Content content =
        Rtf::parse("{\\rtf1\\pard\\qc\\b\\fs32 Title\\b0\\par\\pard\\qr{\\i it}\\ul u\\ulnone "
                   "n\\par\\qj j\\par}");
    ASSERT_EQ(content.paragraphs.size(), 3);
    const Rtf::Paragraph& title = content.paragraphs[0];
    EXPECT_EQ(title.alignment, Qt::AlignHCenter);
    ASSERT_EQ(title.runs.size(), 1);
    EXPECT_TRUE(title.runs[0].bold);
    EXPECT_EQ(title.runs[0].halfPoints, 32);

    const Rtf::Paragraph& second = content.paragraphs[1];
    EXPECT_EQ(second.alignment, Qt::AlignRight);
    ASSERT_EQ(second.runs.size(), 3);
    EXPECT_TRUE(second.runs[0].italic); // the group's italic ends with the group
    EXPECT_FALSE(second.runs[1].italic);
    EXPECT_TRUE(second.runs[1].underline);
    EXPECT_FALSE(second.runs[2].underline);
    EXPECT_FALSE(second.runs[0].bold);
    EXPECT_EQ(content.paragraphs[2].alignment, Qt::AlignJustify);
}

TEST(RtfFormatTest, FillsADocument)
{
    QTextDocument document;
    ASSERT_TRUE(Rtf::read("{\\rtf1\\qc\\b\\fs28 Head\\par\\ql body}", &document));
    EXPECT_EQ(document.blockCount(), 2);
    const QTextBlock head = document.firstBlock();
    EXPECT_EQ(head.text(), QStringLiteral("Head"));
    EXPECT_EQ(head.blockFormat().alignment(), Qt::AlignHCenter);
    EXPECT_EQ(head.begin().fragment().charFormat().fontWeight(), QFont::Bold);
    // \fs28 is 28 half-points, read back as 14 points in the character format.
    EXPECT_DOUBLE_EQ(head.begin().fragment().charFormat().fontPointSize(), 14.0);

    // Data that is no RTF leaves the document as it was.
    EXPECT_FALSE(Rtf::read("plain text", &document));
    EXPECT_EQ(document.firstBlock().text(), QStringLiteral("Head"));
}

TEST(RtfFormatTest, ReadsTheInstalledAboutText)
{
    QTextDocument document;
    ASSERT_TRUE(Rtf::readFile(QStringLiteral(CORVANE_INSTALL_TREE "/text/About.rtf"), &document));
    EXPECT_TRUE(document.firstBlock().text().startsWith(QStringLiteral("Corvane")));
    EXPECT_TRUE(document.toPlainText().contains(QStringLiteral("\u00a9 Orrimoor")));
    EXPECT_FALSE(document.toPlainText().contains(QLatin1Char('\\')));
}

// Inputs that once would crash, hang or grow without bound in a careless reader.
TEST(RtfNastyInputTest, NeverCrashesOrHangs)
{
    // There are twelve inputs: nesting 200000 deep, surplus closing braces, numbers beyond any
    // integer type, a \bin count past the end, cut-short or non-hex \' escapes, lone and
    // mismatched surrogates, a run of backslashes, a control word of 100000 letters and 100000
    // digits, and embedded NUL bytes.
    const QList<QByteArray> inputs = {
        QByteArray("{\\rtf1") + QByteArray(200000, '{') + "deep" + QByteArray(200000, '}'),
        QByteArray("{\\rtf1") + QByteArray(100000, '}') + "after",
        "{\\rtf1 \\u99999999999999999999999999 \\fs999999999999 \\uc-5 \\u-999999?",
        "{\\rtf1 \\bin999999999999 abc",
        "{\\rtf1 \\'",
        "{\\rtf1 \\'zz\\'4",
        "{\\rtf1 \\",
        "{\\rtf1 \\u55357?",           // lone high surrogate at the end
        "{\\rtf1 \\u-9000?\\u-9000?x", // two low surrogates
        QByteArray("{\\rtf1 ") + QByteArray(10000, '\\'),
        QByteArray("{\\rtf1 \\") + QByteArray(100000, 'a') + QByteArray(100000, '9'),
        QByteArray("{\\rtf1 ") + QByteArray(1000, '\0') + "x",
    };
    for (const QByteArray& input : inputs) {
        QTextDocument document;
        Rtf::read(input, &document);
        SUCCEED();
    }
    // Excess depth and stray closing braces must not cost the text around them.
    const Rtf::Content deep = Rtf::parse(inputs[0]);
    EXPECT_EQ(deep.plainText(), QStringLiteral("deep"));
    EXPECT_EQ(Rtf::parse(inputs[1]).plainText(), QStringLiteral("after"));
}

// Each run of one format becomes one fragment of the document with that format,
// however many runs a paragraph holds; a long file of short runs still reads
// (the reader once took minutes for it; its speed is measured outside the tests).
TEST(RtfFormatTest, ManyShortRunsKeepTheirFormats)
{
    QByteArray rtf = "{\\rtf1 ";
    const int pairs = 20000; // about 300 KB
    for (int i = 0; i < pairs; ++i)
        rtf += "\\b B\\b0 \\i I\\i0 \\ul U\\ulnone ";
    rtf += "}";
    QTextDocument document;
    ASSERT_TRUE(Rtf::read(rtf, &document));
    ASSERT_EQ(document.blockCount(), 1);
    int fragments = 0;
    for (auto it = document.firstBlock().begin(); !it.atEnd(); ++it, ++fragments) {
        const QTextFragment fragment = it.fragment();
        const QTextCharFormat format = fragment.charFormat();
        const QChar c = QLatin1Char("BIU"[fragments % 3]);
        ASSERT_EQ(fragment.text(), QString(c)) << fragments;
        ASSERT_EQ(format.fontWeight() == QFont::Bold, c == QLatin1Char('B')) << fragments;
        ASSERT_EQ(format.fontItalic(), c == QLatin1Char('I')) << fragments;
        ASSERT_EQ(format.fontUnderline(), c == QLatin1Char('U')) << fragments;
    }
    EXPECT_EQ(fragments, 3 * pairs);
    // A text just read has nothing to undo, and the document can still undo later edits.
    EXPECT_FALSE(document.isUndoAvailable());
    EXPECT_TRUE(document.isUndoRedoEnabled());
}

// Input larger than the reader's limit is refused whole: the document keeps
// what it showed.
TEST(RtfFormatTest, InputPastTheLimitIsRefused)
{
    QByteArray fits = "{\\rtf1 fits}";
    // The padding goes in at index 7, right after "{\rtf1 ", so the document stays well formed.
    // The 12 bytes plus MaxInputBytes - 12 spaces make exactly the limit, and tooLarge is one byte
    // over.
    fits.insert(7, QByteArray(Rtf::MaxInputBytes - fits.size(), ' '));
    ASSERT_EQ(fits.size(), Rtf::MaxInputBytes);
    QByteArray tooLarge = fits;
    tooLarge.insert(7, ' ');

    QTextDocument document;
    ASSERT_TRUE(Rtf::read(fits, &document));
    EXPECT_EQ(document.toPlainText().trimmed(), QStringLiteral("fits"));
    EXPECT_FALSE(Rtf::read(tooLarge, &document));
    // parse refuses the oversized bytes too, giving no paragraphs rather than a truncated result.
    EXPECT_TRUE(Rtf::parse(tooLarge).paragraphs.isEmpty());
    EXPECT_EQ(document.toPlainText().trimmed(), QStringLiteral("fits"));

    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("big.rtf"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(tooLarge);
    file.close();
    // Read from disk, the oversized data is refused the same way.
    EXPECT_FALSE(Rtf::readFile(path, &document));
    EXPECT_EQ(document.toPlainText().trimmed(), QStringLiteral("fits"));
}

} // namespace
