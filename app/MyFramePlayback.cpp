#include "MyFrame.h"

#include "MonotonicClock.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <wx/choice.h>
#include <wx/log.h>
#include <wx/utils.h>

#include "AnalysisParameters.h"
#include "AudioDevice.h"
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
// While the device still plays past the expected end, the end is checked this often.
constexpr int kEndPollMs = 20;
// A device that plays nothing for this long is taken as stalled: playback ends.
constexpr int64_t kStallMs = 2000;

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

// The rate at which the cursor crosses the range: slowed with the sound.
int CursorRate(const PlayProgram& program)
{
    return std::max(1, static_cast<int>(std::lround(program.sampleFreq * program.speed)));
}

PlayProgram MakeProgram(const PlaybackChoices& choices, int length, int sampleFreq)
{
    PlayProgram program;
    program.rangeFrames = length;
    program.sampleFreq = sampleFreq;
    program.speed = choices.SpeedPercent() / 100.0;
    program.repeats = choices.Repeats();
    program.pause = static_cast<PlayProgram::Pause>(choices.PauseKind());
    return program;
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

    m_playProgram = MakeProgram(m_playChoices, length, sampleFreq);
    m_playPass = 0;
    m_refreshTimer->Stop();
    StoreTicker(*this, PlaybackTicker::Start(m_canvasPanelUp->m_playStart, length,
                                             CursorRate(m_playProgram)));
    m_refreshTimer->Start(PlaybackTicker::kTickMs, wxTIMER_CONTINUOUS);
    // The end timer fires after the program's expected end (one copy's when it
    // repeats until stopped); the device's clock then says whether it has.
    const int64_t total = m_playProgram.TotalFrames();
    const int64_t timed = total >= 0 ? total : m_playProgram.PassFrames();
    m_refreshTimerStreamPlay->Start(
        PlaybackTicker::EndTimerMs(
            static_cast<int>(std::min<int64_t>(timed, std::numeric_limits<int>::max())),
            sampleFreq),
        wxTIMER_CONTINUOUS);

    // Without sound the cursor and the end timer still run as if it played.
    m_soundOnDevice = imageMade && m_sound->IsOk() && m_sound->Play(m_playProgram);
    m_playSerial = AudioDevice::Instance().Serial();
    m_lastHeardFrames = -1;
    m_lastProgressMs = MonotonicMillis();
    ShowPosition(m_canvasPanelUp->m_playStart);
}

bool MyFrame::SoundStillPlaying()
{
    const AudioDevice& device = AudioDevice::Instance();
    if (!m_soundOnDevice || device.Serial() != m_playSerial || device.SoundFinished())
        return false;
    const int64_t heard = device.PlayedFrames();
    const int64_t now = MonotonicMillis();
    if (heard != m_lastHeardFrames) {
        m_lastHeardFrames = heard;
        m_lastProgressMs = now;
        return true;
    }
    if (now - m_lastProgressMs < kStallMs)
        return true;
    m_soundOnDevice = false; // said once; the ticker and the end timer finish as without sound
    wxLogMessage("%s", wxString::FromUTF8("音声デバイスが止まったため、再生を終えます。"));
    return false;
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
    m_canvasPanel->RestorePlayCursorColumn();
    RepaintNow(*m_canvasPanel);
    StoreTicker(*this, PlaybackTicker{});
    m_soundOnDevice = false;
    CSound::Stop();
    if (m_recordingReady)
        ShowPosition(m_canvasPanelUp->m_playStart);
}

void MyFrame::OnPlaybackTick(wxTimerEvent&)
{
    PlaybackTicker ticker = CurrentTicker(*this);
    const int start = m_canvasPanelUp->m_playStart;
    const int rangeEnd = start + m_canvasPanelUp->m_playLength;
    PlaybackTicker::Tick tick;
    if (m_soundOnDevice) {
        // The device's clock: where the sound it has played lies in the range.
        const PlayProgram::Where where = m_playProgram.At(AudioDevice::Instance().PlayedFrames());
        const bool done = !SoundStillPlaying();
        if (!done && where.pass != m_playPass) {
            m_playPass = where.pass;
            ticker = PlaybackTicker::Start(start, m_canvasPanelUp->m_playLength,
                                           CursorRate(m_playProgram));
        }
        tick = ticker.Follow(rangeEnd, start + where.rangeOffset, done);
    } else {
        tick = ticker.Advance(rangeEnd);
    }
    // The last tick draws and analyses where the cursor went before the
    // bookkeeping goes back to zero.
    m_playCursorPos = tick.cursorPos;
    if (tick.drawCursor) {
        m_canvasPanelUp->DrawPlayCursor(m_playCursorPos);
        m_canvasPanel->DrawTimeFrequencyCursor(m_playCursorPos);
        RunPlaybackAnalysis();
        ShowPosition(m_playCursorPos);
    }
    StoreTicker(*this, ticker);
    if (tick.finished) {
        m_refreshTimer->Stop();
        m_canvasPanelUp->RestorePlayCursorColumn();
        RepaintNow(*m_canvasPanelUp);
        m_canvasPanel->RestorePlayCursorColumn();
        RepaintNow(*m_canvasPanel);
        ShowPosition(rangeEnd);
    }
}

void MyFrame::OnPlaybackEnd(wxTimerEvent&)
{
    // The sound ends with its last sample, however late the device started.
    if (SoundStillPlaying()) {
        if (m_refreshTimerStreamPlay->GetInterval() != kEndPollMs)
            m_refreshTimerStreamPlay->Start(kEndPollMs, wxTIMER_CONTINUOUS);
        return;
    }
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
