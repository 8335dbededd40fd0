// From the stop of a recording to the learner's contour drawn over the
// time-frequency display (goal: 300 ms or less), on the real main frame: a
// lesson of 10 s at 44.1 kHz, analysed and shown; each iteration records an
// attempt (the lesson's own sound, fed through SDL's disk driver) and times
// the stop: the attempt kept, saved and analysed on the worker's thread,
// compared, the summary logged, the contour drawn and the record posted.
// An event-loop probe meanwhile gives the longest time the window could not
// answer (max_stall_ms; goal: no stall over 250 ms). Runs on a display:
//   SDL_AUDIODRIVER=disk tools/with-xvfb build/bench/bench_shadow_stop
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <wx/app.h>

#include "CommandIds.h"
#include "FrameProbe.h"
#include "GuiTest.h"
#include "MyApp.h"
#include "MyFrame.h"
#include "TestWavFile.h"
#include "myCanvasPanel.h"

namespace
{

namespace fs = std::filesystem;

constexpr int kRate = 44100;

// 10 s of voice-like sound: syllables of 200 ms with 50 ms gaps, a pause of
// 400 ms every 2 s, harmonics on a gliding pitch, a little noise.
std::vector<int16_t> Speech()
{
    std::vector<int16_t> samples(10 * kRate);
    double phase = 0.0;
    unsigned noise = 7;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double inPhrase = std::fmod(t, 2.0);
        const bool sounding = inPhrase < 1.6 && std::fmod(inPhrase, 0.25) < 0.2;
        phase += 2.0 * M_PI * (130.0 + 40.0 * std::sin(2.0 * M_PI * 0.4 * t)) / kRate;
        double v = 0.0;
        if (sounding)
            for (int h = 1; h <= 12; ++h)
                v += 5000.0 / h * std::sin(h * phase);
        noise = noise * 1103515245u + 12345u;
        v += static_cast<double>((noise >> 16) % 40) - 20.0;
        samples[i] = static_cast<int16_t>(std::lround(v));
    }
    return samples;
}

double ProcessCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec + now.tv_nsec * 1e-9;
}

MyFrame* g_frame = nullptr;

// The record command (F3) as the learner gives it: once to start, again to stop.
void RecordCommand(MyFrame& frame)
{
    wxCommandEvent event(wxEVT_MENU, ID_RECORD_ATTEMPT);
    frame.ProcessWindowEvent(event);
}

void BM_StopToDrawnContour(benchmark::State& state)
{
    MyFrame& frame = *g_frame;
    std::vector<double> times, cpu;
    double stall = 0.0;
    double stopCall = 0.0; // the stop command alone
    for (auto _ : state) {
        state.PauseTiming();
        RecordCommand(frame); // starts the recording
        // The capture fills its 16 s faster than real time; no event is
        // handled meanwhile, so only the stop below ends the recording.
        std::this_thread::sleep_for(std::chrono::seconds(3));
        state.ResumeTiming();
        const double cpuStart = ProcessCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        RecordCommand(frame); // stops it: saved, compared, drawn
        // The loop goes round as often as it can until the contour is drawn;
        // its longest round is the longest stall.
        const double first =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        double longest = first;
        while (FrameProbe::IsFinishingAttempt(frame)) {
            const auto round = std::chrono::steady_clock::now();
            wxTheApp->ProcessPendingEvents();
            wxTheApp->Yield(true);
            longest = std::max(longest, std::chrono::duration<double, std::milli>(
                                            std::chrono::steady_clock::now() - round)
                                            .count());
        }
        frame.m_canvasPanel->Update();
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(elapsed.count());
        times.push_back(elapsed.count() * 1e3);
        cpu.push_back((ProcessCpuSeconds() - cpuStart) * 1e3);
        stall = std::max(stall, longest);
        stopCall = std::max(stopCall, first);
        if (frame.m_canvasPanel->m_ownPitch == nullptr)
            state.SkipWithError("no contour was drawn");
        state.PauseTiming();
        PumpEvents(50);
        state.ResumeTiming();
    }
    std::sort(times.begin(), times.end());
    std::sort(cpu.begin(), cpu.end());
    state.counters["median_ms"] = times[times.size() / 2];
    state.counters["least_ms"] = times.front();
    state.counters["cpu_median_ms"] = cpu[cpu.size() / 2];
    state.counters["cpu_least_ms"] = cpu.front();
    state.counters["max_stall_ms"] = stall;
    state.counters["max_stop_command_ms"] = stopCall;
}
BENCHMARK(BM_StopToDrawnContour)->Iterations(8)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return RunWithToolkit(argc, argv, new MyApp, [&] {
        std::string pattern = (fs::temp_directory_path() / "quillaby-shadow-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            return 1;
        }
        const fs::path root = pattern;
        const std::vector<int16_t> speech = Speech();
        std::ofstream(root / "lesson.ScrTrn") << "This is a lesson.\nlesson\n";
        WriteTestWav((root / "lesson.wav").string(), speech, kRate, 1);
        {
            std::ofstream raw(root / "capture.raw", std::ios::binary);
            raw.write(reinterpret_cast<const char*>(speech.data()),
                      static_cast<std::streamsize>(speech.size() * 2)); // little-endian host
        }
        ::setenv("SDL_DISKAUDIOFILE", (root / "sound.raw").c_str(), 1);
        ::setenv("SDL_DISKAUDIOFILEIN", (root / "capture.raw").c_str(), 1);
        ::setenv("SDL_DISKAUDIODELAY", "1", 1);

        g_frame = MyApp::StartMainFrame();
        FrameProbe::OpenLessonFolder(*g_frame, wxString::FromUTF8(root.c_str()));
        PumpUntil([] { return FrameProbe::IsRecordingReady(*g_frame); }, 20000);
        g_frame->ProcStartTimeFreq();
        PumpUntil([] { return !FrameProbe::IsAnalysisRunning(*g_frame); }, 60000);
        PumpEvents(200);
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        g_frame->Destroy();
        PumpEvents(50);
        std::error_code ignored;
        fs::remove_all(root, ignored);
        return 0;
    });
}
