#pragma once

#include <memory>

class AnalysisRunLink;
class wxCriticalSection;
class wxThread;

// The frame's side of one whole-recording analysis run: its worker thread,
// the link to it and the application lock the run holds. Ending the run (or
// destroying this object) detaches the worker, joins it and leaves the lock,
// so nothing the frame owns is used once the frame is gone.
class AnalysisRun
{
public:
    AnalysisRun();
    ~AnalysisRun();
    AnalysisRun(const AnalysisRun&) = delete;
    AnalysisRun& operator=(const AnalysisRun&) = delete;

    // Enters `lock` for the run, once; End leaves it.
    void HoldLock(wxCriticalSection& lock);
    // `worker` is a joinable thread already running with `link`.
    void Begin(std::shared_ptr<AnalysisRunLink> link, std::unique_ptr<wxThread> worker);
    bool IsActive() const { return m_worker != nullptr; }
    // The frames the last ended run computed.
    int FramesComputed() const { return m_framesComputed; }
    void End();

private:
    std::shared_ptr<AnalysisRunLink> m_link;
    std::unique_ptr<wxThread> m_worker;
    wxCriticalSection* m_heldLock = nullptr;
    int m_framesComputed = 0;
};
