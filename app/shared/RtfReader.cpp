/*
 * Turns RTF bytes into paragraphs of formatted runs, and those into a QTextDocument. parse() and
 * read() first check the size limit and the leading "{\rtf"; then a Parser walks the bytes once.
 * The Parser keeps the bold, italic, underline, size, alignment and skip flags in a State that
 * each '{' saves and each '}' restores. Characters pass through literal() or unicode() into put(),
 * which starts a new Run whenever the format changes and always appends to the last Paragraph;
 * paragraphEnd() opens the next one. read() then writes each paragraph as a block and each run as
 * formatted text, and readFile() feeds it a file's bytes.
 */
#include "RtfReader.h"

#include <QFile>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <array>
#include <vector>

namespace Rtf {
namespace {

// Windows-1252, the code page RTF files of this kind are written in, for the
// bytes 0x80 to 0x9F; the other bytes map as Latin-1. Undefined bytes give U+FFFD.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

// The 32 bytes from 0x80 index the table by their offset (byte 0x85 reads entry 5); every other
// byte is taken as its own code.
QChar fromCp1252(unsigned char byte)
{
    if (byte >= 0x80 && byte <= 0x9F)
        return QChar(kCp1252High[byte - 0x80]);
    return QChar(static_cast<char16_t>(byte));
}

// Groups whose content is never text.
bool isSkippedDestination(const QByteArray& word)
{
    // Compared byte for byte, so case matters; controlWord() only asks about the first word after
    // a '{', and a match sets the skip flag for the rest of that group.
    static const char* const names[] = {"fonttbl",    "colortbl",
                                        "stylesheet", "info",
                                        "pict",       "object",
                                        "header",     "headerl",
                                        "headerr",    "headerf",
                                        "footer",     "footerl",
                                        "footerr",    "footerf",
                                        "footnote",   "fldinst",
                                        "themedata",  "colorschememapping",
                                        "datastore",  "latentstyles",
                                        "listtable",  "listoverridetable",
                                        "rsidtbl",    "generator",
                                        "xmlnstbl",   "filetbl",
                                        "revtbl",     "pgdsctbl",
                                        "bkmkstart",  "bkmkend",
                                        "pntext",     "pntxtb",
                                        "pntxta",     "listtext",
                                        "shppict",    "nonshppict",
                                        "template",   "userprops",
                                        "docvar",     "annotation",
                                        "atnid",      "atnauthor"};
    for (const char* name : names) {
        if (word == name)
            return true;
    }
    return false;
}

// The formatting in force at the current position; openGroup() saves a copy and closeGroup()
// restores it, so a group's changes end at its '}'.
struct State
{
    bool bold = false;
    bool italic = false;
    bool underline = false;
    // Font size in half points, as \fs gives it: 24 is 12 points, the size \plain also restores.
    int halfPoints = 24;
    Qt::Alignment alignment = Qt::AlignLeft;
    int unicodeSkip = 1; // \ucN: fallback characters after each \u
    bool skip = false;   // inside a group whose text is not shown
};

// Deeper nesting is still read, but the formatting of the deepest kept level
// is shared, so a file of a million '{' costs no memory.
constexpr int kMaxDepth = 256;
// Letters beyond 32 are read but not kept, so an overlong word still ends where its letters end
// but can equal no known word.
constexpr int kMaxWordLength = 32;
// Digits past the tenth are consumed but not added, which keeps param within long long: ten digits
// make at most 9,999,999,999.
constexpr int kMaxParamDigits = 10;

class Parser
{
public:
    // Keeps only a reference to data, so data must outlive the Parser.
    explicit Parser(const QByteArray& data) : m_data(data) {}

