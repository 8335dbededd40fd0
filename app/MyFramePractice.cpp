/*
 * Builds the practice menu and carries out its commands: phrase stepping, replaying the range,
 * repeat count, pause between repeats and playback speed. The menu is built with the choices read
 * from the settings file. Each handler first passes RefuseWithoutRecording, then changes
 * m_playChoices and goes through PlaybackChoicesChanged, which refreshes the status bar, writes
 * the three playback keys and saves at once. FindSpanPhrases refills the phrase list once a
 * recording has loaded, and StepPhrase walks that list by selecting each phrase on the upper
 * canvas and playing it.
 */
#include "MyFrame.h"

#include <initializer_list>
#include <utility>

#include <wx/log.h>
#include <wx/menu.h>

#include "CWavPara.h"
#include "CWorkMemory.h"
#include "CommandIds.h"
#include "MenuTable.h"
#include "PhraseFinder.h"
#include "SettingsFile.h"
#include "WxText.h"
#include "myCanvasPanel.h"

namespace
{

const wxString kSpeedKey = "/Playback/Speed";
const wxString kRepeatKey = "/Playback/Repeat";
const wxString kPauseKey = "/Playback/Pause";

// The repeat counts of the radio items, in the order of their ids.
constexpr int kRepeatCounts[] = {1, 2, 3, 5, PlaybackChoices::kUntilStopped};

// Maps a repeat count to its radio item by position, so the item ids must follow kRepeatCounts in
// order: 5 is at index 3 and gives ID_REPEAT_1 + 3. A count not in the table falls back to the
// first item.
int RepeatItemId(int repeats)
{
    // 5 is the number of entries in kRepeatCounts.
    for (int i = 0; i < 5; ++i)
        if (kRepeatCounts[i] == repeats)
            return ID_REPEAT_1 + i;
    return ID_REPEAT_1;
}

} // namespace

// The practice commands. Their keys must work while the learner types in the
// dictation box, so none is a key that text editing or an input method uses.
wxMenu* MyFrame::CreatePracticeMenu()
{
    // With no stored keys the choices start at speed 100, one repeat and pause kind 0.
    m_playChoices = PlaybackChoices::FromStored(m_settings->ReadLong(kSpeedKey, 100),
                                                m_settings->ReadLong(kRepeatKey, 1),
                                                m_settings->ReadLong(kPauseKey, 0));
    wxMenu* menu = MakeMenu({
        // Phrases, repeats and playback speed.
        {ID_PREV_PHRASE, "前のフレーズ", "Alt+Left", "前のフレーズを再生範囲にして再生する"},
        {ID_NEXT_PHRASE, "次のフレーズ", "Alt+Right", "次のフレーズを再生範囲にして再生する"},
        {ID_PLAY_AGAIN, "もう一度", "F2", "再生範囲をもう一度再生する"},
        {wxID_SEPARATOR, "", "", ""},
        {ID_REPEAT_1, "繰り返し回数: 1 回", "Ctrl+1", "再生範囲を 1 回再生する", wxITEM_RADIO},
        {ID_REPEAT_2, "繰り返し回数: 2 回", "Ctrl+2", "再生範囲を 2 回再生する", wxITEM_RADIO},
        {ID_REPEAT_3, "繰り返し回数: 3 回", "Ctrl+3", "再生範囲を 3 回再生する", wxITEM_RADIO},
        {ID_REPEAT_5, "繰り返し回数: 5 回", "Ctrl+5", "再生範囲を 5 回再生する", wxITEM_RADIO},
        {ID_REPEAT_UNTIL_STOPPED, "繰り返し回数: 停止まで", "Ctrl+0",
         "停止するまで再生範囲を繰り返す", wxITEM_RADIO},
        {ID_REPEAT_PAUSE, "繰り返しの間", "Ctrl+P",
         "繰り返しの間の無音を切り替える（なし、1 秒、範囲と同じ長さ）"},
        {ID_SLOWER, "遅く", "Alt+Down", "再生を 10 % 遅くする（音の高さはそのまま）"},
        {ID_FASTER, "速く", "Alt+Up", "再生を 10 % 速くする（100 % まで）"},
        {wxID_SEPARATOR, "", "", ""},
        // Graded dictation, the practice record, undoing a pass.
        {ID_GRADE_MENU, "採点", "Ctrl+G", "書き取りを採点する"},
        {ID_HINT, "ヒント", "Ctrl+H", "抜けている単語を一文字ずつ見せる"},
        {ID_RECORD_DIALOG, "記録…", "", "このフォルダの採点の記録"},
        {ID_UNDO_PASS, "合格を取り消す", "Ctrl+Shift+Z",
         "最後に合格したレッスンを passed から戻す"},
    });
    // The radio mark is set after the menu exists, so it shows the stored repeat count rather than
    // the first item.
    menu->Check(RepeatItemId(m_playChoices.Repeats()), true);
    Bind(wxEVT_MENU, &MyFrame::OnPrevPhrase, this, ID_PREV_PHRASE);
    Bind(wxEVT_MENU, &MyFrame::OnNextPhrase, this, ID_NEXT_PHRASE);
    Bind(wxEVT_MENU, &MyFrame::OnPlayAgain, this, ID_PLAY_AGAIN);
    // One binding covers the whole id range; OnRepeatCount works out which count was chosen from
    // the id's offset.
    Bind(wxEVT_MENU, &MyFrame::OnRepeatCount, this, ID_REPEAT_1, ID_REPEAT_UNTIL_STOPPED);
    Bind(wxEVT_MENU, &MyFrame::OnRepeatPause, this, ID_REPEAT_PAUSE);
    Bind(wxEVT_MENU, &MyFrame::OnSlower, this, ID_SLOWER);
    Bind(wxEVT_MENU, &MyFrame::OnFaster, this, ID_FASTER);
    // Recording and comparing attempts (shadowing).
    AppendShadowingItems(*menu);
    // Today's review.
    AppendReviewItems(*menu);
    return menu;
}

