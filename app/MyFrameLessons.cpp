#include "MyFrame.h"

// Placeholders until the lesson commands land.
void MyFrame::OnSelectFolder(wxCommandEvent&) {}
void MyFrame::OnPassed(wxCommandEvent&) {}
void MyFrame::OnPrevLesson(wxCommandEvent&) {}
void MyFrame::OnNextLesson(wxCommandEvent&) {}
void MyFrame::OnSearchBackward(wxCommandEvent&) {}
void MyFrame::OnSearchForward(wxCommandEvent&) {}
void MyFrame::OnCheckDictation(wxCommandEvent&) {}
void MyFrame::OpenLessonFolder(const wxString&) {}
void MyFrame::RebuildLessonList() {}
bool MyFrame::SelectLesson(int)
{
    return false;
}
void MyFrame::CheckDictation() {}
void MyFrame::OnShowScript(wxCommandEvent&) {}
void MyFrame::OnShowTranslation(wxCommandEvent&) {}
void MyFrame::OnHideScript(wxCommandEvent&) {}
void MyFrame::ProcShowScript() {}
void MyFrame::ProcShowTranslation() {}
void MyFrame::ProcHideScript() {}
void MyFrame::ProcDictationCheck() {}
