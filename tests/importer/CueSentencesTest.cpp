#include "CueSentences.h"

#include <gtest/gtest.h>

namespace
{

// A plain splitter: after ".", "?" or "!" followed by a space or the end.
// Pieces without a letter are left out, as a real one leaves out "...".
std::vector<std::string> Split(const std::string& text)
{
    std::vector<std::string> out;
    std::string piece;
    const auto cut = [&] {
        const std::size_t first = piece.find_first_not_of(' ');
        bool letter = false;
        for (char c : piece)
            letter = letter || std::isalpha(static_cast<unsigned char>(c));
        if (first != std::string::npos && letter)
            out.push_back(piece.substr(first, piece.find_last_not_of(' ') - first + 1));
        piece.clear();
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        piece += text[i];
        const bool end = text[i] == '.' || text[i] == '?' || text[i] == '!';
        if (end && (i + 1 == text.size() || text[i + 1] == ' '))
            cut();
    }
    cut();
    return out;
}

std::vector<std::string> Texts(const std::vector<CueSentence>& sentences)
{
    std::vector<std::string> texts;
    for (const CueSentence& s : sentences)
        texts.push_back(s.text);
    return texts;
}

} // namespace

// One cue ends a sentence and starts the next; the next runs into a second
// cue; a third cue holds two whole sentences. Within a cue, time is shared by
// characters: "Hello there. How are" is 20 characters over 2 s, so the
// first sentence (12 characters) ends at 1 + 2 * 12/20 s.
TEST(CueSentences, JoinsAndSplitsCuesAndSharesTheirTimeByCharacters)
{
    const std::vector<SubtitleCue> cues = {
        {1.0, 3.0, "Hello there. How are"},
        {3.5, 4.5, "you today?"},
        {5.0, 7.0, "Fine. Thanks!"},
    };
    const std::vector<CueSentence> sentences = CuesToSentences(cues, Split);
    ASSERT_EQ(Texts(sentences),
              (std::vector<std::string>{"Hello there.", "How are you today?", "Fine.", "Thanks!"}));
    struct Expected {
        double start, end;
        int firstCue, lastCue;
    };
    const Expected expected[] = {
        {1.0, 1.0 + 2.0 * 12 / 20, 0, 0},
        {1.0 + 2.0 * 13 / 20, 4.5, 0, 1},
        {5.0, 5.0 + 2.0 * 5 / 13, 2, 2},
        {5.0 + 2.0 * 6 / 13, 7.0, 2, 2},
    };
    for (std::size_t i = 0; i < sentences.size(); ++i) {
        SCOPED_TRACE(sentences[i].text);
        EXPECT_NEAR(sentences[i].start, expected[i].start, 1e-9);
        EXPECT_NEAR(sentences[i].end, expected[i].end, 1e-9);
        EXPECT_EQ(sentences[i].firstCue, expected[i].firstCue);
        EXPECT_EQ(sentences[i].lastCue, expected[i].lastCue);
    }
}

// A splitter that leaves out a wordless piece and tidies white space still
// has each sentence placed on its own cues, not on the piece it dropped.
TEST(CueSentences, PlacesSentencesPastPiecesTheSplitterLeftOut)
{
    const std::vector<SubtitleCue> cues = {
        {0.0, 1.0, "..."}, {2.0, 3.0, "We  met"},       {3.0, 4.0, "at noon."},
        {6.0, 7.0, "?!"},  {8.0, 9.0, "Then we left."},
    };
    const std::vector<CueSentence> sentences = CuesToSentences(cues, [](const std::string& text) {
        std::vector<std::string> out;
        for (std::string s : Split(text)) {
            std::string single;
            for (char c : s)
                if (c != ' ' || single.empty() || single.back() != ' ')
                    single += c;
            out.push_back(single);
        }
        return out;
    });
    ASSERT_EQ(Texts(sentences), (std::vector<std::string>{"We met at noon.", "Then we left."}));
    EXPECT_NEAR(sentences[0].start, 2.0, 1e-9);
    EXPECT_NEAR(sentences[0].end, 4.0, 1e-9);
    EXPECT_EQ(sentences[0].firstCue, 1);
    EXPECT_EQ(sentences[0].lastCue, 2);
    EXPECT_NEAR(sentences[1].start, 8.0, 1e-9);
    EXPECT_NEAR(sentences[1].end, 9.0, 1e-9);
}

