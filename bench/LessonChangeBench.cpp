// A lesson change as the user feels it, on the real main frame: from the
// frame's choice of the lesson (SelectLesson, what the next and previous
// lesson commands do before they start the playback) until its recording is
// loaded, the first frame's spectrum drawn below and the waveform shown
// above; and the whole next/previous command, playback start included. Two
// lessons of 10 s at 44.1 kHz, changed back and forth. Runs on a display:
//   SDL_AUDIODRIVER=disk tools/with-xvfb build/bench/quillaby_lesson_change_bench
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/log.h>

#include "CWorkMemory.h"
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

// A lesson of 10 s: a voiced gliding tone with noise and a pause.
void WriteLesson(const fs::path& stem, double pitch)
{
    std::ofstream script(stem.string() + ".ScrTrn", std::ios::binary);
    script << "This is a lesson.\n\xe3\x81\x93\xe3\x82\x8c\xe3\x81\xaf\xe6\x95\x99\xe6\x9d\x90\n";
    std::vector<int16_t> samples(10 * kRate);
    unsigned noise = 7;
    for (size_t i = 0; i < samples.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double f0 = pitch + 30.0 * std::sin(2.0 * M_PI * 0.5 * t);
        double v = 0.0;
        for (int h = 1; h <= 10; ++h) {
            v += 2500.0 / h * std::sin(2.0 * M_PI * h * f0 * t);
        }
        noise = noise * 1103515245u + 12345u;
        v += static_cast<double>((noise >> 16) % 200) - 100.0;
        samples[i] = std::fmod(t, 2.5) > 2.0 ? 0 : static_cast<int16_t>(std::lround(v));
    }
    WriteTestWav(stem.string() + ".wav", samples, kRate, 1);
}

void Pump()
{
    wxTheApp->ProcessPendingEvents();
    wxTheApp->Yield(true);
    wxLog::FlushActive();
}

// The lesson folder of the run and where the disk sound driver writes.
class Workplace
{
public:
    Workplace()
    {
        std::string pattern = (fs::temp_directory_path() / "quillaby-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            std::exit(1);
        }
        m_root = pattern;
        ::setenv("SDL_DISKAUDIOFILE", (m_root / "sound.raw").c_str(), 1);
        fs::create_directories(Lessons());
        WriteLesson(Lessons() / "lesson01", 130.0);
        WriteLesson(Lessons() / "lesson02", 190.0);
    }
    ~Workplace()
    {
        std::error_code ignored;
        fs::remove_all(m_root, ignored);
    }
    Workplace(const Workplace&) = delete;
    Workplace& operator=(const Workplace&) = delete;

    fs::path Lessons() const { return m_root / "lessons"; }

private:
    fs::path m_root;
};

MyFrame* g_frame = nullptr;

// True when the frame shows the loaded lesson: recording ready, its
// waveform above, its first frame's spectrum below.
bool Shown(const MyFrame& frame, int lesson)
{
    const CWorkMemory& memory = *frame.m_workPara;
    return frame.m_lessonIndex == lesson && FrameProbe::IsRecordingReady(frame) &&
           frame.m_canvasPanelUp->m_waveSamples == memory.m_spanSamples.data() &&
           frame.m_canvasPanel->m_displayMode == 1 &&
           frame.m_canvasPanel->m_spectrum == memory.m_restoredDb.data();
}

// Changes the lesson `iterations` times by `change` (given the lesson to go
// to), each until the new lesson is shown.
void MeasureChanges(benchmark::State& state, const std::function<void(MyFrame&, int)>& change)
{
    MyFrame& frame = *g_frame;
    std::vector<double> times;
    wxCommandEvent none;
    for (auto _ : state) {
        const int target = 1 - frame.m_lessonIndex;
        const auto start = std::chrono::steady_clock::now();
        change(frame, target);
        // The load may finish later on the main thread: wait for it.
        while (!Shown(frame, target)) {
            Pump();
        }
        frame.m_canvasPanel->Update();
        frame.m_canvasPanelUp->Update();
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(elapsed.count());
        times.push_back(elapsed.count() * 1e3);
        state.PauseTiming();
        frame.OnStop(none);
        Pump();
        state.ResumeTiming();
    }
    std::sort(times.begin(), times.end());
    state.counters["median_ms"] = times[times.size() / 2];
    state.counters["least_ms"] = times.front();
    state.counters["most_ms"] = times.back();
}

void BM_LessonChange(benchmark::State& state)
{
    MeasureChanges(state, [](MyFrame& frame, int target) { frame.SelectLesson(target); });
}
BENCHMARK(BM_LessonChange)->Iterations(40)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_NextOrPreviousCommand(benchmark::State& state)
{
    MeasureChanges(state, [](MyFrame& frame, int target) {
        wxCommandEvent none;
        if (target == 1) {
            frame.OnNextLesson(none);
        } else {
            frame.OnPrevLesson(none);
        }
    });
}
BENCHMARK(BM_NextOrPreviousCommand)->Iterations(40)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return RunWithToolkit(argc, argv, new MyApp, [&] {
        const Workplace workplace;
        g_frame = MyApp::StartMainFrame();
        FrameProbe::OpenLessonFolder(*g_frame, wxString::FromUTF8(workplace.Lessons().c_str()));
        PumpEvents(100);
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        g_frame->Destroy();
        PumpEvents(50);
        return 0;
    });
}
