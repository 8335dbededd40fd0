// The whole-recording analysis run and the pitch tracks drawn over its image.
#include "MyFrame.h"

#include <memory>
#include <utility>

#include <wx/app.h>
#include <wx/log.h>
#include <wx/progdlg.h>

#include "AnalysisRunLink.h"
#include "CWavPara.h"
#include "CWorkMemory.h"
#include "MyWorkerThread.h"
#include "PitchTracks.h"
#include "ProgressDialogs.h"
#include "SpanAnalysis.h"
#include "WxText.h"
#include "myCanvasPanel.h"

namespace
{

const char* const kRunStarted = "時間-周波数表示処理を開始しました。";
const char* const kRunInterrupted = "時間-周波数表示処理を中断しました。";
const char* const kRunFinished = "時間-周波数表示処理を終了しました。";

} // namespace

void MyFrame::StartAnalysisRun()
{
    m_canvasPanelUp->RedrawWaveIfResized();
    m_canvasPanel->RedrawDisplayIfResized();
    wxLogMessage("%s", U8(kRunStarted));

    auto link = std::make_shared<AnalysisRunLink>(this);
    auto worker =
        std::make_unique<MyWorkerThread>(link, m_workPara.get(), m_wavePara->m_noiseParameter);
    if (worker->Create() != wxTHREAD_NO_ERROR) {
        wxLogError("Can't create thread!");
        m_analysisRun.End(); // nothing runs, so nothing may stay locked
        return;
    }

    ProgressDialogs::Open(m_dlgProgress, "Status dialog",
                          "Wait until the calculation terminates or press [Cancel]", 100, this,
                          wxPD_ELAPSED_TIME | wxPD_ESTIMATED_TIME | wxPD_REMAINING_TIME);

    m_analysisCancelled = false; // the worker is not running yet
    if (worker->Run() != wxTHREAD_NO_ERROR) {
        ProgressDialogs::Close(m_dlgProgress);
        wxLogError("Can't create thread!");
        m_analysisRun.End();
        return;
    }
    m_analysisRun.Begin(std::move(link), std::move(worker));
}

bool MyFrame::IsAnalysisCancelled()
{
    const wxCriticalSectionLocker lock(m_cancelLock);
    return m_analysisCancelled;
}

void MyFrame::OnAnalysisProgress(wxCommandEvent& event)
{
    // Reports of a run that has ended, or that reach a frame on its way out
    // (closed, waiting to be deleted), have nothing left to act on; the
    // frame's destruction ends the run.
    if (!m_analysisRun.IsActive() || IsBeingDeleted() || wxTheApp->IsScheduledForDestruction(this))
        return;
    const int value = event.GetInt();
    if (m_progress.IsUpdating()) {
        // The dialog's update let this report through; handle the end after
        // the update has returned, and drop an intermediate value.
        if (value < 0)
            wxQueueEvent(this, event.Clone());
        return;
    }
    if (value >= 0) {
        if (m_dlgProgress == nullptr)
            return;
        if (!m_progress.Update(*m_dlgProgress, value)) {
            const wxCriticalSectionLocker lock(m_cancelLock);
            m_analysisCancelled = true;
        }
        return;
    }

    ProgressDialogs::Close(m_dlgProgress);
    wxCommandEvent none;
    if (IsAnalysisCancelled()) {
        wxLogMessage("%s", U8(kRunInterrupted));
        m_analysisRun.End();
        OnStop(none);
        return;
    }

    CWorkMemory& memory = *m_workPara;
    const CWavPara& wave = *m_wavePara;
    FinishSpanAnalysis(memory);
    m_canvasPanel->DrawFrequencyScale(wave.m_sampleFreq, wave.m_lowFreq, wave.m_highFreq);
    m_canvasPanel->DrawTimeFrequency(memory.m_restoredDbMap.data(), memory.m_repeatTimes,
                                     memory.m_ssftSize / 2, wave.m_sampleFreq, memory.m_interval,
                                     wave.m_lowFreq, wave.m_highFreq, wave.m_dbLow, wave.m_dbHigh);
    m_canvasPanel->MarkResultShown();
    ComputePitchTracks(m_workPara.get(), m_canvasPanel);
    // The plain dB map was the tracks' input and nothing in the window reads
    // it again: its pages go back to the system (14 MB for 10 s).
    ReleasePages(memory.m_powerDbMap);
    m_canvasPanel->Refresh(true);
    m_canvasPanel->Update();
    wxLogMessage("%s", U8(kRunFinished));
    m_analysisRun.End();
    PlayRange(none);
}

void MyFrame::ComputePitchTracks(CWorkMemory* memory, myCanvasPanel* canvas)
{
    if (memory == nullptr || canvas == nullptr || canvas->m_displayMode != 2 || !m_wavePara)
        return;
    wxCommandEvent none;
    OnStop(none);
    ComputeTracks(*memory, m_wavePara->m_sampleFreq);
    canvas->DrawPitchOverlay(memory->m_pitchTrack.data(), memory->m_repeatTimes, 800.0, 0.0,
                             memory->m_pitchLevelTrack.data(), memory->m_powerTrack.data(),
                             memory->m_harmonicPowerTrack.data());
}
