#include <gtest/gtest.h>

#include "PlaybackTicker.h"

namespace
{

struct TickerRun {
    int ticks = 0;
    int cursorDraws = 0;
    int lastDrawn = -1;
};

// Ticks until the countdown finishes, as the playback timer would.
TickerRun TickToTheEnd(PlaybackTicker ticker, int rangeEnd)
{
    TickerRun run;
    for (bool finished = false; !finished && run.ticks < 100000;) {
        const PlaybackTicker::Tick tick = ticker.Advance(rangeEnd);
        ++run.ticks;
        if (tick.drawCursor) {
            ++run.cursorDraws;
            run.lastDrawn = tick.cursorPos;
        }
        finished = tick.finished;
    }
    return run;
}

} // namespace

TEST(PlaybackTicker, BookkeepingOfARange)
{
    struct Case {
        int start, length, sampleFreq;
        int remainMs, step, endTimerMs, ticks;
    };
    const Case cases[] = {
        {0, 1, 16000, 0, 1, 100, 1},
        {0, 16000, 16000, 1000, 761, 1100, 20},
        {5000, 16000, 16000, 1000, 761, 1100, 20},
        {0, 44100, 44100, 1000, 2100, 1100, 20},
        {0, 440320, 44100, 9984, 2201, 10084, 200},
        {0, 1000, 16000, 62, 500, 162, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.length << " samples at " << c.sampleFreq);
        const PlaybackTicker ticker = PlaybackTicker::Start(c.start, c.length, c.sampleFreq);
        EXPECT_EQ(ticker.remainMs, c.remainMs);
        EXPECT_EQ(ticker.cursorPos, c.start);
        EXPECT_EQ(ticker.cursorStep, c.step);
        EXPECT_EQ(PlaybackTicker::EndTimerMs(c.length, c.sampleFreq), c.endTimerMs);
        const TickerRun run = TickToTheEnd(ticker, c.start + c.length);
        EXPECT_EQ(run.ticks, c.ticks);
        // The cursor never leaves the range and finishes at or before its end.
        EXPECT_LE(run.lastDrawn, c.start + c.length - 1);
        if (run.cursorDraws > 0) {
            EXPECT_EQ(run.lastDrawn, c.start + run.cursorDraws * c.step);
        }
    }
}

TEST(PlaybackTicker, FinishingClearsTheBookkeeping)
{
    PlaybackTicker ticker = PlaybackTicker::Start(100, 16000, 16000);
    const TickerRun run = TickToTheEnd(ticker, 16100);
    EXPECT_EQ(run.cursorDraws, 20); // 761 * 20 = 15220 < 16000: every tick draws
    for (int i = 0; i < 19; ++i)
        EXPECT_FALSE(ticker.Advance(16100).finished);
    const PlaybackTicker::Tick last = ticker.Advance(16100);
    EXPECT_TRUE(last.finished);
    EXPECT_TRUE(last.drawCursor);
    EXPECT_EQ(last.cursorPos, 100 + 20 * 761) << "the last position is still drawn";
    EXPECT_EQ(ticker.remainMs, 0);
    EXPECT_EQ(ticker.cursorPos, 0);
    EXPECT_EQ(ticker.cursorStep, 0);
}

TEST(PlaybackTicker, CursorPastTheRangeIsNotDrawn)
{
    // One sample: the first step already leaves the range.
    PlaybackTicker ticker = PlaybackTicker::Start(0, 1, 16000);
    const PlaybackTicker::Tick tick = ticker.Advance(1);
    EXPECT_FALSE(tick.drawCursor);
    EXPECT_TRUE(tick.finished);
}

TEST(PlaybackTicker, FollowingTheDeviceCursorWaitsForTheSoundAndEndsWithIt)
{
    // 16000 samples from 1000 at 16 kHz: steps of 761 every tick.
    PlaybackTicker ticker = PlaybackTicker::Start(1000, 16000, 16000);
    const int end = 17000;
    // A device that keeps pace: the steps are Advance's.
    PlaybackTicker::Tick tick = ticker.Follow(end, 1000 + 800, false);
    EXPECT_EQ(tick.cursorPos, 1000 + 761);
    // A device that has played less: the cursor waits where the sound is,
    // and never goes back.
    tick = ticker.Follow(end, 1000 + 900, false);
    EXPECT_EQ(tick.cursorPos, 1000 + 900);
    tick = ticker.Follow(end, 1000 + 100, false);
    EXPECT_EQ(tick.cursorPos, 1000 + 900);
    EXPECT_TRUE(tick.drawCursor);

    // Long after the countdown, the ticker still runs while the sound plays.
    for (int i = 0; i < 100; ++i)
        tick = ticker.Follow(end, end, false);
    EXPECT_FALSE(tick.finished);
    EXPECT_EQ(tick.cursorPos, end);
    EXPECT_FALSE(tick.drawCursor);
    EXPECT_EQ(ticker.remainMs, 0);

    // The sound's end: the cursor is at the range's end, the bookkeeping back to zero.
    tick = ticker.Follow(end, end, true);
    EXPECT_TRUE(tick.finished);
    EXPECT_EQ(tick.cursorPos, end);
    EXPECT_EQ(ticker.cursorPos, 0);
    EXPECT_EQ(ticker.cursorStep, 0);
}
