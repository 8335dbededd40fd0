// Loading a long recording: read on a worker while the window answers.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/filename.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/utils.h>

#include "CWavPara.h"
#include "CWorkMemory.h"
#include "FrameProbe.h"
#include "RecordingFixture.h"
#include "RecordingLoad.h"
#include "myCanvasPanel.h"

namespace
{

const wxString kRefused = wxString::FromUTF8("録音の読み込み中は実行できません。");

// 100 s of 44.1 kHz stereo (17.6 MB, past RecordingLoad::kQuickBytes): a tone
// on channel 1 at the start, its extremes at the very end, and a larger value
// on channel 2 that is ignored.
std::vector<int16_t> LongStereo()
{
    const int rate = 44100;
    std::vector<int16_t> frames(2 * 100 * rate, 0);
    const std::vector<int16_t> tone = Sine(300, rate, rate);
    for (int i = 0; i < rate; ++i)
        frames[2 * i] = tone[i];
    frames[frames.size() - 4] = 30001;
    frames[frames.size() - 2] = -30002;
    frames[frames.size() - 1] = 32767;
    return frames;
}

// A fresh frame and a private folder with the long recording "a.wav".
class LongRecording : public RecordingFixture
{
protected:
    void SetUp() override
    {
        RecordingFixture::SetUp();
        Recording("a.wav", LongStereo(), 44100, 2);
        ASSERT_FALSE(RecordingLoad::IsQuick(PathOf("a.wav")));
    }

    void StartLoad(const std::string& name) const
    {
        FrameProbe::Lesson(*m_frame).SetRecording(wxString::FromUTF8(PathOf(name).c_str()));
        FrameProbe::LoadCurrentLesson(*m_frame);
    }
    bool WaitForLoad() const
    {
        return PumpUntil([this] { return !FrameProbe::IsLoadingRecording(*m_frame); }, 60000);
    }
};

// Nothing else may load, play or analyse until the recording is in; the
// messages come in the order of a load done at once.
TEST_F(LongRecording, LoadsWhileTheWindowAnswers)
{
    NewLogLines();
    StartLoad("a.wav");
    EXPECT_TRUE(FrameProbe::IsLoadingRecording(*m_frame));
    EXPECT_TRUE(wxIsBusy());
    EXPECT_FALSE(FrameProbe::IsRecordingReady(*m_frame));

    wxCommandEvent none;
    FrameProbe::LoadCurrentLesson(*m_frame);
    m_frame->OnPlay(none);
    m_frame->OnStartAnalysis(none);
    EXPECT_FALSE(m_frame->m_refreshTimer->IsRunning());
    EXPECT_FALSE(FrameProbe::IsAnalysisRunning(*m_frame));

    ASSERT_TRUE(WaitForLoad());
    EXPECT_FALSE(wxIsBusy());
    EXPECT_TRUE(FrameProbe::IsRecordingReady(*m_frame));
    EXPECT_EQ(NewLogLines(),
              (std::vector<wxString>{
                  wxString::FromUTF8(PathOf("a.wav").c_str()) + U8(" を読み込みます。"), kRefused,
                  kRefused, kRefused, U8("パラメータを表示します。"),
                  U8("録音は 100.0 秒ありますが、使うのは最初の 10.0 秒です。「ファイル」>"
                     "「取り込み…」で 9.9 秒までのレッスンに分割できます。")}));
    EXPECT_EQ(m_frame->m_wavePara->m_maxSample, 30001);
    EXPECT_EQ(m_frame->m_wavePara->m_minSample, -30002);
    EXPECT_EQ(m_frame->m_canvasPanelUp->m_waveTop, 30001.0);
    EXPECT_EQ(m_frame->m_workPara->m_repeatTimes, 853);
    EXPECT_EQ(m_frame->m_canvasPanel->m_displayMode, 1);
}

// A lesson made current with a long recording plays once it is in;
// meanwhile the lesson commands are refused.
TEST_F(LongRecording, ALessonPlaysOnceItsRecordingIsIn)
{
    Recording("b.wav", Sine(440, 16000, 16000), 16000);
    for (const char* script : {"a.ScrTrn", "b.ScrTrn"})
        std::ofstream(PathOf(script)) << "script\n";
    FrameProbe::OpenLessonFolder(*m_frame, wxString::FromUTF8(m_folder.string().c_str()));
    ASSERT_TRUE(FrameProbe::IsLoadingRecording(*m_frame));
    EXPECT_FALSE(m_frame->m_refreshTimer->IsRunning());

    NewLogLines();
    wxCommandEvent none;
    m_frame->OnNextLesson(none);
    m_frame->OnPassed(none);
    EXPECT_EQ(NewLogLines(), (std::vector<wxString>{kRefused, kRefused}));
    EXPECT_EQ(m_frame->m_lessonIndex, 0);
    EXPECT_TRUE(std::filesystem::exists(PathOf("a.wav")));

    ASSERT_TRUE(WaitForLoad());
    EXPECT_TRUE(FrameProbe::IsRecordingReady(*m_frame));
    EXPECT_TRUE(m_frame->m_refreshTimer->IsRunning());
    EXPECT_EQ(m_frame->m_waveNameCtrl->GetValue(), "a.wav");
}

// Closing the window in the middle of a load stops the reading: the frame
// goes in TearDown with the worker still busy or its report still queued.
TEST_F(LongRecording, TheWindowMayCloseDuringALoad)
{
    StartLoad("a.wav");
    EXPECT_TRUE(FrameProbe::IsLoadingRecording(*m_frame));
}

} // namespace
