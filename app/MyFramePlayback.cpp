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
#include "PlaybackSession.h"
#include "WaveImage.h"
#include "myCanvasPanel.h"

namespace
{

constexpr int kListeningMode = 1;
constexpr int kLowestPlayableFreq = 16000;
constexpr int kLargestFollowedFrame = 4096;
// While the device still plays past the expected end, the end is checked this often.
constexpr int kEndPollMs = 20;

// Drawn with the frame's next paint, together with whatever else changed
// meanwhile, rather than at once in a paint of its own.
void RepaintSoon(wxWindow& window)
{
    window.Refresh(true);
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
    if (!CanPlayRange())
        return;
    wxCommandEvent none;
    OnStop(none);
    StartRangePlayback();
}

bool MyFrame::CanPlayRange()
{
    if (RefuseWhileLoading())
        return false;
    // While a run is in progress its worker owns the working memory.
    if (!m_wavePara || !m_recordingReady || IsAnalysisRunning())
        return false;
    // The sound is cut from the analysis block and the cursor is drawn over
    // the span's waveform: the range may only cover the analysed span.
    m_canvasPanelUp->LimitPlaybackRange(m_workPara->m_executionSize);
    return m_canvasPanelUp->m_playLength >= 1 && m_wavePara->m_sampleFreq >= kLowestPlayableFreq;
}

void MyFrame::StartRangePlayback()
{
    const int length = m_canvasPanelUp->m_playLength;
    const int sampleFreq = m_wavePara->m_sampleFreq;
    if (IsListeningMode() && m_scriptShown) {
        m_scriptShown = false;
        ProcHideScript();
    }
    RefreshDisplay();

    wxBusyCursor busy;
    m_sound = std::make_unique<CSound>();
    const bool imageMade = MakeWaveImage(*m_sound);

    m_refreshTimer->Stop();
    m_playback.Start(MakeProgram(m_playChoices, length, sampleFreq), m_canvasPanelUp->m_playStart);
    m_refreshTimer->Start(PlaybackTicker::kTickMs, wxTIMER_CONTINUOUS);
    // The end timer fires after the program's expected end; the device's
    // clock then says whether it has.
    m_refreshTimerStreamPlay->Start(m_playback.EndTimerMs(), wxTIMER_CONTINUOUS);

    // Without sound the cursor and the end timer still run as if it played.
    const bool onDevice = imageMade && m_sound->IsOk() && m_sound->Play(m_playback.Program());
    m_playback.SoundStarted(onDevice, AudioDevice::Instance().Serial(), MonotonicMillis());
    ShowPosition(m_canvasPanelUp->m_playStart);
}

bool MyFrame::IsListeningMode() const
{
    return m_hearingOrDictChoice->GetSelection() == kListeningMode;
}

void MyFrame::RefreshDisplay()
{
    m_canvasPanelUp->RedrawWaveIfResized();
    m_canvasPanel->RedrawDisplayIfResized();
}

namespace
{

PlaybackSession::Device DeviceNow()
{
    const AudioDevice& device = AudioDevice::Instance();
    PlaybackSession::Device now;
    now.serial = device.Serial();
    now.soundFinished = device.SoundFinished();
    now.playedFrames = device.PlayedFrames();
    return now;
}

} // namespace

bool MyFrame::SoundStillPlaying()
{
    switch (m_playback.Check(DeviceNow(), MonotonicMillis())) {
    case PlaybackSession::Sound::Playing:
        return true;
    case PlaybackSession::Sound::Stalled:
        // Said once; the ticker and the end timer finish as without sound.
        wxLogMessage("%s", wxString::FromUTF8("音声デバイスが止まったため、再生を終えます。"));
        return false;
    case PlaybackSession::Sound::Ended:
        break;
    }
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
    // Silence first: the pictures below may take a while to draw again (after
    // a resize, on a busy machine), and the learner must not hear the range
    // go on meanwhile.
    CSound::Stop();
    if (IsListeningMode() && !m_scriptShown) {
        m_scriptShown = true;
        ProcShowScript();
    }
    RefreshDisplay();
    m_refreshTimerStreamPlay->Stop();
    m_refreshTimer->Stop();
    m_canvasPanelUp->RestorePlayCursorColumn();
    RepaintSoon(*m_canvasPanelUp);
    m_canvasPanel->RestorePlayCursorColumn();
    RepaintSoon(*m_canvasPanel);
    m_playback.Stop();
    if (m_recordingReady)
        ShowPosition(m_canvasPanelUp->m_playStart);
}

void MyFrame::OnPlaybackTick(wxTimerEvent&)
{
    const int start = m_canvasPanelUp->m_playStart;
    const int rangeEnd = start + m_canvasPanelUp->m_playLength;
    PlaybackSession::Step step;
    if (m_playback.IsOnDevice()) {
        const int64_t played = AudioDevice::Instance().PlayedFrames();
        const bool done = !SoundStillPlaying();
        step = m_playback.Follow(start, rangeEnd, played, done);
    } else {
        step = m_playback.Advance(rangeEnd);
    }
    const PlaybackTicker::Tick& tick = step.tick;
    // The last tick draws and analyses where the cursor went before the
    // bookkeeping goes back to zero.
    m_playCursorPos = tick.cursorPos;
    if (tick.drawCursor) {
        m_canvasPanelUp->DrawPlayCursor(m_playCursorPos);
        m_canvasPanel->DrawTimeFrequencyCursor(m_playCursorPos);
        RunPlaybackAnalysis();
        ShowPosition(m_playCursorPos);
    }
    m_playback.ticker = step.ticker;
    if (tick.finished) {
        m_refreshTimer->Stop();
        m_canvasPanelUp->RestorePlayCursorColumn();
        RepaintSoon(*m_canvasPanelUp);
        m_canvasPanel->RestorePlayCursorColumn();
        RepaintSoon(*m_canvasPanel);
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
    if (IsListeningMode()) {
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

void MyFrame::CloseSoundWhenEnded()
{
    if (!m_soundEndWatch) {
        m_soundEndWatch = std::make_unique<wxTimer>(this);
        Bind(wxEVT_TIMER, &MyFrame::OnSoundEndWatch, this, m_soundEndWatch->GetId());
    }
    m_soundEndSerial = AudioDevice::Instance().Serial();
    m_soundEndWatch->Start(100);
}

void MyFrame::OnSoundEndWatch(wxTimerEvent&)
{
    AudioDevice& device = AudioDevice::Instance();
    if (device.Serial() == m_soundEndSerial && !device.SoundFinished())
        return;
    m_soundEndWatch->Stop();
    // A sound started since then has its own end; this one is over.
    if (device.Serial() == m_soundEndSerial)
        CSound::Stop();
}
