#include "ShadowComparison.h"
#include "ShadowingWorker.h"

#include <thread>

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "SpokenAudio.h"

namespace
{

constexpr int kRate = 44100;
// A question against a statement: their intonations differ, rising against
// falling.
const char* const kModelText = "Really? You went to the museum without me?";
const char* const kOtherText = "The museum was closed, so we went home early.";
const char* const kVoice = "en-us+f3";

// `text` spoken by espeak-ng at the lesson rate, changed by the sox `effects`
// (none: the sentence itself), with half a second of silence on each side.
spoken::Audio Sentence(const std::string& text, const std::vector<std::string>& effects = {})
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path();
    const std::string stem = (folder / ("shadow-" + std::to_string(::getpid()))).string();
    const spoken::Audio voice = spoken::Speak(text, kVoice);
    if (voice.samples.empty() || !spoken::WriteWav(stem + "-in.wav", voice))
        return {};
    std::vector<std::string> command = {"sox", stem + "-in.wav", "-r", std::to_string(kRate),
                                        stem + "-out.wav"};
    command.insert(command.end(), effects.begin(), effects.end());
    command.insert(command.end(), {"pad", "0.5", "0.5"});
    spoken::Audio out;
    if (spoken::Run(command))
        out = spoken::ReadWav(stem + "-out.wav");
    std::filesystem::remove(stem + "-in.wav");
    std::filesystem::remove(stem + "-out.wav");
    return out;
}

class ShadowComparisonTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { model = std::make_unique<spoken::Audio>(Sentence(kModelText)); }
    static void TearDownTestSuite() { model.reset(); }
    void SetUp() override
    {
        if (model->samples.empty())
            GTEST_SKIP() << "espeak-ng or sox is missing";
        modelVoice = comparison.Analyse(model->samples.data(), model->samples.size(), kRate);
    }
    ShadowScores CompareWith(const spoken::Audio& attempt)
    {
        return ShadowComparison::Compare(
            modelVoice, comparison.Analyse(attempt.samples.data(), attempt.samples.size(), kRate));
    }

    static std::unique_ptr<spoken::Audio> model;
    ShadowComparison comparison;
    VoiceAnalysis modelVoice;
};

std::unique_ptr<spoken::Audio> ShadowComparisonTest::model;

TEST_F(ShadowComparisonTest, TheModelItselfScoresFullMarksAndKeepsItsContour)
{
    const ShadowScores scores = CompareWith(*model);
    ASSERT_TRUE(scores.HasScores()) << scores.message;
    EXPECT_NEAR(*scores.intonation, 100.0, 1e-6);
    EXPECT_NEAR(*scores.rhythm, 100.0, 1e-6);
    EXPECT_NEAR(*scores.overall, 100.0, 1e-6);
    EXPECT_DOUBLE_EQ(*scores.speedRatio, 1.0);
    EXPECT_DOUBLE_EQ(*scores.pitchOffsetSemitones, 0.0);
    EXPECT_TRUE(scores.message.empty());
    // The warped contour is the model's own, voiced where the model is.
    ASSERT_EQ(scores.ownPitchOnModel.size(), modelVoice.pitchHz.size());
    EXPECT_EQ(scores.ownPitchOnModel, modelVoice.pitchHz);
    EXPECT_GT(std::count_if(modelVoice.pitchHz.begin(), modelVoice.pitchHz.end(),
                            [](double hz) { return hz > 0.0; }),
              50);
}

