#pragma once

#include <string>

// Unicode text as the graded dictation check compares it. The one unit that
// uses utf8proc. All strings are UTF-8; a byte that is not part of valid UTF-8
// reads as U+FFFD, so no input is refused.

// How the word splitter treats a character.
enum class CharKind {
    Letter,     // letters, marks and digits of any script: part of a word
    Apostrophe, // ' and its typographic and full-width forms: inside a word only
    Hyphen,     // - and the hyphen characters: inside a word only
    Ampersand,  // & (and its full-width form): a word of its own, read as "and"
    Separator,  // spaces, punctuation, symbols, controls
};

CharKind KindOfChar(char32_t c);

// Spaces of any width, tabs and line ends.
bool IsSpaceChar(char32_t c);

// The code points of `utf8`; invalid bytes become U+FFFD.
std::u32string DecodeUtf8(const std::string& utf8);
std::string EncodeUtf8(const std::u32string& text);

// The comparison form of a text: Unicode NFKC with case folding (full-width
// letters, digits and punctuation become their ASCII forms, "Straße" becomes
// "strasse"), typographic quotes and apostrophes made straight, hyphen
// characters made "-", and invisible formatting characters dropped.
std::u32string FoldText(const std::u32string& text);
