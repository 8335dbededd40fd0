// Shadowing: the learner records an attempt (alone, or while the range plays),
// which is kept, compared with the range and drawn over the time-frequency
// display; the attempt and the model can be heard again.
#include "MyFrame.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <wx/filename.h>
#include <wx/log.h>
#include <wx/menu.h>

#include "AttemptStore.h"
#include "AudioCapture.h"
#include "AudioDevice.h"
#include "CSound.h"
#include "CWavPara.h"
#include "CWorkMemory.h"
#include "CommandIds.h"
#include "HistoryStore.h"
#include "MenuTable.h"
#include "SettingsFile.h"
#include "ShadowingContours.h"
#include "ShadowingSession.h"
#include "ShadowingWorker.h"
#include "WaveImage.h"
#include "WxText.h"
#include "myCanvasPanel.h"

namespace
{

constexpr int kMeterMs = 50;

long long NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// A level meter of ten blocks over -60 .. 0 dBFS.
wxString Meter(double dbfs)
{
    const int lit = std::clamp(static_cast<int>(std::ceil((dbfs + 60.0) / 6.0)), 0, 10);
    wxString bar;
    for (int i = 0; i < 10; ++i)
        bar += wxUniChar(i < lit ? 0x25AE : 0x25AF); // filled / empty block
    return U8("録音中 ") + bar + wxString::Format(" %.0f dBFS", std::max(dbfs, -99.0));
}

} // namespace

// Everything shadowing keeps between commands: the session (model, attempt,
// comparison) and what belongs to the window and the devices.
struct ShadowingState {
    ShadowingSession session;
    AudioCapture capture;
    wxTimer meter;
    bool shadowing = false;
    bool clipWarned = false;
    // The lesson, recording and script of the attempt being recorded.
    LessonKey key;
    wxString wavePath;
    std::string script;
    // Saves and analyses the attempts once they are stopped; attempts handed
    // to it and not yet back.
    std::unique_ptr<ShadowingWorker> worker = std::make_unique<ShadowingWorker>();
    int finishing = 0;
    // The last attempt's and the model's contours over the display's frames.
    ShadowingContours contours;
    bool meaningsShown = false;
};

void ShadowingStateDeleter::operator()(ShadowingState* state) const
{
    delete state;
}

void MyFrame::EndShadowingWorker()
{
    if (m_shadowing)
        m_shadowing->worker.reset();
}

void MyFrame::CreateShadowing()
{
    m_shadowing.reset(new ShadowingState);
    m_shadowing->meter.SetOwner(this, ID_RECORD_ATTEMPT);
    Bind(wxEVT_TIMER, &MyFrame::OnAttemptMeter, this, ID_RECORD_ATTEMPT);
    Bind(wxEVT_MENU, &MyFrame::OnRecordAttempt, this, ID_RECORD_ATTEMPT);
    Bind(wxEVT_MENU, &MyFrame::OnShadowAttempt, this, ID_SHADOW_ATTEMPT);
    Bind(wxEVT_MENU, &MyFrame::OnPlayAttempt, this, ID_PLAY_ATTEMPT);
    Bind(wxEVT_MENU, &MyFrame::OnPlayModelThenAttempt, this, ID_PLAY_MODEL_THEN_ATTEMPT);
    Bind(wxEVT_MENU, &MyFrame::OnShowOwnContour, this, ID_SHOW_OWN_CONTOUR);
}

void MyFrame::AppendShadowingItems(wxMenu& menu)
{
    AppendMenuItems(
        menu, {{wxID_SEPARATOR, "", "", ""},
               {ID_RECORD_ATTEMPT, "録音", "F3", "自分の声を録音する（もう一度押すと止まる）"},
               {ID_SHADOW_ATTEMPT, "重ねて録音", "Shift+F3",
                "範囲を再生しながら自分の声を録音する（シャドーイング）"},
               {ID_PLAY_ATTEMPT, "自分の録音を再生", "Shift+F2", "最後の録音を再生する"},
               {ID_PLAY_MODEL_THEN_ATTEMPT, "交互に再生", "Ctrl+F2",
                "お手本の範囲、続けて自分の録音を再生する"},
               {ID_SHOW_OWN_CONTOUR, "自分の声の高さを表示", "",
                "自分の声の高さを時間-周波数表示に重ねる", wxITEM_CHECK}});
    menu.Check(ID_SHOW_OWN_CONTOUR, true);
}

bool MyFrame::IsRecordingAttempt() const
{
    return m_shadowing && m_shadowing->capture.IsOpen();
}

bool MyFrame::IsFinishingAttempt() const
{
    return m_shadowing && m_shadowing->finishing > 0;
}

void MyFrame::OnRecordAttempt(wxCommandEvent&)
{
    if (IsRecordingAttempt())
        FinishAttempt();
    else
        StartAttempt(false);
}

void MyFrame::OnShadowAttempt(wxCommandEvent&)
{
    if (IsRecordingAttempt())
        FinishAttempt();
    else
        StartAttempt(true);
}

