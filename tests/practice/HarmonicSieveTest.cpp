#include "HarmonicSieve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{

constexpr int kBins = 2048;
constexpr double kBinHz = 44100.0 / 4096;

// One frame's dB spectrum: a floor of -120 dB and, for each harmonic h of
// `f0` up to 5 kHz, a peak of 20 log10(1/h) dB spread over the two nearest
// bins as a window would spread it. `firstHarmonic` > 1 leaves the lower ones
// out (a voice heard through a telephone).
std::vector<double> Frame(double f0, int firstHarmonic = 1)
{
    std::vector<double> amplitude(kBins, 1e-6);
    for (int h = firstHarmonic; h * f0 < 5000.0; ++h) {
        const double at = h * f0 / kBinHz;
        const int lower = static_cast<int>(at);
        const double fraction = at - lower;
        amplitude[lower] += (1.0 - fraction) / h;
        amplitude[lower + 1] += fraction / h;
    }
    std::vector<double> db(kBins);
    for (int k = 0; k < kBins; ++k)
        db[k] = 20.0 * std::log10(amplitude[k]);
    return db;
}

TEST(HarmonicSieve, FindsThePitchNeitherAnOctaveUpNorDown)
{
    struct Case {
        double f0;
        int firstHarmonic;
    };
    const Case cases[] = {{70.0, 1},  {85.0, 1},  {120.0, 1}, {210.0, 1},
                          {330.0, 1}, {460.0, 1}, {150.0, 2}, {180.0, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.f0);
        const std::vector<double> frame = Frame(c.f0, c.firstHarmonic);
        const double voiced = 1.0;
        const std::vector<double> pitch = SievePitch(frame.data(), 1, kBins, &voiced, kBinHz);
        ASSERT_EQ(pitch.size(), 1u);
        // Within one candidate step (an eighth of a semitone) and a little.
        EXPECT_NEAR(12.0 * std::log2(pitch[0] / c.f0), 0.0, 0.15);
    }
}

TEST(HarmonicSieve, LeavesUnvoicedFramesAtZero)
{
    std::vector<double> frames = Frame(200.0);
    const std::vector<double> second = Frame(100.0);
    frames.insert(frames.end(), second.begin(), second.end());
    const double voiced[] = {0.0, 100.0};
    const std::vector<double> pitch = SievePitch(frames.data(), 2, kBins, voiced, kBinHz);
    ASSERT_EQ(pitch.size(), 2u);
    EXPECT_EQ(pitch[0], 0.0);
    EXPECT_NEAR(pitch[1], 100.0, 1.0);
}

TEST(HarmonicSieve, HarmonicShareTellsVoiceFromNoise)
{
    // A voiced frame at 120 Hz, then a frame of noise: levels scattered
    // evenly over 40 dB.
    std::vector<double> frames = Frame(120.0);
    unsigned seed = 1;
    for (int k = 0; k < kBins; ++k) {
        seed = seed * 1103515245u + 12345u;
        frames.push_back(-40.0 * ((seed >> 16) % 1000) / 1000.0);
    }
    const std::vector<double> pitch = {120.0, 120.0};
    const std::vector<double> share = HarmonicShare(frames.data(), 2, kBins, pitch, kBinHz);
    ASSERT_EQ(share.size(), 2u);
    EXPECT_GE(share[0], 2.0);
    EXPECT_LT(share[1], 1.5);
    // No pitch, no share; nothing to share without bins.
    EXPECT_EQ(HarmonicShare(frames.data(), 2, kBins, {0.0, 0.0}, kBinHz),
              (std::vector<double>{0.0, 0.0}));
    EXPECT_EQ(HarmonicShare(frames.data(), 1, 2, {120.0}, kBinHz), (std::vector<double>{0.0}));
}

} // namespace
