/*
 * Keeps one play command's state between timer ticks. Start sets the program and a fresh ticker.
 * SoundStarted records whether the device took the sound, and under which serial. Check holds the
 * device's report against that serial and against its last progress. Advance moves the cursor on
 * the ticker alone, and Follow moves it by the frames the device reports. Both return the ticker
 * after the tick without storing it.
 */
#include "PlaybackSession.h"

#include <algorithm>
#include <cmath>
#include <limits>

void PlaybackSession::Start(const PlayProgram& program, int rangeStart)
{
    m_program = program;
    m_pass = 0;
    ticker = StartTicker(rangeStart, program.rangeFrames);
}

void PlaybackSession::SoundStarted(bool onDevice, uint64_t serial, int64_t nowMs)
{
    m_onDevice = onDevice;
    m_serial = serial;
    // With -1, the device's first report counts as progress, even at 0 played frames, so the stall
    // clock starts from it.
    m_lastHeardFrames = -1;
    m_lastProgressMs = nowMs;
}

void PlaybackSession::Stop()
{
    ticker = PlaybackTicker{};
    m_onDevice = false;
}

int PlaybackSession::EndTimerMs() const
{
    const int64_t total = m_program.TotalFrames();
    // When the program repeats until stopped, one copy is timed. The count is capped at INT_MAX
    // before it is narrowed to int.
    const int64_t timed = total >= 0 ? total : m_program.PassFrames();
    return PlaybackTicker::EndTimerMs(
        static_cast<int>(std::min<int64_t>(timed, std::numeric_limits<int>::max())),
        m_program.sampleFreq);
}

PlaybackSession::Sound PlaybackSession::Check(const Device& device, int64_t nowMs)
{
    // A different serial means the device has since been given another sound.
    if (!m_onDevice || device.serial != m_serial || device.soundFinished)
        return Sound::Ended;
    if (device.playedFrames != m_lastHeardFrames) {
        m_lastHeardFrames = device.playedFrames;
        m_lastProgressMs = nowMs;
        return Sound::Playing;
    }
    // For example, with last progress at 1000 ms, a check at 2999 ms still says Playing and one at
    // 3000 ms says Stalled.
    if (nowMs - m_lastProgressMs < kStallMs)
        return Sound::Playing;
    // Clearing this makes later checks return Ended, so Stalled is reported only once.
    m_onDevice = false;
    return Sound::Stalled;
}

PlaybackSession::Step PlaybackSession::Advance(int rangeEnd) const
{
    // The session's own ticker is copied and left unchanged.
    Step step{{}, ticker};
    step.tick = step.ticker.Advance(rangeEnd);
    return step;
}

PlaybackSession::Step PlaybackSession::Follow(int rangeStart, int rangeEnd, int64_t playedFrames,
                                              bool soundDone)
{
    // Where the sound the device has played lies in the range.
    const PlayProgram::Where where = m_program.At(playedFrames);
    Step step{{}, ticker};
    // A new copy restarts the cursor at the range's start. Once the sound is done, no restart
    // happens, so the last tick lands at the range's end.
    if (!soundDone && where.pass != m_pass) {
        m_pass = where.pass;
        step.ticker = StartTicker(rangeStart, rangeEnd - rangeStart);
    }
    step.tick = step.ticker.Follow(rangeEnd, rangeStart + where.rangeOffset, soundDone);
    return step;
}

PlaybackTicker PlaybackSession::StartTicker(int rangeStart, int rangeLength) const
{
    // The cursor crosses the range at the rate of the sound: slowed with it.
    const int rate =
        std::max(1, static_cast<int>(std::lround(m_program.sampleFreq * m_program.speed)));
    return PlaybackTicker::Start(rangeStart, rangeLength, rate);
}
