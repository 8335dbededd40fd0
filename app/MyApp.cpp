#include "MyApp.h"

#include <clocale>
#include <cstdlib>
#include <ctime>

#include <wx/filename.h>
#include <wx/log.h>

#include "CSound.h"
#include "CanvasColours.h"
#include "MyFrame.h"
#include "myCanvasPanel.h"

MyFrame* MyApp::StartMainFrame()
{
    auto* frame = new MyFrame("Quillaby"); // owned by the window hierarchy
    frame->Show(true);
    frame->m_canvasPanelUp->ResetCanvas();
    frame->m_canvasPanel->m_memoMode = 1;
    frame->m_canvasPanel->ResetCanvas();
    wxString problem;
    if (!CheckCanvasColours(&problem))
        wxLogMessage("%s", problem);
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    return frame;
}

bool MyApp::OnInit()
{
    // wx's own dialogs (folder chooser, progress, message boxes) speak the
    // desktop's language; a language without a catalogue stays English, quietly.
    {
        const wxLogNull quiet;
        m_locale = std::make_unique<wxLocale>(wxLANGUAGE_DEFAULT);
    }
    // Numbers keep the decimal point whatever the language writes.
    std::setlocale(LC_NUMERIC, "C");

    MyFrame* frame = StartMainFrame();
    // An optional folder on the command line opens as if chosen in the folder dialog.
    if (argc > 1) {
        wxFileName folder = wxFileName::DirName(argv[1]);
        folder.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_ABSOLUTE | wxPATH_NORM_TILDE);
        frame->OpenLessonFolder(folder.GetPath());
    } else {
        frame->RestoreLastSession();
    }
    return true;
}

int MyApp::OnExit()
{
    CSound::Shutdown();
    return wxApp::OnExit();
}
