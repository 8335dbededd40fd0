#include "PitchTracks.h"
#include "AnalysisParameters.h"
#include "SpanAnalysis.h"
#include "TestAudio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{

constexpr double kNoise = 0.0005000000237487257;

// The tracks of a recording, through the whole analysis as the program runs it.
CWorkMemory TracksOf(const std::vector<int16_t>& samples, int rate)
{
    CWorkMemory m;
    const int n = FrameSizeFor(rate);
    const int length = static_cast<int>(samples.size());
    EXPECT_EQ(m.Allocate(n, length, kFrameInterval, FrameCountFor(length, n)), 0);
    std::copy_n(samples.begin(), m.m_executionSize, m.m_spanSamples.begin());
    AnalyseSpan(m, kNoise, nullptr, nullptr, 2);
    FinishSpanAnalysis(m, 2);
    ComputeTracks(m, rate, 2);
    return m;
}

// The pitch of the middle frames (they all agree, or the test fails).
void ExpectPitch(const CWorkMemory& m, double hz, int rate)
{
    const double binHz = static_cast<double>(rate) / m.m_ssftSize;
    const int frames = m.m_repeatTimes;
    for (int i = frames / 4; i < 3 * frames / 4; ++i) {
        EXPECT_NEAR(m.m_pitchTrack[i], hz, binHz) << "frame " << i << " at " << rate;
    }
}

TEST(ComputeTracks, HarmonicToneReadsItsFundamental)
{
    for (const int rate : {16000, 44100}) {
        std::vector<double> amplitudes;
        for (int h = 1; h <= 12; ++h) {
            amplitudes.push_back(6000.0 / h);
        }
        const CWorkMemory m = TracksOf(testaudio::Harmonics(150.0, amplitudes, rate, rate), rate);
        ExpectPitch(m, 150.0, rate);
        const int mid = m.m_repeatTimes / 2;
        EXPECT_NEAR(m.m_powerTrack[mid], 1.0, 0.01);
        EXPECT_GT(m.m_harmonicPowerTrack[mid], 0.9);
        EXPECT_GE(m.m_pitchLevelTrack[mid], 0.0);
        EXPECT_LE(m.m_pitchLevelTrack[mid], 0.98);
    }
}

TEST(ComputeTracks, StrongSubHarmonicMovesThePitchAnOctaveDown)
{
    const int rate = 16000;
    // 240 Hz and its harmonics, with a 120 Hz component 20 dB below them.
    std::vector<double> amplitudes(12, 0.0);
    for (int h = 2; h <= 12; h += 2) {
        amplitudes[h - 1] = 6000.0 / h;
    }
    amplitudes[0] = 300.0;
    const CWorkMemory m = TracksOf(testaudio::Harmonics(120.0, amplitudes, rate, rate), rate);
    ExpectPitch(m, 120.0, rate);
}

TEST(ComputeTracks, QuietFramesHaveNoPitch)
{
    const int rate = 16000;
    std::vector<double> amplitudes{6000, 3000, 2000, 1500};
    std::vector<int16_t> samples = testaudio::Harmonics(150.0, amplitudes, rate, rate);
    // the last half second 40 dB down
    for (size_t i = samples.size() / 2; i < samples.size(); ++i) {
        samples[i] = static_cast<int16_t>(samples[i] / 100);
    }
    const CWorkMemory m = TracksOf(samples, rate);
    const int frames = m.m_repeatTimes;
    EXPECT_EQ(m.m_pitchTrack[frames - 1], 0.0);
    EXPECT_LT(m.m_powerTrack[frames - 1], m.m_powerTrack[frames / 4] - 0.15);
    EXPECT_NEAR(m.m_pitchTrack[frames / 4], 150.0, 7.9);
}

// Two hand-made frames of dB maps.
CWorkMemory TwoFrames(int frameSize)
{
    CWorkMemory m;
    EXPECT_EQ(m.Allocate(frameSize, frameSize + 512, 512, 2), 0);
    std::fill(m.m_powerDbMap.begin(), m.m_powerDbMap.end(), -100.0);
    std::fill(m.m_restoredDbMap.begin(), m.m_restoredDbMap.end(), -100.0);
    const int bins = frameSize / 2;
    std::fill(m.m_powerDbMap.begin(), m.m_powerDbMap.begin() + bins, 0.0); // frame 0 loud
    return m;
}

