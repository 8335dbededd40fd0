#include "MyFrame.h"

// Placeholders until playback lands.
void MyFrame::OnPlay(wxCommandEvent&) {}
void MyFrame::PlayRange(wxCommandEvent&) {}
void MyFrame::OnStop(wxCommandEvent&) {}
bool MyFrame::MakeWaveImage(CSound&)
{
    return false;
}
void MyFrame::OnPlaybackTick(wxTimerEvent&) {}
void MyFrame::OnPlaybackEnd(wxTimerEvent&) {}
void MyFrame::RunPlaybackAnalysis() {}
