// Slowed playback: from the play command to the first slowed sample handed to
// the audio device for a 10 s range at 50 %, and how fast the stretcher runs
// (seconds of input per second of one core). Sound goes to SDL's disk driver
// unless SDL_AUDIODRIVER names another one.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <wx/init.h>

#include "AudioDevice.h"
#include "CSound.h"
#include "TimeStretcher.h"
#include "WaveImage.h"

namespace
{

// A voiced sound: a gliding 120-200 Hz tone with harmonics.
std::vector<int16_t> Voice(int sampleFreq, double seconds)
{
    const int count = static_cast<int>(sampleFreq * seconds);
    std::vector<int16_t> samples(static_cast<std::size_t>(count));
    double phase = 0.0;
    for (int i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / sampleFreq;
        phase += 2 * M_PI * (160.0 + 40.0 * std::sin(2 * M_PI * 0.7 * t)) / sampleFreq;
        double value = 0.0;
        for (int h = 1; h <= 8; ++h)
            value += std::sin(h * phase) / h;
        samples[static_cast<std::size_t>(i)] = static_cast<int16_t>(5000.0 * value);
    }
    return samples;
}

double ThreadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + now.tv_nsec / 1.0e9;
}

void UseDiskDriverUnlessChosen()
{
    ::setenv("SDL_AUDIODRIVER", "disk", 0);
    static const std::string file =
        (std::filesystem::temp_directory_path() / "quillaby-stretch-bench.raw").string();
    ::setenv("SDL_DISKAUDIOFILE", file.c_str(), 0);
}

// The play command at 50 % up to the first stretched sample at the device.
void BM_PlayToFirstSlowedSample(benchmark::State& state)
{
    wxInitializer wx;
    UseDiskDriverUnlessChosen();
    const int sampleFreq = static_cast<int>(state.range(0));
    const std::vector<int16_t> range = Voice(sampleFreq, 10.0);
    const std::vector<uint8_t> image =
        BuildWaveImage(range.data(), static_cast<int>(range.size()), sampleFreq, 16);
    CSound sound;
    sound.Create(image.size(), image.data());
    PlayProgram program;
    program.speed = 0.5;
    const AudioDevice& device = AudioDevice::Instance();
    for (auto _ : state) {
        if (!sound.Play(program)) {
            state.SkipWithError("no audio device");
            break;
        }
        double latency = -1.0;
        while ((latency = device.LastStartLatencyMs()) < 0.0)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        state.SetIterationTime(latency / 1000.0);
    }
    CSound::Shutdown();
}
BENCHMARK(BM_PlayToFirstSlowedSample)
    ->Arg(16000)
    ->Arg(44100)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

// A 10 s range stretched whole on this thread; `realtime_x` is seconds of
// input per second of this thread's CPU time.
void BM_Stretch10Seconds(benchmark::State& state)
{
    const int sampleFreq = static_cast<int>(state.range(0));
    const double speed = state.range(1) / 100.0;
    const std::vector<int16_t> range = Voice(sampleFreq, 10.0);
    double cpu = 0.0;
    std::vector<int16_t> out;
    out.reserve(static_cast<std::size_t>(range.size() / speed) + 8192);
    for (auto _ : state) {
        out.clear();
        const double before = ThreadCpuSeconds();
        TimeStretcher stretcher(sampleFreq, 1, speed);
        for (std::size_t done = 0; done < range.size();) {
            const std::size_t n =
                std::min<std::size_t>(TimeStretcher::kBlockFrames, range.size() - done);
            stretcher.Process(range.data() + done, n, done + n == range.size(), out);
            done += n;
        }
        cpu += ThreadCpuSeconds() - before;
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["realtime_x"] = 10.0 * static_cast<double>(state.iterations()) / cpu;
    state.counters["cpu_ms"] = 1000.0 * cpu / static_cast<double>(state.iterations());
}
BENCHMARK(BM_Stretch10Seconds)
    ->Args({16000, 50})
    ->Args({16000, 80})
    ->Args({44100, 50})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace

BENCHMARK_MAIN();
