// The frame's side of the canvas command interface. The used operations run
// the frame's commands exactly as the user's command would (an empty command
// event); the others belong to the interface but are never raised here.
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

// This program has no memos and no other views; these operations belong to
// the interface only.
void MyFrame::ProcMemoMoved() {}                 // never raised by this program
void MyFrame::ProcReserved() {}                  // never raised by this program
void MyFrame::ProcShowMemo(int) {}               // never raised by this program
void MyFrame::ProcMemoListCommand() {}           // never raised by this program
void MyFrame::ProcShowNextMemo(int) {}           // never raised by this program
void MyFrame::ProcShowPrevMemo(int) {}           // never raised by this program
void MyFrame::ProcShowAllMemosInView(int) {}     // never raised by this program
void MyFrame::ProcMemoCommand(int) {}            // never raised by this program
void MyFrame::ProcAddMemo(int, int, wxString) {} // never raised by this program
void MyFrame::ProcEditMemo(int, int) {}          // never raised by this program
void MyFrame::ProcDeleteMemo(int, int) {}        // never raised by this program
void MyFrame::ProcSortMemoList() {}              // never raised by this program
void MyFrame::ProcMoveMemoToListTop(int) {}      // never raised by this program
void MyFrame::ProcMoveMemoToListEnd(int) {}      // never raised by this program
void MyFrame::ProcSetMemoPriority(int, int) {}   // never raised by this program
void MyFrame::ProcMemoSummary() {}               // never raised by this program

void MyFrame::ProcOpenDailyPage() {}    // never raised by this program
void MyFrame::ProcShowTimeFreqAlt() {}  // never raised by this program
void MyFrame::ProcShowTimeFreq() {}     // never raised by this program
void MyFrame::ProcAnalyzeSelection() {} // never raised by this program
void MyFrame::ProcAnalyzeWhole() {}     // never raised by this program
void MyFrame::ProcPitchTrack() {}       // never raised by this program
