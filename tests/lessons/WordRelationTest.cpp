/*
 * Checks three word-relation helpers. Stem must give inflected forms a shared stem without merging
 * different words. WithinEditDistance must count a swap of adjacent letters as one edit. The
 * WordLists lookups must know common words and give British and American spellings one
 * SpellingKey.
 */
#include <string>

#include <gtest/gtest.h>

#include "WordLists.h"
#include "WordRelation.h"

namespace
{

TEST(WordRelation, InflectionsShareTheirStem)
{
    const struct {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {"walked", "walk", true},  {"walking", "walks", true},   {"likes", "like", true},
        {"liked", "like", true},   {"carried", "carries", true}, {"carry", "carries", true},
        {"stopped", "stop", true}, {"boxes", "box", true},       {"cats", "cat", true},
        {"class", "clas", false},  {"bus", "bu", false},         {"cat", "cut", false},
        {"house", "horse", false}, {"walk", "talk", false},
    };
    // Only the equality of the two stems is tested. The pairs expected to differ guard against
    // stripping too much: "bus" and "bu" must keep different stems, as must "class" and "clas".
    for (const auto& c : cases)
        EXPECT_EQ(Stem(c.a) == Stem(c.b), c.same) << c.a << " / " << c.b;
}

TEST(WordRelation, EditDistanceCountsASwapAsOneEdit)
{
    const struct {
        const char32_t* a;
        const char32_t* b;
        int limit;
        bool within;
    } cases[] = {
        {U"the", U"teh", 1, true},        {U"receive", U"recieve", 1, true},
        {U"cat", U"act", 1, true},        {U"cat", U"tac", 1, false},
        {U"morning", U"mornin", 1, true}, {U"morning", U"mrng", 2, false},
        {U"abc", U"abc", 0, true},        {U"abcdef", U"badcfe", 2, false},
        {U"ab", U"ba", 1, true},          {U"", U"ab", 2, true},
    };
    // "cat" to "tac" needs two edits even when swaps count, so a limit of 1 rejects it. "abcdef"
    // to "badcfe" is three swaps, which is beyond 2. The empty string to "ab" is exactly two
    // insertions, which is within 2.
    for (const auto& c : cases)
        EXPECT_EQ(WithinEditDistance(c.a, c.b, c.limit), c.within);
}

TEST(WordLists, KnowCommonWordsAndTheirSpellings)
{
    const struct {
        const char* word;
        bool listed;
    } words[] = {{"morning", true}, {"colour", true},   {"color", true}, {"cut", true},
                 {"mornin", false}, {"recieve", false}, {"th", false},   {"teh", false}};
    // The misspellings are unlisted, so IsDictionaryWord can tell a typo such as "teh" from a real
    // word such as "cut".
    for (const auto& w : words)
        EXPECT_EQ(IsDictionaryWord(w.word), w.listed) << w.word;

    const struct {
        const char* a;
        const char* b;
        bool same;
    } spellings[] = {
        {"colour", "color", true},       {"theatre", "theater", true},
        {"organise", "organize", true},  {"analysed", "analyzed", true},
        {"travelled", "traveled", true}, {"catalogue", "catalog", true},
        {"grey", "gray", true},          {"programme", "program", true},
        {"defence", "defense", true},    {"judgement", "judgment", true},
        {"four", "for", false},          {"shoes", "shes", false},
        {"hour", "hor", false},          {"morning", "morning", true},
    };
    // Words one letter apart that are different words, such as "four" and "for", must get
    // different keys. Regional variants such as "colour" and "color" must share one.
    for (const auto& s : spellings)
        EXPECT_EQ(SpellingKey(s.a) == SpellingKey(s.b), s.same) << s.a << " / " << s.b;
}

} // namespace