void MyFrame::StartAttempt(bool shadowing)
{
    if (RefuseWhileLoading())
        return;
    if (IsAnalysisRunning()) {
        wxLogMessage("%s", U8("時間-周波数表示の計算中は録音できません。"));
        return;
    }
    if (!m_recordingReady || !m_wavePara->FillPlaySamples()) {
        wxLogMessage("%s", U8("録音するには、先にレッスンの音声を読み込んでください。"));
        return;
    }
    const std::vector<int16_t>& samples = m_wavePara->m_playSamples;
    const int spanEnd = std::min<int>(m_workPara->m_executionSize, samples.size());
    const myCanvasPanel::SampleRange range = m_canvasPanelUp->PlaybackRangeWithin(spanEnd);
    const int start = range.start;
    const int length = range.length;
    const int rate = m_wavePara->m_sampleFreq;
    if (length < 1 || rate <= 0) {
        wxLogMessage("%s", U8("録音するには、お手本にする範囲を選んでください。"));
        return;
    }

    ShadowingState& state = *m_shadowing;
    if (!state.capture.Start(rate, ShadowingSession::CaptureLimit(length, rate))) {
        wxLogMessage(
            "%s", U8("録音できません（マイクが見つからないか、使うことが許可されていません）: ") +
                      U8(state.capture.Problem()));
        return;
    }
    state.shadowing = shadowing;
    state.clipWarned = false;
    state.session.Begin(
        std::vector<int16_t>(samples.begin() + start, samples.begin() + start + length), rate,
        start, m_wavePath.utf8_string());
    state.key = m_lesson.RecordingKey();
    state.wavePath = m_wavePath;
    state.script = m_scriptText.utf8_string();
    state.meter.Start(kMeterMs, wxTIMER_CONTINUOUS);
    SetStatusSegment(StatusSegments::Recording, Meter(-120.0));
    wxLogMessage("%s", shadowing ? U8("再生に重ねて録音しています（Shift+F3 で止まります）。")
                                 : U8("録音しています（F3 で止まります）。"));
    if (shadowing) {
        wxCommandEvent none;
        PlayRange(none);
    }
    // The model is analysed while the learner speaks, once per range, so that
    // the stop has only the attempt left to analyse.
    state.session.AnalyseModel();
}

void MyFrame::OnAttemptMeter(wxTimerEvent&)
{
    ShadowingState& state = *m_shadowing;
    if (!state.capture.IsOpen()) {
        state.meter.Stop();
        return;
    }
    SetStatusSegment(StatusSegments::Recording, Meter(state.capture.TakePeakDbfs()));
    if (state.capture.Clipped() && !state.clipWarned) {
        state.clipWarned = true;
        wxLogMessage("%s", U8("入力が大きすぎて音が割れています。マイクの音量を下げてください。"));
    }
    if (state.capture.IsFull())
        FinishAttempt();
}

void MyFrame::FinishAttempt()
{
    ShadowingState& state = *m_shadowing;
    state.meter.Stop();
    if (!state.capture.IsOpen())
        return;
    state.capture.Stop();
    std::vector<int16_t> attempt = state.capture.Samples();
    if (state.shadowing) {
        // A perfect shadow lines up with the model: each side is shifted by
        // the buffer SDL granted its device.
        const AudioDevice& output = AudioDevice::Instance();
        const int64_t played = output.FirstSampleNs();
        if (played >= 0 && state.capture.FirstBufferNs() >= 0)
            attempt = ShiftedBy(attempt, PlaybackAlignment(played, output.BufferSeconds(),
                                                           state.capture.FirstBufferNs(),
                                                           state.capture.BufferSeconds(),
                                                           state.session.Rate()));
    }

    // The attempt can be heard again at once; it is saved and analysed on the
    // worker's thread, and what it scored comes back through the event queue.
    state.session.Keep(attempt);
    const LessonKey key = state.key;
    const int rate = state.session.Rate();
    const int kept = static_cast<int>(
        m_settings->ReadLong(SettingsFile::kKeptAttemptsKey, AttemptStore::kDefaultKept));
    auto saved = std::make_shared<std::optional<std::filesystem::path>>();
    auto problem = std::make_shared<std::string>();
    ShadowingWorker::Job job;
    job.model = state.session.ModelVoice();
    job.samples = std::move(attempt);
    job.sampleRate = rate;
    job.script = state.script;
    job.keep = [samples = job.samples, key, rate, kept, saved, problem,
                folder = SettingsFile::DataFolder().utf8_string()] {
        const Outcome<std::filesystem::path> made =
            AttemptStore(folder, kept).Save(key.folder, key.name, samples, rate, NowMs());
        if (made)
            *saved = *made;
        else
            *problem = made.Problem();
    };
    // The frame ends the worker, every job finished, before it goes; the
    // replies it posts are then dropped with its queue.
    job.done = [this, model = job.model, wavePath = state.wavePath,
                rangeStart = state.session.RangeStart(), key, saved,
                problem](ShadowingWorker::Outcome outcome) {
        const std::string path = *saved ? (*saved)->u8string() : std::string();
        RecordShadowingAttempt(key, outcome.scores, path);
        CallAfter([this, model, wavePath, rangeStart, saved, problem,
                   scores = std::move(outcome.scores)] {
            --m_shadowing->finishing;
            if (!*saved)
                wxLogMessage("%s", U8("録音を保存できません: ") + U8(*problem));
            ShowAttemptScores(model, scores, wavePath, rangeStart);
        });
    };
    ++state.finishing;
    state.worker->Finish(std::move(job));
}

