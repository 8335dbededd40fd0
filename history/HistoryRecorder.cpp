#include "HistoryRecorder.h"

#include <exception>
#include <utility>

#include "HistoryStore.h"

HistoryRecorder::HistoryRecorder(std::unique_ptr<HistoryStore> store)
    : m_store(std::move(store)), m_thread([this] { Run(); })
{
}

HistoryRecorder::~HistoryRecorder()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

void HistoryRecorder::Post(Task task)
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_tasks.push_back(std::move(task));
    }
    m_wake.notify_one();
}

void HistoryRecorder::Run()
{
    for (;;) {
        Task task;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_tasks.empty(); });
            if (m_tasks.empty())
                return; // stopping, and everything posted has run
            task = std::move(m_tasks.front());
            m_tasks.pop_front();
        }
        try {
            task(*m_store);
        } catch (const std::exception&) {
            // A task that could not finish (no memory) loses its own work
            // only; the record and the tasks after it go on.
        }
    }
}
