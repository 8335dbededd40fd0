/*
 * Tests CWorkMemory::Allocate, which sizes every analysis array from the frame size, the samples
 * available, the hop interval and the frame count. It returns 0 on success, 2 when it refuses the
 * numbers and 1 when storage cannot be had. A refusal keeps the previous allocation whole, while a
 * failed allocation leaves everything empty. Storage already large enough is reused in place.
 */
#include "CWorkMemory.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{

TEST(CWorkMemoryAllocate, SizesEveryArrayFromTheFourNumbers)
{
    CWorkMemory m;
    ASSERT_EQ(m.Allocate(4096, 441000, 512, 853), 0);
    // 440320 = 4096 + 512 × (853 − 1): the first frame plus one hop for each further frame, which
    // fits within the 441000 samples available.
    EXPECT_EQ(m.m_executionSize, 440320);
    EXPECT_EQ(m.m_ssftSize, 4096);
    EXPECT_EQ(m.m_interval, 512);
    EXPECT_EQ(m.m_repeatTimes, 853);
    EXPECT_EQ(m.m_subSize, 4);
    EXPECT_EQ(m.m_subFirstBin, 0);
    EXPECT_EQ(m.m_subLastBin, 1);
    EXPECT_EQ(m.m_spanSamples.size(), 440320u);
    for (const auto* frame : {&m.m_fftReal, &m.m_fftImag, &m.m_power, &m.m_phase, &m.m_restored,
                              &m.m_powerDb, &m.m_restoredDb}) {
        EXPECT_EQ(frame->size(), 4096u);
    }
    for (const auto* map : {&m.m_powerMap, &m.m_restoredMap, &m.m_powerDbMap, &m.m_restoredDbMap}) {
        // One row of 2048 values, half the 4096 frame size, for each of the 853 frames.
        EXPECT_EQ(map->size(), 853u * 2048u);
    }
    for (const auto* track :
         {&m.m_pitchTrack, &m.m_pitchLevelTrack, &m.m_powerTrack, &m.m_harmonicPowerTrack}) {
        EXPECT_EQ(track->size(), 853u);
    }
    EXPECT_FALSE(m.IsEmpty());
}

TEST(CWorkMemoryAllocate, RefusesWhatCannotBeAnalysedAndChangesNothing)
{
    struct Case {
        const char* what;
        int frameSize, available, interval, frames;
    };
    const Case cases[] = {
        {"one sample short", 4096, 440319, 512, 853},
        {"no frame", 4096, 100000, 512, 0}, // span N - 512 would be shorter than a frame
        {"negative frames", 4096, 100000, 512, -3},
        {"frame size not a power of two", 3000, 100000, 512, 10},
        {"frame size 0", 0, 100000, 512, 10},
        {"frame size above 65536", 1 << 17, 10000000, 512, 10},
        {"no interval", 4096, 100000, 0, 10},
        {"negative interval", 4096, 100000, -512, 10},
        {"span beyond int", 4096, 2000000000, 2000000000, 3},
    };
    // "one sample short" offers 440319 samples against the 440320 the span needs. "span beyond
    // int" overflows int in 4096 + 2000000000 × 2.
    for (const Case& c : cases) {
        CWorkMemory m;
        // A valid allocation made first shows that each refusal keeps the old sizes.
        ASSERT_EQ(m.Allocate(2048, 5000, 512, 3), 0);
        EXPECT_EQ(m.Allocate(c.frameSize, c.available, c.interval, c.frames), 2) << c.what;
        EXPECT_EQ(m.m_ssftSize, 2048) << c.what;
        EXPECT_EQ(m.m_repeatTimes, 3) << c.what;
        EXPECT_EQ(m.m_powerMap.size(), 3u * 1024u) << c.what;
    }
}

TEST(CWorkMemoryAllocate, FailedAllocationLeavesItEmpty)
{
    CWorkMemory m;
    ASSERT_EQ(m.Allocate(2048, 5000, 512, 3), 0);
    // Maps of 2^31 doubles each: more than an array may hold here.
    EXPECT_EQ(m.Allocate(1 << 16, 2000000000, 1, 1 << 16), 1);
    // After the failure every size is 0 and every array is empty, not left at the earlier
    // 2048-point sizes.
    EXPECT_TRUE(m.IsEmpty());
    EXPECT_EQ(m.m_ssftSize, 0);
    EXPECT_EQ(m.m_executionSize, 0);
    EXPECT_EQ(m.m_subSize, 0);
    EXPECT_EQ(m.m_interval, 0);
    EXPECT_EQ(m.m_repeatTimes, 0);
    EXPECT_TRUE(m.m_powerMap.empty());
    EXPECT_TRUE(m.m_spanSamples.empty());
}

TEST(CWorkMemoryAllocate, KeepsItsStorageUntilARecordingNeedsMore)
{
    CWorkMemory m;
    ASSERT_EQ(m.Allocate(4096, 441000, 512, 853), 0);
    // New storage reads as zeros throughout.
    EXPECT_EQ(*std::max_element(m.m_restoredDbMap.begin(), m.m_restoredDbMap.end()), 0.0);
    EXPECT_EQ(*std::min_element(m.m_restoredDbMap.begin(), m.m_restoredDbMap.end()), 0.0);
    const double* map = m.m_powerMap.data();
    const double* span = m.m_spanSamples.data();
    std::fill(m.m_powerMap.begin(), m.m_powerMap.end(), 3.0);
    for (auto* a : {&m.m_restoredDb, &m.m_fftReal, &m.m_pitchTrack, &m.m_powerTrack}) {
        std::fill(a->begin(), a->end(), 7.0);
    }

    ASSERT_EQ(m.Allocate(2048, 100000, 512, 150), 0); // smaller: nothing moves
    EXPECT_EQ(m.m_powerMap.data(), map);
    EXPECT_EQ(m.m_spanSamples.data(), span);
    // Only the logical size shrinks to 150 × 1024 while the buffer address stays the same.
    EXPECT_EQ(m.m_powerMap.size(), 150u * 1024u);
    EXPECT_EQ(m.m_powerMap[100], 3.0) << "the maps are overwritten by the analysis, not cleared";
    // What a reader may see before the analysis writes it reads as new.
    for (const auto* a : {&m.m_restoredDb, &m.m_fftReal, &m.m_pitchTrack, &m.m_powerTrack}) {
        EXPECT_EQ(*std::max_element(a->begin(), a->end()), 0.0);
    }

    ASSERT_EQ(m.Allocate(4096, 441000, 512, 853), 0); // back to the first size: still fits
    EXPECT_EQ(m.m_powerMap.data(), map);
    ASSERT_EQ(m.Allocate(4096, 900000, 512, 1700), 0); // larger: the maps grow
    // Growing to 1700 frames enlarges each map to 1700 × 2048, and the new tail reads as zero.
    EXPECT_EQ(m.m_powerMap.size(), 1700u * 2048u);
    EXPECT_EQ(m.m_powerMap.back(), 0.0);
}

TEST(CWorkMemory, ConstructedEmpty)
{
    const CWorkMemory m;
    EXPECT_TRUE(m.IsEmpty());
    EXPECT_EQ(m.m_ssftSize, 0);
    EXPECT_TRUE(m.m_restoredDbMap.empty());
}

} // namespace
