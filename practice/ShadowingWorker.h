#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ShadowComparison.h"

// Finishes shadowing attempts on a thread of its own, so that stopping a
// long recording never holds a window up: for each attempt it first runs
// `keep` (saving the attempt's file, say), then analyses the attempt and
// compares it with the model, and hands the outcome to `done` on that
// thread (a window passes it on to its own thread with CallAfter). Attempts
// are finished one after another in the order given; the worker finishes
// every one given before it goes.
class ShadowingWorker
{
public:
    struct Outcome {
        VoiceAnalysis attempt;
        ShadowScores scores;
    };
    struct Job {
        VoiceAnalysis model;
        std::vector<int16_t> samples; // the attempt, 16-bit mono
        int sampleRate = 0;
        std::string script;         // the model's words, when known (Compare's `script`)
        std::function<void()> keep; // may be empty
        std::function<void(Outcome outcome)> done; // may be empty
    };

    // threads: for the engine analysis, as ShadowComparison's.
    explicit ShadowingWorker(int threads = 0);
    ~ShadowingWorker();
    ShadowingWorker(const ShadowingWorker&) = delete;
    ShadowingWorker& operator=(const ShadowingWorker&) = delete;

    // Queues `job` and returns at once.
    void Finish(Job job);

private:
    void Run();

    ShadowComparison m_comparison; // used on the worker's thread only
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_jobs;
    bool m_stopping = false;
    std::thread m_thread; // last: started once everything above exists
};
