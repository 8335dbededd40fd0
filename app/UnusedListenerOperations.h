#pragma once

#include "IProcMemoListener.h"

// The canvas command interface with the operations this program never raises
// done as nothing: it has no memos, no daily page and no other views. The
// frame derives from it and implements the operations that act.
class UnusedListenerOperations : public IProcMemoListener
{
public:
    void ProcMemoMoved() override {}
    void ProcReserved() override {}
    void ProcShowMemo(int) override {}
    void ProcMemoListCommand() override {}
    void ProcShowNextMemo(int) override {}
    void ProcShowPrevMemo(int) override {}
    void ProcShowAllMemosInView(int) override {}
    void ProcMemoCommand(int) override {}
    void ProcAddMemo(int, int, wxString) override {}
    void ProcEditMemo(int, int) override {}
    void ProcDeleteMemo(int, int) override {}
    void ProcSortMemoList() override {}
    void ProcMoveMemoToListTop(int) override {}
    void ProcMoveMemoToListEnd(int) override {}
    void ProcOpenDailyPage() override {}
    void ProcShowTimeFreqAlt() override {}
    void ProcShowTimeFreq() override {}
    void ProcAnalyzeSelection() override {}
    void ProcAnalyzeWhole() override {}
    void ProcSetMemoPriority(int, int) override {}
    void ProcMemoSummary() override {}
    void ProcPitchTrack() override {}
};
