// Shadowing benchmarks: comparing a learner's 10 s attempt with the model
// (goal: 150 ms or less on one core).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "ShadowComparison.h"

namespace
{

constexpr int kRate = 44100;

// A voice-like 10 s recording: syllables of 200 ms with 50 ms gaps, a pause
// of 400 ms every 2 s, harmonics falling 6 dB per octave on a gliding pitch.
// `pace` stretches its time, `pitchScale` raises its pitch.
std::vector<int16_t> Speech(double pace, double pitchScale)
{
    std::vector<int16_t> samples(10 * kRate);
    double phase = 0.0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double t = static_cast<double>(i) / kRate / pace;
        const double inPhrase = std::fmod(t, 2.0);
        const bool sounding = inPhrase < 1.6 && std::fmod(inPhrase, 0.25) < 0.2;
        const double hz = pitchScale * (130.0 + 40.0 * std::sin(2.0 * M_PI * 0.4 * t));
        phase += 2.0 * M_PI * hz / kRate;
        double value = 0.0;
        if (sounding)
            for (int h = 1; h <= 12; ++h)
                value += std::sin(h * phase) / h;
        samples[i] = static_cast<int16_t>(std::lround(5000.0 * value + 20.0 * std::sin(i * 0.7)));
    }
    return samples;
}

// The attempt analysed and compared with a model analysed beforehand, as the
// frame does once the model's range is known.
void BM_CompareTenSecondAttempt(benchmark::State& state)
{
    ShadowComparison comparison(1);
    const std::vector<int16_t> model = Speech(1.0, 1.0);
    const std::vector<int16_t> attempt = Speech(1.05, 1.2);
    const VoiceAnalysis modelVoice = comparison.Analyse(model.data(), model.size(), kRate);
    for (auto _ : state) {
        const VoiceAnalysis voice = comparison.Analyse(attempt.data(), attempt.size(), kRate);
        benchmark::DoNotOptimize(ShadowComparison::Compare(modelVoice, voice));
    }
}
BENCHMARK(BM_CompareTenSecondAttempt)->Unit(benchmark::kMillisecond);

// Both recordings analysed, then compared.
void BM_AnalyseBothAndCompare(benchmark::State& state)
{
    ShadowComparison comparison(1);
    const std::vector<int16_t> model = Speech(1.0, 1.0);
    const std::vector<int16_t> attempt = Speech(1.05, 1.2);
    for (auto _ : state)
        benchmark::DoNotOptimize(comparison.Compare(model, attempt, kRate));
}
BENCHMARK(BM_AnalyseBothAndCompare)->Unit(benchmark::kMillisecond);

// The comparison alone, both analyses done.
void BM_CompareAnalysed(benchmark::State& state)
{
    ShadowComparison comparison(1);
    const std::vector<int16_t> model = Speech(1.0, 1.0);
    const std::vector<int16_t> attempt = Speech(1.05, 1.2);
    const VoiceAnalysis modelVoice = comparison.Analyse(model.data(), model.size(), kRate);
    const VoiceAnalysis attemptVoice = comparison.Analyse(attempt.data(), attempt.size(), kRate);
    for (auto _ : state)
        benchmark::DoNotOptimize(ShadowComparison::Compare(modelVoice, attemptVoice));
}
BENCHMARK(BM_CompareAnalysed)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
