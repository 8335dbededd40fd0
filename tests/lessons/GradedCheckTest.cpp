#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "GradedCheck.h"

namespace
{

const char kScript[] = "Good morning, how are you today?";

// The marks of a result in text order, as one line: "good ~mornin [how] +banana".
std::string Marks(const GradedResult& result)
{
    std::string line;
    for (const GradedWord& w : result.words) {
        if (!line.empty())
            line += ' ';
        switch (w.mark) {
        case WordMark::Correct:
            line += w.script;
            break;
        case WordMark::Near:
            line += "~" + w.typed;
            break;
        case WordMark::Missing:
            line += "[" + w.script + "]";
            break;
        case WordMark::Extra:
            line += "+" + w.typed;
            break;
        }
    }
    return line;
}

TEST(GradedCheck, GradesTypedTextAgainstTheScript)
{
    const std::string longInput = [] {
        std::string typed = "good morning how are you today";
        for (int i = 0; i < 2000; ++i)
            typed += " blah";
        return typed;
    }();
    const struct {
        const char* what;
        const char* script;
        std::string typed;
        int score;
        int correct, nearMisses, missing, extra;
    } cases[] = {
        {"perfect", kScript, "good morning how are you today", 100, 6, 0, 0, 0},
        {"shuffled", kScript, "today you are how morning good good good banana", 17, 1, 0, 5, 8},
        {"near miss", kScript, "good mornin how are you today", 92, 5, 1, 0, 0},
        {"capitals, comma without a space", kScript, "GOOD MORNING,HOW are you today", 100, 6, 0, 0,
         0},
        {"full-width input", kScript,
         "ｇｏｏｄ\u3000ｍｏｒｎｉｎｇ．ｈｏｗ ａｒｅ ｙｏｕ ｔｏｄａｙ？", 100, 6, 0, 0, 0},
        {"extra words", kScript, "well good morning how are you doing today", 100, 6, 0, 0, 2},
        {"repeated word typed once", "Go, go, go!", "go", 33, 1, 0, 2, 0},
        {"empty input", kScript, "", 0, 0, 0, 6, 0},
        {"blank input", kScript, " \u3000 ", 0, 0, 0, 6, 0},
        {"input much longer than the script", kScript, longInput, 100, 6, 0, 0, 2000},
        {"Japanese input", kScript, "おはようございます、お元気ですか。", 0, 0, 0, 6, 2},
        {"typographic apostrophe", "I don’t know.", "i don't know", 100, 3, 0, 0, 0},
        {"entity and ampersand", "Tom &amp; Jerry", "tom and jerry", 100, 3, 0, 0, 0},
        {"ampersand typed", "Tom and Jerry", "Tom & Jerry", 100, 3, 0, 0, 0},
        {"wrong word is missing and extra", "I have a pen.", "I have a pin", 88, 3, 1, 0, 0},
        {"wrong word is missing and extra", "I have a cat.", "I have a dog", 75, 3, 0, 1, 1},
    };
    for (const auto& c : cases) {
        const GradedResult r = GradeDictation(c.script, c.typed);
        EXPECT_EQ(r.score, c.score) << c.what << ": " << Marks(r);
        EXPECT_EQ(r.correct, c.correct) << c.what;
        EXPECT_EQ(r.nearMisses, c.nearMisses) << c.what;
        EXPECT_EQ(r.missing, c.missing) << c.what;
        EXPECT_EQ(r.extra, c.extra) << c.what;
        EXPECT_EQ(r.correct + r.nearMisses + r.missing, r.scriptWords) << c.what;
    }
}

TEST(GradedCheck, MarksEachWordInTextOrder)
{
    const struct {
        const char* script;
        const char* typed;
        const char* marks;
    } cases[] = {
        {kScript, "good mornin how are you today", "Good ~mornin how are you today"},
        {kScript, "good morning um how you to day", "Good morning +um how [are] you +to ~day"},
        {kScript, "good evening how are you today", "Good [morning] +evening how are you today"},
        {"Go, go, go!", "go go", "Go go [go]"},
        {"the then", "then", "[the] then"}, // an exact match beats a near one
    };
    for (const auto& c : cases)
        EXPECT_EQ(Marks(GradeDictation(c.script, c.typed)), c.marks) << c.typed;
}

TEST(GradedCheck, NearMissesAllowOneEditInShortWordsAndTwoInLongerOnes)
{
    const struct {
        const char* script;
        const char* typed;
        bool near;
    } cases[] = {
        {"cat", "cut", true},         {"cat", "cart", true},      {"cat", "act", false},
        {"word", "wood", true},       {"word", "wool", false},    {"house", "hoses", true},
        {"morning", "mornnig", true}, {"morning", "morn", false}, {"a", "i", true},
        {"Straße", "strase", true},   {"1990s", "1980s", true},   {"today", "yesterday", false},
    };
    for (const auto& c : cases) {
        const GradedResult r = GradeDictation(c.script, c.typed);
        EXPECT_EQ(r.nearMisses, c.near ? 1 : 0) << c.script << " / " << c.typed;
        EXPECT_EQ(r.missing, c.near ? 0 : 1) << c.script << " / " << c.typed;
    }
}

TEST(GradedCheck, SplitsWordsAtSpacesAndPunctuationOnly)
{
    const struct {
        const char* text;
        std::vector<std::string> words;
    } cases[] = {
        {"Don't stop, well-known 1990s!", {"don't", "stop", "well-known", "1990s"}},
        {"morning,how  are\tyou", {"morning", "how", "are", "you"}},
        {"'quoted' rock--roll -dash-", {"quoted", "rock", "roll", "dash"}},
        {"Ｓｔｒａßｅ ＡＢＣ１２３", {"strasse", "abc123"}},
        {"“Hello,” she said—twice.", {"hello", "she", "said", "twice"}},
        {"Tom &amp; Jerry &quot;live&quot;", {"tom", "and", "jerry", "live"}},
        {"日本語の文、二つ。", {"日本語の文", "二つ"}},
        {"bad \xFF byte", {"bad", "byte"}},
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DictationWords(c.text), c.words) << c.text;
}

TEST(GradedCheck, KeepsTheScriptAsWrittenAndTheTypedSpelling)
{
    const GradedResult r = GradeDictation("\"Good morning,\" Ann said.\n", "good mornin an");
    ASSERT_EQ(r.words.size(), 4u);
    EXPECT_EQ(r.words[0].gap, "\"");
    EXPECT_EQ(r.words[0].script, "Good");
    EXPECT_EQ(r.words[0].typed, "good");
    EXPECT_EQ(r.words[1].gap, " ");
    EXPECT_EQ(r.words[1].typed, "mornin");
    EXPECT_EQ(r.words[2].gap, ",\" ");
    EXPECT_EQ(r.words[2].mark, WordMark::Near);
    EXPECT_EQ(r.words[3].mark, WordMark::Missing);
    EXPECT_EQ(r.tail, ". ");
}

TEST(GradedCheck, DetailIsJsonOfTheMarks)
{
    const GradedResult r = GradeDictation("Good morning, Ann", "good mornin banana");
    EXPECT_EQ(GradedDetailJson(r),
              "{\"words\":[{\"script\":\"Good\",\"typed\":\"good\",\"mark\":\"correct\"},"
              "{\"script\":\"morning\",\"typed\":\"mornin\",\"mark\":\"near\"},"
              "{\"script\":\"Ann\",\"typed\":\"\",\"mark\":\"missing\"}],"
              "\"extra\":[\"banana\"]}");
    EXPECT_EQ(GradedDetailJson(GradeDictation("", "")), "{\"words\":[],\"extra\":[]}");
}

TEST(GradedCheck, HintsRevealMissingWordsOneLetterAtATime)
{
    const GradedResult r = GradeDictation("I have a pen", "i a"); // have, pen missing
    const struct {
        int presses;
        std::vector<int> letters;
    } cases[] = {
        {0, {0, 0, 0, 0}}, {1, {0, 1, 0, 0}},  {4, {0, 4, 0, 0}},
        {5, {0, 4, 0, 1}}, {99, {0, 4, 0, 3}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HintLetters(r, c.presses), c.letters) << c.presses;
    EXPECT_EQ(HintLetters(GradeDictation("日本語 です", "です"), 2), (std::vector<int>{2, 0}));
}

} // namespace
