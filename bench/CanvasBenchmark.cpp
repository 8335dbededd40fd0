// Drawing costs of the canvas that the user feels: the time-frequency picture
// after an analysis, and one play-cursor step of the 47 ms playback ticker.
// Runs on a display (tools/with-xvfb).
#include <cmath>
#include <cstdio>
#include <vector>

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/panel.h>

#include "TimeFrequencyRenderer.h"
#include "myCanvasPanel.h"

namespace
{

// A canvas of the given size in a hidden frame, destroyed with the frame.
class CanvasHost
{
public:
    CanvasHost(int width, int height)
        : m_frame(new wxFrame(nullptr, wxID_ANY, "bench")),
          m_canvas(new myCanvasPanel(new wxPanel(m_frame), nullptr))
    {
        m_canvas->SetSize(0, 0, width, height);
    }
    ~CanvasHost() { m_frame->Destroy(); }
    CanvasHost(const CanvasHost&) = delete;
    CanvasHost& operator=(const CanvasHost&) = delete;
    myCanvasPanel* operator->() const { return m_canvas; }

private:
    wxFrame* m_frame;
    myCanvasPanel* m_canvas;
};

// A map shaped like speech: harmonics of a gliding pitch over a falling floor.
std::vector<double> SpeechLikeMap(int frames, int bins, int sampleRate)
{
    std::vector<double> map(static_cast<std::size_t>(frames) * bins);
    const double hzPerBin = 0.5 * sampleRate / bins;
    for (int f = 0; f < frames; ++f) {
        const double pitch = 120 + 40 * std::sin(f * 0.02);
        for (int k = 0; k < bins; ++k) {
            const double hz = k * hzPerBin;
            const double harmonic = std::fabs(std::remainder(hz, pitch)) / pitch;
            map[static_cast<std::size_t>(f) * bins + k] = -90 + 60 * (1 - harmonic) - hz / 400;
        }
    }
    return map;
}

// cppcheck-suppress constParameterCallback
void BM_DrawTimeFrequencyAndPitchOverlay(benchmark::State& state)
{
    constexpr int kFrames = 853, kBins = 2048, kRate = 44100, kHop = 512;
    const std::vector<double> map = SpeechLikeMap(kFrames, kBins, kRate);
    std::vector<double> pitch(kFrames), power(kFrames), onPitch(kFrames), onHarmonics(kFrames);
    for (int f = 0; f < kFrames; ++f) {
        pitch[f] = (f / 60) % 3 == 0 ? 0.0 : 120 + 40 * std::sin(f * 0.02);
        power[f] = 0.5 + 0.4 * std::sin(f * 0.05);
        onPitch[f] = 0.4 + 0.3 * std::sin(f * 0.03);
        onHarmonics[f] = 0.3 + 0.2 * std::sin(f * 0.04);
    }
    CanvasHost canvas(1600, 900);
    canvas->DrawFrequencyScale(kRate, 0, 8000);
    canvas->DrawTimeFrequency(map.data(), kFrames, kBins, kRate, kHop, 0, 8000, -80, -10);
    const int parts = static_cast<int>(state.range(0));
    for (auto _ : state) {
        if (parts & 1)
            canvas->DrawTimeFrequency(map.data(), kFrames, kBins, kRate, kHop, 0, 8000, -80, -10);
        if (parts & 2)
            canvas->DrawPitchOverlay(pitch.data(), kFrames, 800.0, 0, onPitch.data(), power.data(),
                                     onHarmonics.data());
    }
}
// Argument: 3 both (the goal), 1 the image alone, 2 the overlay alone.
BENCHMARK(BM_DrawTimeFrequencyAndPitchOverlay)
    ->Arg(3)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond);

// The pixel loop alone, on a plain RGB buffer: the part of the picture that
// does not depend on the toolkit.
// cppcheck-suppress constParameterCallback
void BM_TimeFrequencyPixels(benchmark::State& state)
{
    constexpr int kFrames = 853, kBins = 2048, kRate = 44100, kHop = 512;
    const std::vector<double> map = SpeechLikeMap(kFrames, kBins, kRate);
    const CanvasGeometry canvas{1600, 900};
    std::vector<unsigned char> rgb(1600 * 900 * 3);
    const TimeFrequencyInput input{map.data(), kFrames, kBins, kRate, kHop, 0, 8000, -80, -10};
    for (auto _ : state) {
        RenderTimeFrequencyPixels({rgb.data(), 1600, {0, 0}}, canvas, input);
        benchmark::DoNotOptimize(rgb.data());
    }
}
BENCHMARK(BM_TimeFrequencyPixels)->Unit(benchmark::kMillisecond);

// cppcheck-suppress constParameterCallback
void BM_DrawPlayCursor(benchmark::State& state)
{
    constexpr int kSamples = 441000;
    std::vector<double> samples(kSamples);
    for (int i = 0; i < kSamples; ++i)
        samples[i] = 8000 * std::sin(i * 0.05) * std::sin(i * 0.0001);
    CanvasHost canvas(1600, 80);
    canvas->ResetCanvas();
    canvas->DrawWave(samples.data(), kSamples, 8000, -8000);
    int position = 0;
    for (auto _ : state) {
        canvas->DrawPlayCursor(position);
        position = (position + 22050 / 21) % kSamples; // one 47 ms step at 22.05 kHz
    }
}
BENCHMARK(BM_DrawPlayCursor)->Unit(benchmark::kMicrosecond);

// cppcheck-suppress constParameterCallback
void BM_DrawWave(benchmark::State& state)
{
    constexpr int kSamples = 441000;
    std::vector<double> samples(kSamples);
    for (int i = 0; i < kSamples; ++i)
        samples[i] = 8000 * std::sin(i * 0.05);
    CanvasHost canvas(1600, 80);
    for (auto _ : state)
        canvas->DrawWave(samples.data(), kSamples, 8000, -8000);
}
BENCHMARK(BM_DrawWave)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    wxApp::SetInstance(new wxApp);
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "cannot start the toolkit (no display?)\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    wxEntryCleanup();
    return 0;
}
