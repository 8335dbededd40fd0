#include "MyFrame.h"

// Placeholders until the analysis run lands.
void MyFrame::StartAnalysisRun() {}
bool MyFrame::IsAnalysisCancelled()
{
    return false;
}
void MyFrame::OnAnalysisProgress(wxCommandEvent&) {}
void MyFrame::ComputePitchTracks(CWorkMemory*, myCanvasPanel*) {}
