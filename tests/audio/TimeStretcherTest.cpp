#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "TimeStretcher.h"

namespace
{

constexpr int kRate = 16000;

// 0.5 s of silence, 0.5 s of a 300 Hz tone, 0.5 s of silence.
std::vector<int16_t> ToneBetweenSilences()
{
    std::vector<int16_t> samples(3 * kRate / 2, 0);
    for (int i = kRate / 2; i < kRate; ++i)
        samples[static_cast<std::size_t>(i)] =
            static_cast<int16_t>(std::lround(10000.0 * std::sin(2 * M_PI * 300.0 * i / kRate)));
    return samples;
}

// Where the tone first reaches half its amplitude (the stretcher smears an
// abrupt onset over a few milliseconds before it).
double OnsetSeconds(const std::vector<int16_t>& samples)
{
    const auto loud =
        std::find_if(samples.begin(), samples.end(), [](int16_t s) { return std::abs(s) > 5000; });
    return static_cast<double>(loud - samples.begin()) / kRate;
}

} // namespace

TEST(TimeStretcher, OutputHasThePromisedLengthAndLinesUpWithTheInput)
{
    const std::vector<int16_t> input = ToneBetweenSilences();
    struct Case {
        double speed;
        std::size_t block; // frames per Process call
    };
    const Case cases[] = {{0.5, 4096}, {0.5, 777}, {0.8, 1024}, {0.7, 100000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.speed << " in blocks of " << c.block);
        TimeStretcher stretcher(kRate, 1, c.speed);
        std::vector<int16_t> out;
        for (std::size_t done = 0; done < input.size();) {
            const std::size_t n = std::min(c.block, input.size() - done);
            stretcher.Process(input.data() + done, n, done + n == input.size(), out);
            done += n;
        }
        EXPECT_EQ(static_cast<int64_t>(out.size()),
                  TimeStretcher::OutputFrames(static_cast<int64_t>(input.size()), c.speed));
        // The stretcher's own delay (36 ms here) is compensated: the tone starts
        // when it should, give or take the smearing of its onset, which grows
        // with the stretch (18 ms early at 50 %).
        EXPECT_NEAR(OnsetSeconds(out), 0.5 / c.speed, 0.025);
        // Nothing more after the end.
        const std::size_t size = out.size();
        stretcher.Process(input.data(), 100, true, out);
        EXPECT_EQ(out.size(), size);
    }
}
