/*
 * Checks how MeaningUnits groups the tokens from SplitDictation into units of meaning.
 * Contractions expand, spelled-out numbers collapse into one tagged reading, hyphenated words and
 * spelling variants are normalised, and known abbreviations expand. A helper prints the units as
 * one line, so that each case is compared as a single string.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DictationTokens.h"
#include "WordEquivalence.h"

namespace
{

// The units of `text` as one line: readings joined by "|", units by " ", and
// the tokens of a unit that spans more than one as "@first-last".
std::string Units(const std::string& text)
{
    std::string line;
    for (const MeaningUnit& u : MeaningUnits(SplitDictation(text).tokens)) {
        line += line.empty() ? "" : " ";
        // A unit flagged as slip is printed with a leading "~". In the cases below this marks
        // contractions typed without an apostrophe, such as "dont", which still expand.
        line += u.slip ? "~" : "";
        for (size_t r = 0; r < u.readings.size(); ++r)
            line += (r > 0 ? "|" : "") + u.readings[r];
        // The range is printed only for a unit that covers several tokens. For example, "two
        // hundred and five" covers tokens 0 to 3 and prints "n:205@0-3".
        if (u.last != u.first)
            line += "@" + std::to_string(u.first) + "-" + std::to_string(u.last);
    }
    return line;
}

TEST(WordEquivalence, TokensBecomeTheUnitsTheyMean)
{
    const struct {
        const char* text;
        const char* units;
    } cases[] = {
        {"I'm", "i am"},
        {"don't won't can't cannot", "do not will not can not can not"},
        {"it's he'd", "it is|has he would|had"},
        {"John's", "john's"},
        {"dont im", "~do ~not ~i ~am"},
        {"its were well", "its were well"},
        {"twenty-one", "n:21"},
        {"two hundred and five", "n:205@0-3"},
        {"a thousand", "n:1000@0-1"},
        {"one million two hundred fifty thousand", "n:1250000@0-5"},
        {"three point five", "n:3.5@0-2"},
        {"twenty-first", "o:21"},
        {"three dollars and fifty cents", "$:3.5@0-4"},
        {"3 dollars", "$:3@0-1"},
        {"three fifty", "n:350|t:3:50|$:3.5@0-1"},
        {"nineteen ninety", "n:1990|$:19.9@0-1"},
        {"ten per cent", "%:10@0-2"},
        {"seven o'clock", "t:7:00@0-1"},
        {"one and two", "n:1 and n:2"},
        {"e-mail well-known up-to-date", "email well known up to date"},
        {"colour theatre organise", "color theater organize"},
        {"Dr. e.g. OK St.", "doctor for example okay street|saint"},
        {"Tom & Jerry", "tom and jerry"},
    };
    // A unit can carry several readings. "three fifty" prints 350, 3:50 and $3.50 as alternatives.
    // In "one and two" the numbers stay separate units with "and" between them.
    for (const auto& c : cases)
        EXPECT_EQ(Units(c.text), c.units) << c.text;
}

TEST(WordEquivalence, OnlyKnownAbbreviationsKeepTheirPeriod)
{
    // IsAbbreviation takes the lowered word with its period. Without the period, and for "no." or
    // "ok.", it returns false.
    EXPECT_TRUE(IsAbbreviation("dr."));
    EXPECT_TRUE(IsAbbreviation("st."));
    EXPECT_FALSE(IsAbbreviation("dr"));
    EXPECT_FALSE(IsAbbreviation("no."));
    EXPECT_FALSE(IsAbbreviation("ok."));
}

} // namespace
