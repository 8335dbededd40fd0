// The frame's one pattern of background work: a worker, calls posted back to
// the GUI thread, cancelling, and a posted call that outlives its job.
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <wx/event.h>

#include "BackgroundJob.h"
#include "GuiTest.h"

namespace
{

TEST(BackgroundJob, PostedCallsRunInOrderOnTheGuiThread)
{
    wxEvtHandler target;
    BackgroundJob job;
    const std::thread::id gui = std::this_thread::get_id();
    std::vector<int> seen;
    bool allOnGui = true;
    std::atomic<bool> release{false};
    ASSERT_TRUE(job.Start(target, [&](const BackgroundJob::Link& link) {
        for (int i = 0; i < 3; ++i)
            link.Post([&, i] {
                seen.push_back(i);
                allOnGui = allOnGui && std::this_thread::get_id() == gui;
            });
        while (!release)
            std::this_thread::yield();
    }));
    EXPECT_TRUE(job.IsActive());
    EXPECT_FALSE(job.Start(target, [](const BackgroundJob::Link&) {})) << "one worker at a time";

    ASSERT_TRUE(PumpUntil([&] { return seen.size() == 3; }, 10000));
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2}));
    EXPECT_TRUE(allOnGui);
    release = true;
    job.Join();
    EXPECT_FALSE(job.IsActive());
    // Joined, it takes new work.
    EXPECT_TRUE(job.Start(target, [](const BackgroundJob::Link&) {}));
}

TEST(BackgroundJob, CancellingEndsTheWorkAndDestroyingTheJobDropsWhatItPosted)
{
    wxEvtHandler target;
    bool ranAfterTheJob = false;
    std::atomic<bool> sawStop{false};
    {
        BackgroundJob job;
        ASSERT_TRUE(job.Start(target, [&](const BackgroundJob::Link& link) {
            while (!link.StopRequested())
                std::this_thread::yield();
            sawStop = true;
            link.Post([&] { ranAfterTheJob = true; });
        }));
        job.Stop(); // would hang if the work never saw the request
        EXPECT_TRUE(sawStop);
        EXPECT_FALSE(job.IsActive());
    }
    // The call is in the queue, but its job is gone.
    PumpEvents(50);
    EXPECT_FALSE(ranAfterTheJob);
}

} // namespace
