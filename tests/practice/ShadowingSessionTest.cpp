#include "ShadowingSession.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "SpokenAudio.h"

namespace
{

TEST(ShadowingSession, TheModelItselfScoresFullMarksAndIsKeptToHearAgain)
{
    const spoken::Audio model = spoken::Speak("Really? You went to the museum without me?");
    if (model.samples.empty())
        GTEST_SKIP() << "espeak-ng is missing";
    const int rate = model.sampleRate;

    ShadowingSession session;
    EXPECT_FALSE(session.HasAttempt());
    session.Begin(model.samples, rate, 1000, "lesson.wav");
    session.AnalyseModel();
    ASSERT_TRUE(session.ModelVoice().HasSpeech());
    const ShadowScores scores = session.Finish(model.samples);
    ASSERT_TRUE(scores.HasScores()) << scores.message;
    EXPECT_NEAR(*scores.overall, 100.0, 1e-6);

    ASSERT_TRUE(session.HasAttempt());
    EXPECT_EQ(session.LastRate(), rate);
    EXPECT_EQ(session.PlaybackSamples(false), model.samples);
    // The model, 0.3 s of silence, the attempt.
    const std::vector<int16_t> both = session.PlaybackSamples(true);
    const std::size_t gap = static_cast<std::size_t>(0.3 * rate);
    ASSERT_EQ(both.size(), 2 * model.samples.size() + gap);
    EXPECT_TRUE(std::equal(model.samples.begin(), model.samples.end(), both.begin()));
    EXPECT_TRUE(std::all_of(both.begin() + model.samples.size(),
                            both.begin() + model.samples.size() + gap,
                            [](int16_t s) { return s == 0; }));
    EXPECT_TRUE(std::equal(model.samples.begin(), model.samples.end(),
                           both.end() - static_cast<long>(model.samples.size())));

    // The model's analysis is kept while the recording and the range stay;
    // another range is analysed again (here: silence, no speech).
    const std::vector<int16_t> silence(model.samples.size(), 0);
    session.Begin(silence, rate, 1000, "lesson.wav");
    session.AnalyseModel();
    EXPECT_TRUE(session.ModelVoice().HasSpeech()) << "same recording and range: kept";
    for (const auto& other : {std::make_pair(1001, "lesson.wav"), std::make_pair(1000, "b.wav")}) {
        session.Begin(model.samples, rate, 1000, "lesson.wav");
        session.AnalyseModel();
        session.Begin(silence, rate, other.first, other.second);
        session.AnalyseModel();
        EXPECT_FALSE(session.ModelVoice().HasSpeech()) << other.first << " " << other.second;
    }
}

TEST(ShadowingSession, TheContourLiesOnTheDisplaysFramesFromTheModelsStart)
{
    // Pitch frames every 10 ms at 8 kHz (80 samples); display frames 160
    // samples apart, 320 samples wide, so display frame j is centred on
    // sample 160 j + 160.
    VoiceAnalysis model;
    model.sampleRate = 8000;
    model.pitchHopSeconds = 0.01;
    const std::vector<double> pitch = {100.0, 0.0, 300.0, 400.0};

    struct Case {
        long long modelStart;
        int frames;
        std::vector<double> contour;
    };
    const Case cases[] = {
        // Centres 160, 320, 480: pitch frames 2, 4 (past the end), 6.
        {0, 3, {300, 0, 0}},
        // The model starts at sample 160: centres fall on frames 0, 2, 4.
        {160, 3, {100, 300, 0}},
        // Before the model starts nothing is drawn.
        {480, 3, {0, 0, 100}},
        {0, 0, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ContourOnFrames(model, pitch, c.modelStart, c.frames, 160, 320), c.contour)
            << c.modelStart << " " << c.frames;
}

TEST(ShadowingSession, AnAttemptMayTakeOneAndAHalfTimesTheModelAndASecond)
{
    EXPECT_EQ(ShadowingSession::CaptureLimit(44100, 44100), 110250u);
    EXPECT_EQ(ShadowingSession::CaptureLimit(1000, 16000), 17500u);
}

} // namespace
