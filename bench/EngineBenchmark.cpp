// The whole-span pipeline (span analysis, end-of-run conversion, tracks) and
// its parts on a 10-second 44.1 kHz recording, fast against literal and
// against an FFTW-based lower bound, each ratio taken within one run.

#include "AnalysisParameters.h"
#include "CWorkMemory.h"
#include "FftPrimitives.h"
#include "FftwBound.h"
#include "LiteralReference.h"
#include "PhaseRestoration.h"
#include "PitchTracks.h"
#include "SpanAnalysis.h"
#include "TenSecondSignal.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <functional>
#include <numeric>
#include <vector>

namespace
{

constexpr int kRate = 44100;
constexpr double kNoise = static_cast<double>(kLessonNoiseParameter);

CWorkMemory& TenSecondMemory()
{
    static CWorkMemory memory;
    if (memory.IsEmpty()) {
        const std::vector<double> samples = TenSecondSignal(kRate);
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

// Wall-clock and process CPU time of one call, in milliseconds.
struct Cost {
    double wall = 0.0;
    double cpu = 0.0;
};

double ProcessCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec * 1e-6;
}

Cost Measure(const std::function<void()>& run)
{
    const auto wallStart = std::chrono::steady_clock::now();
    const double cpuStart = ProcessCpuMs();
    run();
    const double cpu = ProcessCpuMs() - cpuStart;
    const std::chrono::duration<double, std::milli> wall =
        std::chrono::steady_clock::now() - wallStart;
    return {wall.count(), cpu};
}

// Two ways of doing the same work, timed in turn in every iteration so that
// both meet the same load. Reports each one's least and total time and the
// ratio first / second, of the totals and of the least times (the latter
// less disturbed by other processes); the iteration time is the first's.
void Compare(benchmark::State& state, const std::function<void()>& first,
             const std::function<void()>& second)
{
    Cost least[2] = {{1e300, 1e300}, {1e300, 1e300}};
    Cost total[2];
    for (auto _ : state) {
        const Cost costs[2] = {Measure(first), Measure(second)};
        for (int i = 0; i < 2; ++i) {
            least[i].wall = std::min(least[i].wall, costs[i].wall);
            least[i].cpu = std::min(least[i].cpu, costs[i].cpu);
            total[i].wall += costs[i].wall;
            total[i].cpu += costs[i].cpu;
        }
        state.SetIterationTime(costs[0].wall / 1e3);
    }
    state.counters["A_ms"] = least[0].wall;
    state.counters["B_ms"] = least[1].wall;
    state.counters["A_cpu_ms"] = least[0].cpu;
    state.counters["B_cpu_ms"] = least[1].cpu;
    state.counters["ratio"] = total[0].wall / total[1].wall;
    state.counters["ratio_least"] = least[0].wall / least[1].wall;
    state.counters["ratio_cpu"] = total[0].cpu / total[1].cpu;
}

double LargestDifference(const WorkArray& a, const WorkArray& b)
{
    double worst = 0.0;
    for (size_t i = 0; i < a.size(); ++i) {
        worst = std::max(worst, std::fabs(a[i] - b[i]));
    }
    return worst;
}

FftwBound& Bound()
{
    static FftwBound bound(FrameSizeFor(kRate));
    return bound;
}

// A: the program's whole pipeline; B: the FFTW bound, on T threads.
// agree_dB: the largest difference between the two programs' dB maps.
void BM_PipelineAgainstFftw(benchmark::State& state)
{
    CWorkMemory& memory = TenSecondMemory();
    static CWorkMemory bound;
    if (bound.IsEmpty()) {
        bound = memory;
    }
    const int threads = static_cast<int>(state.range(0));
    FftwBound& yardstickPlans = Bound(); // planned before the timing starts
    auto program = [&] {
        AnalyseSpan(memory, kNoise, nullptr, nullptr, threads);
        FinishSpanAnalysis(memory, threads);
        ComputeTracks(memory, kRate, threads);
    };
    auto yardstick = [&] {
        yardstickPlans.Analyse(memory.m_spanSamples.data(), memory.m_repeatTimes, kNoise, kRate,
                               bound, threads);
    };
    Compare(state, program, yardstick);
    state.counters["agree_dB"] =
        std::max(LargestDifference(memory.m_powerDbMap, bound.m_powerDbMap),
                 LargestDifference(memory.m_restoredDbMap, bound.m_restoredDbMap));
    state.counters["pitch_frames_differ"] = static_cast<double>(std::inner_product(
        memory.m_pitchTrack.begin(), memory.m_pitchTrack.end(), bound.m_pitchTrack.begin(), 0,
        std::plus<>(), [](double a, double b) { return a != b ? 1 : 0; }));
}
BENCHMARK(BM_PipelineAgainstFftw)
    ->Arg(1)
    ->Arg(2)
    ->Iterations(15)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// A: RestoreFrame of N = 4096 (the playback spectrum's step); B: the same
// restoration with FFTW. 50 frames per measurement.
void BM_RestoreFrameAgainstFftw(benchmark::State& state)
{
    CWorkMemory& memory = TenSecondMemory();
    const int n = memory.m_ssftSize;
    std::vector<double> re(n), im(n), out(n), boundOut(n);
    const double* frame = memory.m_spanSamples.data() + 512 * 20; // voiced
    int half = 0;
    FftwBound& yardstickPlans = Bound();
    auto program = [&] {
        for (int i = 0; i < 50; ++i) {
            RestoreFrame(frame, re.data(), im.data(), n, 4, 1, 0, out.data(), &half, kNoise);
        }
    };
    auto yardstick = [&] {
        for (int i = 0; i < 50; ++i) {
            yardstickPlans.Restore(frame, kNoise, boundOut.data());
        }
    };
    Compare(state, program, yardstick);
}
BENCHMARK(BM_RestoreFrameAgainstFftw)
    ->Iterations(200)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// A: the literal pipeline; B: the program's, both on one thread.
void BM_LiteralAgainstFast(benchmark::State& state)
{
    CWorkMemory& memory = TenSecondMemory();
    auto literalRun = [&] { literal::WholePipeline(memory, kNoise, kRate); };
    auto fast = [&] {
        AnalyseSpan(memory, kNoise, nullptr, nullptr, 1);
        FinishSpanAnalysis(memory, 1);
        ComputeTracks(memory, kRate, 1);
    };
    Compare(state, literalRun, fast);
}
BENCHMARK(BM_LiteralAgainstFast)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
