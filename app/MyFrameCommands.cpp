// The small frame commands: quit, About, the developer's page, the guide,
// redraw and the start of the whole-recording analysis.
#include "MyFrame.h"

#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include "CWavPara.h"
#include "GuideWindow.h"
#include "InstallPaths.h"
#include "MyApp.h"
#include "ProgramInfo.h"
#include "WxText.h"
#include "myCanvasPanel.h"

namespace
{

// The application object (the program's, or a test's MyApp).
MyApp& TheApp()
{
    return *static_cast<MyApp*>(wxApp::GetInstance());
}

} // namespace

// Quit: close with force; nothing is saved and no question is asked.
void MyFrame::OnQuit(wxCommandEvent&)
{
    Close(true);
}

wxString MyFrame::AboutText() const
{
    return "Quillaby " + ProgramInfo::ProgramVersion() +
           "\n"
           "A listening and dictation trainer with a sound spectrogram.\n"
           "\n"
           "Wideband phase restoration flattens each frame's spectrum while keeping its "
           "phases, so the time-frequency display shows the structure the phases carry "
           "(harmonics, onsets and the pitch of the voice) rather than the level "
           "differences between frequencies.\n"
           "\n" +
           wxGetOsDescription();
}

void MyFrame::OnAbout(wxCommandEvent&)
{
    wxMessageBox(AboutText(), "About Sound Spectrogram with wideband phase restoration",
                 wxOK | wxICON_INFORMATION, this);
}

void MyFrame::OnDevPage(wxCommandEvent&)
{
    const wxString url = ProgramInfo::HomePageUrl();
    bool opened = false;
    {
        // The framework's own complaint would be a second, differently worded line.
        const wxLogNull quiet;
        opened = wxLaunchDefaultBrowser(url);
    }
    if (!opened)
        wxLogMessage("Failed to open URL \"%s\"", url);
}

void MyFrame::OnGuide(wxCommandEvent&)
{
    OpenGuide(InstallPaths::ForThisProgram().UserGuide());
}

void MyFrame::OpenGuide(const wxString& path)
{
    // A second F1 brings the open guide to the front rather than a second copy.
    if (wxWindow* open = FindWindowByName(GuideWindow::kName, this)) {
        open->Raise();
        return;
    }
    GuideWindow::Open(this, path);
}

void MyFrame::OnRedraw(wxCommandEvent&)
{
    if (!m_wavePara || m_wavePara->m_totalLength == 0)
        return;
    wxCommandEvent none;
    OnStop(none);
    m_canvasPanelUp->RedrawWaveIfResized();
    m_canvasPanel->RedrawDisplayIfResized();
    Refresh(true);
    Update();
    wxLogMessage("%s", U8("データを再描画しました。"));
}

void MyFrame::OnStartAnalysis(wxCommandEvent&)
{
    // The progress dialog keeps commands away while a run is going, but a
    // second run on the same memory must never start.
    if (IsAnalysisRunning()) {
        wxLogMessage("%s", U8("時間-周波数表示処理は実行中です。"));
        return;
    }
    if (RefuseWhileLoading())
        return;
    // After a failed load the memory and the canvases still hold the previous
    // lesson; analysing that would show a display of the wrong recording.
    if (!IsRecordingReady()) {
        wxLogMessage("%s",
                     U8("録音が読み込まれていないため、時間-周波数表示処理を開始できません。"));
        return;
    }
    m_analysisRun.HoldLock(TheApp().m_analysisLock);
    StartAnalysisRun();
}
