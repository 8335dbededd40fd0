#include "ShadowingWorker.h"

#include <exception>
#include <utility>

ShadowingWorker::ShadowingWorker(int threads) : m_comparison(threads), m_thread([this] { Run(); })
{
}

ShadowingWorker::~ShadowingWorker()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

void ShadowingWorker::Finish(Job job)
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_one();
}

void ShadowingWorker::Run()
{
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
            if (m_jobs.empty())
                return; // stopping, and every job given has been finished
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        try {
            if (job.keep)
                job.keep();
            Outcome outcome;
            outcome.attempt =
                m_comparison.Analyse(job.samples.data(), job.samples.size(), job.sampleRate);
            outcome.scores = ShadowComparison::Compare(job.model, outcome.attempt, job.script);
            if (job.done)
                job.done(std::move(outcome));
        } catch (const std::exception&) {
            // A job that could not finish (no memory) loses its own outcome
            // only; the jobs after it go on.
        }
    }
}
