// The longest stall of the window's thread for actions on a large record and
// a large lesson folder, measured with an event-loop probe: the loop goes
// round (pending events, then the toolkit's) as often as it can, and the
// longest gap between two rounds is the longest time the window could not
// answer. Goal: no stall over 250 ms. Each action runs as the program used to
// do it (on the window's thread) and as it does it now (off it):
//   - the record dialog of a folder with 100,000 attempts over 1,000 lessons;
//   - the listing of a folder of 10,000 lessons, alone and as the main
//     window opens the folder (its first lesson selected).
// Runs on a display:
//   tools/with-xvfb build/bench/bench_stall
// Counters: max_stall_ms (the probe's longest gap); the time is until the
// result is shown whole.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <wx/app.h>
#include <wx/filedlg.h>
#include <wx/log.h>
#include <wx/timer.h>

#include "FrameProbe.h"
#include "GuiTest.h"
#include "HistoryRecorder.h"
#include "HistoryStore.h"
#include "LessonFolder.h"
#include "LessonListing.h"
#include "MyApp.h"
#include "MyFrame.h"
#include "RecordDialog.h"

namespace
{

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kLessons = 1000;
constexpr int kAttemptsPerLesson = 100;
constexpr int kFolderLessons = 10000;

// A private folder with a record of 100,000 attempts and a folder of 10,000 lessons.
class Workplace
{
public:
    Workplace()
    {
        std::string pattern = (fs::temp_directory_path() / "quillaby-stall-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            std::exit(1);
        }
        m_root = pattern;
        MakeRecord();
        fs::create_directories(Lessons());
        for (int i = 1; i <= kFolderLessons; ++i) {
            const std::string stem = (Lessons() / ("lesson" + std::to_string(i))).string();
            std::ofstream(stem + ".ScrTrn") << "Lesson " << i << ".\n";
            std::ofstream(stem + ".wav") << "RIFF";
        }
    }
    ~Workplace()
    {
        std::error_code ignored;
        fs::remove_all(m_root, ignored);
    }

