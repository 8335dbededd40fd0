/*
 * Tests ShadowComparison, which analyses a model recording and a learner's attempt into
 * VoiceAnalysis values, then scores intonation, rhythm and overall with speed ratio, pitch offset
 * and coverage, and gives a verdict: the sentence, part of it, another sentence, or no voice.
 * Attempts are espeak-ng speech changed by sox effects, so the expected offset, speed ratio or
 * missing words are known in advance. The model is synthesized once in SetUpTestSuite; each test's
 * SetUp skips when that failed and analyses it into modelVoice, which CompareWith measures
 * attempts against. One test checks that ShadowingWorker gives the same results on its own thread,
 * in job order.
 */
#include "ShadowComparison.h"
#include "ShadowingWorker.h"

#include <thread>

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "SpokenAudio.h"

namespace
{

// Sentence resamples every recording to this rate, and every Analyse call is given it.
constexpr int kRate = 44100;
// A question against a statement: their intonations differ, rising against
// falling.
const char* const kModelText = "Really? You went to the museum without me?";
const char* const kOtherText = "The museum was closed, so we went home early.";
const char* const kVoice = "en-us+f3";

// `text` spoken by espeak-ng at the lesson rate, changed by the sox `effects`
// (none: the sentence itself), with half a second of silence on each side.
spoken::Audio Sentence(const std::string& text, const std::vector<std::string>& effects = {},
                       const std::string& voiceName = kVoice)
{
    // Every call uses the same two file names for this process and removes both before returning,
    // so calls must not overlap.
    const std::filesystem::path folder = std::filesystem::temp_directory_path();
    const std::string stem = (folder / ("shadow-" + std::to_string(::getpid()))).string();
    const spoken::Audio voice = spoken::Speak(text, voiceName);
    // An empty Audio means espeak-ng or sox failed; the tests treat empty samples as a missing
    // tool.
    if (voice.samples.empty() || !spoken::WriteWav(stem + "-in.wav", voice))
        return {};
    std::vector<std::string> command = {"sox", stem + "-in.wav", "-r", std::to_string(kRate),
                                        stem + "-out.wav"};
    command.insert(command.end(), effects.begin(), effects.end());
    // Effects run in chain order and the padding comes last, so "pad 1.5 0" followed by this gives
    // 2.0 s of silence before the speech.
    command.insert(command.end(), {"pad", "0.5", "0.5"});
    spoken::Audio out;
    if (spoken::Run(command))
        out = spoken::ReadWav(stem + "-out.wav");
    std::filesystem::remove(stem + "-in.wav");
    std::filesystem::remove(stem + "-out.wav");
    return out;
}

// Adds white noise `snrDb` below the RMS of the audio's loud part (its
// samples above 1 % of full scale).
void AddNoise(spoken::Audio& audio, double snrDb)
{
    // Only loud samples count, so the padded silence does not lower the RMS; when none are loud,
    // the max avoids dividing by zero and the noise is silent.
    double squares = 0.0;
    std::size_t loud = 0;
    for (const int16_t s : audio.samples)
        if (std::abs(s) > 328) {
            squares += static_cast<double>(s) * s;
            ++loud;
        }
    const double rms = std::sqrt(squares / std::max<std::size_t>(1, loud));
    std::mt19937 random(11);
    // The noise's standard deviation is the RMS times 10^(-snrDb/20); at 20 dB that is a tenth of
    // the RMS.
    std::normal_distribution<double> gauss(0.0, rms * std::pow(10.0, -snrDb / 20.0));
    for (int16_t& s : audio.samples)
        s = static_cast<int16_t>(std::clamp(s + gauss(random), -32768.0, 32767.0));
}

class ShadowComparisonTest : public ::testing::Test
{
protected:
    // Synthesized once and held in a static so every test in the suite shares the same model
    // audio.
    static void SetUpTestSuite() { model = std::make_unique<spoken::Audio>(Sentence(kModelText)); }
    static void TearDownTestSuite() { model.reset(); }
    void SetUp() override
    {
        if (model->samples.empty())
            GTEST_SKIP() << "espeak-ng or sox is missing";
        // Each test gets a new fixture, so the model's analysis is rebuilt for every test from the
        // shared audio.
        modelVoice = comparison.Analyse(model->samples.data(), model->samples.size(), kRate);
    }
    // Compares without a script, so what was said is judged from the audio alone.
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
    // ownPitchOnModel is the attempt's contour laid onto the model's frames; for the model
    // compared with itself it must equal the model's contour exactly.
    EXPECT_EQ(scores.ownPitchOnModel, modelVoice.pitchHz);
    // More than 50 voiced frames makes sure the equality above is not between two unvoiced
    // contours.
    EXPECT_GT(std::count_if(modelVoice.pitchHz.begin(), modelVoice.pitchHz.end(),
                            [](double hz) { return hz > 0.0; }),
              50);
}

TEST_F(ShadowComparisonTest, ChangedCopiesOfTheSentence)
{
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> effects;
        std::function<void(const ShadowScores&)> check;
        double snrDb = 0.0; // > 0: white noise added this far below the speech
    };
    const std::vector<Case> cases = {
        {"three semitones higher",
         kModelText,
         {"pitch", "300"},
         [](const ShadowScores& s) {
             EXPECT_NEAR(*s.pitchOffsetSemitones, 3.0, 0.3);
             EXPECT_GE(*s.intonation, 90.0);
             // A pitch shift leaves the timing unchanged, so the speed ratio stays near 1.
             EXPECT_NEAR(*s.speedRatio, 1.0, 0.03);
         }},
        {"five semitones lower",
         kModelText,
         {"pitch", "-500"},
         [](const ShadowScores& s) {
             EXPECT_NEAR(*s.pitchOffsetSemitones, -5.0, 0.3);
             EXPECT_GE(*s.intonation, 90.0);
         }},
        {"at 80 % speed",
         kModelText,
         {"tempo", "0.8"},
         [](const ShadowScores& s) {
             // Tempo 0.8 makes the speech 1 / 0.8 = 1.25 times as long, the ratio expected here.
             EXPECT_NEAR(*s.speedRatio, 1.25, 0.05);
             EXPECT_GE(*s.rhythm, 85.0);
             EXPECT_GE(*s.intonation, 90.0);
             EXPECT_NEAR(*s.pitchOffsetSemitones, 0.0, 0.3);
         }},
        // The learner starts late, or over a steady noise (about 20 dB below
        // the speech): the timing comes from the speech alone.
        {"after 1.5 s of silence",
         kModelText,
         {"pad", "1.5", "0"},
         [](const ShadowScores& s) {
             // Leading silence must not count as slower speech.
             EXPECT_NEAR(*s.speedRatio, 1.0, 0.03);
             EXPECT_GE(*s.rhythm, 97.0);
             EXPECT_GE(*s.intonation, 97.0);
         }},
        {"under noise 20 dB down, after 1 s of it",
         kModelText,
         {"pad", "1.0", "0"},
         [](const ShadowScores& s) {
             EXPECT_NEAR(*s.speedRatio, 1.0, 0.03);
             EXPECT_GE(*s.intonation, 90.0);
         },
         20.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        spoken::Audio attempt = Sentence(c.text, c.effects);
        ASSERT_FALSE(attempt.samples.empty());
        if (c.snrDb > 0.0)
            AddNoise(attempt, c.snrDb);
        const ShadowScores scores = CompareWith(attempt);
        ASSERT_TRUE(scores.HasScores()) << scores.message;
        EXPECT_EQ(scores.verdict, ShadowVerdict::Sentence);
        EXPECT_GE(*scores.coverage, 95.0);
        // Every score, whatever the change, has to lie between 0 and 100.
        for (const auto& score : {scores.intonation, scores.rhythm, scores.overall}) {
            EXPECT_GE(*score, 0.0);
            EXPECT_LE(*score, 100.0);
        }
        // The overall score never exceeds the mean of intonation and rhythm; 1e-9 allows for
        // rounding.
        EXPECT_LE(*scores.overall, (*scores.intonation + *scores.rhythm) / 2.0 + 1e-9);
        c.check(scores);
    }
}

TEST_F(ShadowComparisonTest, TheWorkerKeepsThenScoresOffTheCallersThreadLikeTheComparison)
{
    // Tempo 0.85 gives an attempt whose scores differ from the model's own, so matching them says
    // more than full marks would.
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
            // keep runs before the job is scored; recording it shows where it falls relative to
            // done.
            job.keep = [&steps, i] { steps.push_back("keep " + std::to_string(i)); };
            // done records the thread it ran on as well as the scores, which the test compares
            // after the worker is gone.
            job.done = [&, i](ShadowingWorker::Outcome outcome) {
                ranOn = std::this_thread::get_id();
                steps.push_back("done " + std::to_string(i));
                scores.push_back(std::move(outcome.scores));
            };
            // Both jobs are handed over before either is waited for; the worker's destructor at
            // the end of the block finishes them.
            worker.Finish(std::move(job));
        }
    } // finishes both before it goes
    // Each job's keep comes before its done, and jobs finish in the order they were given.
    EXPECT_EQ(steps, (std::vector<std::string>{"keep 0", "done 0", "keep 1", "done 1"}));
    EXPECT_NE(ranOn, std::this_thread::get_id());
    ASSERT_EQ(scores.size(), 2u);
    for (const ShadowScores& s : scores) {
        // The optionals must be exactly equal to the direct comparison's, not merely close.
        EXPECT_EQ(s.overall, direct.overall);
        EXPECT_EQ(s.speedRatio, direct.speedRatio);
        EXPECT_EQ(s.ownPitchOnModel, direct.ownPitchOnModel);
    }
}

