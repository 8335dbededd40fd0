#pragma once

#include <string>
#include <vector>

// The graded dictation check: the typed answer aligned in order to the
// script, each script word marked and the typed words left over marked extra.
// A pure function of two UTF-8 texts.
//
// Words are the tokens of DictationTokens.h ("$3.50", "e.g.", "don't" are one
// word each). Before comparison each side becomes meaning units
// (WordEquivalence.h): "I'm" is "I am", "20" is "twenty", "colour" is
// "color". The alignment works on units, so one typed word may stand for two
// script words and two for one; the words joined by it form one entry.
//
// Alignment. A unit-level edit distance: the same unit costs 0, a slip of it
// (WordRelation.h) 1, another word in its place 2, a missing unit 2 and an
// extra unit 1. The cheapest alignment is the one with the highest score;
// among equals the one that matches earlier, then a missing word before an
// extra one.
//
// Marks, each for an entry (a script word or group and the typed words in
// its place): correct (written as in the script), equivalent (the same in
// another form: "I am" for "I'm", "theater" for "theatre"), near (a slip of
// the same word), replaced (another word or a changed meaning), missing,
// extra (typed, with nothing in the script).
//
// Score, with S the script's words and the counts in words:
//   score = 100 × max(0, correct + equivalent + near / 2 − extra / 2) / S,
// a whole percentage rounded half up; 0 when the script has no words. A
// replaced or missing word gains nothing; an extra word loses half of what a
// word gains, so a scrambled answer, whose words match out of order as
// missing and extra, scores far below the same words in order.

enum class WordMark { Correct, Equivalent, Near, Replaced, Missing, Extra };

struct GradedWord {
    WordMark mark = WordMark::Missing;
    std::string script; // the script's words as written ("don't", "up to date"); empty for extra
    std::string typed;  // the typed words as written; empty for missing
    // The script's text before the entry (punctuation, a space), with runs of
    // whitespace made one space; empty for extra.
    std::string gap;
};

struct GradedResult {
    std::vector<GradedWord> words; // in text order; extras stand where they were typed
    std::string tail;              // the script's text after its last word, as `gap`
    int scriptWords = 0;
    // Script words by mark; correct + equivalent + nearMisses + replaced +
    // missing = scriptWords. `extra` counts typed words.
    int correct = 0;
    int equivalent = 0;
    int nearMisses = 0;
    int replaced = 0;
    int missing = 0;
    int extra = 0;
    int score = 0; // 0 ... 100
};

// At most this many alignment cells (script units × typed units) are
// computed; typed words beyond that are extra. Pasting a book into the box
// thus costs time and memory in proportion to the script, not to the book.
constexpr size_t kMaxAlignmentCells = size_t{1} << 20;

GradedResult GradeDictation(const std::string& script, const std::string& typed);

// The folded words of `text`, in order, as the check cuts them.
std::vector<std::string> DictationWords(const std::string& text);

// The mark's name: "correct", "equivalent", "near", "replaced", "missing", "extra".
const char* MarkName(WordMark mark);

// The result as the practice record stores it:
// {"words":[{"script":"…","typed":"…","mark":"correct|…|missing"}…],"extra":["…"]}
std::string GradedDetailJson(const GradedResult& result);

// The result as quillaby-score prints it, one line:
// {"score":N,"words":[{"script":"…","typed":"…","mark":"…"}…]} with every
// entry, extras included, in order.
std::string GradedResultJson(const GradedResult& result);

// How many leading characters of each word the hints reveal after `presses`
// presses: one more character per press, the first missing word first, then
// the next missing word once the first is whole. One entry per word of
// `result.words`; 0 for words that are not missing.
std::vector<int> HintLetters(const GradedResult& result, int presses);

// The number of characters (code points) of a UTF-8 word.
int CharacterCount(const std::string& utf8);
