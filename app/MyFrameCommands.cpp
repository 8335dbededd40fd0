#include "MyFrame.h"

// Quit: close with force; nothing is saved and no question is asked.
void MyFrame::OnQuit(wxCommandEvent&)
{
    Close(true);
}

// The remaining frame commands come with the command-routing work.
void MyFrame::OnAbout(wxCommandEvent&) {}
void MyFrame::OnDevPage(wxCommandEvent&) {}
void MyFrame::OnRedraw(wxCommandEvent&) {}
void MyFrame::OnStartAnalysis(wxCommandEvent&) {}
wxString MyFrame::AboutText() const
{
    return {};
}