// What was said decides before anything is scored.
TEST_F(ShadowComparisonTest, TellsPartOfTheSentenceAndAnotherSentence)
{
    const ShadowScores whole = CompareWith(*model);
    // The first 60 % of the speech, then nothing.
    spoken::Audio part = *model;
    // The model has half a second of padding on each side, so its speech is size - kRate samples;
    // for a 3 s model, 22050 + 88200 * 6 / 10 = 74970 samples are kept.
    part.samples.resize(static_cast<std::size_t>(0.5 * kRate) +
                        (part.samples.size() - kRate) * 6 / 10);
    const VoiceAnalysis partVoice =
        comparison.Analyse(part.samples.data(), part.samples.size(), kRate);
    // Given the script, the comparison can name the words that were left out.
    const ShadowScores partial = ShadowComparison::Compare(modelVoice, partVoice, kModelText);
    EXPECT_EQ(partial.verdict, ShadowVerdict::Partial);
    ASSERT_TRUE(partial.coverage);
    EXPECT_NEAR(*partial.coverage, 60.0, 12.0);
    EXPECT_FALSE(partial.missing.empty());
    // The cut drops the end, so the last word is missing and the first is not.
    EXPECT_EQ(partial.missing.back(), "me");
    EXPECT_EQ(std::find(partial.missing.begin(), partial.missing.end(), "Really"),
              partial.missing.end());
    ASSERT_TRUE(partial.overall);
    // A partial attempt is scored no higher than 75 % of the full sentence's score.
    EXPECT_LE(*partial.overall, 0.75 * *whole.overall);
    EXPECT_NE(partial.message.find("me"), std::string::npos);

    const ShadowScores other = CompareWith(Sentence(kOtherText));
    EXPECT_EQ(other.verdict, ShadowVerdict::Other);
    // For another sentence no score is given at all, only a message.
    EXPECT_FALSE(other.overall || other.intonation || other.rhythm || other.speedRatio);
    EXPECT_FALSE(other.message.empty());
    // With no scores the summary is just the message.
    EXPECT_EQ(other.Summary(), other.message);
}

