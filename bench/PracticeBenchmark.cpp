// Practice benchmarks: finding the phrases of a 10 s span (goal: 5 ms or less).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "PhraseFinder.h"

namespace
{

// 10 s at 44.1 kHz: one second of a voiced tone, then half a second of quiet.
std::vector<double> TenSeconds()
{
    const int rate = 44100;
    std::vector<double> samples(10 * rate);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        const bool sounding = std::fmod(t, 1.5) < 1.0;
        samples[i] = sounding ? 8000 * std::sin(2 * M_PI * 150 * t) : 20 * std::sin(i * 0.7);
    }
    return samples;
}

void BM_FindPhrases10s(benchmark::State& state)
{
    const std::vector<double> samples = TenSeconds();
    for (auto _ : state)
        benchmark::DoNotOptimize(FindPhrases(samples.data(), samples.size(), 44100));
}
BENCHMARK(BM_FindPhrases10s)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
