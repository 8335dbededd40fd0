/*
 * Table tests of PlayProgram's length arithmetic and of At, which maps a count of played frames
 * back to a copy and a position in the range. The programs are built by Program from
 * TestPrograms.h.
 */
#include <gtest/gtest.h>

#include "TestPrograms.h"

TEST(PlayProgram, LengthsOfCopiesPausesAndTheWhole)
{
    using P = PlayProgram::Pause;
    struct Case {
        int frames;
        double speed;
        int repeats;
        P pause;
        int64_t pass, pauseFrames, total;
    };
    // A copy lasts frames / speed, rounded: 1000 / 0.7 = 1428.57 becomes 1429. A one-second pause
    // is 16000 frames and comes only between copies, so three copies give two pauses.
    // kUntilStopped has a total of -1.
    const Case cases[] = {
        {16000, 1.0, 1, P::None, 16000, 0, 16000},
        {16000, 0.5, 1, P::OneSecond, 32000, 16000, 32000}, // no pause after the last copy
        {8000, 1.0, 3, P::OneSecond, 8000, 16000, 3 * 8000 + 2 * 16000},
        // As long as the range: the slowed copy's duration.
        {8000, 0.8, 2, P::AsLongAsTheRange, 10000, 10000, 30000},
        {1000, 0.7, 5, P::None, 1429, 0, 5 * 1429},
        {8000, 1.0, PlayProgram::kUntilStopped, P::None, 8000, 0, -1},
        {0, 1.0, 1, P::None, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frames << " at " << c.speed << " x" << c.repeats);
        const PlayProgram program = Program(c.frames, c.speed, c.repeats, c.pause);
        EXPECT_EQ(program.PassFrames(), c.pass);
        EXPECT_EQ(program.PauseFrames(), c.pauseFrames);
        EXPECT_EQ(program.TotalFrames(), c.total);
    }
}

TEST(PlayProgram, PlayedFramesMapBackToTheRange)
{
    // 8000 frames at 50 %: a copy of 16000, then 16000 of pause, twice.
    const PlayProgram program = Program(8000, 0.5, 2, PlayProgram::Pause::OneSecond);
    struct Case {
        int64_t played;
        int pass, offset;
        bool inPause, finished;
    };
    // Each copy lasts 16000 frames and is followed by a 16000-frame pause, so copy 1 starts at
    // 32000 and the whole ends at 48000. rangeOffset is the position in the copy times the speed:
    // 2 gives 1, and 40000 - 32000 = 8000 gives 4000. During a pause it holds at 8000, and
    // negative counts read as 0.
    const Case cases[] = {
        {-5, 0, 0, false, false},        {0, 0, 0, false, false},
        {2, 0, 1, false, false},         {15999, 0, 7999, false, false},
        {16000, 0, 8000, true, false},   {31999, 0, 8000, true, false},
        {32000, 1, 0, false, false},     {40000, 1, 4000, false, false},
        {47999, 1, 7999, false, false},  {48000, 1, 8000, false, true},
        {1000000, 1, 8000, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.played);
        const PlayProgram::Where where = program.At(c.played);
        EXPECT_EQ(where.pass, c.pass);
        EXPECT_EQ(where.rangeOffset, c.offset);
        EXPECT_EQ(where.inPause, c.inPause);
        EXPECT_EQ(where.finished, c.finished);
    }
    // Until stopped it never finishes and keeps counting copies.
    const PlayProgram endless =
        Program(8000, 1.0, PlayProgram::kUntilStopped, PlayProgram::Pause::None);
    // 8000 * 1000 + 10 frames is 1000 whole copies plus 10, so the zero-based pass is 1000 at
    // offset 10.
    EXPECT_FALSE(endless.At(8000LL * 1000 + 10).finished);
    EXPECT_EQ(endless.At(8000LL * 1000 + 10).pass, 1000);
    EXPECT_EQ(endless.At(8000LL * 1000 + 10).rangeOffset, 10);
}
