#pragma once

#include <string>
#include <vector>

// The graded dictation check: the typed words aligned in order to the
// script's words, each script word marked correct, near or missing, and the
// typed words left over marked extra. A pure function of two UTF-8 texts.
//
// Words. Both texts are split at whitespace, punctuation and symbols; an
// apostrophe or hyphen between two letters stays inside the word ("don't",
// "well-known"), digits are letters ("1990s"), and "&" (or the lesson files'
// "&amp;") is a word of its own that reads as "and". Words compare in their
// folded form (TextFolding.h): NFKC, case folded, quotes made straight.
//
// Alignment. A word-level edit distance in which a correct word costs 0, a
// near miss 1, and a missing or an extra word 1 each (so a wrong word, being
// both, costs 2). A typed word is a near miss of a script word when their
// character edit distance is 1 for script words of up to 4 characters and at
// most 2 for longer ones. The cheapest alignment is the one with the highest
// score; among equals, the one that matches earlier. A script word that
// appears twice must be typed twice to be correct twice.
//
// Score: (correct + near / 2) / script words, as a whole percentage rounded
// half up; 0 when the script has no words.

enum class WordMark { Correct, Near, Missing, Extra };

struct GradedWord {
    WordMark mark = WordMark::Missing;
    std::string script; // the script word as written; empty for an extra word
    std::string typed;  // the typed word as written; empty for a missing word
    // For a script word: the script's text between the previous word and this
    // one (punctuation, a space), with runs of whitespace made one space.
    std::string gap;
};

struct GradedResult {
    std::vector<GradedWord> words; // in text order; extras stand where they were typed
    std::string tail;              // the script's text after its last word, as `gap`
    int scriptWords = 0;
    int correct = 0;
    int nearMisses = 0;
    int missing = 0;
    int extra = 0;
    int score = 0; // 0 ... 100
};

// At most this many alignment cells (script words × typed words) are
// computed; typed words beyond that are extra. Pasting a book into the box
// thus costs memory in proportion to the script, not to the book.
constexpr size_t kMaxAlignmentCells = size_t{16} << 20;

GradedResult GradeDictation(const std::string& script, const std::string& typed);

// The folded words of `text`, in order, as the check compares them.
std::vector<std::string> DictationWords(const std::string& text);

// The result as the practice record stores it:
// {"words":[{"script":"…","typed":"…","mark":"correct|near|missing"}…],"extra":["…"]}
std::string GradedDetailJson(const GradedResult& result);

// How many leading characters of each word the hints reveal after `presses`
// presses: one more character per press, the first missing word first, then
// the next missing word once the first is whole. One entry per word of
// `result.words`; 0 for words that are not missing.
std::vector<int> HintLetters(const GradedResult& result, int presses);

// The number of characters (code points) of a UTF-8 word.
int CharacterCount(const std::string& utf8);
