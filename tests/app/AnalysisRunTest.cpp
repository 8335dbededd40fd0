// The whole-recording analysis run on the real frame with its real worker.
#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/filename.h>
#include <wx/progdlg.h>
#include <wx/weakref.h>

#include "CWorkMemory.h"
#include "CommandIds.h"
#include "FrameProbe.h"
#include "FrameTestSupport.h"
#include "GuiTest.h"
#include "MyApp.h"
#include "MyFrame.h"
#include "MyWorkerThread.h"
#include "WxText.h"
#include "myCanvasPanel.h"

namespace
{

const wxString kStarted = U8("時間-周波数表示処理を開始しました。");
const wxString kInterrupted = U8("時間-周波数表示処理を中断しました。");
const wxString kFinished = U8("時間-周波数表示処理を終了しました。");

// Whether another thread could take the application's analysis lock now (the
// main thread could always take it again: it is recursive).
bool AnalysisLockIsFree()
{
    wxCriticalSection& lock = static_cast<MyApp*>(wxApp::GetInstance())->m_analysisLock;
    bool free = false;
    std::thread probe([&free, &lock] {
        free = lock.TryEnter();
        if (free)
            lock.Leave();
    });
    probe.join();
    return free;
}

// The texts logged from the start message on.
std::vector<wxString> RunLog(const MyFrame& frame)
{
    std::vector<wxString> log = LogTexts(frame);
    log.erase(log.begin(), std::find(log.begin(), log.end(), kStarted));
    return log;
}

void PressCancel(wxProgressDialog& dialog)
{
    auto* button = wxDynamicCast(dialog.FindWindow(wxID_CANCEL), wxButton);
    ASSERT_NE(button, nullptr);
    wxCommandEvent click(wxEVT_BUTTON, wxID_CANCEL);
    click.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(click);
}

} // namespace

