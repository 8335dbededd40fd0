#pragma once

#include <memory>

#include <wx/app.h>
#include <wx/intl.h>
#include <wx/string.h>
#include <wx/thread.h>

#include "CommandLine.h"

class MyFrame;

class MyApp : public wxApp
{
public:
    bool OnInit() override;
    int OnExit() override;
    // The command line as CommandLine describes it; main() has already
    // answered --help, --version and bad usage.
    void OnInitCmdLine(wxCmdLineParser& parser) override;
    bool OnCmdLineParsed(wxCmdLineParser& parser) override;

    // The start-up sequence: create and show the frame, blank both canvases,
    // mark the lower one as the popup-menu canvas, start the random generator.
    static MyFrame* StartMainFrame();

    // Held by the main thread while a time-frequency analysis runs.
    wxCriticalSection m_analysisLock;

private:
    // What the command line asks to open.
    CommandLine::StartTarget m_start;
    // The user's language for wx's own dialogs and buttons.
    std::unique_ptr<wxLocale> m_locale;
};

wxDECLARE_APP(MyApp);
