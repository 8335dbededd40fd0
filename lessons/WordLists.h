#pragma once

#include <string>
#include <string_view>

// English word lists made at build time from Debian's scowl lists by
// tools/make-word-lists. Words are folded: lowercase ASCII letters.

// Whether `word` is a common English word in any spelling (scowl's sizes up
// to 60, capitalised words up to 50, lowercased). A slip of the pen such as
// "mornin" or "recieve" is not.
bool IsDictionaryWord(std::string_view word);

// The one form that the spellings of a word share: "colour" and "color" give
// "color", "theatre" and "theater" "theater", "organise" and "organize"
// "organize". A word with no other spelling gives itself.
std::string SpellingKey(const std::string& word);
