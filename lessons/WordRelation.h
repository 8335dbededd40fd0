#pragma once

#include <string>

#include "MeaningUnit.h"

// How a typed unit stands to the script's unit in its place.
enum class UnitRelation {
    Same,      // the same meaning, written right
    Slip,      // the same word with a slip: a misspelling ("mornin", "recieve"),
               // another inflection ("like" for "likes", "walk" for "walked"),
               // or a form written as a slip ("dont")
    Different, // another word: a different stem, or any change of a number or
               // of a small grammatical word (can/can't, he/she, in/on, a/the,
               // is/are), or a real word typed for another ("cut" for "cat")
    Unrelated, // not an English word at all (no Latin letter or digit): never
               // in a word's place
};

// A misspelling is a typed word that is not in the word list (WordLists.h)
// within one character edit of a script word of up to four letters, or two
// of a longer one. Inflections share their stem (Stem).
UnitRelation RelateUnits(const MeaningUnit& script, const MeaningUnit& typed);

// What RelateUnits looks at in a unit, worked out once for a unit compared
// with many.
struct UnitFacts {
    const MeaningUnit* unit = nullptr;
    std::u32string letters; // the first reading's code points
    std::string stem;       // Stem of the first reading
    bool number = false;    // a number reading or a word with a digit
    bool foreign = false;   // no Latin letter or digit
    bool grammar = false;   // a small grammatical word
    bool listed = false;    // in the word list
};
UnitFacts FactsOf(const MeaningUnit& unit);
UnitRelation RelateUnits(const UnitFacts& script, const UnitFacts& typed);

// The stem of a lowercase word with its regular inflection removed: "walked",
// "walking" and "walks" give "walk"; "carries" and "carried" "carry";
// "stopped" "stop"; "likes" and "liked" "lik" (so is "like").
std::string Stem(const std::string& word);

// Whether the edit distance of `a` and `b` (code points; an insertion, a
// deletion, a change or two neighbours swapped is one edit) is at most `limit`.
bool WithinEditDistance(const std::u32string& a, const std::u32string& b, int limit);
