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

void AnalysisRunLink::ReleaseWorkMemory(int frames)
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_memoryReleased = true;
        m_framesComputed = frames;
    }
    m_changed.notify_all();
}

void AnalysisRunLink::Pause(std::chrono::milliseconds pause)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait_for(lock, pause, [this] { return m_frame == nullptr; });
}

void AnalysisRunLink::Detach()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_frame = nullptr;
    }
    m_changed.notify_all();
}

void AnalysisRunLink::WaitForWorkMemory()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [this] { return m_memoryReleased; });
}

int AnalysisRunLink::FramesComputed()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_framesComputed;
}
