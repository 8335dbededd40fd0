#pragma once

#include <string>
#include <vector>

#include "MeaningUnit.h"

// Numbers written in words or in digits, read as one value.

// The reading of a token written in digits: "20" and "1,000" cardinals
// ("n:20", "n:1000"), "3.50" "n:3.5", "3rd" "o:3", "$3.50" "$:3.5", "7:45"
// "t:7:45", "10%" "%:10". Empty for anything else ("1990s", "abc123").
std::string DigitReading(const std::string& folded);

// Joins the units that spell one number into one unit: cardinals in words to
// the billions ("two hundred and five", "a thousand", "twenty-one" once its
// parts are units), decimals ("three point five"), ordinals ("twenty-first"),
// money ("three dollars fifty", "3 dollars and 50 cents", "five pounds"),
// percentages ("ten percent", "10 per cent"), times ("seven o'clock") and the
// pair of numbers said together ("three fifty": 350, 3:50 or $3.50; "seven
// forty-five": 745, 7:45 or $7.45). A joined unit spans the tokens of its parts.
std::vector<MeaningUnit> JoinNumbers(const std::vector<MeaningUnit>& units);

// Whether a reading is a number of any form.
bool IsNumberReading(const std::string& reading);