    std::string Record() const { return (m_root / "history.sqlite").string(); }
    fs::path Lessons() const { return m_root / "lessons"; }

private:
    void MakeRecord() const
    {
        {
            HistoryStore store(Record()); // the schema, as the program makes it
            Attempt first;
            first.lessonFolder = "/elsewhere";
            first.checkedAt = IsoUtcNow();
            first.kind = "dictation";
            store.Record(first);
        }
        sqlite3* db = nullptr;
        sqlite3_open(Record().c_str(), &db);
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db,
                           "INSERT INTO attempts (lesson_folder, lesson_name, checked_at, kind,"
                           " score, typed, detail) VALUES ('/lessons', ?1, ?2, 'dictation', ?3,"
                           " 'this is what the learner typed for the lesson', ?4)",
                           -1, &insert, nullptr);
        std::string detail = "{\"words\":[";
        for (int w = 0; w < 8; ++w)
            detail += std::string(w ? "," : "") +
                      "{\"script\":\"word\",\"typed\":\"word\",\"mark\":\"correct\"}";
        detail += "],\"extra\":[]}";
        for (int i = 0; i < kLessons * kAttemptsPerLesson; ++i) {
            const std::string name = "lesson" + std::to_string(i % kLessons + 1);
            const std::string at = IsoUtcTime(1714555800000LL + 60000LL * i);
            sqlite3_bind_text(insert, 1, name.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 2, at.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_double(insert, 3, i % 101);
            sqlite3_bind_text(insert, 4, detail.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }

    fs::path m_root;
};

Workplace* g_workplace = nullptr;

// Goes round the event loop until `done`, `start` running in the first
// round; returns the longest round in milliseconds.
double LongestRound(const std::function<void()>& start, const std::function<bool()>& done)
{
    double longest = 0.0;
    bool started = false;
    for (int rounds = 0; !(started && done()); ++rounds) {
        const auto begin = Clock::now();
        if (!started) {
            start();
            started = true;
        }
        wxTheApp->ProcessPendingEvents();
        wxTheApp->Yield(true);
        wxLog::FlushActive();
        longest = std::max(longest,
                           std::chrono::duration<double, std::milli>(Clock::now() - begin).count());
    }
    return longest;
}

// Runs `action` once per iteration and reports its longest stall and time.
void Measure(benchmark::State& state,
             const std::function<std::function<bool()>(wxWindow*&)>& action)
{
    double worst = 0.0;
    for (auto _ : state) {
        wxWindow* shown = nullptr;
        std::function<bool()> done;
        const auto begin = Clock::now();
        const double stall = LongestRound([&] { done = action(shown); }, [&] { return done(); });
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - begin).count());
        worst = std::max(worst, stall);
        if (shown != nullptr)
            shown->Destroy();
        wxTheApp->ProcessPendingEvents();
    }
    state.counters["max_stall_ms"] = worst;
}

// The record dialog as it was opened: the whole record read off the window's
// thread, then handed over and shown whole.
void BM_RecordDialogWhole(benchmark::State& state)
{
    HistoryRecorder recorder(std::make_unique<HistoryStore>(g_workplace->Record()));
    wxEvtHandler owner;
    Measure(state, [&](wxWindow*& shown) {
        auto ready = std::make_shared<bool>(false);
        wxWindow** slot = &shown; // there until ready
        recorder.Post([&owner, ready, slot](HistoryStore& store) {
            auto lessons = store.Lessons("/lessons", "dictation");
            auto attempts = store.Attempts("/lessons");
            owner.CallAfter([ready, slot, lessons, attempts] {
                auto* dialog = new RecordDialog(nullptr, *lessons, *attempts);
                dialog->Show();
                *slot = dialog;
                *ready = true;
            });
        });
        return [ready] { return *ready; };
    });
}
BENCHMARK(BM_RecordDialogWhole)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// The record dialog as it opens now: at once, its lessons read in pages.
void BM_RecordDialogPaged(benchmark::State& state)
{
    HistoryRecorder recorder(std::make_unique<HistoryStore>(g_workplace->Record()));
    wxEvtHandler owner;
    Measure(state, [&](wxWindow*& shown) {
        auto* dialog =
            new RecordDialog(nullptr, RecordDialog::RecordExporter(recorder, owner, "/lessons"));
        dialog->LoadPages(recorder, owner, "/lessons", "dictation");
        dialog->Show();
        shown = dialog;
        return [dialog] { return !dialog->IsLoading(); };
    });
}
BENCHMARK(BM_RecordDialogPaged)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// A folder of 10,000 lessons listed on the window's thread, as it was.
void BM_FolderListingInWindow(benchmark::State& state)
{
    const wxString folder = wxString::FromUTF8(g_workplace->Lessons().string());
    Measure(state, [&](wxWindow*&) {
        const size_t count = LessonFolder(folder).ListLessons().size();
        return [count] { return count > 0; };
    });
}
BENCHMARK(BM_FolderListingInWindow)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same listing on a thread of its own, handed back when ready.
void BM_FolderListingOffWindow(benchmark::State& state)
{
    const wxString folder = wxString::FromUTF8(g_workplace->Lessons().string());
    std::unique_ptr<LessonListing> listing;
    wxEvtHandler owner;
    Measure(state, [&](wxWindow*&) {
        auto count = std::make_shared<size_t>(0);
        listing = std::make_unique<LessonListing>(folder, [&owner, count](wxArrayString lessons) {
            const size_t n = lessons.size();
            owner.CallAfter([count, n] { *count = n; });
        });
        return [count] { return *count > 0; };
    });
    listing.reset();
}
BENCHMARK(BM_FolderListingOffWindow)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// The folder opened by the real main window, until its list is filled and
// its first lesson selected.
void BM_FolderOpenInFrame(benchmark::State& state)
{
    const wxString folder = wxString::FromUTF8(g_workplace->Lessons().string());
    MyFrame* frame = MyApp::StartMainFrame();
    PumpEvents(200);
    Measure(state, [&](wxWindow*&) {
        frame->m_lessonList.clear();
        FrameProbe::OpenLessonFolder(*frame, folder);
        return [frame] {
            return !FrameProbe::IsListingFolder(*frame) &&
                   frame->m_lessonList.size() == static_cast<size_t>(kFolderLessons);
        };
    });
    frame->Destroy();
    PumpEvents(50);
}
BENCHMARK(BM_FolderOpenInFrame)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// The import's file chooser: made and shown modal for a second, then closed,
// with a 5 ms timer as the probe (its ticks go on in the dialog's loop). The
// first gap covers making and mapping the dialog. Arguments: the folder
// (0: an empty one, 1: the folder of 10,000 lessons) and the filter (0: the
// import's audio patterns, 1: every file).
void BM_FileChooserOpen(benchmark::State& state)
{
    const std::string empty = (g_workplace->Lessons().parent_path() / "empty").string();
    std::filesystem::create_directories(empty);
    const wxString folder =
        wxString::FromUTF8(state.range(0) == 0 ? empty : g_workplace->Lessons().string());
    const wxString wildcard =
        state.range(1) == 0
            ? wxString::FromUTF8("音声ファイル|*.wav;*.WAV;*.mp3;*.MP3;*.flac;*.FLAC;*.ogg;*.OGG;"
                                 "*.oga;*.opus;*.aif;*.aiff;*.AIF;*.AIFF;*.au;*.caf;*.w64|"
                                 "すべてのファイル|*")
            : wxString("*");
    double worst = 0.0;
    for (auto _ : state) {
        auto last = Clock::now();
        double longest = 0.0;
        wxTimer probe;
        probe.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            const auto now = Clock::now();
            longest =
                std::max(longest, std::chrono::duration<double, std::milli>(now - last).count());
            last = now;
        });
        const auto begin = Clock::now();
        wxFileDialog dialog(nullptr, "import", folder, wxEmptyString, wildcard,
                            wxFD_OPEN | wxFD_FILE_MUST_EXIST);
        wxTimer close;
        close.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { dialog.EndModal(wxID_CANCEL); });
        close.StartOnce(1000);
        probe.Start(5);
        last = Clock::now();
        longest = std::chrono::duration<double, std::milli>(last - begin).count();
        dialog.ShowModal();
        probe.Stop();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - begin).count());
        worst = std::max(worst, longest);
    }
    state.counters["max_stall_ms"] = worst;
}
BENCHMARK(BM_FileChooserOpen)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// A wxApp that only runs the toolkit.
class BenchApp : public wxApp
{
public:
    bool OnInit() override { return true; }
};

} // namespace

int main(int argc, char** argv)
{
    return RunWithToolkit(argc, argv, new BenchApp, [&] {
        const Workplace workplace;
        g_workplace = const_cast<Workplace*>(&workplace);
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        g_workplace = nullptr;
        return 0;
    });
}
