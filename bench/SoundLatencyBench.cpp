// How quickly playback starts and what it costs: from the play call to the
// moment the first sample is handed to the audio device, the assembly of the
// largest WAV image a play command builds, and the analysis step of one
// playback tick. Sound goes to SDL's disk driver unless SDL_AUDIODRIVER names
// another one.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <wx/init.h>

#include "AnalysisParameters.h"
#include "AudioDevice.h"
#include "CSound.h"
#include "CWavPara.h"
#include "CWorkMemory.h"
#include "FrameAnalysis.h"
#include "WaveImage.h"

namespace
{

std::vector<int16_t> Tone(int count)
{
    std::vector<int16_t> samples(count);
    for (int i = 0; i < count; ++i)
        samples[i] = static_cast<int16_t>((i % 200) * 100 - 10000);
    return samples;
}

void UseDiskDriverUnlessChosen()
{
    ::setenv("SDL_AUDIODRIVER", "disk", 0);
    static const std::string file =
        (std::filesystem::temp_directory_path() / "quillaby-latency-bench.raw").string();
    ::setenv("SDL_DISKAUDIOFILE", file.c_str(), 0);
}

void BM_PlayToFirstSample(benchmark::State& state)
{
    wxInitializer wx;
    UseDiskDriverUnlessChosen();
    const int sampleFreq = static_cast<int>(state.range(0));
    const std::vector<int16_t> samples = Tone(sampleFreq); // one second
    const std::vector<uint8_t> image = BuildWaveImage(samples.data(), sampleFreq, sampleFreq, 16);
    CSound sound;
    sound.Create(image.size(), image.data());
    const AudioDevice& device = AudioDevice::Instance();
    for (auto _ : state) {
        if (!sound.Play()) {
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
BENCHMARK(BM_PlayToFirstSample)
    ->Arg(16000)
    ->Arg(44100)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30);

// The image of the longest range (the whole 441,000-sample block).
// cppcheck-suppress constParameterCallback
void BM_BuildLargestWaveImage(benchmark::State& state)
{
    const std::vector<int16_t> samples = Tone(441000);
    for (auto _ : state) {
        std::vector<uint8_t> image = BuildWaveImage(samples.data(), 441000, 44100, 16);
        benchmark::DoNotOptimize(image.data());
    }
}
BENCHMARK(BM_BuildLargestWaveImage)->Unit(benchmark::kMillisecond);

// The analysis step of one playback tick at the largest frame (N = 4096), on
// the span of a 10 s recording at 44.1 kHz; it has to fit well inside the
// 47 ms tick.
void BM_PlaybackTickAnalysis(benchmark::State& state)
{
    const int frameSize = 4096;
    const int frames = FrameCountFor(441000, frameSize);
    CWorkMemory memory;
    if (memory.Allocate(frameSize, 441000, kFrameInterval, frames) != 0) {
        state.SkipWithError("no memory");
        return;
    }
    const std::vector<int16_t> tone = Tone(memory.m_executionSize);
    std::copy(tone.begin(), tone.end(), memory.m_spanSamples.begin());
    int position = 0;
    for (auto _ : state) {
        AnalyseFrameAt(memory, position, kLessonNoiseParameter);
        benchmark::DoNotOptimize(memory.m_restoredDb.data());
        position = (position + 2100) % (memory.m_executionSize - frameSize);
    }
}
BENCHMARK(BM_PlaybackTickAnalysis)->Unit(benchmark::kMillisecond);

} // namespace
