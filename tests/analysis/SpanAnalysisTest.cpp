#include "SpanAnalysis.h"
#include "FrameAnalysis.h"
#include "PhaseRestoration.h"
#include "PitchTracks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <vector>

namespace
{

constexpr double kNoise = 0.0005000000237487257;

CWorkMemory Memory(int frames)
{
    CWorkMemory m;
    const int span = 2048 + 512 * (frames - 1);
    EXPECT_EQ(m.Allocate(2048, span, 512, frames), 0);
    unsigned noise = 1;
    for (int i = 0; i < span; ++i) {
        noise = noise * 1103515245u + 12345u;
        const double tone = 3000.0 * std::sin(2.0 * M_PI * 0.013 * i + 0.00001 * i * i);
        m.m_spanSamples[i] = std::round(tone + static_cast<double>((noise >> 16) % 100));
    }
    // frame 1 (samples 512 .. 2559) is silent
    if (frames > 1) {
        std::fill(m.m_spanSamples.begin() + 512, m.m_spanSamples.begin() + 2560, 7.0);
    }
    return m;
}

TEST(AnalyseSpan, AnnouncesEveryFrameInOrderWhateverTheThreadCount)
{
    CWorkMemory reference = Memory(40);
    ASSERT_EQ(AnalyseSpan(reference, kNoise, nullptr, nullptr, 1), 40);
    for (const int threads : {1, 2, 3, 0}) {
        CWorkMemory m = Memory(40);
        std::vector<int> announced;
        const int done = AnalyseSpan(
            m, kNoise, [&](int i) { announced.push_back(i); }, [] { return false; }, threads);
        EXPECT_EQ(done, 40) << threads;
        ASSERT_EQ(announced.size(), 40u) << threads;
        for (int i = 0; i < 40; ++i) {
            EXPECT_EQ(announced[i], i) << threads;
        }
        // frames are independent: the same bits on any number of threads
        EXPECT_EQ(m.m_powerMap, reference.m_powerMap) << threads;
        EXPECT_EQ(m.m_restoredMap, reference.m_restoredMap) << threads;
    }
}

TEST(AnalyseSpan, RowsHoldPlainAndRestoredSpectraWithDcCleared)
{
    CWorkMemory m = Memory(4);
    ASSERT_EQ(AnalyseSpan(m, kNoise, nullptr, nullptr, 1), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(m.m_powerMap[i * 1024], 0.0);
        EXPECT_EQ(m.m_restoredMap[i * 1024], 0.0);
    }
    // the silent frame: plain power (tiny but present), restored marked -1
    for (int k = 1; k < 1024; ++k) {
        EXPECT_EQ(m.m_restoredMap[1024 + k], -1.0) << k;
        EXPECT_GT(m.m_restoredMap[k], 0.0) << k;
    }
}

TEST(AnalyseSpan, CancelStopsAfterTheFramesBeingComputed)
{
    for (const int threads : {1, 2}) {
        for (const int stopAfter : {0, 1, 5}) {
            CWorkMemory m = Memory(30);
            std::fill(m.m_restoredMap.begin(), m.m_restoredMap.end(), 123.0);
            std::atomic<int> announced{0};
            const int done = AnalyseSpan(
                m, kNoise, [&](int) { ++announced; }, [&] { return announced.load() >= stopAfter; },
                threads);
            EXPECT_EQ(done, announced.load());
            EXPECT_GE(done, stopAfter);
            EXPECT_LE(done, stopAfter + threads - 1) << threads << " " << stopAfter;
            // computed rows are filled, the others keep their old contents
            for (int i = 0; i < 30; ++i) {
                EXPECT_EQ(m.m_restoredMap[i * 1024 + 5] == 123.0, i >= done) << i;
            }
        }
    }
}

TEST(AnalyseSpan, EmptyMemoryComputesNothing)
{
    CWorkMemory empty;
    int calls = 0;
    EXPECT_EQ(AnalyseSpan(
                  empty, kNoise, [&](int) { ++calls; }, nullptr, 2),
              0);
    EXPECT_EQ(calls, 0);
}

// Arrays kept from an earlier recording hold its values; a cancelled run on
// them must leave the maps as new arrays would be after the same steps.
TEST(AnalyseSpan, CancelledRunOnKeptArraysLeavesWhatNewArraysWould)
{
    auto steps = [](CWorkMemory& m) {
        const CWorkMemory fresh = Memory(30);
        std::copy(fresh.m_spanSamples.begin(), fresh.m_spanSamples.end(), m.m_spanSamples.begin());
        ASSERT_TRUE(AnalyseFrameAt(m, 512, kNoise));
        int announced = 0;
        EXPECT_EQ(AnalyseSpan(
                      m, kNoise, [&](int) { ++announced; }, [&] { return announced >= 4; }, 1),
                  4);
    };
    CWorkMemory kept = Memory(40); // a longer recording, analysed
    ASSERT_EQ(AnalyseSpan(kept, kNoise, nullptr, nullptr, 2), 40);
    const double* storage = kept.m_powerMap.data();
    ASSERT_EQ(kept.Allocate(2048, 2048 + 512 * 29, 512, 30), 0);
    ASSERT_EQ(kept.m_powerMap.data(), storage) << "the maps were expected to be kept";
    steps(kept);

    CWorkMemory fresh;
    ASSERT_EQ(fresh.Allocate(2048, 2048 + 512 * 29, 512, 30), 0);
    steps(fresh);
    EXPECT_EQ(kept.m_powerMap, fresh.m_powerMap);
    EXPECT_EQ(kept.m_restoredMap, fresh.m_restoredMap);
    EXPECT_EQ(kept.m_restoredMap[10 * 1024 + 5], 0.0);
}

// Frames, conversion and tracks on one thread and on two: the same bits.
TEST(WholeSpan, OneAndTwoThreadsGiveIdenticalMapsAndTracks)
{
    // 70 frames of 1024 bins: enough values for the conversion to use both.
    CWorkMemory one = Memory(70);
    CWorkMemory two = one;
    for (auto* run : {&one, &two}) {
        const int threads = run == &one ? 1 : 2;
        ASSERT_EQ(AnalyseSpan(*run, kNoise, nullptr, nullptr, threads), 70);
        FinishSpanAnalysis(*run, threads);
        ComputeTracks(*run, 16000, threads);
    }
    EXPECT_EQ(one.m_powerDbMap, two.m_powerDbMap);
    EXPECT_EQ(one.m_restoredDbMap, two.m_restoredDbMap);
    EXPECT_EQ(one.m_pitchTrack, two.m_pitchTrack);
    EXPECT_EQ(one.m_pitchLevelTrack, two.m_pitchLevelTrack);
    EXPECT_EQ(one.m_powerTrack, two.m_powerTrack);
    EXPECT_EQ(one.m_harmonicPowerTrack, two.m_harmonicPowerTrack);
}

// The conversion keeps two maps: the dB maps take over the storage the run
// wrote, the plain and restored maps read as zeros, and a second call
// before another run leaves the dB maps alone.
TEST(FinishSpanAnalysis, TakesOverTheRunsStorageAndConvertsOnce)
{
    CWorkMemory m = Memory(12);
    ASSERT_EQ(AnalyseSpan(m, kNoise, nullptr, nullptr, 2), 12);
    CWorkMemory separate = m;
    ConvertAndAlignMaps(separate.m_powerMap.data(), separate.m_powerDbMap.data(),
                        separate.m_restoredMap.data(), separate.m_restoredDbMap.data(), 12, 1024);
    const double* runStorage[] = {m.m_powerMap.data(), m.m_restoredMap.data()};
    FinishSpanAnalysis(m, 2);
    EXPECT_EQ(m.m_powerDbMap.data(), runStorage[0]);
    EXPECT_EQ(m.m_restoredDbMap.data(), runStorage[1]);
    EXPECT_EQ(m.m_powerDbMap, separate.m_powerDbMap);
    EXPECT_EQ(m.m_restoredDbMap, separate.m_restoredDbMap);
    for (const WorkArray* map : {&m.m_powerMap, &m.m_restoredMap}) {
        ASSERT_EQ(map->size(), 12u * 1024u);
        EXPECT_TRUE(std::all_of(map->begin(), map->end(), [](double v) { return v == 0.0; }));
    }
    FinishSpanAnalysis(m, 2);
    EXPECT_EQ(m.m_powerDbMap, separate.m_powerDbMap);
    EXPECT_EQ(m.m_restoredDbMap, separate.m_restoredDbMap);
}

// After a finished run the maps have changed places; the next recording is
// still analysed as on new arrays: a cancelled run leaves zeros beyond its
// rows, and a full run gives the same dB maps and tracks.
TEST(WholeSpan, AFinishedRunLeavesNothingForTheNext)
{
    CWorkMemory used = Memory(30);
    for (double& v : used.m_spanSamples) {
        v = std::round(v * 0.3); // another recording
    }
    ASSERT_EQ(AnalyseSpan(used, kNoise, nullptr, nullptr, 2), 30);
    FinishSpanAnalysis(used, 2);
    ComputeTracks(used, 16000, 2);

    CWorkMemory fresh = Memory(30);
    used.m_spanSamples = fresh.m_spanSamples;
    for (CWorkMemory* m : {&used, &fresh}) {
        int announced = 0;
        ASSERT_EQ(AnalyseSpan(
                      *m, kNoise, [&](int) { ++announced; }, [&] { return announced >= 4; }, 1),
                  4);
    }
    EXPECT_EQ(used.m_powerMap, fresh.m_powerMap);
    EXPECT_EQ(used.m_restoredMap, fresh.m_restoredMap);
    for (CWorkMemory* m : {&used, &fresh}) {
        ASSERT_EQ(AnalyseSpan(*m, kNoise, nullptr, nullptr, 2), 30);
        FinishSpanAnalysis(*m, 2);
        ComputeTracks(*m, 16000, 2);
    }
    EXPECT_EQ(used.m_powerDbMap, fresh.m_powerDbMap);
    EXPECT_EQ(used.m_restoredDbMap, fresh.m_restoredDbMap);
    EXPECT_EQ(used.m_pitchTrack, fresh.m_pitchTrack);
    EXPECT_EQ(used.m_powerTrack, fresh.m_powerTrack);
    EXPECT_EQ(used.m_harmonicPowerTrack, fresh.m_harmonicPowerTrack);
}

TEST(FinishSpanAnalysis, LevelsAtMostZeroAndOneFrameWorks)
{
    for (const int frames : {1, 12}) {
        CWorkMemory m = Memory(frames);
        ASSERT_EQ(AnalyseSpan(m, kNoise, nullptr, nullptr, 2), frames);
        FinishSpanAnalysis(m, 2);
        double top = -1e300;
        for (const double v : m.m_restoredDbMap) {
            ASSERT_TRUE(std::isfinite(v));
            top = std::max(top, v);
        }
        EXPECT_LE(top, 0.0);
        for (const double v : m.m_powerDbMap) {
            ASSERT_LE(v, 0.0);
        }
    }
}

} // namespace
