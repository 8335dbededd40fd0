#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

class MyFrame;

// The only way an analysis worker reaches the frame that started it. Frame and
// worker both hold the link, so it outlives whichever goes first. Once the
// frame has detached, the worker posts nothing more and sees its run as
// cancelled; the frame can then wait until the worker has stopped touching the
// working memory before that memory goes away.
class AnalysisRunLink
{
public:
    explicit AnalysisRunLink(MyFrame* frame) : m_frame(frame) {}
    AnalysisRunLink(const AnalysisRunLink&) = delete;
    AnalysisRunLink& operator=(const AnalysisRunLink&) = delete;

    // --- worker side ---
    // Queues command 5069 with `value` to the frame; nothing once it has detached.
    void Post(int value);
    // The frame's cancel flag; true once the frame has detached.
    bool IsCancelled();
    // The worker has stopped touching the working memory; `frames` were computed.
    void ReleaseWorkMemory(int frames);
    // Waits `pause`, or less if the frame detaches meanwhile.
    void Pause(std::chrono::milliseconds pause);

    // --- frame side ---
    // Ends all calls into the frame; returns when no call is in progress.
    void Detach();
    // Blocks until the worker has called ReleaseWorkMemory.
    void WaitForWorkMemory();
    // The frames computed by the run; valid after ReleaseWorkMemory.
    int FramesComputed();

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    MyFrame* m_frame;
    bool m_memoryReleased = false;
    int m_framesComputed = 0;
};
