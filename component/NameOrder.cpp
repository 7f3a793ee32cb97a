/*
 * Orders names by three keys compared in turn: the letter key (decomposed, combining marks
 * dropped, case folded), then the composed case-folded text, then the raw text, so only identical
 * texts compare equal. compareNames works on QStrings and nameLess wraps it for sorting.
 * compareUtf8 takes the engine's UTF-8 bytes and uses a byte-wise path when both sides are ASCII.
 * sortKey packs the same three keys into bytes parted by zero bytes, for an index kept in plain
 * byte order.
 */
#include "NameOrder.h"

#include <algorithm>

namespace NameOrder {

// Decomposed, without combining marks, case folded.
QString letterKey(const QString& text)
{
    // Decomposition splits "É" into "E" plus a combining acute, so the mark can be dropped below
    // and "Émergence" keys as "emergence".
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString key;
    key.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        const QChar::Category cat = c.category();
        if (cat == QChar::Mark_NonSpacing || cat == QChar::Mark_SpacingCombining ||
            cat == QChar::Mark_Enclosing)
            continue;
        key.append(c);
    }
    return key.toCaseFolded();
}

namespace {

int sign(int v)
{
    return (v > 0) - (v < 0);
}

bool isAscii(const char* text, int size)
{
    for (int i = 0; i < size; ++i) {
        if (static_cast<unsigned char>(text[i]) >= 0x80)
            return false;
    }
    return true;
}

char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// compareNames for plain ASCII: no accents to drop and folding is lower case,
// so the same order comes byte by byte, without decoding or normalising.
int compareAscii(const char* a, int aSize, const char* b, int bSize)
{
    const int common = std::min(aSize, bSize);
    for (int i = 0; i < common; ++i) {
        // For ASCII, both the letter key and the folded text equal the lowercased bytes, so one
        // lowercased pass decides the first two keys.
        if (const int byKey = sign(lower(a[i]) - lower(b[i])); byKey != 0)
            return byKey;
    }
    // Equal over the shorter length: the shorter name sorts first, as the lowercased keys keep
    // each name's length.
    if (aSize != bSize)
        return aSize < bSize ? -1 : 1;
    // Same letters, same length: the raw bytes decide, so "ABC" (0x41) sorts before "abc" (0x61).
    for (int i = 0; i < common; ++i) {
        if (a[i] != b[i])
            return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]) ? -1 : 1;
    }
    return 0;
}

} // namespace

int compareNames(const QString& a, const QString& b)
{
    if (const int byKey = sign(QString::compare(letterKey(a), letterKey(b), Qt::CaseSensitive));
        byKey != 0)
        return byKey;
    // Then accented after plain letters, and last the text as it is.
    const QString foldedA = a.normalized(QString::NormalizationForm_C).toCaseFolded();
    const QString foldedB = b.normalized(QString::NormalizationForm_C).toCaseFolded();
    if (const int byFolded = sign(QString::compare(foldedA, foldedB, Qt::CaseSensitive));
        byFolded != 0)
        return byFolded;
    return sign(QString::compare(a, b, Qt::CaseSensitive));
}

namespace {

void appendUnits(const QString& text, QByteArray& out)
{
    for (const QChar c : text) {
        // NUL is raised to 1 so the zero separator byte stays below every encoded unit.
        const char16_t u = std::max<char16_t>(c.unicode(), 1);
        if (u < 0x80) {
            out.append(static_cast<char>(u));
        } else if (u < 0x4000) {
            out.append(static_cast<char>(0x80 | (u >> 8)));
            out.append(static_cast<char>(u & 0xff));
        } else {
            out.append(static_cast<char>(0xc0));
            out.append(static_cast<char>(u >> 8));
            out.append(static_cast<char>(u & 0xff));
        }
    }
}

} // namespace

QByteArray sortKey(const QVariant& name)
{
    QByteArray key(1, '\0');
    if (name.isNull())
        return key;
    const QString text = name.toString();
    key.clear();
    appendUnits(letterKey(text), key);
    key.append('\0');
    appendUnits(text.normalized(QString::NormalizationForm_C).toCaseFolded(), key);
    key.append('\0');
    appendUnits(text, key);
    return key;
}

bool nameLess(const QString& a, const QString& b)
{
    return compareNames(a, b) < 0;
}

int compareUtf8(const char* a, int aSize, const char* b, int bSize)
{
    // Most names are plain ASCII; the engine compares them for every row it sorts.
    if (isAscii(a, aSize) && isAscii(b, bSize))
        return compareAscii(a, aSize, b, bSize);
    // Any non-ASCII byte sends both sides through decoding and the full three-key comparison.
    return compareNames(QString::fromUtf8(a, aSize), QString::fromUtf8(b, bSize));
}

} // namespace NameOrder
