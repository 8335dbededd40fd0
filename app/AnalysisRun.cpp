#include "AnalysisRun.h"

#include <utility>

#include <wx/thread.h>

#include "AnalysisRunLink.h"

void AnalysisRun::HoldLock(wxCriticalSection& lock)
{
    if (m_heldLock == &lock)
        return;
    lock.Enter();
    m_heldLock = &lock;
}

void AnalysisRun::Begin(std::shared_ptr<AnalysisRunLink> link)
{
    m_link = std::move(link);
}

void AnalysisRun::End()
{
    if (m_link) {
        m_link->Detach();
        m_link->WaitForWorkMemory();
        m_framesComputed = m_link->FramesComputed();
        m_link.reset();
    }
    if (m_heldLock) {
        std::exchange(m_heldLock, nullptr)->Leave();
    }
}
