// The fast analysis against the literal one on real speech at the four usual
// sample rates: the plain and restored dB maps must agree within 1e-6 dB.

#include "AnalysisParameters.h"
#include "FftPrimitives.h"
#include "FrameAnalysis.h"
#include "LiteralReference.h"
#include "PhaseRestoration.h"
#include "PitchTracks.h"
#include "SpanAnalysis.h"
#include "TestAudio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{

// The largest gap allowed at any one bin between the fast and literal dB maps.
constexpr double kToleranceDb = 1e-6;

// Runs over a's length, so b must be at least as long as a.
template <class A, class B> double LargestDifference(const A& a, const B& b)
{
    double worst = 0.0;
    for (size_t i = 0; i < a.size(); ++i) {
        worst = std::max(worst, std::fabs(a[i] - b[i]));
    }
    return worst;
}

class SpeechAtRate : public ::testing::TestWithParam<int>
{
protected:
    // Loads the fixture for the rate parameter, e.g. speech-16000-1-16.wav, into a wave and a work
    // memory prepared for analysis. The noise parameter comes from that wave, so both pipelines
    // use the same value.
    void SetUp() override
    {
        const std::string name = "speech-" + std::to_string(GetParam()) + "-1-16.wav";
        ASSERT_TRUE(testaudio::LoadForAnalysis(testaudio::FixturePath(name), m_wave, m_memory));
        m_noise = m_wave.m_noiseParameter;
    }

    CWavPara m_wave;
    CWorkMemory m_memory;
    double m_noise = 0.0;
};

TEST_P(SpeechAtRate, WholeSpanMapsAndTracksMatchTheLiteralAnalysis)
{
    // Copied before the fast run, since each pipeline writes its maps and tracks into the memory
    // it is given.
    CWorkMemory reference = m_memory;
    literal::WholePipeline(reference, m_noise, GetParam());

    const int frames = m_memory.m_repeatTimes;
    // AnalyseSpan returns how many frames it analysed, which must equal the frame count the memory
    // was allocated for.
    EXPECT_EQ(AnalyseSpan(m_memory, m_noise, nullptr, nullptr, 2), frames);
    FinishSpanAnalysis(m_memory, 2);
    ComputeTracks(m_memory, GetParam(), 2);

    EXPECT_LE(LargestDifference(m_memory.m_powerDbMap, reference.m_powerDbMap), kToleranceDb);
    EXPECT_LE(LargestDifference(m_memory.m_restoredDbMap, reference.m_restoredDbMap), kToleranceDb);
    // Pitch values must match exactly, while the level tracks may differ by up to 1e-9.
    EXPECT_EQ(m_memory.m_pitchTrack, reference.m_pitchTrack);
    EXPECT_LE(LargestDifference(m_memory.m_pitchLevelTrack, reference.m_pitchLevelTrack), 1e-9);
    EXPECT_LE(LargestDifference(m_memory.m_powerTrack, reference.m_powerTrack), 1e-9);
    EXPECT_LE(LargestDifference(m_memory.m_harmonicPowerTrack, reference.m_harmonicPowerTrack),
              1e-9);
    // Speech has voiced frames: the comparison covers found pitches too.
    const auto voiced = std::count_if(m_memory.m_pitchTrack.begin(), m_memory.m_pitchTrack.end(),
                                      [](double p) { return p > 0.0; });
    EXPECT_GT(voiced, 10);
}

TEST_P(SpeechAtRate, SingleFrameAnalysisMatchesTheLiteralSteps)
{
    const int n = m_memory.m_ssftSize;
    const int half = n / 2;
    for (const int position :
         {0, 512 * (m_memory.m_repeatTimes / 2), m_memory.m_executionSize - n}) {
        CWorkMemory reference = m_memory;
        std::vector<double> re(reference.m_spanSamples.begin() + position,
                               reference.m_spanSamples.begin() + position + n);
        std::vector<double> im(n, 0.0), power(n), phase(n), out(n);
        // The literal steps in order: window, forward transform, power and phase, restoration from
        // the raw span samples, clearing of the restored DC bin, and dB conversion of both spectra
        // over the first half.
        literal::HammingWindow(re.data(), n);
        literal::Fft(re.data(), im.data(), n, 0);
        int count = 0;
        literal::PowerAndPhase(re.data(), im.data(), power.data(), phase.data(), n, &count);
        literal::RestoreFrame(reference.m_spanSamples.data() + position, re.data(), im.data(), n, 4,
                              1, 0, out.data(), &count, m_noise);
        out[0] = 0.0;
        std::vector<double> powerDb(half), restoredDb(half);
        literal::ConvertToDecibels(power.data(), powerDb.data(), out.data(), restoredDb.data(),
                                   half);

        ASSERT_TRUE(AnalyseFrameAt(m_memory, position, m_noise));
        const std::vector<double> fastPower(m_memory.m_powerDb.begin(),
                                            m_memory.m_powerDb.begin() + half);
        const std::vector<double> fastRestored(m_memory.m_restoredDb.begin(),
                                               m_memory.m_restoredDb.begin() + half);
        EXPECT_LE(LargestDifference(fastPower, powerDb), kToleranceDb) << position;
        EXPECT_LE(LargestDifference(fastRestored, restoredDb), kToleranceDb) << position;
    }
}

TEST_P(SpeechAtRate, TransformsOfSpeechAreIdenticalToTheLiteralOnes)
{
    const int n = m_memory.m_ssftSize;
    const int position = 512 * (m_memory.m_repeatTimes / 3);
    std::vector<double> re(m_memory.m_spanSamples.begin() + position,
                           m_memory.m_spanSamples.begin() + position + n);
    std::vector<double> im(n, 0.0);
    ApplyWindow(re.data(), n, kHammingWindow);
    std::vector<double> re2 = re, im2 = im;
    literal::HammingWindow(re2.data(), n);
    // re2 is reloaded from the raw span, so the literal window runs on the same samples as
    // ApplyWindow did.
    re2.assign(m_memory.m_spanSamples.begin() + position,
               m_memory.m_spanSamples.begin() + position + n);
    literal::HammingWindow(re2.data(), n);
    EXPECT_EQ(re, re2);
    // The forward output feeds the inverse pass, so the second comparison checks the inverse on
    // identical transformed input.
    for (const int inverse : {0, 1}) {
        ASSERT_EQ(Fft(re.data(), im.data(), n, inverse), 0);
        literal::Fft(re2.data(), im2.data(), n, inverse);
        EXPECT_EQ(re, re2);
        EXPECT_EQ(im, im2);
    }
    // The restoration itself, output by output.
    std::vector<double> out(n), out2(n);
    int half = 0;
    ASSERT_TRUE(RestoreFrame(m_memory.m_spanSamples.data() + position, re.data(), im.data(), n, 4,
                             1, 0, out.data(), &half, m_noise));
    literal::RestoreFrame(m_memory.m_spanSamples.data() + position, re2.data(), im2.data(), n, 4, 1,
                          0, out2.data(), &half, m_noise);
    // Rounding differs only in the flattening: relative to the frame's peak.
    const double peak = *std::max_element(out2.begin(), out2.end());
    // k starts at 1, so the DC output is not compared.
    for (int k = 1; k < n; ++k) {
        EXPECT_NEAR(out[k], out2[k], 1e-12 * peak) << k;
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, SpeechAtRate, ::testing::Values(16000, 22050, 44100, 48000));

} // namespace