TEST(ComputeTracks, VeryHighRateEndsTheOctaveSearch)
{
    // 500 kHz: the pitch search starts at bin 0, where halving would stop
    // moving.
    CWorkMemory m = TwoFrames(4096);
    double* r = m.m_restoredDbMap.data();
    r[0] = -10.0;
    r[1] = -10.0;
    r[2] = 0.0;
    r[3] = -5.0;
    ComputeTracks(m, 500000, 1);
    EXPECT_NEAR(m.m_pitchTrack[0], 500000.0 / 4096, 1e-9);
    EXPECT_EQ(m.m_pitchTrack[1], 0.0);
}

TEST(ComputeTracks, SecondHarmonicAboveTheRowIsNotRead)
{
    // 1 kHz, N = 2048: the pitch bin 900 has its second harmonic at 1800,
    // past the 1024 bins of the row; reading on would land in frame 1,
    // which holds a strong value there.
    CWorkMemory m = TwoFrames(2048);
    double* r = m.m_restoredDbMap.data();
    r[900] = 0.0;
    std::fill(r + 1024 + 770, r + 1024 + 780, 0.0);
    ComputeTracks(m, 1000, 1);
    EXPECT_EQ(m.m_pitchTrack[0], 0.0);
    EXPECT_EQ(m.m_pitchTrack[1], 0.0);
}

TEST(ComputeTracks, HighFrequencyEnergyOrAPeakAbove2kHzCancelsThePitch)
{
    // 16 kHz, N = 2048: bins of 7.8125 Hz; pitch bin 19, noise check from
    // bin 768, the overall peak must lie at or below bin 256.
    struct Case {
        const char* what;
        int loudBin;
        double loudLevel;
        double pitch;
    };
    const Case cases[] = {
        {"clean", 0, -100.0, 19 * 7.8125},
        {"-40 dB at 6 kHz", 768, -40.0, 0.0},
        {"-41 dB at 7 kHz", 896, -41.0, 19 * 7.8125},
        {"strongest at 3 kHz", 384, 5.0, 0.0},
    };
    for (const Case& c : cases) {
        CWorkMemory m = TwoFrames(2048);
        double* r = m.m_restoredDbMap.data();
        r[19] = 0.0;
        r[38] = -10.0;
        r[c.loudBin] = std::max(r[c.loudBin], c.loudLevel);
        ComputeTracks(m, 16000, 1);
        EXPECT_EQ(m.m_pitchTrack[0], c.pitch) << c.what;
    }
}

// After the end-of-run conversion the frame powers come from the linear plain
// levels it had at hand; they must give the tracks the dB map gives.
TEST(ComputeTracks, FramePowersFromTheConversionEqualThoseOfTheDecibelMap)
{
    const std::vector<int16_t> voice = testaudio::Harmonics(180.0, {3000, 1500, 800}, 16000, 40000);
    std::vector<int16_t> samples(voice);
    std::fill(samples.begin() + 15000, samples.begin() + 22000, 0); // quiet frames too
    CWorkMemory m;
    ASSERT_EQ(m.Allocate(2048, 40000, 512, FrameCountFor(40000, 2048)), 0);
    std::copy_n(samples.begin(), m.m_executionSize, m.m_spanSamples.begin());
    AnalyseSpan(m, kNoise, nullptr, nullptr, 1);
    FinishSpanAnalysis(m, 1);
    ASSERT_TRUE(m.m_powerTrackHoldsFrameLevels);
    CWorkMemory fromDecibels = m;
    fromDecibels.m_powerTrackHoldsFrameLevels = false;
    ComputeTracks(m, 16000, 1);
    ComputeTracks(fromDecibels, 16000, 1);
    EXPECT_FALSE(m.m_powerTrackHoldsFrameLevels);
    for (int i = 0; i < m.m_repeatTimes; ++i) {
        EXPECT_NEAR(m.m_powerTrack[i], fromDecibels.m_powerTrack[i], 1e-12) << i;
    }
    EXPECT_EQ(m.m_pitchTrack, fromDecibels.m_pitchTrack);
    EXPECT_LT(*std::min_element(m.m_powerTrack.begin(), m.m_powerTrack.end()), 0.5);
}

TEST(ComputeTracks, NoUsableRateGivesFiniteFloorValues)
{
    for (const int rate : {0, -8000}) {
        CWorkMemory m = TwoFrames(2048);
        ComputeTracks(m, rate, 1);
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(m.m_pitchTrack[i], 0.0) << rate;
            EXPECT_TRUE(std::isfinite(m.m_pitchLevelTrack[i])) << rate;
            EXPECT_EQ(m.m_harmonicPowerTrack[i], 0.0) << rate;
        }
        EXPECT_DOUBLE_EQ(m.m_powerTrack[0], 1.0);
        EXPECT_LT(m.m_powerTrack[1], 0.5);
    }
    CWorkMemory empty;
    ComputeTracks(empty, 16000); // nothing to do, nothing to crash
}

} // namespace
