/*
 * Tests the graded dictation check. GradeDictation splits the script and the typed text into
 * words, pairs them and gives each script word one mark, keeps leftover typed words as extras,
 * then counts the marks and gives a score from 0 to 100. Marks flattens a result into one line so
 * a whole grading can be compared as a string. Further cases cover the word splitter, the gaps and
 * tail that keep the script's own punctuation, the two JSON forms of a result, and how many
 * letters of each missing word some hint presses reveal.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "GradedCheck.h"

namespace
{

// Six words; the score cases below divide by this count.
const char kScript[] = "Good morning, how are you today?";

// The marks of a result in text order, as one line:
// "good ~mornin [how] +banana I'm=I am cat!dog".
std::string Marks(const GradedResult& result)
{
    std::string line;
    for (const GradedWord& w : result.words) {
        // A space goes only between marks, so the line neither starts nor ends with one.
        if (!line.empty())
            line += ' ';
        // Correct and Equivalent show the script word as written, capitals kept ("Good"). Near
        // shows only the typed spelling, so "~mornin" hides the script's "morning".
        switch (w.mark) {
        case WordMark::Correct:
            line += w.script;
            break;
        case WordMark::Equivalent:
            line += w.script + "=" + w.typed;
            break;
        case WordMark::Replaced:
            line += w.script + "!" + w.typed;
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
    // Six right words followed by 2000 extras; the expected score is still 0 although the extras
    // far outweigh the six words.
    const std::string longInput = [] {
        std::string typed = "good morning how are you today";
        for (int i = 0; i < 2000; ++i)
            typed += " blah";
        return typed;
    }();
    // The expected scores fit (correct + equivalent + half a near miss − half an extra) ÷ script
    // words × 100, rounded half up and never below 0. For example, "near miss" gives (5 + 0.5) ÷ 6
    // = 91.7 → 92, "extra words" gives (6 − 1) ÷ 6 = 83.3 → 83, "misspelling is near" gives (3 +
    // 0.5) ÷ 4 = 87.5 → 88, and "shuffled" gives 1 − 3.5 → 0.
    const struct {
        const char* what;
        const char* script;
        std::string typed;
        int score;
        int correct, nearMisses, missing, extra;
    } cases[] = {
        {"perfect", kScript, "good morning how are you today", 100, 6, 0, 0, 0},
        // Words typed out of order match as missing and extra.
        {"shuffled", kScript, "today you are how morning good good good banana", 0, 1, 0, 4, 7},
        {"near miss", kScript, "good mornin how are you today", 92, 5, 1, 0, 0},
        {"capitals, comma without a space", kScript, "GOOD MORNING,HOW are you today", 100, 6, 0, 0,
         0},
        {"full-width input", kScript,
         "ｇｏｏｄ\u3000ｍｏｒｎｉｎｇ．ｈｏｗ ａｒｅ ｙｏｕ ｔｏｄａｙ？", 100, 6, 0, 0, 0},
        {"extra words cost half a word each", kScript, "well good morning how are you doing today",
         83, 6, 0, 0, 2},
        {"repeated word typed once", "Go, go, go!", "go", 33, 1, 0, 2, 0},
        {"empty input", kScript, "", 0, 0, 0, 6, 0},
        {"blank input", kScript, " \u3000 ", 0, 0, 0, 6, 0},
        {"input much longer than the script", kScript, longInput, 0, 6, 0, 0, 2000},
        {"Japanese input", kScript, "おはようございます、お元気ですか。", 0, 0, 0, 6, 2},
        {"typographic apostrophe", "I don’t know.", "i don't know", 100, 3, 0, 0, 0},
        {"entity and ampersand", "Tom &amp; Jerry", "tom and jerry", 100, 3, 0, 0, 0},
        {"ampersand typed", "Tom and Jerry", "Tom & Jerry", 100, 3, 0, 0, 0},
        {"misspelling is near", "I have a pen.", "I have a pne", 88, 3, 1, 0, 0},
        {"another word is replaced", "I have a pen.", "I have a pin", 75, 3, 0, 0, 0},
        {"another word is replaced", "I have a cat.", "I have a dog", 75, 3, 0, 0, 0},
        {"thank you very much", "Thank you.", "Thank you very much", 50, 2, 0, 0, 2},
        {"one word inserted", "She went home early.", "She went to home early.", 88, 4, 0, 0, 1},
        {"ten words added", "She went home early.",
         "She went home early and then she had a long hot bath before bed", 0, 4, 0, 0, 10},
        {"scrambled", "The cat sat on the mat.", "mat the on sat cat the", 25, 3, 0, 3, 3},
    };
    for (const auto& c : cases) {
        const GradedResult r = GradeDictation(c.script, c.typed);
        EXPECT_EQ(r.score, c.score) << c.what << ": " << Marks(r);
        EXPECT_EQ(r.correct, c.correct) << c.what;
        EXPECT_EQ(r.nearMisses, c.nearMisses) << c.what;
        EXPECT_EQ(r.missing, c.missing) << c.what;
        EXPECT_EQ(r.extra, c.extra) << c.what;
        // Every script word gets exactly one of these five marks; extras are counted apart and are
        // not script words.
        EXPECT_EQ(r.correct + r.equivalent + r.nearMisses + r.replaced + r.missing, r.scriptWords)
            << c.what;
    }
}

// Pairing keeps text order. A script word repeated more often than it was typed leaves its later
// copies missing, an exact match wins over a near one, and a word typed at another place in the
// script becomes a missing word plus an extra rather than a replacement.
TEST(GradedCheck, MarksEachWordInTextOrder)
{
    const struct {
        const char* script;
        const char* typed;
        const char* marks;
    } cases[] = {
        {kScript, "good mornin how are you today", "Good ~mornin how are you today"},
        {kScript, "good morning um how you today", "Good morning +um how [are] you today"},
        {kScript, "good evening how are you today", "Good morning!evening how are you today"},
        {"Go, go, go!", "go go", "Go go [go]"},
        {"the then", "then", "[the] then"}, // an exact match beats a near one
        // One mark for a wrong word in another's place.
        {"They are happy.", "They is happy", "They are!is happy"},
        {"The book is in the bag.", "The book is on the bag", "The book is in!on the bag"},
        {"She is a doctor.", "He is a doctor", "She!He is a doctor"},
        {"I can't swim.", "I can swim", "I can't!can swim"},
        // A word typed elsewhere in the script was moved, not put in a place.
        {"Please close the window.", "Please close window the", "Please close [the] window +the"},
        // Groups: one typed word for two script words and two for one.
        {"We do not have time.", "We don't have time", "We do not=don't have time"},
        {"We need an up to date map.", "We need an up-to-date map",
         "We need an up to date=up-to-date map"},
        {"I'm tired.", "I am tired", "I'm=I am tired"},
        {"It costs $3.50.", "it costs three dollars and fifty cents",
         "It costs $3.50=three dollars and fifty cents"},
        {"I don't know.", "I do know", "I don't!do know"},
        {"I'm tired.", "Im tired", "~Im tired"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Marks(GradeDictation(c.script, c.typed)), c.marks) << c.typed;
}

// Different spellings, contractions, numbers as digits or words, money, times, ordinals,
// percentages, hyphens, British and American forms and abbreviations all score in full.
TEST(GradedCheck, EquivalentFormsScoreAsCorrect)
{
    const struct {
        const char* script;
        const char* typed;
    } cases[] = {
        {"I'm tired.", "I am tired."},
        {"We do not have time.", "We don't have time."},
        {"She cannot swim.", "She can't swim."},
        {"She can not swim.", "She cannot swim."},
        {"He won't come.", "He will not come."},
        {"It's late.", "It is late."},
        {"It's been long.", "It has been long."},
        {"Let's eat.", "Let us eat."},
        {"I have 20 dollars.", "I have twenty dollars."},
        {"There were 1,000 people.", "There were 1000 people."},
        {"There were 1,000 people.", "There were one thousand people."},
        {"There are 205 pages.", "There are two hundred and five pages."},
        {"It costs 1,250,000 yen.", "It costs one million two hundred fifty thousand yen."},
        {"It is 3.5 metres.", "It is three point five meters."},
        {"She finished 3rd.", "She finished third."},
        {"It was the 21st of May.", "It was the twenty-first of May."},
        {"It costs $3.50.", "It costs three fifty."},
        {"It costs $3.50.", "It costs three dollars fifty."},
        {"It costs $3.50.", "It costs 3.50 dollars."},
        {"It costs $3.", "It costs three dollars."},
        {"The train leaves at 7:45.", "The train leaves at seven forty-five."},
        {"The shop opens at 9 o'clock.", "The shop opens at 9:00."},
        {"Prices rose by 10%.", "Prices rose by ten percent."},
        {"Prices rose by 10%.", "Prices rose by 10 per cent."},
        {"A well-known song.", "A well known song."},
        {"Send me an e-mail.", "Send me an email."},
        {"We need an up to date map.", "We need an up-to-date map."},
        {"My favourite colour is grey.", "My favorite color is gray."},
        {"We went to the theatre.", "We went to the theater."},
        {"They organised a programme.", "They organized a program."},
        {"OK, let's go.", "Okay, let's go."},
        {"Bring a snack, e.g. an apple.", "Bring a snack, eg an apple."},
        {"Bring a snack, e.g. an apple.", "Bring a snack, for example an apple."},
        {"Dr. Smith is here.", "Dr Smith is here."},
        {"Dr. Smith is here.", "Doctor Smith is here."},
        {"Mr. Brown lives on Main St.", "Mister Brown lives on Main Street."},
    };
    for (const auto& c : cases) {
        const GradedResult r = GradeDictation(c.script, c.typed);
        EXPECT_EQ(r.score, 100) << c.script << " / " << c.typed << ": " << Marks(r);
        // Requiring an Equivalent mark shows the pair was matched as another form of the word, not
        // as the same word.
        EXPECT_GT(r.equivalent, 0) << c.script << " / " << c.typed;
    }
}

// Near is kept for a misspelling or another ending of the same word. A different real word,
// however close in letters, a small grammatical word or a different number is Replaced.
TEST(GradedCheck, SlipsOfTheSameWordAreNearAndOtherWordsReplaced)
{
    const struct {
        const char* script;
        const char* typed;
        WordMark mark;
    } cases[] = {
        // Misspellings: not words of their own.
        {"morning", "mornin", WordMark::Near},
        {"receive", "recieve", WordMark::Near},
        {"The", "Th", WordMark::Near},
        {"the", "teh", WordMark::Near},
        {"Straße", "strase", WordMark::Near},
        {"computer", "computr", WordMark::Near},
        // Other inflections of the same word.
        {"likes", "like", WordMark::Near},
        {"walked", "walk", WordMark::Near},
        {"cats", "cat", WordMark::Near},
        {"carried", "carries", WordMark::Near},
        {"stopped", "stop", WordMark::Near},
        {"don't", "dont", WordMark::Near},
        // Real words of another stem, however alike.
        {"cat", "cut", WordMark::Replaced},
        {"word", "wood", WordMark::Replaced},
        {"house", "horse", WordMark::Replaced},
        {"their", "there", WordMark::Replaced},
        // Small grammatical words and numbers.
        {"a", "the", WordMark::Replaced},
        {"a", "an", WordMark::Replaced},
        {"in", "on", WordMark::Replaced},
        {"she", "he", WordMark::Replaced},
        {"does", "do", WordMark::Replaced},
        {"has", "have", WordMark::Replaced},
        {"1990s", "1980s", WordMark::Replaced},
        {"three", "four", WordMark::Replaced},
        {"3rd", "third", WordMark::Equivalent},
        {"can't", "can", WordMark::Replaced},
        // Too far from the word to be a slip of it.
        {"morning", "mrng", WordMark::Replaced},
    };
    for (const auto& c : cases) {
        const GradedResult r = GradeDictation(c.script, c.typed);
        // One entry per case: a wrong word in a word's place is a single Replaced entry, not a
        // Missing plus an Extra.
        ASSERT_EQ(r.words.size(), 1u) << c.script << " / " << c.typed << ": " << Marks(r);
        // Names are compared as strings so that a failure prints readable marks.
        EXPECT_EQ(MarkName(r.words[0].mark), std::string(MarkName(c.mark)))
            << c.script << " / " << c.typed;
    }
}

// Words come out lower-cased, with full-width forms folded to ASCII, ß to ss, and &amp; and &quot;
// decoded. Apostrophes and hyphens stay inside a word but go at its edges, a dash or double hyphen
// splits, and an undecodable byte is dropped.
TEST(GradedCheck, SplitsWordsAtSpacesAndPunctuationOnly)
{
    const struct {
        const char* text;
        // A number keeps its separators only in a well-formed shape. "1,000" and "$3.50" stay
        // whole, but "1,2" and "1,0000" split at the comma, and a period between words
        // ("ended.Then") or after the last digit ("3.") splits or goes.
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
        {"It costs $3.50, or 1,000 yen.", {"it", "costs", "$3.50", "or", "1,000", "yen"}},
        {"At 7:45, 10% off the 3rd.", {"at", "7:45", "10%", "off", "the", "3rd"}},
        {"Fruit, e.g. apples, i.e. food.", {"fruit", "e.g.", "apples", "i.e.", "food"}},
        {"e.g without its last period", {"e.g", "without", "its", "last", "period"}},
        {"Dr. Smith met Mr. Brown at 3 p.m.",
         {"dr.", "smith", "met", "mr.", "brown", "at", "3", "p.m."}},
        {"＄３．５０ and １，０００", {"$3.50", "and", "1,000"}},
        {"It ended.Then 1,2 or 1,0000 or 3.",
         {"it", "ended", "then", "1", "2", "or", "1", "0000", "or", "3"}},
        {"", {}},
    };
    // Dotted abbreviations keep their periods ("e.g.", "p.m."), even without the last one ("e.g").
    // Japanese text splits only at 、 and 。 and stays whole between them.
    for (const auto& c : cases)
        EXPECT_EQ(DictationWords(c.text), c.words) << c.text;
}

// Each word's gap holds the script text between it and the word before, quotes and commas
// included. The result's tail holds what follows the last word, with the line break turned into a
// space.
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
    EXPECT_EQ(r.words[2].mark, WordMark::Replaced); // "an" is another word
    // "said" was not typed, and no typed word is left to pair with it.
    EXPECT_EQ(r.words[3].mark, WordMark::Missing);
    EXPECT_EQ(r.tail, ". ");
}

// GradedDetailJson lists the script words with their marks and the extras separately, without a
// score. GradedResultJson puts the score first and places each extra among the words in text
// order, with an empty script.
TEST(GradedCheck, DetailIsJsonOfTheMarks)
{
    const GradedResult r = GradeDictation("Good morning, Ann", "banana good mornin");
    EXPECT_EQ(GradedDetailJson(r),
              "{\"words\":[{\"script\":\"Good\",\"typed\":\"good\",\"mark\":\"correct\"},"
              "{\"script\":\"morning\",\"typed\":\"mornin\",\"mark\":\"near\"},"
              "{\"script\":\"Ann\",\"typed\":\"\",\"mark\":\"missing\"}],"
              "\"extra\":[\"banana\"]}");
    // An empty script and empty typed text still give both arrays, empty.
    EXPECT_EQ(GradedDetailJson(GradeDictation("", "")), "{\"words\":[],\"extra\":[]}");
    // The script field holds the word without the quotes around "OK", and 75 fits (1 equivalent +
    // 1 correct − 0.5 for the extra) ÷ 2.
    EXPECT_EQ(
        GradedResultJson(GradeDictation("I'm \"OK\"", "I am fine ok")),
        "{\"score\":75,\"words\":[{\"script\":\"I'm\",\"typed\":\"I am\",\"mark\":\"equivalent\"},"
        "{\"script\":\"\",\"typed\":\"fine\",\"mark\":\"extra\"},"
        "{\"script\":\"OK\",\"typed\":\"ok\",\"mark\":\"correct\"}]}");
}

// Presses fill the first missing word letter by letter until it is whole, then move on to the
// next. Typed words stay at 0, and presses beyond the letters left change nothing.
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
    // A Japanese missing word takes one letter per press like any other: 2 presses give 2 on "日本語"
    // and 0 on the typed "です".
    EXPECT_EQ(HintLetters(GradeDictation("日本語 です", "です"), 2), (std::vector<int>{2, 0}));
}

} // namespace
