#pragma once

#include <string>
#include <vector>

#include "DictationTokens.h"
#include "MeaningUnit.h"

// Forms that mean the same, made one before words are compared:
// - contractions and their full forms ("I'm" "I am", "don't" "do not",
//   "can't" "cannot" "can not", "won't" "will not", "let's" "let us", "it's"
//   "it is" or "it has", "'d" "would" or "had"), and a contraction typed
//   without its apostrophe ("dont") as a slip of it;
// - numbers in digits or words, money, times and percentages (NumberWords.h);
// - hyphenated, open and closed compounds: "well-known" is "well known",
//   "e-mail" is "email" because "email" is a word, "up-to-date" "up to date";
// - British, American and other spellings of one word (WordLists.h);
// - abbreviations with and without their periods and their full forms:
//   "Dr." "Dr" "doctor", "e.g." "eg" "for example", "i.e." "that is", "OK"
//   "okay", "Mr." "mister", "St." "street" or "saint", "etc." "et cetera";
// - "&" and "and".

// Whether `folded` ("dr.", "st.") is an abbreviation that may end in a period
// of its own.
bool IsAbbreviation(const std::string& folded);

// The meaning units of `tokens`, in order; each unit names the tokens it
// comes from.
std::vector<MeaningUnit> MeaningUnits(const std::vector<DictationToken>& tokens);