void MyFrame::ShowAttemptScores(const VoiceAnalysis& model, const ShadowScores& scores,
                                const wxString& wavePath, int rangeStart)
{
    ShadowingState& state = *m_shadowing;
    const wxString summary = U8(scores.Summary());
    wxLogMessage("%s", summary);
    wxLogMessage("%s", U8(scores.Advice()));
    // What each figure means, under the first summary of the session.
    if (!state.meaningsShown && scores.HasScores()) {
        state.meaningsShown = true;
        wxLogMessage("%s", U8(FigureMeanings()));
    }
    SetStatusSegment(StatusSegments::Recording, summary);
    ShowOwnContour(model, scores, wavePath, rangeStart);
}

// The learner's contour on the display's frames: the model's pitch frames
// start at the range start.
void MyFrame::ShowOwnContour(const VoiceAnalysis& model, const ShadowScores& scores,
                             const wxString& wavePath, int rangeStart)
{
    ShadowingContours& contours = m_shadowing->contours;
    // The display belongs to another recording now.
    if (wavePath != m_wavePath || !m_recordingReady || IsAnalysisRunning())
        return;
    const ShadowingContours::Grid grid{m_workPara->Frames(), m_workPara->Hop(),
                                       m_workPara->FrameSize()};
    if (!contours.Place(model, scores.ownPitchOnModel, rangeStart, grid, wavePath.utf8_string()))
        return;
    // The canvas gets the new arrays at once, shown or not: it must never keep
    // the ones just freed, and draws them with the next overlay.
    DrawContours();
    if (contours.Shown() &&
        (m_canvasPanel->m_displayMode != 2 || m_canvasPanel->m_pitchTrack == nullptr))
        wxLogMessage(
            "%s", U8("自分の声の高さは、時間-周波数表示を計算するとその上に重ねて表示されます。"));
}

void MyFrame::RecordShadowingAttempt(const LessonKey& key, const ShadowScores& scores,
                                     const std::string& path)
{
    ShadowingResult result;
    result.overall = scores.overall;
    result.intonation = scores.intonation;
    result.rhythm = scores.rhythm;
    result.speedRatio = scores.speedRatio;
    result.pitchOffsetSemitones = scores.pitchOffsetSemitones;
    result.attemptPath = path;
    result.verdict = VerdictName(scores.verdict);
    result.coverage = scores.coverage;
    const auto attempt = ShadowingAttempt(key.folder, key.name, IsoUtcNow(), result);
    if (!attempt || !m_history)
        return;
    MyFrame* target = this;
    m_history->Post([target, attempt](HistoryStore& history) {
        history.Record(*attempt);
        const std::string problem = history.TakeProblem();
        if (problem.empty())
            return;
        // The frame outlives this call: it ends the record's thread before it goes.
        target->CallAfter([problem] { wxLogMessage("%s", U8(problem)); });
    });
    RefreshReviewCount();
}

void MyFrame::PlayShadowingSound(bool withModel)
{
    const ShadowingState& state = *m_shadowing;
    if (IsRecordingAttempt())
        FinishAttempt();
    if (!state.session.HasAttempt()) {
        wxLogMessage("%s", U8("まだ録音がありません。F3 で録音できます。"));
        return;
    }
    const std::vector<int16_t> sound = state.session.PlaybackSamples(withModel);
    wxCommandEvent none;
    OnStop(none);
    const std::vector<uint8_t> image =
        BuildWaveImage(sound.data(), static_cast<int>(sound.size()), state.session.LastRate(), 16);
    m_sound = std::make_unique<CSound>();
    if (m_sound->Create(image.size(), image.data()) && m_sound->Play())
        CloseSoundWhenEnded();
}

void MyFrame::OnPlayAttempt(wxCommandEvent&)
{
    PlayShadowingSound(false);
}

void MyFrame::OnPlayModelThenAttempt(wxCommandEvent&)
{
    PlayShadowingSound(true);
}

void MyFrame::OnShowOwnContour(wxCommandEvent& event)
{
    ShadowingContours& contours = m_shadowing->contours;
    contours.SetShown(event.IsChecked());
    if (!contours.BelongTo(m_wavePath.utf8_string()))
        return;
    DrawContours();
}

void MyFrame::DrawContours()
{
    const ShadowingContours& contours = m_shadowing->contours;
    m_canvasPanel->DrawModelContour(contours.Model(), contours.ModelFrames());
    m_canvasPanel->DrawOwnContour(contours.Own(), contours.OwnFrames());
    m_canvasPanel->Update();
}