TEST_F(ShadowComparisonTest, ChangedCopiesAndAnotherSentence)
{
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> effects;
        std::function<void(const ShadowScores&)> check;
    };
    const std::vector<Case> cases = {
        {"three semitones higher",
         kModelText,
         {"pitch", "300"},
         [](const ShadowScores& s) {
             EXPECT_NEAR(*s.pitchOffsetSemitones, 3.0, 0.3);
             EXPECT_GE(*s.intonation, 90.0);
             EXPECT_NEAR(*s.speedRatio, 1.0, 0.03);
         }},
        {"at 80 % speed",
         kModelText,
         {"tempo", "0.8"},
         [](const ShadowScores& s) {
             EXPECT_NEAR(*s.speedRatio, 1.25, 0.05);
             EXPECT_GE(*s.rhythm, 85.0);
             EXPECT_GE(*s.intonation, 90.0);
             EXPECT_NEAR(*s.pitchOffsetSemitones, 0.0, 0.3);
         }},
        // The learner starts late: silence before the speech changes nothing.
        {"after 1.5 s of silence",
         kModelText,
         {"pad", "1.5", "0"},
         [](const ShadowScores& s) {
             EXPECT_NEAR(*s.speedRatio, 1.0, 0.02);
             EXPECT_GE(*s.rhythm, 97.0);
             EXPECT_GE(*s.intonation, 97.0);
         }},
        {"another sentence",
         kOtherText,
         {},
         [](const ShadowScores& s) { EXPECT_LE(*s.intonation, 50.0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const spoken::Audio attempt = Sentence(c.text, c.effects);
        ASSERT_FALSE(attempt.samples.empty());
        const ShadowScores scores = CompareWith(attempt);
        ASSERT_TRUE(scores.HasScores()) << scores.message;
        for (const auto& score : {scores.intonation, scores.rhythm, scores.overall}) {
            EXPECT_GE(*score, 0.0);
            EXPECT_LE(*score, 100.0);
        }
        EXPECT_DOUBLE_EQ(*scores.overall, (*scores.intonation + *scores.rhythm) / 2.0);
        c.check(scores);
    }
}

TEST_F(ShadowComparisonTest, TheWorkerKeepsThenScoresOffTheCallersThreadLikeTheComparison)
{
    const spoken::Audio slower = Sentence(kModelText, {"tempo", "0.85"});
    ASSERT_FALSE(slower.samples.empty());
    const ShadowScores direct = CompareWith(slower);
    std::vector<std::string> steps; // touched by the worker's thread only until it goes
    std::vector<ShadowScores> scores;
    std::thread::id ranOn;
    {
        ShadowingWorker worker(1);
        for (int i = 0; i < 2; ++i) {
            ShadowingWorker::Job job;
            job.model = modelVoice;
            job.samples = slower.samples;
            job.sampleRate = kRate;
            job.keep = [&steps, i] { steps.push_back("keep " + std::to_string(i)); };
            job.done = [&, i](ShadowingWorker::Outcome outcome) {
                ranOn = std::this_thread::get_id();
                steps.push_back("done " + std::to_string(i));
                scores.push_back(std::move(outcome.scores));
            };
            worker.Finish(std::move(job));
        }
    } // finishes both before it goes
    EXPECT_EQ(steps, (std::vector<std::string>{"keep 0", "done 0", "keep 1", "done 1"}));
    EXPECT_NE(ranOn, std::this_thread::get_id());
    ASSERT_EQ(scores.size(), 2u);
    for (const ShadowScores& s : scores) {
        EXPECT_EQ(s.overall, direct.overall);
        EXPECT_EQ(s.speedRatio, direct.speedRatio);
        EXPECT_EQ(s.ownPitchOnModel, direct.ownPitchOnModel);
    }
}

TEST_F(ShadowComparisonTest, SilenceGivesNoScoresAndOneMessage)
{
    struct Case {
        const char* name;
        std::vector<int16_t> samples;
    };
    std::vector<int16_t> hiss(3 * kRate);
    for (std::size_t i = 0; i < hiss.size(); ++i)
        hiss[i] = static_cast<int16_t>((i * 7919) % 21) - 10; // about -70 dBFS
    const std::vector<Case> cases = {
        {"digital silence", std::vector<int16_t>(3 * kRate, 0)},
        {"a quiet hiss", hiss},
        {"nothing recorded", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const spoken::Audio attempt{kRate, c.samples};
        const ShadowScores scores = CompareWith(attempt);
        EXPECT_FALSE(scores.intonation || scores.rhythm || scores.overall || scores.speedRatio ||
                     scores.pitchOffsetSemitones);
        EXPECT_FALSE(scores.message.empty());
        EXPECT_EQ(scores.message.find('\n'), std::string::npos);
        EXPECT_EQ(scores.Summary(), scores.message);
        EXPECT_EQ(std::count_if(scores.ownPitchOnModel.begin(), scores.ownPitchOnModel.end(),
                                [](double hz) { return hz > 0.0; }),
                  0);
    }
}

} // namespace