// A low male voice against the same voice four to six semitones lower, down
// to 60 .. 70 Hz with falls below: the tracker must follow it there without a
// harmonic's octave, or the shifted line's intonation collapses.
TEST_F(ShadowComparisonTest, ALowVoiceShiftedFurtherDownKeepsItsIntonation)
{
    struct Case {
        const char* voice;
        std::vector<std::string> model, attempt; // sox effects
    };
    const std::vector<Case> cases = {
        {"en-us+m3", {}, {"pitch", "-500"}},
        {"en-us+m3", {"pitch", "-200"}, {"pitch", "-600"}},
        {"en-us+m1", {}, {"pitch", "-600"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.voice) + ", pitch " + c.attempt.back());
        const spoken::Audio model = Sentence(kModelText, c.model, c.voice);
        const spoken::Audio attempt = Sentence(kModelText, c.attempt, c.voice);
        ASSERT_FALSE(model.samples.empty() || attempt.samples.empty());
        const ShadowScores scores = ShadowComparison::Compare(
            comparison.Analyse(model.samples.data(), model.samples.size(), kRate),
            comparison.Analyse(attempt.samples.data(), attempt.samples.size(), kRate));
        ASSERT_TRUE(scores.intonation) << scores.message;
        EXPECT_EQ(scores.verdict, ShadowVerdict::Sentence);
        EXPECT_GE(*scores.intonation, 90.0);
    }
}

