#include "MyFrame.h"

// Placeholders until the canvas commands land.
void MyFrame::ProcMemoMoved() {}
void MyFrame::ProcReserved() {}
void MyFrame::ProcShowMemo(int) {}
void MyFrame::ProcMemoListCommand() {}
void MyFrame::ProcShowNextMemo(int) {}
void MyFrame::ProcShowPrevMemo(int) {}
void MyFrame::ProcShowAllMemosInView(int) {}
void MyFrame::ProcMemoCommand(int) {}
void MyFrame::ProcAddMemo(int, int, wxString) {}
void MyFrame::ProcEditMemo(int, int) {}
void MyFrame::ProcDeleteMemo(int, int) {}
void MyFrame::ProcSortMemoList() {}
void MyFrame::ProcMoveMemoToListTop(int) {}
void MyFrame::ProcMoveMemoToListEnd(int) {}
void MyFrame::ProcPlay() {}
void MyFrame::ProcStop() {}
void MyFrame::ProcRedraw() {}
void MyFrame::ProcOpenDailyPage() {}
void MyFrame::ProcShowTimeFreqAlt() {}
void MyFrame::ProcShowTimeFreq() {}
void MyFrame::ProcAnalyzeSelection() {}
void MyFrame::ProcAnalyzeWhole() {}
void MyFrame::ProcStartTimeFreq() {}
void MyFrame::ProcSetMemoPriority(int, int) {}
void MyFrame::ProcMemoSummary() {}
void MyFrame::ProcPitchTrack() {}
