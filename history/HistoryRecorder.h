#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class HistoryStore;

// Uses a practice record on a thread of its own, so that no window waits for
// the disk or for another program's lock. Tasks run one after another in the
// order they were posted; a task that needs to tell the window something
// posts it to the window's thread itself.
class HistoryRecorder
{
public:
    using Task = std::function<void(HistoryStore&)>;

    explicit HistoryRecorder(std::unique_ptr<HistoryStore> store);
    // Runs the tasks already posted, then ends the thread: nothing posted is lost.
    ~HistoryRecorder();
    HistoryRecorder(const HistoryRecorder&) = delete;
    HistoryRecorder& operator=(const HistoryRecorder&) = delete;

    // Queues `task` and returns at once.
    void Post(Task task);

private:
    void Run();

    std::unique_ptr<HistoryStore> m_store;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Task> m_tasks;
    bool m_stopping = false;
    std::thread m_thread; // last: started once everything above exists
};
