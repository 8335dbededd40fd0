// The whole-span pipeline (span analysis, end-of-run conversion, tracks) and
// its parts on a 10-second 44.1 kHz recording, fast against literal.

#include "AnalysisParameters.h"
#include "CWorkMemory.h"
#include "FftPrimitives.h"
#include "LiteralReference.h"
#include "PhaseRestoration.h"
#include "PitchTracks.h"
#include "SpanAnalysis.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{

constexpr int kRate = 44100;
constexpr double kNoise = static_cast<double>(kLessonNoiseParameter);

// 10 s of a voiced, gliding, noisy signal with silent gaps: the shape of
// speech, without a file.
std::vector<double> TenSeconds()
{
    std::vector<double> samples(441000);
    unsigned noise = 12345;
    for (size_t i = 0; i < samples.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double f0 = 120.0 + 40.0 * std::sin(2.0 * M_PI * 0.7 * t);
        double v = 0.0;
        for (int h = 1; h <= 20; ++h) {
            v += 3000.0 / h * std::sin(2.0 * M_PI * h * f0 * t);
        }
        noise = noise * 1103515245u + 12345u;
        v += static_cast<double>((noise >> 16) % 200) - 100.0;
        const bool gap = std::fmod(t, 1.3) > 1.0;
        samples[i] = gap ? 0.0 : std::round(v);
    }
    return samples;
}

CWorkMemory& TenSecondMemory()
{
    static CWorkMemory memory;
    if (memory.IsEmpty()) {
        const std::vector<double> samples = TenSeconds();
        const int n = FrameSizeFor(kRate);
        memory.Allocate(n, 441000, kFrameInterval, FrameCountFor(441000, n));
        std::copy_n(samples.begin(), memory.m_executionSize, memory.m_spanSamples.begin());
    }
    return memory;
}

void BM_WholeSpanLiteral(benchmark::State& state)
{
    CWorkMemory& memory = TenSecondMemory();
    for (auto _ : state) {
        literal::WholePipeline(memory, kNoise, kRate);
        benchmark::DoNotOptimize(memory.m_pitchTrack.data());
    }
    state.counters["frames"] = memory.m_repeatTimes;
}
BENCHMARK(BM_WholeSpanLiteral)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WholeSpanFast(benchmark::State& state)
{
    CWorkMemory& memory = TenSecondMemory();
    const int threads = static_cast<int>(state.range(0));
    for (auto _ : state) {
        AnalyseSpan(memory, kNoise, nullptr, nullptr, threads);
        FinishSpanAnalysis(memory, threads);
        ComputeTracks(memory, kRate, threads);
        benchmark::DoNotOptimize(memory.m_pitchTrack.data());
    }
}
BENCHMARK(BM_WholeSpanFast)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// The parts of the fast pipeline, one thread each.
void BM_SpanAnalysisOnly(benchmark::State& state)
{
    CWorkMemory& memory = TenSecondMemory();
    for (auto _ : state) {
        AnalyseSpan(memory, kNoise, nullptr, nullptr, static_cast<int>(state.range(0)));
    }
}
BENCHMARK(BM_SpanAnalysisOnly)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FinishAndTracks(benchmark::State& state)
{
    CWorkMemory& memory = TenSecondMemory();
    AnalyseSpan(memory, kNoise, nullptr, nullptr, 2);
    const WorkArray power = memory.m_powerMap, restored = memory.m_restoredMap;
    for (auto _ : state) {
        state.PauseTiming();
        memory.m_powerMap = power;
        memory.m_restoredMap = restored;
        state.ResumeTiming();
        FinishSpanAnalysis(memory, static_cast<int>(state.range(0)));
        ComputeTracks(memory, kRate, static_cast<int>(state.range(0)));
    }
}
BENCHMARK(BM_FinishAndTracks)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// One restoration of N = 4096, as the playback spectrum runs it every tick.
template <bool Literal> void BM_RestoreFrame(benchmark::State& state)
{
    CWorkMemory& memory = TenSecondMemory();
    const int n = memory.m_ssftSize;
    std::vector<double> re(n), im(n), out(n);
    int half = 0;
    const double* frame = memory.m_spanSamples.data() + 512 * 20; // voiced
    for (auto _ : state) {
        if (Literal) {
            literal::RestoreFrame(frame, re.data(), im.data(), n, 4, 1, 0, out.data(), &half,
                                  kNoise);
        } else {
            RestoreFrame(frame, re.data(), im.data(), n, 4, 1, 0, out.data(), &half, kNoise);
        }
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK_TEMPLATE(BM_RestoreFrame, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_RestoreFrame, false)->Unit(benchmark::kMicrosecond);

// A forward and an inverse transform of 4096 points.
template <bool Literal> void BM_Fft4096(benchmark::State& state)
{
    const int n = 4096;
    std::vector<double> re(TenSecondMemory().m_spanSamples.begin(),
                           TenSecondMemory().m_spanSamples.begin() + n);
    std::vector<double> im(n, 0.0);
    for (auto _ : state) {
        // There and back, so the values keep their size.
        for (const int inverse : {0, 1}) {
            if (Literal) {
                literal::Fft(re.data(), im.data(), n, inverse);
            } else {
                Fft(re.data(), im.data(), n, inverse);
            }
        }
        benchmark::DoNotOptimize(re.data());
    }
}
BENCHMARK_TEMPLATE(BM_Fft4096, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_Fft4096, false)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
