#include "SpectralFeatures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{

// Two tones and a glide between them, so that the level and the spectral
// shape both change over time.
std::vector<float> Signal(int rate, double seconds)
{
    std::vector<float> out(static_cast<std::size_t>(rate * seconds));
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        double v = 0.0;
        if (t < 0.3)
            v = 0.5 * std::sin(2 * M_PI * 300 * t) + 0.2 * std::sin(2 * M_PI * 1200 * t);
        else if (t < 0.6)
            v = 0.1 * std::sin(2 * M_PI * (500 * t + 5000 * (t - 0.3) * (t - 0.3)));
        else
            v = 0.3 * std::sin(2 * M_PI * 2500 * t);
        out[i] = static_cast<float>(v);
    }
    return out;
}

FeatureSequence FeaturesOf(const std::vector<float>& samples, int rate, std::size_t block)
{
    SpectralFeatures features(rate);
    for (std::size_t at = 0; at < samples.size(); at += block)
        features.Add(samples.data() + at, std::min(block, samples.size() - at));
    features.Finish();
    return features.TakeFeatures();
}

} // namespace

TEST(SpectralFeatures, BlocksOfAnySizeGiveTheSameFrames)
{
    const std::vector<float> samples = Signal(44100, 0.9);
    const FeatureSequence whole = FeaturesOf(samples, 44100, samples.size());
    const FeatureSequence pieces = FeaturesOf(samples, 44100, 997);
    // Every sample is covered by the start of a frame: one frame per 10 ms.
    EXPECT_EQ(whole.Frames(), 90u);
    EXPECT_EQ(whole.dims, 13);
    EXPECT_EQ(whole.values, pieces.values);
}

TEST(SpectralFeatures, FramesTakenAsTheyAreMadeJoinUpToTheWhole)
{
    const std::vector<float> samples = Signal(44100, 0.9);
    const FeatureSequence whole = FeaturesOf(samples, 44100, samples.size());
    SpectralFeatures features(44100);
    std::vector<float> joined;
    for (std::size_t at = 0; at < samples.size(); at += 2311) {
        features.Add(samples.data() + at, std::min<std::size_t>(2311, samples.size() - at));
        const FeatureSequence made = features.TakeMade();
        joined.insert(joined.end(), made.values.begin(), made.values.end());
    }
    features.Finish();
    const FeatureSequence last = features.TakeMade();
    joined.insert(joined.end(), last.values.begin(), last.values.end());
    EXPECT_EQ(joined, whole.values);
}

// The window lasts the same at both rates and the bands are placed in Hz, so
// a recording and its copy at half the rate give nearly the same vectors.
TEST(SpectralFeatures, TheSameSoundAtTwoRatesGivesTheSameVectors)
{
    const std::vector<float> high = Signal(44100, 0.9);
    std::vector<float> low(high.size() / 2);
    for (std::size_t i = 0; i < low.size(); ++i)
        low[i] = high[2 * i]; // everything lies far below 11 kHz
    FeatureSequence a = FeaturesOf(high, 44100, 4096);
    FeatureSequence b = FeaturesOf(low, 22050, 4096);
    ASSERT_EQ(a.Frames(), b.Frames());
    EXPECT_EQ(SpectralFeatures::WindowLengthFor(44100, {}), 1024);
    EXPECT_EQ(SpectralFeatures::WindowLengthFor(22050, {}), 512);
    NormaliseFeatures(a);
    NormaliseFeatures(b);
    double worst = 0.0;
    for (std::size_t i = 5; i + 5 < a.Frames(); ++i) {
        double sum = 0.0;
        for (int d = 0; d < a.dims; ++d)
            sum += std::pow(a.Frame(i)[d] - b.Frame(i)[d], 2);
        worst = std::max(worst, std::sqrt(sum / a.dims));
    }
    EXPECT_LT(worst, 0.3);

    // Normalised: each dimension has mean 0 and standard deviation 1.
    for (int d = 0; d < a.dims; ++d) {
        double sum = 0.0;
        double squares = 0.0;
        for (std::size_t i = 0; i < a.Frames(); ++i) {
            sum += a.Frame(i)[d];
            squares += a.Frame(i)[d] * a.Frame(i)[d];
        }
        EXPECT_NEAR(sum / a.Frames(), 0.0, 1e-4) << d;
        EXPECT_NEAR(squares / a.Frames(), 1.0, 1e-3) << d;
    }
}

TEST(SpectralFeatures, FilterbankBandsRiseAndFallOverTheirBins)
{
    // 8 bands between 100 Hz and 4 kHz on a 512-point spectrum at 16 kHz: a
    // flat spectrum gives each band the sum of its weights, which grows with
    // the band's width in Hz (the mel scale widens upwards).
    const MelFilterbank bank(512, 16000, 8, 100.0, 4000.0);
    ASSERT_EQ(bank.Bands(), 8);
    const std::vector<double> flat(257, 1.0);
    std::vector<double> energies(8);
    bank.Apply(flat.data(), energies.data());
    for (int b = 1; b < 8; ++b)
        EXPECT_GT(energies[b], energies[b - 1]) << b;

    // A single bin at 1 kHz reaches only the bands around it.
    std::vector<double> line(257, 0.0);
    line[32] = 1.0; // 32 * 16000 / 512 = 1000 Hz
    bank.Apply(line.data(), energies.data());
    int reached = 0;
    for (double e : energies)
        reached += e > 0.0;
    EXPECT_GE(reached, 1);
    EXPECT_LE(reached, 2);
}
