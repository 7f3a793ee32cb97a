#include "NameOrder.h"

namespace NameOrder {

// Decomposed, without combining marks, case folded.
QString letterKey(const QString& text)
{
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

bool nameLess(const QString& a, const QString& b)
{
    return compareNames(a, b) < 0;
}

int compareUtf8(const char* a, int aSize, const char* b, int bSize)
{
    return compareNames(QString::fromUtf8(a, aSize), QString::fromUtf8(b, bSize));
}

} // namespace NameOrder
