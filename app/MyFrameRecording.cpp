#include "MyFrame.h"

#include <utility>

#include <wx/log.h>

#include "AnalysisParameters.h"
#include "CSound.h"
#include "CWavPara.h"
#include "CWorkMemory.h"
#include "FrameAnalysis.h"
#include "RecordingPreparation.h"
#include "WxText.h"
#include "myCanvasPanel.h"

namespace
{

constexpr int kLowestPlayableFreq = 16000;

void LogOpenFailure(OpenResult code)
{
    wxLogMessage("%s", U8("ファイルの読み込みに失敗しました。"));
    if (code == OpenResult::BadChannelCount)
        wxLogMessage("%s", U8("wavファイルのチャンネル数は1か2になるようにしてください。"));
    else if (code == OpenResult::BadSampleBits)
        wxLogMessage("%s", U8("wavファイルの量子化数は16になるようにしてください。"));
}

} // namespace

void MyFrame::LoadCurrentLesson()
{
    if (m_wavePath.empty() || m_waveName.empty())
        return;
    // The worker of a run in progress is writing into the working memory.
    if (IsAnalysisRunning()) {
        wxLogMessage("%s", U8("時間-周波数表示処理の実行中は読み込めません。"));
        return;
    }
    if (RefuseWhileLoading())
        return;
    // The current lesson has made its path the recording's (SetRecording).
    if (m_wavePath.find(".wav") == wxString::npos)
        wxLogMessage("%s", U8("wavデータの拡張子が.wavではありません。"));
    // The path is data, not a format: a percent sign in it is logged as is.
    wxLogMessage("%s", m_wavePath + U8(" を読み込みます。"));

    // From here on the previous recording is gone; until the load completes
    // nothing may play or analyse.
    m_recordingReady = false;
    m_wavePara = std::make_unique<CWavPara>();
    const std::string path(m_wavePath.fn_str());
    if (RecordingLoad::IsQuick(path))
        FinishRecordingLoad(ReadRecording(path));
    else
        m_recordingLoad.Start(*this, path, [this](LoadedRecording loaded) {
            FinishRecordingLoad(std::move(loaded));
        });
}

namespace
{

// What is really wrong when a recording gives no frame to analyse: "the
// memory could not be allocated" follows, but the file is cut or too short.
void LogWhyTooShort(const CWavPara& wave)
{
    const int shortest = MinimumAnalysisLength(wave.m_sampleFreq);
    if (wave.m_analysisLength >= shortest)
        return; // enough samples: the memory itself failed
    if (wave.m_declaredLength > wave.m_totalLength)
        wxLogMessage("%s", wxString::Format(U8("ファイルが途中で終わっています（ヘッダーでは%d"
                                               "サンプル、実際は%dサンプル）。"),
                                            wave.m_declaredLength, wave.m_totalLength));
    else
        wxLogMessage("%s", wxString::Format(U8("録音が短すぎます（%dサンプル、"
                                               "少なくとも%dサンプル必要です）。"),
                                            wave.m_totalLength, shortest));
}

} // namespace

void MyFrame::FinishRecordingLoad(LoadedRecording loaded)
{
    const bool play = std::exchange(m_playWhenLoaded, false);
    m_wavePara = std::move(loaded.wave);
    const LoadResult result = PrepareRecording(*m_wavePara, loaded.openResult, *m_workPara);
    if (result.status != LoadStatus::OpenFailed && m_wavePara->m_sampleFreq < kLowestPlayableFreq)
        wxLogMessage("too low SamplFreq to play sound.");
    switch (result.status) {
    case LoadStatus::Ready:
        break;
    case LoadStatus::OpenFailed:
        LogOpenFailure(result.openResult);
        LogImportHintForRefusedFile(result.openResult);
        break;
    case LoadStatus::NoAnalysisMemory:
        LogWhyTooShort(*m_wavePara);
        wxLogMessage("%s", U8("記憶領域の確保に失敗しました。"));
        break;
    case LoadStatus::ParametersRefused:
        wxLogMessage("%s", U8("パラメータに不整合がありました。"));
        break;
    case LoadStatus::NoSpanSamples:
        wxLogMessage("Something Wrong, not found file descriptor. please restart this app.");
        break;
    }
    if (!result.IsReady()) {
        ForgetLoadedRecording();
        return;
    }
    OnRecordingLoaded();
    if (play) {
        // An attempt may have been played while the recording was read: the
        // play command stops it first.
        wxCommandEvent none;
        PlayRange(none);
    }
}

void MyFrame::OnRecordingLoaded()
{
    ShowLoadedRecording();
    m_recordingReady = true;
    FindSpanPhrases();
    LogImportHintForLongRecording();
}

bool MyFrame::RefuseWhileLoading()
{
    if (!IsLoadingRecording())
        return false;
    wxLogMessage("%s", U8("録音の読み込み中は実行できません。"));
    return true;
}

void MyFrame::PlayNewLesson()
{
    if (IsLoadingRecording()) {
        m_playWhenLoaded = true;
        return;
    }
    // SelectLesson has just stopped playback; nothing has played since.
    if (CanPlayRange())
        StartRangePlayback();
}

void MyFrame::ShowLoadedRecording()
{
    wxLogMessage("%s", U8("パラメータを表示します。"));
    m_canvasPanelUp->EnableMouse(true);
    m_canvasPanelUp->ResetCanvas();
    m_canvasPanel->EnableMouse(true);
    m_canvasPanel->ResetCanvas();

    m_canvasPanelUp->ForgetRangeShading();
    m_canvasPanelUp->DrawWave(m_workPara->SpanSamples(), m_workPara->SpanLength(),
                              static_cast<double>(m_wavePara->m_maxSample),
                              static_cast<double>(m_wavePara->m_minSample));
    const ShownBins bins = ShownBinRange(*m_wavePara, *m_workPara);
    // The previous lesson's map and tracks: their arrays may have moved.
    m_canvasPanel->ForgetTimeFrequency();
    m_canvasPanel->DrawSpectrum(m_workPara->m_restoredDb.data(), m_workPara->Bins(), bins.low,
                                bins.high, m_wavePara->m_dbLow, m_wavePara->m_dbHigh);
    // Both pictures reach the screen in the frame's next paint.
    m_canvasPanelUp->Refresh();
    m_canvasPanel->Refresh();
}

void MyFrame::ForgetLoadedRecording()
{
    m_recordingReady = false;
    // A cursor still running would be drawn over a canvas with no waveform.
    m_refreshTimer->Stop();
    m_refreshTimerStreamPlay->Stop();
    m_playRemainMs = m_playCursorPos = m_playCursorStep = 0;
    CSound::Stop();
    // The canvases must not show, redraw or play the previous lesson: the
    // arrays they borrowed may have been freed by the failed load.
    m_canvasPanelUp->Blank();
    m_canvasPanel->Blank();
}

void MyFrame::AnalyseSingleFrame(int position)
{
    AnalyseFrameAt(*m_workPara, position, m_wavePara->m_noiseParameter);
}
