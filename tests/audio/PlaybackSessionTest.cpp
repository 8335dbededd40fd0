#include <gtest/gtest.h>

#include "PlaybackSession.h"
#include "TestPrograms.h"

namespace
{

PlaybackSession::Device Device(uint64_t serial, bool finished, int64_t played)
{
    PlaybackSession::Device device;
    device.serial = serial;
    device.soundFinished = finished;
    device.playedFrames = played;
    return device;
}

TEST(PlaybackSession, TheSoundPlaysUntilTheDeviceEndsItMovesOnOrStalls)
{
    using Sound = PlaybackSession::Sound;
    PlaybackSession session;
    session.Start(Program(16000, 1.0, 1, PlayProgram::Pause::None), 0);
    session.SoundStarted(true, 7, 1000);

    struct Case {
        const char* what;
        PlaybackSession::Device device;
        int64_t nowMs;
        Sound expected;
    };
    const Case cases[] = {
        {"first figures", Device(7, false, 0), 1000, Sound::Playing},
        {"no progress yet", Device(7, false, 0), 2999, Sound::Playing},
        {"progress", Device(7, false, 512), 3500, Sound::Playing},
        {"another sound on the device", Device(8, false, 512), 3600, Sound::Ended},
        {"the device finished it", Device(7, true, 16000), 3600, Sound::Ended},
        {"still no progress short of the limit", Device(7, false, 512), 5499, Sound::Playing},
        {"no progress for the limit", Device(7, false, 512), 5500, Sound::Stalled},
        // Said once: from then on the session runs as without sound.
        {"after the stall", Device(7, false, 1024), 5600, Sound::Ended},
    };
    for (const Case& c : cases)
        EXPECT_EQ(session.Check(c.device, c.nowMs), c.expected) << c.what;
    EXPECT_FALSE(session.IsOnDevice());

    PlaybackSession silent;
    silent.Start(Program(16000, 1.0, 1, PlayProgram::Pause::None), 0);
    silent.SoundStarted(false, 9, 0);
    EXPECT_EQ(silent.Check(Device(9, false, 100), 10), Sound::Ended);
}

TEST(PlaybackSession, TheCursorFollowsTheDeviceAndStartsOverWithEachCopy)
{
    const int start = 1000;
    const int end = start + 16000;
    PlaybackSession session;
    session.Start(Program(16000, 1.0, 2, PlayProgram::Pause::None), start);
    session.SoundStarted(true, 1, 0);
    const int step = session.ticker.cursorStep;
    ASSERT_GT(step, 0);

    // The device lags: the cursor waits at what it has played.
    PlaybackSession::Step lagging = session.Follow(start, end, step / 2, false);
    EXPECT_EQ(lagging.tick.cursorPos, start + step / 2);
    // The tick is handed back, not taken: the session's own ticker is still
    // where it was until the caller stores the step.
    EXPECT_EQ(session.ticker.cursorPos, start);
    session.ticker = lagging.ticker;

    // Near the end of the first copy.
    session.ticker.cursorPos = end - 10;
    const PlaybackSession::Step late = session.Follow(start, end, 15995, false);
    EXPECT_GT(late.tick.cursorPos, end - 10);
    session.ticker = late.ticker;

    // The second copy has begun: the cursor is back at the range's start.
    const PlaybackSession::Step second = session.Follow(start, end, 16000 + 100, false);
    EXPECT_EQ(second.tick.cursorPos, start + 100);
    EXPECT_TRUE(second.tick.drawCursor);
    session.ticker = second.ticker;

    const PlaybackSession::Step done = session.Follow(start, end, 32000, true);
    EXPECT_TRUE(done.tick.finished);
    EXPECT_EQ(done.tick.cursorPos, end);
}

TEST(PlaybackSession, ASlowedProgramSlowsTheCursorAndTheEndTimer)
{
    struct Case {
        PlayProgram program;
        int cursorStep;
        int endTimerMs;
    };
    const Case cases[] = {
        {Program(16000, 1.0, 1, PlayProgram::Pause::None), 761, 1100},
        {Program(16000, 0.5, 1, PlayProgram::Pause::None), 390, 2100},
        // Two copies with a second between them.
        {Program(16000, 1.0, 2, PlayProgram::Pause::OneSecond), 761, 3100},
        // Until stopped: the end timer waits for one copy, then the device says.
        {Program(16000, 0.5, PlayProgram::kUntilStopped, PlayProgram::Pause::None), 390, 2100},
    };
    for (const Case& c : cases) {
        PlaybackSession session;
        session.Start(c.program, 0);
        EXPECT_EQ(session.ticker.cursorStep, c.cursorStep) << c.program.speed;
        EXPECT_EQ(session.EndTimerMs(), c.endTimerMs) << c.program.repeats;
    }
}

} // namespace
