#pragma once

#include "TessalyExport.h"

#include <QString>
#include <string>
#include <string_view>
#include <vector>

// Text matching shared by the engine's LIKE and the problem search table:
// case-insensitive for every letter (Unicode simple case folding), '%' any run
// of characters, '_' exactly one character, optional escape character.
namespace TextMatch {

// Decodes UTF-8 into folded code points (out is overwritten).
void foldUtf8(std::string_view utf8, std::u32string& out);
TESSALY_EXPORT std::u32string fold(const QString& text);

class LikePattern
{
public:
    LikePattern(std::string_view utf8Pattern, char32_t escape = 0);
    bool matches(const std::u32string& foldedText) const;
    // The same for text not yet folded. A pattern '%' text '%' of ASCII text
    // is looked for in the bytes themselves, folding nothing, unless the text
    // holds a letter whose folding is ASCII (the Kelvin sign, the long s).
    bool matchesUtf8(std::string_view utf8) const;
    // Only '%': every text matches, unread.
    bool matchesEverything() const { return m_everything; }

private:
    enum Kind : char
    {
        Literal,
        One,
        Any
    };
    struct Item
    {
        Kind kind;
        char32_t ch;
    };
    std::vector<Item> m_items;
    bool m_everything = false;
    // A pattern '%' text '%' (the knowledge-base search's form): matched by a
    // plain search for the text.
    bool m_infixOnly = false;
    std::u32string m_infix;
    // The infix as bytes, when every one of its characters is ASCII.
    std::string m_asciiInfix;
};

// A word of the search table: a maximal run of letters and digits of the
// folded text. A run of letters in a LIKE pattern lies inside one such word of
// every text it matches.
bool isWordChar(char32_t c);
TESSALY_EXPORT std::vector<std::u32string> words(const std::u32string& folded);
// The literal letter runs of a pattern (wildcards, escapes and other characters
// split them).
std::vector<std::u32string> patternFragments(std::string_view utf8Pattern, char32_t escape = 0);

} // namespace TextMatch
