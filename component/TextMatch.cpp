/*
 * Folds UTF-8 text to lower-case code points, doing ASCII by hand and the rest through Qt's case
 * folding, and splits folded text into runs of letters, digits and marks. LikePattern turns a LIKE
 * pattern into literal, one-character and any-run items and matches folded text against them.
 * matchesUtf8 first looks for an all-ASCII infix in the raw bytes and folds the whole text only
 * when that search cannot decide. patternFragments gives the word runs a pattern requires. Pattern
 * and text both pass through foldUtf8, so they compare in the same folded form.
 */
#include "TextMatch.h"

#include <QChar>
#include <algorithm>
#include <bit>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace TextMatch {

namespace {

// Decodes one code point; malformed bytes stand for themselves.
char32_t nextCodePoint(std::string_view s, size_t& i)
{
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    // A lead byte of 110xxxxx takes one continuation byte, 1110xxxx two and 11110xxx three; any
    // other byte of 0x80 or above, such as a stray continuation byte, stands alone.
    int extra = 0;
    char32_t cp = 0;
    if ((b0 & 0xE0) == 0xC0) {
        extra = 1;
        cp = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        extra = 2;
        cp = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        extra = 3;
        cp = b0 & 0x07;
    } else {
        ++i;
        return b0;
    }
    // The continuation bytes must fit before the end: a two-byte lead at the last index has no
    // room, so it is returned as itself and only one byte is consumed.
    if (i + extra >= s.size()) {
        ++i;
        return b0;
    }
    size_t j = i + 1;
    for (int k = 0; k < extra; ++k, ++j) {
        const auto b = static_cast<unsigned char>(s[j]);
        // A byte that is not a continuation stops decoding and only the lead byte is consumed, so
        // that byte is read again on the next call.
        if ((b & 0xC0) != 0x80) {
            ++i;
            return b0;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    i = j;
    return cp;
}

char32_t foldChar(char32_t c)
{
    if (c < 0x80)
        return (c >= 'A' && c <= 'Z') ? c + 32 : c;
    return QChar::toCaseFolded(c);
}

} // namespace

void foldUtf8(std::string_view utf8, std::u32string& out)
{
    // Room for one code point a byte, cut to length afterwards; ASCII, most of
    // a help desk's text, is folded in place.
    out.resize(utf8.size());
    char32_t* o = out.data();
    size_t i = 0;
    while (i < utf8.size()) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        if (b < 0x80) {
            *o++ = (b >= 'A' && b <= 'Z') ? char32_t(b + 32) : char32_t(b);
            ++i;
        } else {
            *o++ = foldChar(nextCodePoint(utf8, i));
        }
    }
    // The length becomes the code points written, which is never more than the bytes read.
    out.resize(static_cast<size_t>(o - out.data()));
}

std::u32string fold(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    std::u32string out;
    foldUtf8(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())), out);
    return out;
}

LikePattern::LikePattern(std::string_view utf8Pattern, char32_t escape)
{
    std::u32string folded;
    foldUtf8(utf8Pattern, folded);
    for (size_t i = 0; i < folded.size(); ++i) {
        const char32_t c = folded[i];
        // The escape is compared after folding. A zero escape turns escaping off, and an escape in
        // the last place is read as an ordinary character or wildcard.
        if (escape && c == escape && i + 1 < folded.size())
            m_items.push_back({Literal, folded[++i]});
        else if (c == U'%') {
            // Runs of '%' collapse into one Any item: "a%%b" gives Literal a, Any, Literal b.
            if (m_items.empty() || m_items.back().kind != Any)
                m_items.push_back({Any, 0});
        } else if (c == U'_')
            m_items.push_back({One, 0});
        else
            m_items.push_back({Literal, c});
    }
    m_everything = m_items.size() == 1 && m_items[0].kind == Any;
    // A pattern of the form %text%, with only literals between, is matched by a plain substring
    // search. "%%" collapses to a single Any and sets m_everything instead.
    if (m_items.size() > 2 && m_items.front().kind == Any && m_items.back().kind == Any &&
        std::all_of(m_items.begin() + 1, m_items.end() - 1,
                    [](const Item& item) { return item.kind == Literal; })) {
        m_infixOnly = true;
        for (size_t i = 1; i + 1 < m_items.size(); ++i)
            m_infix.push_back(m_items[i].ch);
        // An infix that is all ASCII is also kept as bytes, for holdsAscii.
        if (std::all_of(m_infix.begin(), m_infix.end(), [](char32_t c) { return c < 0x80; }))
            m_asciiInfix.assign(m_infix.begin(), m_infix.end());
    }
}

namespace {

char lowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c + ('a' - 'A')) : c;
}

