#include "Resampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{

std::vector<float> Sine(double hz, int rate, double seconds)
{
    std::vector<float> out(static_cast<std::size_t>(rate * seconds));
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<float>(0.5 * std::sin(2 * M_PI * hz * i / rate));
    return out;
}

std::vector<float> Resampled(const std::vector<float>& in, int from, std::size_t block)
{
    Resampler resampler(from, 44100);
    EXPECT_TRUE(resampler.Error().empty()) << resampler.Error();
    std::vector<float> out;
    for (std::size_t at = 0; at < in.size(); at += block)
        resampler.Process(in.data() + at, std::min(block, in.size() - at), out);
    resampler.Finish(out);
    return out;
}

} // namespace

// A 1 kHz tone at each rate comes out as the same tone at 44.1 kHz, as long
// as the input, and the same however it is fed.
TEST(Resampler, KeepsTheToneAndTheLength)
{
    for (int rate : {8000, 22050, 44100, 48000}) {
        SCOPED_TRACE(rate);
        const std::vector<float> in = Sine(1000, rate, 1.0);
        const std::vector<float> out = Resampled(in, rate, in.size());
        EXPECT_NEAR(static_cast<double>(out.size()), 44100.0, 2.0);
        const std::vector<float> ideal = Sine(1000, 44100, 1.0);
        double worst = 0.0;
        // Away from the ends, where the filter sees the signal start and stop.
        for (std::size_t i = 2000; i + 2000 < std::min(out.size(), ideal.size()); ++i)
            worst = std::max(worst, std::fabs(double(out[i]) - ideal[i]));
        EXPECT_LT(worst, 1e-3);
        EXPECT_EQ(Resampled(in, rate, 333), out);
    }
}
