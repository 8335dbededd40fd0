/*
 * Holds the frame's side of an analysis run. Begin takes the link and the worker thread. End
 * detaches the link, joins the worker, keeps its frame count and leaves any lock that HoldLock
 * entered.
 */
#include "AnalysisRun.h"

#include <utility>

#include <wx/thread.h>

#include "AnalysisRunLink.h"

AnalysisRun::AnalysisRun() = default;

AnalysisRun::~AnalysisRun()
{
    End();
}

void AnalysisRun::HoldLock(wxCriticalSection& lock)
{
    // A repeated HoldLock on the same lock does nothing, so End's single Leave balances it.
    if (m_heldLock == &lock)
        return;
    lock.Enter();
    m_heldLock = &lock;
}

void AnalysisRun::Begin(std::shared_ptr<AnalysisRunLink> link, std::unique_ptr<wxThread> worker)
{
    m_link = std::move(link);
    m_worker = std::move(worker);
}

void AnalysisRun::End()
{
    if (m_worker) {
        // A worker that is still computing stops after its current frame.
        m_link->Detach();
        m_worker->Wait();
        m_worker.reset();
        // The count is read after Wait, so the worker's last SetFramesComputed is included.
        m_framesComputed = m_link->FramesComputed();
        m_link.reset();
    }
    if (m_heldLock)
        std::exchange(m_heldLock, nullptr)->Leave();
}