void MyFrame::SetStatusSegment(StatusSegments::Slot slot, const wxString& text)
{
    // Status field 0 holds the text of all segments together, and it is rewritten only when Set
    // returns true.
    if (m_statusSegments.Set(slot, text))
        SetStatusText(m_statusSegments.Text(), 0);
}

void MyFrame::SaveSettings()
{
    // Clearing the flag first makes a save still queued by SaveSettingsSoon skip itself, since
    // this call has already done its work.
    m_settingsSaveQueued = false;
    WriteSessionSettings();
    // A failed flush is only logged; the settings stay in memory.
    if (const Outcome<void> saved = m_settings->Flush(); !saved)
        wxLogMessage("%s", U8(saved.Problem()));
}

void MyFrame::SaveSettingsSoon()
{
    // exchange returns the earlier value, so every call made before the queued one runs is served
    // by a single save.
    if (std::exchange(m_settingsSaveQueued, true))
        return;
    CallAfter([this] {
        if (m_settingsSaveQueued)
            SaveSettings();
    });
}

bool MyFrame::RefuseWithoutRecording()
{
    // The loading check comes first, so during a load the learner sees that reason rather than "no
    // recording".
    if (RefuseWhileLoading())
        return true;
    if (m_wavePara && m_recordingReady)
        return false;
    wxLogMessage("%s", U8("録音が読み込まれていません。"));
    return true;
}

void MyFrame::FindSpanPhrases()
{
    // The playback choices show from the first recording on; the start-up
    // status line stays empty.
    SetStatusSegment(StatusSegments::Playback, wxString::FromUTF8(m_playChoices.StatusText()));
    // Phrases are found over the m_executionSize span samples at the file's sample rate; Reset
    // replaces the previous recording's list.
    m_phrases.Reset(FindPhrases(m_workPara->m_spanSamples.data(),
                                static_cast<std::size_t>(m_workPara->m_executionSize),
                                m_wavePara->m_sampleFreq));
}

