#include "SpanAnalysis.h"

#include "FrameRestorer.h"
#include "ParallelFor.h"
#include "PhaseRestoration.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace
{

// Hands out frame numbers in increasing order to the threads of one run,
// announcing each and polling the cancel test under one lock.
class FrameDispenser
{
public:
    FrameDispenser(int frames, const std::function<void(int)>& onFrame,
                   const std::function<bool()>& isCancelled)
        : m_frames(frames), m_onFrame(onFrame), m_isCancelled(isCancelled)
    {
    }

    // The next frame to compute, or -1 when the run is over or cancelled.
    int Next()
    {
        const std::lock_guard<std::mutex> guard(m_lock);
        if (m_stopped || m_next >= m_frames) {
            return -1;
        }
        if (m_isCancelled && m_isCancelled()) {
            m_stopped = true;
            return -1;
        }
        if (m_onFrame) {
            m_onFrame(m_next);
        }
        return m_next++;
    }

    int Handed() const { return m_next; }

private:
    std::mutex m_lock;
    const int m_frames;
    int m_next = 0;
    bool m_stopped = false;
    const std::function<void(int)>& m_onFrame;
    const std::function<bool()>& m_isCancelled;
};

std::vector<std::unique_ptr<FrameRestorer>> MakeRestorers(int n, int count)
{
    std::vector<std::unique_ptr<FrameRestorer>> restorers;
    try {
        for (int t = 0; t < count; ++t) {
            restorers.push_back(std::make_unique<FrameRestorer>(n));
        }
    } catch (const std::bad_alloc&) {
        // fewer threads then; none at all if not even one fits
    }
    return restorers;
}

} // namespace

int AnalyseSpan(CWorkMemory& memory, double noiseParameter,
                const std::function<void(int frame)>& onFrame,
                const std::function<bool()>& isCancelled, int threads)
{
    if (memory.IsEmpty()) {
        return 0;
    }
    const int n = memory.m_ssftSize;
    const int half = n / 2;
    const int frames = memory.m_repeatTimes;
    auto restorers = MakeRestorers(n, std::min(ResolveThreadCount(threads), frames));
    if (restorers.empty()) {
        return 0;
    }
    memory.m_powerTrackHoldsFrameLevels = false;
    AdviseHugePages(memory.m_powerMap);
    AdviseHugePages(memory.m_restoredMap);
    FrameDispenser dispenser(frames, onFrame, isCancelled);
    const double* span = memory.m_spanSamples.data();
    double* powerMap = memory.m_powerMap.data();
    double* restoredMap = memory.m_restoredMap.data();
    const size_t interval = static_cast<size_t>(memory.m_interval);
    auto work = [&](FrameRestorer* restorer) {
        for (int i; (i = dispenser.Next()) >= 0;) {
            const size_t row = static_cast<size_t>(i) * half;
            restorer->AnalyseFrame(span + i * interval, noiseParameter, powerMap + row,
                                   restoredMap + row);
        }
    };
    std::vector<std::thread> helpers;
    for (size_t t = 1; t < restorers.size(); ++t) {
        try {
            helpers.emplace_back(work, restorers[t].get());
        } catch (const std::system_error&) {
            break; // the threads started so far share the frames
        }
    }
    work(restorers[0].get());
    for (auto& helper : helpers) {
        helper.join();
    }
    // Frames are handed out in order, so the rows written are the first ones.
    const int done = dispenser.Handed();
    memory.NoteRowsWritten(done);
    if (done < frames) {
        memory.ClearLeftovers();
    }
    return done;
}

void FinishSpanAnalysis(CWorkMemory& memory, int threads)
{
    if (memory.IsEmpty() || memory.ConvertedMapsTaken()) {
        return; // nothing to convert, or converted already
    }
    // In place: the dB maps take over the storage of the maps they come from.
    ConvertAndAlignMaps(memory.m_powerMap.data(), memory.m_powerMap.data(),
                        memory.m_restoredMap.data(), memory.m_restoredMap.data(),
                        memory.m_repeatTimes, memory.m_ssftSize / 2, threads,
                        memory.m_powerTrack.data());
    memory.TakeConvertedMaps();
    memory.m_powerTrackHoldsFrameLevels = true;
}