TEST(AnalysisProgress, ValueIsTheFinishedShareOfTheFramesTruncated)
{
    struct Case {
        int frame, frames, value;
    };
    const Case cases[] = {
        {0, 1, 0},      {0, 853, 0},    {8, 853, 0},    {9, 853, 1},
        {852, 853, 99}, {426, 853, 49}, {427, 853, 50}, {0, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MyWorkerThread::ProgressValue(c.frame, c.frames), c.value)
            << c.frame << " of " << c.frames;
}

TEST(AnalysisProgress, EveryValueOfA853FrameRunRisesOneStepAtATime)
{
    std::vector<int> values;
    for (int i = 0; i < 853; ++i)
        values.push_back(MyWorkerThread::ProgressValue(i, 853));
    EXPECT_EQ(std::count(values.begin(), values.end(), 0), 9);
    EXPECT_EQ(values.back(), 99);
    for (std::size_t i = 1; i < values.size(); ++i)
        EXPECT_LE(values[i] - values[i - 1], 1) << "frame " << i;
}

// A frame with a loaded recording and a recorder of the worker's reports.
class WholeRecordingRun : public testing::Test
{
protected:
    void Load(int frames, int rate = 16000)
    {
        const int frameSize = rate < 22050 ? 2048 : 4096;
        m_recording = std::make_unique<TempRecording>(
            TempRecording::SamplesForFrames(frames, frameSize), rate);
        m_frame = MyApp::StartMainFrame();
        LoadRecording(*m_frame, *m_recording);
        ASSERT_TRUE(FrameProbe::IsRecordingReady(*m_frame));
        ASSERT_EQ(m_frame->m_workPara->m_repeatTimes, frames);
        // Bound handlers run before the frame's own table; Skip passes the
        // report on to it.
        m_frame->Bind(
            wxEVT_MENU,
            [this](wxCommandEvent& event) {
                m_reports.push_back(event.GetInt());
                event.Skip();
            },
            ID_ANALYSIS_PROGRESS);
    }

    void TearDown() override
    {
        if (m_frame) {
            m_frame->Destroy();
            PumpEvents(50);
        }
    }

    // From the canvas command, as the user starts it.
    void Start() { m_frame->ProcStartTimeFreq(); }
    // The run alone, without the application lock, for the tests that hold
    // the cancel lock meanwhile (the frame never takes the two in that order).
    void StartRun() { m_frame->StartAnalysisRun(); }

    bool RunEnded() { return !FrameProbe::IsAnalysisRunning(*m_frame); }

    wxWeakRef<MyFrame> m_frame;
    std::unique_ptr<TempRecording> m_recording;
    std::vector<int> m_reports;
};

TEST_F(WholeRecordingRun, SingleFrameReportsZeroThenEnd)
{
    Load(1);
    Start();
    ASSERT_TRUE(PumpUntil([this] { return RunEnded(); }, 20000));
    EXPECT_EQ(m_reports, (std::vector<int>{0, -1}));
    EXPECT_EQ(m_frame->m_canvasPanel->m_tfFrames, 1);
}

TEST_F(WholeRecordingRun, CompletedRunShowsTheImageAndPlays)
{
    const int frames = 37;
    Load(frames);
    EXPECT_EQ(m_frame->m_canvasPanel->m_displayMode, 1);
    Start();
    EXPECT_TRUE(FrameProbe::IsAnalysisRunning(*m_frame));
    ASSERT_NE(m_frame->m_dlgProgress, nullptr);
    EXPECT_EQ(m_frame->m_dlgProgress->GetTitle(), "Status dialog");
    EXPECT_EQ(m_frame->m_dlgProgress->GetRange(), 100);
    EXPECT_EQ(m_frame->m_dlgProgress->GetParent(), m_frame.get());
    EXPECT_FALSE(AnalysisLockIsFree());
    ASSERT_TRUE(PumpUntil([this] { return RunEnded(); }, 60000));

    std::vector<int> expected;
    for (int i = 0; i < frames; ++i)
        expected.push_back(100 * i / frames);
    expected.push_back(-1);
    EXPECT_EQ(m_reports, expected);

    EXPECT_EQ(RunLog(*m_frame), (std::vector<wxString>{kStarted, kFinished}));
    EXPECT_EQ(m_frame->m_dlgProgress, nullptr);
    const myCanvasPanel& lower = *m_frame->m_canvasPanel;
    EXPECT_EQ(lower.m_displayMode, 2);
    EXPECT_EQ(lower.m_shownResult, 2);
    EXPECT_EQ(lower.m_tfData, m_frame->m_workPara->m_restoredDbMap.data());
    EXPECT_EQ(lower.m_tfFrames, frames);
    EXPECT_EQ(lower.m_pitchTrack, m_frame->m_workPara->m_pitchTrack.data());
    EXPECT_EQ(lower.m_pitchCount, frames);
    // The voiced test sound has a pitch near 150-170 Hz somewhere.
    const WorkArray& pitch = m_frame->m_workPara->m_pitchTrack;
    EXPECT_TRUE(std::any_of(pitch.begin(), pitch.end(),
                            [](double hz) { return hz > 100.0 && hz < 200.0; }));
    EXPECT_TRUE(m_frame->m_refreshTimer->IsRunning()) << "the range did not start playing";
    EXPECT_TRUE(AnalysisLockIsFree());
}

// The working memory keeps its arrays between loads and grows them for a
// longer recording; the canvases must then hold nothing of the old arrays.
TEST_F(WholeRecordingRun, LongerLessonAfterARunLeavesTheCanvasesNoOldArrays)
{
    Load(12);
    Start();
    ASSERT_TRUE(PumpUntil([this] { return RunEnded(); }, 20000));
    ASSERT_EQ(m_frame->m_canvasPanel->m_displayMode, 2);
    const double* oldMap = m_frame->m_workPara->m_restoredDbMap.data();

    const TempRecording longer(TempRecording::SamplesForFrames(60), 16000);
    LoadRecording(*m_frame, longer);
    ASSERT_TRUE(FrameProbe::IsRecordingReady(*m_frame));
    const CWorkMemory& memory = *m_frame->m_workPara;
    ASSERT_EQ(memory.m_repeatTimes, 60);
    ASSERT_NE(memory.m_restoredDbMap.data(), oldMap) << "the maps were expected to grow";
    const myCanvasPanel& lower = *m_frame->m_canvasPanel;
    EXPECT_EQ(lower.m_displayMode, 1);
    EXPECT_EQ(lower.m_tfData, nullptr);
    EXPECT_EQ(lower.m_pitchTrack, nullptr);
    EXPECT_EQ(lower.m_powerTrack, nullptr);
    EXPECT_EQ(m_frame->m_canvasPanelUp->m_waveSamples, memory.m_spanSamples.data());
    EXPECT_EQ(lower.m_spectrum, memory.m_restoredDb.data());

    m_reports.clear();
    Start();
    ASSERT_TRUE(PumpUntil([this] { return RunEnded(); }, 60000));
    EXPECT_EQ(lower.m_tfData, memory.m_restoredDbMap.data());
    EXPECT_EQ(lower.m_tfFrames, 60);
}

// The longest run: 10 s at 44.1 kHz.
constexpr int kLongRun = 853;

// Cancel pressed at once: the first report finds it and the worker, which
// looks at the flag before every frame, computes nothing more. The worker is
// held at its first look until the report has been handled, so the test does
// not depend on how fast the two threads run.
TEST_F(WholeRecordingRun, CancelPressedAtOnceStopsTheRunAndKeepsTheSpectrum)
{
    Load(kLongRun, 44100);
    const WorkArray mapBefore = m_frame->m_workPara->m_restoredDbMap;
    {
        const wxCriticalSectionLocker hold(m_frame->m_cancelLock);
        StartRun();
        ASSERT_NE(m_frame->m_dlgProgress, nullptr);
        PressCancel(*m_frame->m_dlgProgress);
        wxCommandEvent firstReport(wxEVT_MENU, ID_ANALYSIS_PROGRESS);
        firstReport.SetInt(0);
        m_frame->ProcessWindowEvent(firstReport);
        EXPECT_TRUE(m_frame->IsAnalysisCancelled());
    }
    ASSERT_TRUE(PumpUntil([this] { return RunEnded(); }, 60000));

    EXPECT_EQ(m_reports, (std::vector<int>{0, -1}));
    EXPECT_EQ(FrameProbe::Analysis(*m_frame).FramesComputed(), 0);
    EXPECT_EQ(RunLog(*m_frame), (std::vector<wxString>{kStarted, kInterrupted}));
    EXPECT_EQ(m_frame->m_dlgProgress, nullptr);
    EXPECT_EQ(m_frame->m_canvasPanel->m_displayMode, 1);
    EXPECT_EQ(m_frame->m_workPara->m_restoredDbMap, mapBefore);
    EXPECT_FALSE(m_frame->m_refreshTimer->IsRunning());
}

// Cancel pressed while the worker computes: the run ends early with the
// interrupted message, every computed frame reported once.
TEST_F(WholeRecordingRun, CancelDuringTheRunEndsItWithEveryFrameReported)
{
    Load(kLongRun, 44100);
    Start();
    ASSERT_TRUE(PumpUntil([this] { return !m_reports.empty(); }, 20000));
    if (m_frame->m_dlgProgress != nullptr)
        PressCancel(*m_frame->m_dlgProgress);
    ASSERT_TRUE(PumpUntil([this] { return RunEnded(); }, 60000));

    const int computed = FrameProbe::Analysis(*m_frame).FramesComputed();
    ASSERT_FALSE(m_reports.empty());
    EXPECT_EQ(m_reports.back(), -1);
    EXPECT_EQ(static_cast<int>(m_reports.size()) - 1, computed);
    // However fast the worker was, the run either finished or was cut short;
    // the log and the display say which.
    if (computed < kLongRun) {
        EXPECT_EQ(RunLog(*m_frame), (std::vector<wxString>{kStarted, kInterrupted}));
        EXPECT_EQ(m_frame->m_canvasPanel->m_displayMode, 1);
    }
    EXPECT_TRUE(AnalysisLockIsFree());
}

// Before any load, and after a load that failed (when the memory and the
// canvases must not be taken for the new recording's), nothing is analysed.
TEST_F(WholeRecordingRun, RefusedWithoutALoadedRecording)
{
    for (const bool afterFailedLoad : {false, true}) {
        SCOPED_TRACE(afterFailedLoad ? "after a failed load" : "before any load");
        if (afterFailedLoad) {
            Load(3);
            FrameProbe::Lesson(*m_frame).SetRecording(
                wxFileName(m_recording->Path()).GetPathWithSep() + "gone.wav");
            FrameProbe::LoadCurrentLesson(*m_frame);
            ASSERT_FALSE(FrameProbe::IsRecordingReady(*m_frame));
        } else {
            m_frame = MyApp::StartMainFrame();
        }
        PumpEvents(20);
        const std::size_t before = LogTexts(*m_frame).size();
        m_frame->ProcStartTimeFreq();
        EXPECT_FALSE(FrameProbe::IsAnalysisRunning(*m_frame));
        EXPECT_EQ(m_frame->m_dlgProgress, nullptr);
        PumpEvents(20);
        const std::vector<wxString> log = LogTexts(*m_frame);
        ASSERT_EQ(log.size(), before + 1);
        EXPECT_NE(log.back().Find(U8("時間-周波数表示処理を開始できません")), wxNOT_FOUND);
        EXPECT_TRUE(AnalysisLockIsFree());
        m_frame->Destroy();
        PumpEvents(20);
    }
}

// The frame goes away while its worker is computing: by its close box (the
// window manager can close it behind the modal dialog) or destroyed outright
// with reports still queued. The frame's destruction must stop the worker's
// use of its memory before the memory is freed (a memory-checker build shows
// any use after it), reports reaching the closing frame must do nothing, and
// the dialog and the lock must go with the frame.
TEST_F(WholeRecordingRun, FrameGoesAwayDuringTheRun)
{
    struct Case {
        const char* name;
        bool closeBox;
    };
    for (const Case c : {Case{"close box", true}, Case{"destroyed with queued reports", false}}) {
        SCOPED_TRACE(c.name);
        m_reports.clear();
        Load(kLongRun, 44100);
        {
            // The worker waits at its first look at the cancel flag until the
            // dialog is up, so it is computing when the frame goes.
            const wxCriticalSectionLocker hold(m_frame->m_cancelLock);
            StartRun();
            PumpEvents(100);
        }
        if (c.closeBox) {
            m_frame->Close(true);
        } else {
            // Reports pile up in the frame's queue, none handled: the
            // worker's first one is waiting when the frame goes.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (!wxTheApp->HasPendingEvents() && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ASSERT_TRUE(wxTheApp->HasPendingEvents()) << "no report came";
            m_frame->Destroy();
        }
        ASSERT_TRUE(PumpUntil([this] { return !m_frame; }, 20000)) << "the frame stayed";
        EXPECT_EQ(std::count(m_reports.begin(), m_reports.end(), -1), 0);
        PumpEvents(2 * MyWorkerThread::kEndPauseMs);
        EXPECT_TRUE(AnalysisLockIsFree());
        EXPECT_EQ(wxTopLevelWindows.GetCount(), 0u) << "a window stayed";
    }
}

// Nothing else may use the working memory while the worker writes it: a load
// or a play asked for by anything during the run is refused.
TEST_F(WholeRecordingRun, LoadAndPlayAreRefusedWhileTheRunGoesOn)
{
    Load(kLongRun, 44100);
    Start();
    ASSERT_TRUE(PumpUntil([this] { return !m_reports.empty(); }, 20000));
    if (!RunEnded()) {
        const CWavPara* recording = m_frame->m_wavePara.get();
        FrameProbe::LoadCurrentLesson(*m_frame);
        EXPECT_EQ(m_frame->m_wavePara.get(), recording);
        EXPECT_EQ(LogTexts(*m_frame).back(),
                  wxString::FromUTF8("時間-周波数表示処理の実行中は読み込めません。"));
        wxCommandEvent none;
        m_frame->PlayRange(none);
        EXPECT_FALSE(m_frame->m_refreshTimer->IsRunning());
        if (m_frame->m_dlgProgress != nullptr)
            PressCancel(*m_frame->m_dlgProgress);
    }
    ASSERT_TRUE(PumpUntil([this] { return RunEnded(); }, 60000));
    EXPECT_TRUE(AnalysisLockIsFree());
}

TEST_F(WholeRecordingRun, AResizeDuringTheRunIsDrawnOnlyOnceTheRunHasEnded)
{
    Load(kLongRun, 44100);
    const wxBitmap* upper = m_frame->m_canvasPanelUp->m_camvasBitmap.get();
    const wxBitmap* lower = m_frame->m_canvasPanel->m_camvasBitmap.get();
    {
        // The worker waits at its first look at the cancel flag: the run
        // lasts while the resize settles.
        const wxCriticalSectionLocker hold(m_frame->m_cancelLock);
        StartRun();
        m_frame->SetSize(m_frame->GetSize() + wxSize(160, 80));
        PumpEvents(4 * myCanvasPanel::kResizeSettleMs);
        ASSERT_FALSE(RunEnded());
        // While the worker writes the working memory no canvas may read it.
        EXPECT_EQ(m_frame->m_canvasPanelUp->m_camvasBitmap.get(), upper);
        EXPECT_EQ(m_frame->m_canvasPanel->m_camvasBitmap.get(), lower);
    }
    ASSERT_TRUE(PumpUntil([this] { return RunEnded(); }, 60000));
    EXPECT_TRUE(PumpUntil(
        [this] {
            return !m_frame->m_canvasPanelUp->IsSizeChanged() &&
                   !m_frame->m_canvasPanel->IsSizeChanged();
        },
        3000));
}
