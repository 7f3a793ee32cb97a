#pragma once

#include "TessalyExport.h"

#include <QString>

// The order in which a person expects names: letter case and accents do not
// split the alphabet ("accounting, Billing, Émergence, Zeta"). Names compare on
// their letters with accents dropped and case folded; equal keys fall back to
// the plain text so the order is total and stable. Independent of the locale,
// so every machine sorts alike. The engine knows it as the collation NAMES.
namespace NameOrder {

// Negative, zero or positive as a sorts before, with or after b.
TESSALY_EXPORT int compareNames(const QString& a, const QString& b);
TESSALY_EXPORT bool nameLess(const QString& a, const QString& b);

// What names compare on first: two names with the same letter key sort next
// to each other, whatever else follows.
TESSALY_EXPORT QString letterKey(const QString& text);

// The same comparison over UTF-8 bytes, as the engine hands them over.
TESSALY_EXPORT int compareUtf8(const char* a, int aSize, const char* b, int bSize);

} // namespace NameOrder

using NameOrder::compareNames;
using NameOrder::nameLess;
