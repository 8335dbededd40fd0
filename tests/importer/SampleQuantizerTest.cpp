#include "SampleQuantizer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

// Without dither a steady 0.3 LSB would always round to 0; with TPDF dither
// the values spread over a few steps around it and average to it.
TEST(SampleQuantizer, DitherKeepsWhatIsBelowOneStep)
{
    const std::size_t n = 200000;
    for (double level : {0.3, -1.7, 12.5}) {
        SCOPED_TRACE(level);
        const std::vector<float> in(n, static_cast<float>(level / 32768.0));
        std::vector<int16_t> out(n);
        SampleQuantizer(32768.0).Convert(in.data(), out.data(), n);
        double sum = 0.0;
        std::set<int> seen;
        for (int16_t v : out) {
            sum += v;
            seen.insert(v);
        }
        EXPECT_NEAR(sum / n, level, 0.02);
        // Triangular dither of +-1 step reaches at most the two steps on each side.
        EXPECT_LE(*seen.rbegin() - *seen.begin(), 3);
        EXPECT_GE(seen.size(), 2u);
    }
}

TEST(SampleQuantizer, GainPutsThePeakAtMinusOneDecibelAndClips)
{
    const double gain = SampleQuantizer::GainForPeak(0.25);
    EXPECT_NEAR(0.25 * gain, 32767 * std::pow(10.0, -1.0 / 20), 1e-9);
    const std::vector<float> in = {0.25f, -0.25f, 2.0f, -2.0f, 0.0f};
    std::vector<int16_t> out(in.size());
    SampleQuantizer(gain).Convert(in.data(), out.data(), in.size());
    EXPECT_NEAR(out[0], 29204, 1);
    EXPECT_NEAR(out[1], -29204, 1);
    EXPECT_EQ(out[2], 32767);
    EXPECT_EQ(out[3], -32768);
    EXPECT_LE(std::abs(out[4]), 1);

    // The same input gives the same file.
    std::vector<int16_t> again(in.size());
    SampleQuantizer(gain).Convert(in.data(), again.data(), in.size());
    EXPECT_EQ(again, out);
}

// NaN passes a clamp untouched; converting it would be undefined.
TEST(SampleQuantizer, NotANumberBecomesZeroAndInfinitiesClip)
{
    const float in[] = {std::nanf(""), INFINITY, -INFINITY, 0.0f};
    int16_t out[4] = {1, 1, 1, 1};
    SampleQuantizer(1000.0).Convert(in, out, 4);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 32767);
    EXPECT_EQ(out[2], -32768);
    EXPECT_LE(std::abs(out[3]), 1);
}
