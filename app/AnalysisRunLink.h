#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

class MyFrame;

// The only way an analysis worker reaches the frame that started it. Once the
// frame has detached, the worker posts nothing more and sees its run as
// cancelled, so it never calls into a frame that is going away.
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
    // Waits `pause`, or less if the frame detaches meanwhile.
    void Pause(std::chrono::milliseconds pause);
    void SetFramesComputed(int frames);

    // --- frame side ---
    // Ends all calls into the frame; returns when none is in progress.
    void Detach();
    int FramesComputed();

private:
    std::mutex m_mutex;
    std::condition_variable m_detached;
    MyFrame* m_frame;
    int m_framesComputed = 0;
};
