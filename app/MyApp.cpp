#include "MyApp.h"

#include <clocale>
#include <cstdlib>
#include <ctime>

#include <wx/log.h>

#include "CSound.h"
#include "CanvasColours.h"
#include "CommandLine.h"
#include "MyFrame.h"
#include "myCanvasPanel.h"

MyFrame* MyApp::StartMainFrame()
{
    auto* frame = new MyFrame("Quillaby"); // owned by the window hierarchy
    frame->Show(true);
    frame->m_canvasPanelUp->ResetCanvas();
    frame->m_canvasPanel->UseAsDisplayCanvas();
    frame->m_canvasPanel->ResetCanvas();
    wxString problem;
    if (!CheckCanvasColours(&problem))
        wxLogMessage("%s", problem);
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    return frame;
}

void MyApp::OnInitCmdLine(wxCmdLineParser& parser)
{
    CommandLine::Describe(parser);
}

bool MyApp::OnCmdLineParsed(wxCmdLineParser& parser)
{
    m_start = CommandLine::Target(parser);
    return true;
}

bool MyApp::OnInit()
{
    if (!wxApp::OnInit()) // parses the command line
        return false;
    // wx's own dialogs (folder chooser, progress, message boxes) speak the
    // desktop's language; a language without a catalogue stays English, quietly.
    {
        const wxLogNull quiet;
        m_locale = std::make_unique<wxLocale>(wxLANGUAGE_DEFAULT);
    }
    // Numbers keep the decimal point whatever the language writes.
    std::setlocale(LC_NUMERIC, "C");

    StartMainFrame()->OpenAtStart(m_start);
    return true;
}

int MyApp::OnExit()
{
    CSound::Shutdown();
    return wxApp::OnExit();
}
