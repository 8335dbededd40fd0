#pragma once

#include <cstddef>
#include <string>
#include <vector>

// What the graded check compares: one word of meaning, made from one or more
// of a text's tokens ("twenty one" is one unit) or from part of one ("don't"
// gives "do" and "not").
struct MeaningUnit {
    // The forms that stand for it, folded: a word ("color") or a number in one
    // of the forms "n:20" (a cardinal), "o:3" (an ordinal), "$:3.5" (money, and
    // "£:" and the like for other currencies), "t:7:45" (a time of day) and
    // "%:10". Two units mean the same when they share a reading. Usually one;
    // "'s" reads "is" or "has", "three fifty" 350, 3:50 or $3.50.
    std::vector<std::string> readings;
    size_t first = 0; // the first and last token it comes from
    size_t last = 0;
    bool slip = false; // written in a way that is a slip ("dont" for "don't")
};