// A question's final rise against the statement's final fall of the same
// words, in a female and two male voices.
TEST_F(ShadowComparisonTest, TheEndOfTheSentenceWeighs)
{
    for (const char* voice : {kVoice, "en-us+m1", "en-us+m3"}) {
        const spoken::Audio question = Sentence("You went to the museum without me?", {}, voice);
        const spoken::Audio statement = Sentence("You went to the museum without me.", {}, voice);
        ASSERT_FALSE(question.samples.empty() || statement.samples.empty());
        const VoiceAnalysis questionVoice =
            comparison.Analyse(question.samples.data(), question.samples.size(), kRate);
        const VoiceAnalysis statementVoice =
            comparison.Analyse(statement.samples.data(), statement.samples.size(), kRate);
        // Each recording is used once as the model and once as the attempt.
        for (const auto& [name, a, b] :
             {std::make_tuple("statement for the question", &questionVoice, &statementVoice),
              std::make_tuple("question for the statement", &statementVoice, &questionVoice)}) {
            SCOPED_TRACE(std::string(voice) + ", " + name);
            const ShadowScores scores = ShadowComparison::Compare(*a, *b);
            ASSERT_TRUE(scores.intonation) << scores.message;
            EXPECT_EQ(scores.verdict, ShadowVerdict::Sentence);
            // Same words and timing with opposite endings: rhythm stays high while intonation must
            // fall below 50.
            EXPECT_LT(*scores.intonation, 50.0);
            EXPECT_GE(*scores.rhythm, 90.0);
        }
    }
}