    Content run()
    {
        // A first paragraph exists before any byte is read, so put() and paragraphEnd() can always
        // use paragraphs.last().
        m_content.paragraphs.append(Paragraph{});
        const qsizetype size = m_data.size();
        while (m_pos < size) {
            const char c = m_data.at(m_pos);
            if (c == '{') {
                ++m_pos;
                openGroup();
            } else if (c == '}') {
                ++m_pos;
                closeGroup();
            } else if (c == '\\') {
                ++m_pos;
                controlSymbolOrWord();
            } else if (c == '\r' || c == '\n') {
                ++m_pos;
            } else {
                ++m_pos;
                // Plain text means the next control word is no longer at a group's start, where \*
                // and destination names count.
                m_groupStart = false;
                literal(fromCp1252(static_cast<unsigned char>(c)));
            }
        }
        flushHighSurrogate();
        // The last paragraph takes the alignment in force at the end, as paragraphEnd() gives each
        // earlier one.
        m_content.paragraphs.last().alignment = m_state.alignment;
        // A closing \par leaves an empty last paragraph that the file never meant.
        if (m_content.paragraphs.size() > 1 && m_content.paragraphs.last().runs.isEmpty())
            m_content.paragraphs.removeLast();
        return std::move(m_content);
    }

private:
    void openGroup()
    {
        m_pendingSkip = 0;
        // With 256 states saved, a further '{' only raises m_overflow and its '}' lowers it again
        // without restoring, so formatting set inside such a group outlasts it until a kept level
        // closes.
        if (static_cast<int>(m_stack.size()) < kMaxDepth)
            m_stack.push_back(m_state);
        else
            ++m_overflow;
        // The next control word opens this group, which lets \* or a destination name mark the
        // group as skipped.
        m_groupStart = true;
    }

    void closeGroup()
    {
        m_pendingSkip = 0;
        m_groupStart = false;
        if (m_overflow > 0) {
            --m_overflow;
        } else if (!m_stack.empty()) {
            m_state = m_stack.back();
            m_stack.pop_back();
        }
        // Extra '}' at the top level are ignored.
    }

    void controlSymbolOrWord()
    {
        const qsizetype size = m_data.size();
        if (m_pos >= size)
            return;
        const char c = m_data.at(m_pos);
        // Read before it is cleared, so only the first control item after '{' sees the group
        // start.
        const bool atGroupStart = m_groupStart;
        m_groupStart = false;
        if (isLetter(c)) {
            controlWord(atGroupStart);
            return;
        }
        ++m_pos;
        switch (c) {
        case '\\':
        case '{':
        case '}':
            // An escaped backslash or brace stands for the character itself.
            literal(QLatin1Char(c));
            break;
        case '\'':
            // \'hh gives one byte of the code page from up to two hex digits.
            hexEscape();
            break;
        case '~':
            literal(QChar(0x00A0));
            break;
        case '_':
            literal(QChar(0x2011));
            break;
        case '-':
            break; // optional hyphen
        case '*':
            // \* marks its group as skipped only right after the '{'; anywhere else it is ignored.
            if (atGroupStart)
                m_state.skip = true;
            break;
        case '\r':
        case '\n':
            // A backslash directly before a line break ends the paragraph, as \par does.
            paragraphEnd();
            break;
        case '\t':
            literal(QLatin1Char('\t'));
            break;
        default:
            break;
        }
    }

    static bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
    static bool isDigit(char c) { return c >= '0' && c <= '9'; }