void MyFrame::StepPhrase(int direction)
{
    if (RefuseWithoutRecording())
        return;
    // Any result other than Moved returns before OnStop, so whatever is playing carries on.
    switch (m_phrases.Move(direction)) {
    case PhraseNavigator::Step::NoPhrases:
        wxLogMessage("%s", U8("この録音にはフレーズが見つかりません。"));
        return;
    case PhraseNavigator::Step::AtFirst:
        wxLogMessage("%s", U8("最初のフレーズです。"));
        return;
    case PhraseNavigator::Step::AtLast:
        wxLogMessage("%s", U8("最後のフレーズです。"));
        return;
    case PhraseNavigator::Step::Moved:
        break;
    }
    wxCommandEvent none;
    // Playback stops before the selection moves, so the old range is not still sounding when the
    // phrase starts.
    OnStop(none);
    const SampleRange& phrase = m_phrases.Current();
    m_canvasPanelUp->SelectPlaybackSamples(static_cast<int>(phrase.start),
                                           static_cast<int>(phrase.Length()));
    PlayRange(none);
}

void MyFrame::OnPrevPhrase(wxCommandEvent&)
{
    StepPhrase(-1);
}

void MyFrame::OnNextPhrase(wxCommandEvent&)
{
    StepPhrase(+1);
}

void MyFrame::OnPlayAgain(wxCommandEvent&)
{
    if (RefuseWithoutRecording())
        return;
    wxCommandEvent none;
    PlayRange(none);
}

void MyFrame::OnRepeatCount(wxCommandEvent& event)
{
    // The offset from ID_REPEAT_1 indexes kRepeatCounts; ids outside 0..4 change nothing.
    const int index = event.GetId() - ID_REPEAT_1;
    if (index >= 0 && index < 5 && !RefuseWithoutRecording()) {
        m_playChoices.SetRepeats(kRepeatCounts[index]);
        PlaybackChoicesChanged();
    }
    // A key press does not move the radio mark by itself, and a refused
    // choice must not leave it moved.
    if (wxMenuBar* bar = GetMenuBar())
        bar->Check(RepeatItemId(m_playChoices.Repeats()), true);
}

void MyFrame::OnRepeatPause(wxCommandEvent&)
{
    if (RefuseWithoutRecording())
        return;
    m_playChoices.CyclePause();
    PlaybackChoicesChanged();
}

void MyFrame::OnSlower(wxCommandEvent&)
{
    if (RefuseWithoutRecording())
        return;
    // Even at the limit the status and settings are rewritten, with an unchanged speed.
    if (!m_playChoices.Slower())
        wxLogMessage("%s", U8("これ以上遅くできません（50 %）。"));
    PlaybackChoicesChanged();
}

void MyFrame::OnFaster(wxCommandEvent&)
{
    if (RefuseWithoutRecording())
        return;
    if (!m_playChoices.Faster())
        wxLogMessage("%s", U8("これ以上速くできません（100 %）。"));
    PlaybackChoicesChanged();
}

void MyFrame::PlaybackChoicesChanged()
{
    SetStatusSegment(StatusSegments::Playback, wxString::FromUTF8(m_playChoices.StatusText()));
    m_settings->WriteLong(kSpeedKey, m_playChoices.SpeedPercent());
    m_settings->WriteLong(kRepeatKey, m_playChoices.Repeats());
    m_settings->WriteLong(kPauseKey, static_cast<long>(m_playChoices.PauseKind()));
    // Saving here also writes the session settings through WriteSessionSettings.
    SaveSettings();
}

void MyFrame::ShowPosition(int position)
{
    // Without a recording or a positive rate there is nothing to convert, and the division below
    // needs a nonzero rate.
    if (!m_wavePara || m_wavePara->m_sampleFreq <= 0)
        return;
    // Sample counts become seconds by dividing by the rate: at 44100 Hz, position 88200 is 2.0 s.
    // The range ends at m_playStart + m_playLength.
    const double rate = m_wavePara->m_sampleFreq;
    const int start = m_canvasPanelUp->m_playStart;
    const int end = start + m_canvasPanelUp->m_playLength;
    SetStatusSegment(StatusSegments::Position,
                     wxString::FromUTF8(PositionText(position / rate, start / rate, end / rate,
                                                     m_wavePara->m_totalLength / rate)));
}
