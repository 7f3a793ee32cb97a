#pragma once

#include "TessalyExport.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

// The order in which a person expects names: letter case and accents do not
// split the alphabet ("accounting, Billing, Émergence, Zeta"). Names compare on
// their letters with accents dropped and case folded; equal keys fall back to
// the plain text so the order is total and stable. Independent of the locale,
// so every machine sorts alike. The component's connections know it as the
// collation NAMES; the file's indexes hold it as sortKey bytes instead.
namespace NameOrder {

// Negative, zero or positive as a sorts before, with or after b.
TESSALY_EXPORT int compareNames(const QString& a, const QString& b);
TESSALY_EXPORT bool nameLess(const QString& a, const QString& b);

// What names compare on first: two names with the same letter key sort next
// to each other, whatever else follows.
TESSALY_EXPORT QString letterKey(const QString& text);

// Bytes whose plain order (memcmp, then length) is the order of compareNames,
// so that an index of the engine's own BINARY order keeps names in it: the
// three keys compareNames compares, each UTF-16 unit in one to three bytes
// that keep the units' order, the keys parted by a zero byte. A null name has
// the single zero byte, below every name. A name holding NUL (the writes strip
// it) is keyed as if it held U+0001 there.
TESSALY_EXPORT QByteArray sortKey(const QVariant& name);

// The same comparison over UTF-8 bytes, as the engine hands them over.
TESSALY_EXPORT int compareUtf8(const char* a, int aSize, const char* b, int bSize);

} // namespace NameOrder

using NameOrder::compareNames;
using NameOrder::nameLess;