// The right sentence in another voice scores above another sentence in that
// voice (espeak-ng voices other than the model's, one shifted low).
TEST_F(ShadowComparisonTest, TheRightSentenceInAnotherVoiceScoresAboveAnotherSentence)
{
    struct Case {
        const char* voice;
        std::vector<std::string> effects;
    };
    const std::vector<Case> cases = {
        {"en-us+m3", {}}, {"en-gb+m1", {"pitch", "-400"}}, {"en+klatt", {}}, {"en-us+f4", {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.voice);
        const ShadowScores right = CompareWith(Sentence(kModelText, c.effects, c.voice));
        const ShadowScores other = CompareWith(Sentence(kOtherText, c.effects, c.voice));
        EXPECT_NE(right.verdict, ShadowVerdict::Other);
        EXPECT_GE(right.coverage.value_or(0.0), 80.0);
        // value_or(-1.0) ranks an attempt without an overall score below any scored one, so the
        // check holds even when the other sentence gets no score.
        EXPECT_GT(right.overall.value_or(-1.0), other.overall.value_or(-1.0));
        // The right sentence has to come out with the lower matchRatio of the two.
        EXPECT_LT(right.matchRatio, other.matchRatio);
    }
}

// With the lesson's script, the script's words decide: the right sentence in
// another voice is the sentence, another sentence in that voice is other.
TEST_F(ShadowComparisonTest, WithTheScriptAnotherSentenceInAnyVoiceIsOther)
{
    struct Case {
        const char* voice;
        std::vector<std::string> effects;
    };
    const std::vector<Case> cases = {
        {"en-gb+m1", {}}, {"en-us+f4", {"pitch", "-300"}}, {"en-us+m3", {"tempo", "1.2"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.voice);
        const spoken::Audio right = Sentence(kModelText, c.effects, c.voice);
        const spoken::Audio other = Sentence(kOtherText, c.effects, c.voice);
        // Every attempt here is compared with the script, unlike CompareWith.
        const auto compare = [&](const spoken::Audio& attempt) {
            return ShadowComparison::Compare(
                modelVoice,
                comparison.Analyse(attempt.samples.data(), attempt.samples.size(), kRate),
                kModelText);
        };
        const ShadowScores rightScores = compare(right);
        const ShadowScores otherScores = compare(other);
        EXPECT_EQ(rightScores.verdict, ShadowVerdict::Sentence) << rightScores.message;
        EXPECT_TRUE(rightScores.missing.empty());
        EXPECT_TRUE(rightScores.overall);
        EXPECT_EQ(otherScores.verdict, ShadowVerdict::Other);
        EXPECT_FALSE(otherScores.overall);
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
    std::vector<int16_t> noise(3 * kRate), hum(3 * kRate);
    std::mt19937 random(5);
    // Noise with a standard deviation of 3000, clamped to ±32000 so it fits in int16_t.
    std::normal_distribution<double> gauss(0.0, 3000.0);
    for (std::size_t i = 0; i < noise.size(); ++i) {
        noise[i] = static_cast<int16_t>(std::clamp(gauss(random), -32000.0, 32000.0));
        // A steady 100 Hz tone with its 200 Hz harmonic is periodic, yet it must still count as no
        // voice.
        hum[i] = static_cast<int16_t>(8000.0 * std::sin(2.0 * M_PI * 100.0 * i / kRate) +
                                      2000.0 * std::sin(2.0 * M_PI * 200.0 * i / kRate));
    }
    const std::vector<Case> cases = {
        {"digital silence", std::vector<int16_t>(3 * kRate, 0)},
        {"a quiet hiss", hiss},
        {"nothing recorded", {}},
        {"loud noise", noise},
        {"a 100 Hz hum", hum},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The attempt is built straight from raw samples at the lesson rate, without espeak-ng or
        // sox.
        const spoken::Audio attempt{kRate, c.samples};
        const ShadowScores scores = CompareWith(attempt);
        EXPECT_EQ(scores.verdict, ShadowVerdict::NoVoice);
        EXPECT_FALSE(scores.intonation || scores.rhythm || scores.overall || scores.speedRatio ||
                     scores.pitchOffsetSemitones || scores.coverage);
        EXPECT_FALSE(scores.message.empty());
        // The message has to be a single line.
        EXPECT_EQ(scores.message.find('\n'), std::string::npos);
        EXPECT_EQ(scores.Summary(), scores.message);
        // Any contour laid onto the model, if there is one, must carry no voiced frames.
        EXPECT_EQ(std::count_if(scores.ownPitchOnModel.begin(), scores.ownPitchOnModel.end(),
                                [](double hz) { return hz > 0.0; }),
                  0);
    }
}

} // namespace
