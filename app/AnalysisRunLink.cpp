/*
 * Guards the frame pointer and the frame count with one mutex, so worker calls never overlap
 * Detach. Once Detach has nulled the pointer under that lock, Post drops events, IsCancelled
 * returns true and a waiting Pause wakes early.
 */
#include "AnalysisRunLink.h"

#include "CommandIds.h"
#include "MyFrame.h"

void AnalysisRunLink::Post(int value)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (m_frame == nullptr)
        return;
    auto* event = new wxCommandEvent(wxEVT_MENU, ID_ANALYSIS_PROGRESS);
    event->SetInt(value);
    wxQueueEvent(m_frame, event); // thread-safe; the frame's queue takes the event
}

bool AnalysisRunLink::IsCancelled()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_frame == nullptr || m_frame->IsAnalysisCancelled();
}

void AnalysisRunLink::Pause(std::chrono::milliseconds pause)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // The predicate covers spurious wakeups and a Detach that happened before the wait began.
    m_detached.wait_for(lock, pause, [this] { return m_frame == nullptr; });
}

void AnalysisRunLink::SetFramesComputed(int frames)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_framesComputed = frames;
}

void AnalysisRunLink::Detach()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_frame = nullptr;
    }
    // Notifying after the lock is released lets the woken Pause take the mutex at once.
    m_detached.notify_all();
}

int AnalysisRunLink::FramesComputed()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_framesComputed;
}