    static int hexValue(char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    void hexEscape()
    {
        // Example: \'e9 reads the digits e and 9 into 233 and passes fromCp1252(233) on; with no
        // hex digit after the quote nothing is put and the next bytes are read as text.
        int value = 0;
        int digits = 0;
        while (digits < 2 && m_pos < m_data.size()) {
            const int v = hexValue(m_data.at(m_pos));
            if (v < 0)
                break;
            value = value * 16 + v;
            ++digits;
            ++m_pos;
        }
        if (digits == 0)
            return;
        literal(fromCp1252(static_cast<unsigned char>(value)));
    }

    void controlWord(bool atGroupStart)
    {
        const qsizetype size = m_data.size();
        QByteArray word;
        while (m_pos < size && isLetter(m_data.at(m_pos))) {
            if (word.size() < kMaxWordLength)
                word.append(m_data.at(m_pos));
            ++m_pos;
        }
        bool hasParam = false;
        bool negative = false;
        long long param = 0;
        // A '-' is taken as the sign only when a digit follows it; otherwise it stays in place and
        // is read next as text.
        if (m_pos < size && m_data.at(m_pos) == '-' && m_pos + 1 < size &&
            isDigit(m_data.at(m_pos + 1))) {
            negative = true;
            ++m_pos;
        }
        int digits = 0;
        while (m_pos < size && isDigit(m_data.at(m_pos))) {
            if (digits < kMaxParamDigits)
                param = param * 10 + (m_data.at(m_pos) - '0');
            ++digits;
            hasParam = true;
            ++m_pos;
        }
        if (negative)
            param = -param;
        if (m_pos < size && m_data.at(m_pos) == ' ')
            ++m_pos; // the delimiting blank belongs to the word

        // Example: "{\fonttbl ..." sets skip for that group, so its font names never reach the
        // text; the same word later in a group reaches apply(), which ignores it.
        if (atGroupStart && isSkippedDestination(word)) {
            m_state.skip = true;
            return;
        }
        apply(word, hasParam, param);
    }

    void apply(const QByteArray& word, bool hasParam, long long param)
    {
        // A word with no parameter or a nonzero one switches on: \b and \b1 set bold, \b0 clears
        // it.
        const bool on = !hasParam || param != 0;
        if (word == "par" || word == "sect") {
            paragraphEnd();
        } else if (word == "line") {
            literal(QChar(QChar::LineSeparator));
        } else if (word == "tab") {
            literal(QLatin1Char('\t'));
        } else if (word == "b") {
            m_state.bold = on;
        } else if (word == "i") {
            m_state.italic = on;
        } else if (word == "ul") {
            m_state.underline = on;
        } else if (word == "ulnone") {
            m_state.underline = false;
        } else if (word == "fs") {
            // Sizes of zero or below are ignored; larger ones are held at 3000 half points.
            if (hasParam && param > 0)
                m_state.halfPoints = static_cast<int>(std::min<long long>(param, 3000));
        } else if (word == "plain") {
            m_state.bold = m_state.italic = m_state.underline = false;
            m_state.halfPoints = 24;
        } else if (word == "pard" || word == "ql") {
            m_state.alignment = Qt::AlignLeft;
        } else if (word == "qc") {
            m_state.alignment = Qt::AlignHCenter;
        } else if (word == "qr") {
            m_state.alignment = Qt::AlignRight;
        } else if (word == "qj") {
            m_state.alignment = Qt::AlignJustify;
        } else if (word == "uc") {
            if (hasParam)
                m_state.unicodeSkip = static_cast<int>(std::clamp<long long>(param, 0, 16));
        } else if (word == "u") {
            if (hasParam)
                unicode(param);
        } else if (word == "bin") {
            // Binary data: never text; skip it whole.
            const qsizetype left = m_data.size() - m_pos;
            // \binN skips N bytes, never past the end; without a positive N nothing is skipped.
            m_pos += hasParam && param > 0 ? std::min<qsizetype>(param, left) : 0;
        } else if (word == "emdash") {
            literal(QChar(0x2014));
        } else if (word == "endash") {
            literal(QChar(0x2013));
        } else if (word == "bullet") {
            literal(QChar(0x2022));
        } else if (word == "lquote") {
            literal(QChar(0x2018));
        } else if (word == "rquote") {
            literal(QChar(0x2019));
        } else if (word == "ldblquote") {
            literal(QChar(0x201C));
        } else if (word == "rdblquote") {
            literal(QChar(0x201D));
        }
        // Every other word is skipped.
    }

    void unicode(long long param)
    {
        // Written as a signed 16-bit number; values outside it are not characters.
        if (param < 0)
            param += 65536;
        const bool valid = param >= 0 && param <= 0xFFFF;
        if (!m_state.skip) {
            const auto code = static_cast<char16_t>(valid ? param : 0xFFFD);
            const QChar ch(code);
            // A high surrogate waits for the next character; a low surrogate right after it puts
            // the pair, while anything else first turns it into U+FFFD, as does a low surrogate
            // with no high one before it.
            if (ch.isHighSurrogate()) {
                flushHighSurrogate();
                m_highSurrogate = ch;
            } else if (ch.isLowSurrogate()) {
                if (m_highSurrogate.isNull()) {
                    put(QChar(QChar::ReplacementCharacter));
                } else {
                    put(m_highSurrogate);
                    put(ch);
                    m_highSurrogate = QChar();
                }
            } else {
                flushHighSurrogate();
                put(ch);
            }
        }
        m_pendingSkip = m_state.unicodeSkip;
    }

    void literal(QChar ch)
    {
        // Each dropped fallback character counts m_pendingSkip down; a brace or paragraph end
        // clears what is left.
        if (m_pendingSkip > 0) {
            --m_pendingSkip;
            return;
        }
        if (m_state.skip)
            return;
        flushHighSurrogate();
        put(ch);
    }

    void flushHighSurrogate()
    {
        if (!m_highSurrogate.isNull()) {
            m_highSurrogate = QChar();
            put(QChar(QChar::ReplacementCharacter));
        }
    }

    void put(QChar ch)
    {
        // Null characters add nothing, so \'00 puts no text.
        if (ch.isNull())
            return;
        Paragraph& paragraph = m_content.paragraphs.last();
        // Characters in the same format share one Run; any change in bold, italic, underline or
        // size starts a new one, while alignment belongs to the paragraph.
        if (paragraph.runs.isEmpty() || !sameFormat(paragraph.runs.last())) {
            Run run;
            run.bold = m_state.bold;
            run.italic = m_state.italic;
            run.underline = m_state.underline;
            run.halfPoints = m_state.halfPoints;
            paragraph.runs.append(run);
        }
        paragraph.runs.last().text.append(ch);
    }

    bool sameFormat(const Run& run) const
    {
        return run.bold == m_state.bold && run.italic == m_state.italic &&
               run.underline == m_state.underline && run.halfPoints == m_state.halfPoints;
    }

    void paragraphEnd()
    {
        m_pendingSkip = 0;
        // A paragraph mark inside a skipped group ends no paragraph.
        if (m_state.skip)
            return;
        flushHighSurrogate();
        // The ending paragraph takes the alignment in force at its \par, so a \qc anywhere in it
        // centres all of it.
        m_content.paragraphs.last().alignment = m_state.alignment;
        m_content.paragraphs.append(Paragraph{});
    }

    const QByteArray& m_data;
    qsizetype m_pos = 0;
    State m_state;
    std::vector<State> m_stack;
    int m_overflow = 0;
    int m_pendingSkip = 0;
    bool m_groupStart = false;
    QChar m_highSurrogate;
    Content m_content;
};

} // namespace

QString Paragraph::plainText() const
{
    QString text;
    for (const Run& run : runs)
        text += run.text;
    return text;
}

QString Content::plainText() const
{
    QStringList lines;
    for (const Paragraph& paragraph : paragraphs)
        lines.append(paragraph.plainText());
    // Paragraphs are joined by single newlines, with none after the last.
    return lines.join(QLatin1Char('\n'));
}

bool looksLikeRtf(const QByteArray& data)
{
    qsizetype i = 0;
    // Leading spaces, tabs, CR and LF are passed over; then the next five bytes must be exactly
    // "{\rtf", case included.
    while (i < data.size() &&
           (data.at(i) == ' ' || data.at(i) == '\r' || data.at(i) == '\n' || data.at(i) == '\t'))
        ++i;
    return data.mid(i, 5) == "{\\rtf";
}

Content parse(const QByteArray& data)
{
    // Too large or not RTF gives a Content with no paragraphs, whereas a parsed input always has
    // at least one.
    if (data.size() > MaxInputBytes || !looksLikeRtf(data))
        return {};
    return Parser(data).run();
}

bool read(const QByteArray& data, QTextDocument* document)
{
    // Returns false before touching document when it is null or the data is too large or not RTF.
    if (!document || data.size() > MaxInputBytes || !looksLikeRtf(data))
        return false;
    const Content content = parse(data);
    // One edit block: the document and its layout take the change once, not
    // once for every run (which made a long file of short runs quadratic). A
    // freshly read text has nothing to undo.
    const bool undo = document->isUndoRedoEnabled();
    document->setUndoRedoEnabled(false);
    document->clear();
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    bool first = true;
    for (const Paragraph& paragraph : content.paragraphs) {
        QTextBlockFormat block;
        block.setAlignment(paragraph.alignment);
        // The first block already exists after clear(); it takes the first paragraph's format, and
        // each later paragraph inserts a block of its own.
        if (first) {
            cursor.setBlockFormat(block);
            first = false;
        } else {
            cursor.insertBlock(block);
        }
        for (const Run& run : paragraph.runs) {
            QTextCharFormat format;
            format.setFontWeight(run.bold ? QFont::Bold : QFont::Normal);
            format.setFontItalic(run.italic);
            format.setFontUnderline(run.underline);
            // Half points to points: 24 gives 12.0.
            format.setFontPointSize(run.halfPoints / 2.0);
            cursor.insertText(run.text, format);
        }
    }
    cursor.endEditBlock();
    // The caller's undo setting comes back once the text is in.
    document->setUndoRedoEnabled(undo);
    return true;
}

bool readFile(const QString& path, QTextDocument* document)
{
    QFile file(path);
    // A file that cannot be opened returns false with document untouched.
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // One byte past the limit tells a file that is too large from one that fits.
    return read(file.read(MaxInputBytes + 1), document);
}

} // namespace Rtf