TEST(CueSentences, TidyingOrdersCuesAndDropsRepeatedLines)
{
    const std::vector<SubtitleCue> tidy = TidyCues({
        {4.0, 5.0, "Second."},
        {1.0, 2.0, "First."},
        {2.0, 3.5, "First."},    // the same line carried on: one cue 1 .. 3.5
        {4.5, 6.0, "Overlaps."}, // another speaker at once: kept
        {9.0, 10.0, "Second."},  // the same words much later: kept
        {7.0, 6.5, ""},          // empty
    });
    ASSERT_EQ(tidy.size(), 4u);
    EXPECT_EQ(tidy[0].text, "First.");
    EXPECT_DOUBLE_EQ(tidy[0].end, 3.5);
    EXPECT_EQ(tidy[1].text, "Second.");
    EXPECT_EQ(tidy[2].text, "Overlaps.");
    EXPECT_EQ(tidy[3].text, "Second.");
    EXPECT_DOUBLE_EQ(tidy[3].start, 9.0);

    // Rolling captions: each cue shows the last line again above the new one.
    std::vector<SubtitleCue> rolling = TidyCues({
        {0.0, 2.0, "we went to"},
        {2.0, 2.01, "we went to"},
        {2.01, 4.0, "we went to the river and"},
        {4.0, 4.01, "the river and"},
        {4.01, 6.0, "the river and swam."},
        {6.0, 7.0, "Stop."},
        {7.0, 8.0, "Stop. Please."},
    });
    std::vector<std::string> texts;
    for (const SubtitleCue& cue : rolling)
        texts.push_back(cue.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"we went to", "the river and", "swam.", "Stop.",
                                               "Stop. Please."}));
    EXPECT_DOUBLE_EQ(rolling[1].start, 2.01);

    // Overlapping cues still give sentences whose end is not before their start.
    for (const CueSentence& s : CuesToSentences(tidy, Split))
        EXPECT_LE(s.start, s.end) << s.text;
}

// The English sentences of one script against translations cut and timed in
// different ways.
TEST(CueSentences, PairsTranslationsByTimeOverlap)
{
    const std::vector<SubtitleCue> english = {
        {1.0, 3.0, "Good morning. How are you?"},
        {4.0, 6.0, "I went to the station"},
        {6.0, 8.0, "and took the train."},
        {10.0, 12.0, "See you."},
    };
    const std::vector<std::string> expected = {"おはよう。", "元気？", "駅に行って電車に乗った。",
                                               "またね。"};
    struct Case {
        const char* name;
        double englishShift; // the English file is late by this
        std::vector<SubtitleCue> japanese;
        int leftOut;
    };
    const Case cases[] = {
        {"one cue for two sentences, one for two cues",
         0.0,
         {{1.0, 3.0, "おはよう。元気？"},
          {4.0, 8.0, "駅に行って電車に乗った。"},
          {10.0, 12.0, "またね。"}},
         0},
        {"cut where the English is",
         0.0,
         {{1.0, 2.0, "おはよう。"},
          {2.0, 3.0, "元気？"},
          {4.0, 6.0, "駅に行って"},
          {6.0, 8.0, "電車に乗った。"},
          {10.0, 12.0, "またね。"}},
         0},
        {"English 400 ms late",
         0.4,
         {{1.0, 3.0, "おはよう。元気？"},
          {4.0, 8.0, "駅に行って電車に乗った。"},
          {10.0, 12.0, "またね。"}},
         0},
        {"a line between sentences and one far away",
         0.0,
         {{1.0, 3.0, "おはよう。元気？"},
          {4.0, 8.0, "駅に行って電車に乗った。"},
          {10.0, 12.0, "またね。"},
          {30.0, 31.0, "（拍手）ありがとう。"}},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<SubtitleCue> shifted = english;
        for (SubtitleCue& cue : shifted) {
            cue.start += c.englishShift;
            cue.end += c.englishShift;
        }
        std::vector<CueSentence> sentences = CuesToSentences(shifted, Split);
        ASSERT_EQ(sentences.size(), expected.size());
        EXPECT_NEAR(TranslationOffset(sentences, c.japanese), c.englishShift, 0.021);
        EXPECT_EQ(PairTranslations(sentences, c.japanese), c.leftOut);
        for (std::size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ(sentences[i].translation, expected[i]) << sentences[i].text;
    }
}
