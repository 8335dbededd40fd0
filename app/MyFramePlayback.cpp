#include "MyFrame.h"

#include <algorithm>

#include <wx/choice.h>
#include <wx/log.h>
#include <wx/utils.h>

#include "AnalysisParameters.h"
#include "CSound.h"
#include "CWavPara.h"
#include "CWorkMemory.h"
#include "PlaybackTicker.h"
#include "WaveImage.h"
#include "myCanvasPanel.h"

namespace
{

constexpr int kListeningMode = 1;
constexpr int kLowestPlayableFreq = 16000;
constexpr int kLargestFollowedFrame = 4096;

bool IsListeningMode(const MyFrame& frame)
{
    return frame.m_hearingOrDictChoice->GetSelection() == kListeningMode;
}

// Rebuilds both pictures if the window has been resized since they were drawn.
void RefreshDisplay(MyFrame& frame)
{
    frame.m_canvasPanelUp->RedrawWaveIfResized();
    frame.m_canvasPanel->RedrawDisplayIfResized();
}

void RepaintNow(wxWindow& window)
{
    window.Refresh(true);
    window.Update();
}

PlaybackTicker CurrentTicker(const MyFrame& frame)
{
    PlaybackTicker ticker;
    ticker.remainMs = frame.m_playRemainMs;
    ticker.cursorPos = frame.m_playCursorPos;
    ticker.cursorStep = frame.m_playCursorStep;
    return ticker;
}

void StoreTicker(MyFrame& frame, const PlaybackTicker& ticker)
{
    frame.m_playRemainMs = ticker.remainMs;
    frame.m_playCursorPos = ticker.cursorPos;
    frame.m_playCursorStep = ticker.cursorStep;
}

// The playback range may only cover the analysed span: the sound is cut from
// the analysis block and the cursor is drawn over the span's waveform.
void LimitRangeToSpan(myCanvasPanel& canvas, int spanLength)
{
    canvas.m_playStart = std::clamp(canvas.m_playStart, 0, std::max(spanLength, 0));
    canvas.m_playLength = std::clamp(canvas.m_playLength, 0, spanLength - canvas.m_playStart);
}

} // namespace

void MyFrame::OnPlay(wxCommandEvent& event)
{
    PlayRange(event);
}

void MyFrame::PlayRange(wxCommandEvent&)
{
    if (RefuseWhileLoading())
        return;
    // While a run is in progress its worker owns the working memory.
    if (!m_wavePara || !m_recordingReady || IsAnalysisRunning())
        return;
    LimitRangeToSpan(*m_canvasPanelUp, m_workPara->m_executionSize);
    const int length = m_canvasPanelUp->m_playLength;
    const int sampleFreq = m_wavePara->m_sampleFreq;
    if (length < 1 || sampleFreq < kLowestPlayableFreq)
        return;

    wxCommandEvent none;
    OnStop(none);
    if (IsListeningMode(*this) && m_scriptShown) {
        m_scriptShown = false;
        ProcHideScript();
    }
    RefreshDisplay(*this);

    wxBusyCursor busy;
    m_sound = std::make_unique<CSound>();
    const bool imageMade = MakeWaveImage(*m_sound);

    m_refreshTimer->Stop();
    StoreTicker(*this, PlaybackTicker::Start(m_canvasPanelUp->m_playStart, length, sampleFreq));
    m_refreshTimer->Start(PlaybackTicker::kTickMs, wxTIMER_CONTINUOUS);
    m_refreshTimerStreamPlay->Start(PlaybackTicker::EndTimerMs(length, sampleFreq),
                                    wxTIMER_CONTINUOUS);

    // Without sound the cursor and the end timer still run as if it played.
    if (imageMade && m_sound->IsOk())
        m_sound->Play();
}

bool MyFrame::MakeWaveImage(CSound& sound)
{
    const int start = m_canvasPanelUp->m_playStart;
    const int length = m_canvasPanelUp->m_playLength;
    if (2 * length <= 0)
        return false;
    if (!m_wavePara->FillPlaySamples()) {
        wxLogMessage("Something Wrong, not found file descriptor. please restart this app.");
        return false;
    }
    const std::vector<int16_t>& samples = m_wavePara->m_playSamples;
    if (start < 0 || static_cast<std::size_t>(start) + length > samples.size())
        return false;
    const std::vector<uint8_t> image = BuildWaveImage(
        samples.data() + start, length, m_wavePara->m_sampleFreq, m_wavePara->m_quantBit);
    return sound.Create(image.size(), image.data());
}

void MyFrame::OnStop(wxCommandEvent&)
{
    if (IsListeningMode(*this) && !m_scriptShown) {
        m_scriptShown = true;
        ProcShowScript();
    }
    RefreshDisplay(*this);
    m_refreshTimerStreamPlay->Stop();
    m_refreshTimer->Stop();
    m_canvasPanelUp->RestorePlayCursorColumn();
    RepaintNow(*m_canvasPanelUp);
    StoreTicker(*this, PlaybackTicker{});
    CSound::Stop();
}

void MyFrame::OnPlaybackTick(wxTimerEvent&)
{
    PlaybackTicker ticker = CurrentTicker(*this);
    const int rangeEnd = m_canvasPanelUp->m_playStart + m_canvasPanelUp->m_playLength;
    const PlaybackTicker::Tick tick = ticker.Advance(rangeEnd);
    // The last tick draws and analyses where the cursor went before the
    // bookkeeping goes back to zero.
    m_playCursorPos = tick.cursorPos;
    if (tick.drawCursor) {
        m_canvasPanelUp->DrawPlayCursor(m_playCursorPos);
        RunPlaybackAnalysis();
    }
    StoreTicker(*this, ticker);
    if (tick.finished) {
        m_refreshTimer->Stop();
        m_canvasPanelUp->RestorePlayCursorColumn();
        RepaintNow(*m_canvasPanelUp);
    }
}

void MyFrame::OnPlaybackEnd(wxTimerEvent&)
{
    wxCommandEvent none;
    OnStop(none);
    if (IsListeningMode(*this)) {
        m_scriptShown = true;
        ProcShowScript();
    }
}

// The spectrum under the cursor, while the lower canvas shows a single
// spectrum and the whole frame still lies inside the playback range.
void MyFrame::RunPlaybackAnalysis()
{
    if (!m_recordingReady || IsAnalysisRunning() || m_canvasPanel->m_displayMode != 1)
        return;
    const int frameSize = m_workPara->m_ssftSize;
    const int position = m_playCursorPos;
    const int rangeEnd = m_canvasPanelUp->m_playStart + m_canvasPanelUp->m_playLength;
    if (frameSize <= 0 || frameSize > kLargestFollowedFrame || position < 0 ||
        position >= rangeEnd - frameSize || position + frameSize > m_workPara->m_executionSize)
        return;

    wxCriticalSectionLocker lock(m_workMemoryLock);
    AnalyseSingleFrame(position);
    const ShownBins bins = ShownBinRange(*m_wavePara, *m_workPara);
    m_canvasPanel->DrawSpectrum(m_workPara->m_restoredDb.data(), frameSize / 2, bins.low, bins.high,
                                m_wavePara->m_dbLow, m_wavePara->m_dbHigh);
}
