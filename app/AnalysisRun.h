#pragma once

#include <memory>

class AnalysisRunLink;
class wxCriticalSection;

// The frame's side of one whole-recording analysis run: the link to its worker
// and the application lock the run holds. Ending the run (or destroying this
// object) detaches the worker, waits until it no longer touches the working
// memory and leaves the lock, so nothing the frame owns is used after it is
// gone.
class AnalysisRun
{
public:
    AnalysisRun() = default;
    ~AnalysisRun() { End(); }
    AnalysisRun(const AnalysisRun&) = delete;
    AnalysisRun& operator=(const AnalysisRun&) = delete;

    // Enters `lock` for the run, once; End leaves it.
    void HoldLock(wxCriticalSection& lock);
    // The worker is started with this link.
    void Begin(std::shared_ptr<AnalysisRunLink> link);
    bool IsActive() const { return m_link != nullptr; }
    bool HoldsLock() const { return m_heldLock != nullptr; }
    // The frames the last ended run computed.
    int FramesComputed() const { return m_framesComputed; }
    void End();

private:
    std::shared_ptr<AnalysisRunLink> m_link;
    wxCriticalSection* m_heldLock = nullptr;
    int m_framesComputed = 0;
};
