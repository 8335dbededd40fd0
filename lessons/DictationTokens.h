#pragma once

#include <string>
#include <vector>

// A dictation text cut into the words a learner recognises. Words end at
// whitespace, punctuation and symbols, except that
// - an apostrophe or a hyphen between two letters stays inside ("don't",
//   "well-known"); digits are letters ("1990s", "3rd");
// - a number keeps its currency sign, decimal point, thousands separators,
//   clock colon and percent sign: "$3.50", "1,000", "7:45", "10%", "£5";
// - single letters joined by periods keep them, the last one too ("e.g.",
//   "U.S.", "a.m."), and a known abbreviation keeps its period ("Dr.", "St.");
// - "&" (or the lesson files' "&amp;") is a word of its own.
// Full-width forms count as their ASCII forms.

struct DictationToken {
    std::u32string text; // as written
    std::u32string key;  // folded (TextFolding.h); "and" for "&"
    std::u32string gap;  // the text before it, runs of whitespace made one space
};

struct DictationTokens {
    std::vector<DictationToken> tokens;
    std::u32string tail; // the text after the last token, as `gap`
};

// `utf8` may hold the entities "&amp;" and "&quot;" that lesson files use.
DictationTokens SplitDictation(const std::string& utf8);