// Whether `s` holds the folded ASCII text `infix` anywhere, comparing bytes
// with their ASCII letters folded; bytes of other characters are 0x80 or
// above and never equal one of the infix. Places of the first character are
// looked for sixteen bytes at a time.
bool holdsAscii(std::string_view s, std::string_view infix)
{
    const size_t m = infix.size();
    // An empty infix is always held; an infix longer than the text never is.
    if (m == 0 || m > s.size())
        return m == 0;
    const size_t last = s.size() - m; // the last place the infix can start
    const auto at = [&](size_t i) {
        for (size_t k = 0; k < m; ++k)
            if (lowerAscii(s[i + k]) != infix[k])
                return false;
        return true;
    };
    const char first = infix[0];
    size_t i = 0;
#if defined(__SSE2__)
    // Places holding the first and the last character, sixteen at a time. A
    // letter is met in either case with its case bit set; whatever else that
    // lets through is refused by the full comparison.
    const auto caseBit = [](char c) { return _mm_set1_epi8(c >= 'a' && c <= 'z' ? 0x20 : 0); };
    const __m128i wantFirst = _mm_set1_epi8(first), firstBit = caseBit(first);
    const __m128i wantLast = _mm_set1_epi8(infix[m - 1]), lastBit = caseBit(infix[m - 1]);
    const char* data = s.data();
    // Each block tests the start places i to i+15, none beyond last. The tail load then reads up
    // to byte i+m+14, which is at most s.size()-1.
    for (; i + 16 <= last + 1; i += 16) {
        const __m128i head = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        const __m128i tail = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i + m - 1));
        auto mask = unsigned(_mm_movemask_epi8(
            _mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(head, firstBit), wantFirst),
                          _mm_cmpeq_epi8(_mm_or_si128(tail, lastBit), wantLast))));
        // Each set bit is a start place whose first and last bytes both fit. Places are tried
        // lowest first, and mask & (mask-1) clears each one after it is tried.
        for (; mask; mask &= mask - 1)
            if (at(i + size_t(std::countr_zero(mask))))
                return true;
    }
#endif
    // This loop covers the places after the last full block, or every place when SSE2 is not
    // available.
    for (; i <= last; ++i)
        if (lowerAscii(s[i]) == first && at(i))
            return true;
    return false;
}

// Whether a character of `s` other than ASCII folds into ASCII, decoded as
// foldUtf8 decodes it.
bool foldsIntoAscii(std::string_view s)
{
    size_t i = 0;
    while (i < s.size()) {
        if (static_cast<unsigned char>(s[i]) < 0x80) {
            ++i;
            continue;
        }
        if (foldChar(nextCodePoint(s, i)) < 0x80)
            return true;
    }
    return false;
}

} // namespace

bool LikePattern::matchesUtf8(std::string_view utf8) const
{
    if (m_everything)
        return true;
    // A byte hit is final. A miss is final only when no non-ASCII character folds into ASCII (the
    // Kelvin sign folds to 'k'); otherwise the full fold decides.
    if (!m_asciiInfix.empty()) {
        if (holdsAscii(utf8, m_asciiInfix))
            return true;
        if (!foldsIntoAscii(utf8))
            return false;
    }
    // One buffer per thread is reused to avoid an allocation on every call.
    thread_local std::u32string folded;
    foldUtf8(utf8, folded);
    return matches(folded);
}

bool LikePattern::matches(const std::u32string& s) const
{
    if (m_infixOnly)
        return s.find(m_infix) != std::u32string::npos;
    // Greedy match with one back-track point at the last '%'.
    size_t p = 0, t = 0;
    size_t starP = std::u32string::npos, starT = 0;
    const size_t pn = m_items.size(), tn = s.size();
    while (t < tn) {
        if (p < pn && m_items[p].kind == Any) {
            starP = p++;
            starT = t;
        } else if (p < pn && (m_items[p].kind == One || m_items[p].ch == s[t])) {
            ++p;
            ++t;
        } else if (starP != std::u32string::npos) {
            p = starP + 1;
            t = ++starT;
        } else {
            return false;
        }
    }
    // Trailing Any items match the empty rest.
    while (p < pn && m_items[p].kind == Any)
        ++p;
    return p == pn;
}

bool isWordChar(char32_t c)
{
    // In ASCII only letters and digits count as word characters, so '_' and '-' split words.
    if (c < 0x80)
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    return QChar::isLetterOrNumber(c) || QChar::isMark(c);
}

std::vector<std::u32string> words(const std::u32string& folded)
{
    std::vector<std::u32string> out;
    size_t i = 0;
    while (i < folded.size()) {
        while (i < folded.size() && !isWordChar(folded[i]))
            ++i;
        const size_t start = i;
        while (i < folded.size() && isWordChar(folded[i]))
            ++i;
        if (i > start)
            out.emplace_back(folded.substr(start, i - start));
    }
    return out;
}

// Escaped characters are taken literally but still split a fragment when they are not word
// characters: "%net_work%" gives "net" and "work".
std::vector<std::u32string> patternFragments(std::string_view utf8Pattern, char32_t escape)
{
    std::u32string folded;
    foldUtf8(utf8Pattern, folded);
    std::vector<std::u32string> out;
    std::u32string current;
    auto flush = [&] {
        if (!current.empty())
            out.push_back(std::move(current));
        current.clear();
    };
    for (size_t i = 0; i < folded.size(); ++i) {
        char32_t c = folded[i];
        if (escape && c == escape && i + 1 < folded.size())
            c = folded[++i];
        else if (c == U'%' || c == U'_') {
            flush();
            continue;
        }
        if (isWordChar(c))
            current.push_back(c);
        else
            flush();
    }
    flush();
    return out;
}

} // namespace TextMatch
