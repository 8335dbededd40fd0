/*
 * Checks MatchCoverage on synthetic feature paths, where the attempt is the model, part of it, the
 * model played slower or faster, or an unrelated path, and checks the shares of the model it
 * reports. Empty input and a different dimension count must cover nothing. Further tests check the
 * shape of CoverageFeatures with and without voicing, and how SpreadScript splits a sentence into
 * words over the span 0 to 1.
 */
#include "SpeechCoverage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace
{

// A smooth random path through `dims` dimensions, like features of speech:
// each frame a little away from the one before.
FeatureSequence Wander(std::size_t frames, int dims, unsigned seed)
{
    // A fixed seed makes each call with the same arguments give the same path, so the expected
    // shares stay stable.
    std::mt19937 random(seed);
    std::normal_distribution<float> step(0.0f, 0.4f);
    FeatureSequence sequence;
    sequence.dims = dims;
    sequence.hopSeconds = 0.01;
    std::vector<float> at(static_cast<std::size_t>(dims), 0.0f);
    for (std::size_t i = 0; i < frames; ++i)
        for (int d = 0; d < dims; ++d) {
            // Each value decays by 0.9 before the step is added, so the path stays bounded: its
            // long-run spread is about 0.4 / sqrt(1 - 0.81), roughly 0.92 per dimension.
            at[d] = 0.9f * at[d] + step(random);
            sequence.values.push_back(at[d]);
        }
    return sequence;
}

// Frames [from, to) of `sequence`, each repeated so that the length is
// multiplied by `stretch`.
FeatureSequence Part(const FeatureSequence& sequence, std::size_t from, std::size_t to,
                     double stretch = 1.0)
{
    FeatureSequence part;
    part.dims = sequence.dims;
    part.hopSeconds = sequence.hopSeconds;
    // The length is rounded, so 200 frames at stretch 1.4 give 280 frames and 400 frames at 0.7
    // give 280.
    const std::size_t frames = static_cast<std::size_t>(std::lround((to - from) * stretch));
    for (std::size_t k = 0; k < frames; ++k) {
        // Dividing k by the stretch repeats frames when stretching and skips them when shrinking.
        // For example, at 0.7 the indices k = 1, 2, 3 map to 1, 2, 4. The min keeps the last index
        // at to - 1.
        const std::size_t i = from + std::min(to - from - 1, static_cast<std::size_t>(k / stretch));
        part.values.insert(part.values.end(), sequence.Frame(i), sequence.Frame(i) + part.dims);
    }
    return part;
}

TEST(SpeechCoverageTest, FindsTheStretchOfTheModelTheAttemptSays)
{
    const FeatureSequence model = Wander(400, 12, 1);
    struct Case {
        const char* name;
        FeatureSequence attempt;
        double first, last; // expected shares of the model
        bool another;
    };
    // The expected shares follow from Part: frames 100 to 300 of 400 give 0.25 to 0.75 whatever
    // the stretch.
    const std::vector<Case> cases = {
        {"the model itself", model, 0.0, 1.0, false},
        {"the first half", Part(model, 0, 200), 0.0, 0.5, false},
        {"the last 40 %", Part(model, 240, 400), 0.6, 1.0, false},
        {"the middle, slower", Part(model, 100, 300, 1.4), 0.25, 0.75, false},
        {"all of it, faster", Part(model, 0, 400, 0.7), 0.0, 1.0, false},
        {"another sequence", Wander(400, 12, 2), 0.0, 0.0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CoverageResult result = MatchCoverage(model, c.attempt);
        // The ratio is streamed with the message so that a wrong verdict shows how close the match
        // came.
        EXPECT_EQ(result.IsAnotherSentence(), c.another) << "ratio " << result.ratio;
        if (c.another)
            continue;
        // A real match must stay under 0.5. Only the unrelated sequence may reach the verdict of
        // another sentence.
        EXPECT_LT(result.ratio, 0.5);
        EXPECT_NEAR(result.first / 400.0, c.first, 0.02);
        // last is an inclusive frame index, so it is shifted by one before being divided. Covering
        // the first half gives last = 199, and 200 / 400 = 0.5.
        EXPECT_NEAR((result.last + 1) / 400.0, c.last, 0.02);
        EXPECT_NEAR(result.CoveragePercent(), 100.0 * (c.last - c.first), 2.0);
        // Every covered model frame has its attempt frame, in order.
        double before = -1.0;
        for (std::size_t j = result.first; j <= result.last; ++j) {
            EXPECT_GE(result.attemptFrameOfModel[j], before);
            before = result.attemptFrameOfModel[j];
        }
    }
    // An attempt identical to the model must give a ratio of exactly zero, not just a small one.
    EXPECT_DOUBLE_EQ(MatchCoverage(model, model).ratio, 0.0);
}

TEST(SpeechCoverageTest, NothingToMatchCoversNothing)
{
    const FeatureSequence model = Wander(50, 4, 3);
    // Four dimensions with no values: a sequence of zero frames.
    const FeatureSequence empty{4, 0.01, {}};
    const FeatureSequence otherDims = Wander(50, 5, 3);
    // Each of the three cases, an empty attempt, an empty model and mismatched dimensions, must
    // report zero coverage and count as another sentence.
    for (const CoverageResult& result : {MatchCoverage(model, empty), MatchCoverage(empty, model),
                                         MatchCoverage(model, otherDims)}) {
        EXPECT_EQ(result.CoveragePercent(), 0.0);
        EXPECT_TRUE(result.IsAnotherSentence());
    }
}

TEST(SpeechCoverageTest, FeaturesKeepTheLevelAndBroadShapeWithDeltasAndVoicing)
{
    FeatureSequence cepstra = Wander(30, 13, 4);
    const FeatureSequence plain = CoverageFeatures(cepstra);
    // From 13 input values per frame, 10 are kept when no voicing is given.
    EXPECT_EQ(plain.dims, 10);
    EXPECT_EQ(plain.Frames(), 30u);
    std::vector<bool> voiced(30, false);
    for (std::size_t i = 10; i < 20; ++i)
        voiced[i] = true;
    const FeatureSequence withVoicing = CoverageFeatures(cepstra, voiced);
    // Adding voicing grows each frame to 12 values.
    ASSERT_EQ(withVoicing.dims, 12);
    for (std::size_t i = 0; i < 30; ++i) {
        // Value 10 is positive exactly on the voiced frames 10 to 19, and not positive elsewhere.
        EXPECT_EQ(withVoicing.Frame(i)[10] > 0.0f, voiced[i]) << i;
        // The same cepstra whether or not voicing is added.
        for (int d = 0; d < 10; ++d)
            EXPECT_FLOAT_EQ(withVoicing.Frame(i)[d], plain.Frame(i)[d]);
    }
}

TEST(SpeechCoverageTest, SpreadsAScriptByItsSyllables)
{
    // The dash and the punctuation marks must not appear as words, and the words keep their case.
    const std::vector<ScriptWord> words =
        SpreadScript("Really? You went to the museum — without me?");
    std::vector<std::string> texts;
    for (const ScriptWord& word : words)
        texts.push_back(word.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"Really", "You", "went", "to", "the", "museum",
                                               "without", "me"}));
    ASSERT_FALSE(words.empty());
    // The word spans tile the range 0 to 1 with no gaps, each starting where the one before ends.
    EXPECT_DOUBLE_EQ(words.front().start, 0.0);
    EXPECT_DOUBLE_EQ(words.back().end, 1.0);
    for (std::size_t k = 1; k < words.size(); ++k)
        EXPECT_DOUBLE_EQ(words[k].start, words[k - 1].end);
    // Two syllables take longer than one.
    EXPECT_GT(words[0].end - words[0].start, words[1].end - words[1].start);
    // Empty text and text of only punctuation both give no words.
    EXPECT_TRUE(SpreadScript("").empty());
    EXPECT_TRUE(SpreadScript(" ... ?! ").empty());
}

} // namespace
