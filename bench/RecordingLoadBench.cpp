// Loading a long recording through the frame: the longest time the window
// goes without handling events (the goal: never over 250 ms) and the pace of
// the whole load, against reading the same file straight through (the goal:
// the disk's pace). The recording is 60 minutes of 44.1 kHz stereo (635 MB),
// written once into the temporary folder and removed at the end; after the
// first read it comes from the page cache. Runs on a display
// (tools/with-xvfb).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include <benchmark/benchmark.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/log.h>

#include "CWavPara.h"
#include "FrameProbe.h"
#include "MyApp.h"
#include "MyFrame.h"

namespace
{

using Clock = std::chrono::steady_clock;

constexpr int kRate = 44100;
constexpr int kSeconds = 3600;
constexpr long long kDataBytes = 2LL * 2 * kRate * kSeconds;

std::filesystem::path BenchFolder()
{
    static const std::filesystem::path folder =
        std::filesystem::temp_directory_path() /
        ("quillaby-load-bench-" + std::to_string(::getpid()));
    return folder;
}

void Put(std::ofstream& out, unsigned value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.put(static_cast<char>((value >> (8 * i)) & 0xff));
}

// The 60-minute file: a tone that changes every second on channel 1, a
// quieter one on channel 2.
const std::string& LongRecording()
{
    static const std::string path = [] {
        std::filesystem::create_directories(BenchFolder());
        const std::string file = (BenchFolder() / "sixty-minutes.wav").string();
        std::ofstream out(file, std::ios::binary);
        out.write("RIFF", 4);
        Put(out, static_cast<unsigned>(36 + kDataBytes), 4);
        out.write("WAVEfmt ", 8);
        Put(out, 16, 4);
        Put(out, 1, 2);
        Put(out, 2, 2);
        Put(out, kRate, 4);
        Put(out, 4 * kRate, 4);
        Put(out, 4, 2);
        Put(out, 16, 2);
        out.write("data", 4);
        Put(out, static_cast<unsigned>(kDataBytes), 4);
        std::vector<int16_t> second(2 * kRate);
        for (int s = 0; s < kSeconds; ++s) {
            const double hz = 100.0 + (s % 40) * 10.0;
            for (int i = 0; i < kRate; ++i) {
                const double phase = 2.0 * M_PI * hz * i / kRate;
                second[2 * i] = static_cast<int16_t>(std::lround(9000.0 * std::sin(phase)));
                second[2 * i + 1] = static_cast<int16_t>(std::lround(3000.0 * std::cos(phase)));
            }
            out.write(reinterpret_cast<const char*>(second.data()),
                      static_cast<std::streamsize>(second.size() * 2));
        }
        return file;
    }();
    return path;
}

// Reading the file front to back in 4 MB pieces, doing nothing with it.
void BM_ReadStraight(benchmark::State& state)
{
    const std::string& path = LongRecording();
    std::vector<char> piece(4 << 20);
    for (auto _ : state) {
        std::FILE* file = std::fopen(path.c_str(), "rb");
        size_t total = 0;
        size_t got = 0;
        while ((got = std::fread(piece.data(), 1, piece.size(), file)) > 0)
            total += got;
        std::fclose(file);
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(state.iterations() * (kDataBytes + 44));
}
BENCHMARK(BM_ReadStraight)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The reader alone: header, extremes over the whole data chunk, analysis block.
void BM_OpenLongRecording(benchmark::State& state)
{
    const std::string& path = LongRecording();
    for (auto _ : state) {
        CWavPara wave;
        if (wave.Open(path) != 0) {
            state.SkipWithError("cannot open the recording");
            break;
        }
        benchmark::DoNotOptimize(wave.m_maxSample);
    }
    state.SetBytesProcessed(state.iterations() * (kDataBytes + 44));
}
BENCHMARK(BM_OpenLongRecording)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// What the user sees: the lesson loader of the frame, with the event loop
// running as it does in the program. longest_gap_ms is the longest time
// between two turns of the loop, the load command's own part included.
// Turns the event loop for `ms` milliseconds.
void Pump(int ms)
{
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < end) {
        wxTheApp->ProcessPendingEvents();
        wxTheApp->Yield(true);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void BM_LoadThroughFrame(benchmark::State& state)
{
    const std::string& path = LongRecording();
    MyFrame* frame = MyApp::StartMainFrame();
    Pump(500); // the window is shown and painted before the timing starts
    double longestGap = 0.0;
    for (auto _ : state) {
        FrameProbe::Lesson(*frame).SetRecording(wxString::FromUTF8(path.c_str()));
        Clock::time_point last = Clock::now();
        FrameProbe::LoadCurrentLesson(*frame);
        bool loading = true;
        while (loading) {
            loading = FrameProbe::IsLoadingRecording(*frame);
            wxTheApp->ProcessPendingEvents();
            wxTheApp->Yield(true);
            const Clock::time_point now = Clock::now();
            longestGap =
                std::max(longestGap, std::chrono::duration<double, std::milli>(now - last).count());
            last = now;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            last = Clock::now();
        }
        if (!FrameProbe::IsRecordingReady(*frame)) {
            state.SkipWithError("the load failed");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * (kDataBytes + 44));
    state.counters["longest_gap_ms"] = longestGap;
    frame->Destroy();
    Pump(200); // gone before the toolkit's clean-up, which would delete its log target
}
BENCHMARK(BM_LoadThroughFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The program's settings and data go to a folder of the run's own.
void UsePrivateUserFolders()
{
    for (const char* kind : {"CONFIG", "DATA", "CACHE"}) {
        const std::filesystem::path folder = BenchFolder() / kind;
        std::filesystem::create_directories(folder);
        ::setenv((std::string("XDG_") + kind + "_HOME").c_str(), folder.c_str(), 1);
    }
}

} // namespace

int main(int argc, char** argv)
{
    UsePrivateUserFolders();
    ::setenv("SDL_AUDIODRIVER", "dummy", 0);
    wxApp::SetInstance(new MyApp);
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "cannot start the toolkit (no display?)\n");
        return 1;
    }
    {
        wxLogNull quiet; // the frame's log panel goes with the frame
        wxEventLoop loop;
        wxEventLoopActivator activate(&loop);
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }
    wxEntryCleanup();
    std::error_code ignored;
    std::filesystem::remove_all(BenchFolder(), ignored);
    return 0;
}
