/*
 * Tests the dictation check, which rewrites the script in lower case, keeps each heard word with
 * its punctuation and turns each unheard one into dashes, and the word normaliser it compares
 * with. Typed words match regardless of order or count, so one typed "go" reveals all three.
 */
#include <gtest/gtest.h>

#include "DictationCheck.h"
#include "LessonFiles.h"

namespace
{

struct CheckCase {
    const char* script;
    const char* typed;
    const char* result;
};

// The results begin and end with a space; unheard words become one "-" per
// Shift_JIS byte, punctuation included.
const CheckCase kCases[] = {
    {"I have a pen.", "i pen", " i ---- - pen. "},
    {"Tom &amp; Jerry", "tom and jerry", " tom &amp; jerry "},
    {"I don’t know", "i don't know", " i don’t know "},
    {"Go, go, go!", "go", " go, go, go! "},
    {"Hello world", "", " ----- ----- "},
    {"Hello world\n", "WORLD", " ----- world "},
    {"the cat and the dog", "dog  the", " the --- --- the dog "},
    {"  spaced   out  ", "out", " ------ out "},
    {"“Quoted,” (aside): yes; no?", "quoted aside yes no", " “quoted,” (aside): yes; no? "},
    {"R&amp;D &quot;ok&quot;", "randd ok", " r&amp;d &quot;ok&quot; "},
    {"日本 is here", "here", " ---- -- here "},
    {"first\nsecond", "second\nfirst", " first second "},
};

TEST(DictationCheck, MarksEveryScriptWordHeardOrNot)
{
    for (const CheckCase& c : kCases) {
        // A script with no words gives an empty optional, so each case here must hold at least one
        // word.
        const auto result = CheckDictationText(U8(c.script), U8(c.typed));
        ASSERT_TRUE(result.has_value()) << c.script;
        EXPECT_EQ(*result, U8(c.result)) << c.script << " / " << c.typed;
    }
}

TEST(DictationCheck, ScriptWithoutWordsGivesNothing)
{
    // A script of only spaces and line breaks gives nothing, whatever was typed.
    for (const char* script : {"", " ", "\n", "  \n  "})
        EXPECT_FALSE(CheckDictationText(U8(script), "anything").has_value())
            << '"' << script << '"';
}

TEST(DictationCheck, NormalisesInTableOrder)
{
    const struct {
        const char* word;
        const char* normal;
    } cases[] = {
        {"&amp;", "and"},
        // "&amp;" goes first, so no "&quot;" is left to remove.
        {"&amp;quot;", "andquot"},
        {"&quot;hi&quot;", "hi"},
        {"a.b,c?d!e", "abcde"},
        {"\"x\"", "x"},
        {"“x”", "x"},
        {"don’t", "don't"},
        {"a:b;(c)", "abc"},
    };
    // Only the listed punctuation goes and letters stay, so "a.b,c?d!e" loses just its four marks.
    for (const auto& c : cases)
        EXPECT_EQ(NormaliseDictationWord(U8(c.word)), U8(c.normal)) << c.word;
}

} // namespace
