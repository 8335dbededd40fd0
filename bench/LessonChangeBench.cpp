// A lesson change inside the program, on the real main frame: from the
// frame's choice of the lesson (SelectLesson, what the next and previous
// lesson commands do before they start the playback) until its recording is
// loaded, the first frame's spectrum drawn below and the waveform shown
// above; and the whole next/previous command, playback start included. Two
// lessons of 10 s at 44.1 kHz, changed back and forth. The clock runs inside
// the program, from the call to the end of the canvases' paint; the key's way
// in and the pixels' way out through the X server are bench_key_to_pixels's.
// Runs on a display:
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
#include "TenSecondLesson.h"
#include "myCanvasPanel.h"

namespace
{

namespace fs = std::filesystem;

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
        WriteTenSecondLesson(Lessons() / "lesson01", 130.0);
        WriteTenSecondLesson(Lessons() / "lesson02", 190.0);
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
