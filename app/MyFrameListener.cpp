// The frame's side of the canvas command interface. The used operations run
// the frame's commands exactly as the user's command would (an empty command
// event); the others do nothing (UnusedListenerOperations.h).
// ProcShowScript, ProcShowTranslation, ProcHideScript and ProcDictationCheck
// live with the lesson code in MyFrameLessons.cpp.
#include "MyFrame.h"

void MyFrame::ProcPlay()
{
    wxCommandEvent none;
    OnPlay(none);
}

void MyFrame::ProcStop()
{
    wxCommandEvent none;
    OnStop(none);
}

void MyFrame::ProcRedraw()
{
    wxCommandEvent none;
    OnRedraw(none);
}

// A resized canvas draws itself again from the working memory, which an
// analysis run or a recording being read may be writing meanwhile.
bool MyFrame::ProcCanRedraw()
{
    return !IsAnalysisRunning() && !IsLoadingRecording();
}

// Playback always ends before an analysis starts.
void MyFrame::ProcStartTimeFreq()
{
    wxCommandEvent none;
    OnStop(none);
    OnStartAnalysis(none);
}
