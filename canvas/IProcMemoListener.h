#pragma once

#include <wx/string.h>

// How a canvas asks its owner to act. The frame implements it as its second
// base; the canvas never reaches the frame any other way. The order of the
// operations is part of the interface and stays as it is.
class IProcMemoListener
{
public:
    virtual ~IProcMemoListener() = default;

    virtual void ProcMemoMoved() = 0;
    virtual void ProcReserved() = 0;
    virtual void ProcShowMemo(int memoId) = 0;
    virtual void ProcMemoListCommand() = 0;
    virtual void ProcShowNextMemo(int memoId) = 0;
    virtual void ProcShowPrevMemo(int memoId) = 0;
    virtual void ProcShowAllMemosInView(int memoId) = 0;
    virtual void ProcMemoCommand(int memoId) = 0;
    virtual void ProcAddMemo(int x, int y, wxString text) = 0;
    virtual void ProcEditMemo(int memoId, int scope) = 0;
    virtual void ProcDeleteMemo(int memoId, int scope) = 0;
    virtual void ProcSortMemoList() = 0;
    virtual void ProcMoveMemoToListTop(int memoId) = 0;
    virtual void ProcMoveMemoToListEnd(int memoId) = 0;
    virtual void ProcPlay() = 0;
    virtual void ProcStop() = 0;
    virtual void ProcRedraw() = 0;
    virtual void ProcOpenDailyPage() = 0;
    virtual void ProcShowTimeFreqAlt() = 0;
    virtual void ProcShowTimeFreq() = 0;
    virtual void ProcAnalyzeSelection() = 0;
    virtual void ProcAnalyzeWhole() = 0;
    virtual void ProcStartTimeFreq() = 0;
    virtual void ProcSetMemoPriority(int memoId, int priority) = 0;
    virtual void ProcMemoSummary() = 0;
    virtual void ProcPitchTrack() = 0;
    virtual void ProcShowScript() = 0;
    virtual void ProcShowTranslation() = 0;
    virtual void ProcHideScript() = 0;
    virtual void ProcDictationCheck() = 0;

    // Whether the canvas may read its borrowed arrays now to draw its picture
    // again after a resize; while the owner's arrays are being written (an
    // analysis on another thread) it says no and the canvas waits.
    virtual bool ProcCanRedraw() { return true; }
};
