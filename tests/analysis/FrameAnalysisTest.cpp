#include "FrameAnalysis.h"
#include "AnalysisParameters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{

constexpr double kNoise = 0.0005000000237487257;

// A memory of 5 frames of 2048 whose span holds a sine at bin 64 from
// sample 1024 on and silence before.
CWorkMemory SineMemory()
{
    CWorkMemory m;
    EXPECT_EQ(m.Allocate(2048, 5000, 512, 5), 0);
    for (int i = 0; i < m.m_executionSize; ++i) {
        m.m_spanSamples[i] =
            i < 1024 ? 0.0 : std::round(5000.0 * std::sin(2.0 * M_PI * 64 * i / 2048));
    }
    return m;
}

TEST(AnalyseFrameAt, RestoredSpectrumOfTheFrameInDecibels)
{
    CWorkMemory m = SineMemory();
    const int last = m.m_executionSize - m.m_ssftSize;
    ASSERT_TRUE(AnalyseFrameAt(m, last, kNoise));
    const auto peak = std::max_element(m.m_restoredDb.begin(), m.m_restoredDb.begin() + 1024);
    EXPECT_EQ(peak - m.m_restoredDb.begin(), 64);
    EXPECT_DOUBLE_EQ(*peak, 0.0);
    EXPECT_DOUBLE_EQ(*std::max_element(m.m_powerDb.begin(), m.m_powerDb.begin() + 1024), 0.0);
    // Row 0 of the maps holds the frame; the plain DC bin is kept, the
    // restored one cleared.
    EXPECT_GT(m.m_powerMap[0], 0.0);
    EXPECT_EQ(m.m_restoredMap[0], 0.0);
    EXPECT_GT(m.m_powerMap[64], m.m_powerMap[200]);
}

TEST(AnalyseFrameAt, SilentFrameSitsAtTheFloor)
{
    CWorkMemory m = SineMemory();
    m.m_spanSamples.assign(m.m_spanSamples.size(), 3.0);
    ASSERT_TRUE(AnalyseFrameAt(m, 0, kNoise));
    for (int k = 0; k < 1024; ++k) {
        EXPECT_EQ(m.m_restoredDb[k], 0.0) << k; // nothing above 1: 0 dB everywhere
    }
}

TEST(AnalyseFrameAt, RefusesFramesOutsideTheSpanAndEmptyMemory)
{
    CWorkMemory m = SineMemory();
    m.m_restoredDb.assign(m.m_restoredDb.size(), 5.0);
    const int last = m.m_executionSize - m.m_ssftSize;
    for (const int position : {-1, last + 1, m.m_executionSize, -2048}) {
        EXPECT_FALSE(AnalyseFrameAt(m, position, kNoise)) << position;
    }
    EXPECT_EQ(m.m_restoredDb, WorkArray(m.m_restoredDb.size(), 5.0));
    CWorkMemory empty;
    EXPECT_FALSE(AnalyseFrameAt(empty, 0, kNoise));
}

} // namespace
