#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

class wxEvtHandler;

// One piece of work on a worker thread, the frame's way of doing anything
// long (reading a long recording, an import). The worker never touches a
// window: what it has to say reaches the GUI thread through the target's
// event queue (Link::Post), and a call posted there does nothing once the job
// object is gone. Cancel asks the work to stop (it asks Link::StopRequested
// between its steps); destroying the job cancels it and waits for the worker.
class BackgroundJob
{
public:
    // What the work sees of its job. Copies may be kept by the work.
    class Link
    {
    public:
        bool StopRequested() const { return m_stop->load(); }
        // Runs `call` on the GUI thread from the target's queue, unless the
        // job has been destroyed by then.
        void Post(std::function<void()> call) const;

    private:
        friend class BackgroundJob;
        wxEvtHandler* m_target = nullptr;
        std::shared_ptr<std::atomic<bool>> m_stop;
        std::weak_ptr<int> m_alive;
    };

    BackgroundJob() = default;
    ~BackgroundJob();
    BackgroundJob(const BackgroundJob&) = delete;
    BackgroundJob& operator=(const BackgroundJob&) = delete;

    // Runs `work` on a new thread, posting to `target`; false (and nothing
    // started) while an earlier worker has not been joined.
    bool Start(wxEvtHandler& target, std::function<void(const Link&)> work);
    // True from Start until the worker has been joined.
    bool IsActive() const { return m_worker.joinable(); }
    // Asks the work to stop; it ends at its next step.
    void Cancel();
    // Waits for the worker to end.
    void Join();
    // Cancel, then Join.
    void Stop();

private:
    std::thread m_worker;
    std::shared_ptr<std::atomic<bool>> m_stop;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};
