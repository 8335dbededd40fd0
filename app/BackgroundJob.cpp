#include "BackgroundJob.h"

#include <utility>

#include <wx/event.h>

void BackgroundJob::Link::Post(std::function<void()> call) const
{
    // The target's queue may be posted to from any thread; the call runs on
    // the GUI thread and finds the job only if it still exists.
    m_target->CallAfter([alive = m_alive, call = std::move(call)] {
        if (alive.lock())
            call();
    });
}

BackgroundJob::~BackgroundJob()
{
    Stop();
}

bool BackgroundJob::Start(wxEvtHandler& target, std::function<void(const Link&)> work)
{
    if (IsActive())
        return false;
    m_stop = std::make_shared<std::atomic<bool>>(false);
    Link link;
    link.m_target = &target;
    link.m_stop = m_stop;
    link.m_alive = m_alive;
    m_worker = std::thread([link, work = std::move(work)] { work(link); });
    return true;
}

void BackgroundJob::Cancel()
{
    if (m_stop)
        m_stop->store(true);
}

void BackgroundJob::Join()
{
    if (m_worker.joinable())
        m_worker.join();
}

void BackgroundJob::Stop()
{
    Cancel();
    Join();
}
