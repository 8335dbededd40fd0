#pragma once

#include <cstdint>

#include "PlayProgram.h"
#include "PlaybackTicker.h"

// One play command's playback from its start to its stop: the program it
// plays (range, speed, repeats, pause), the ticker's bookkeeping of the
// cursor, and whether its sound is on the device, whose clock then drives the
// cursor and the end. Without sound on the device the cursor and the end run
// on the ticker alone, as if it played. The caller reads the device and the
// clock and hands their figures in, so the session runs without either.
class PlaybackSession
{
public:
    // A device that plays nothing for this long is taken as stalled.
    static constexpr int64_t kStallMs = 2000;

    // What the device says about the sound it was last given.
    struct Device {
        uint64_t serial = 0; // AudioDevice::Serial
        bool soundFinished = true;
        int64_t playedFrames = 0;
    };

    // The cursor's bookkeeping (remaining countdown, cursor, step).
    PlaybackTicker ticker;

    // A new command: `program` over the range from sample `rangeStart`, the
    // cursor at its start and at the program's pace, the first copy.
    void Start(const PlayProgram& program, int rangeStart);
    // Whether the command's sound went to the device, the device's serial
    // for it, and the time (steady clock, ms) it did.
    void SoundStarted(bool onDevice, uint64_t serial, int64_t nowMs);
    // The command is over: the bookkeeping back to zero, no sound.
    void Stop();

    const PlayProgram& Program() const { return m_program; }
    bool IsOnDevice() const { return m_onDevice; }
    // The end timer's interval: after the program's expected end, or one
    // copy's when it repeats until stopped.
    int EndTimerMs() const;

    enum class Sound { Playing, Ended, Stalled };
    // Whether the command's sound still plays: not when it never went to the
    // device, the device has since been given another or has finished it.
    // Stalled (said once; the session then goes on as without sound) when the
    // device has played nothing new for kStallMs.
    Sound Check(const Device& device, int64_t nowMs);

    // One tick of the cursor over the range rangeStart .. rangeEnd - 1 and the
    // bookkeeping after it (PlaybackTicker::Advance and Follow say how they
    // differ). On the device's clock, `playedFrames` is what the device had
    // played at the tick and `soundDone` whether its sound has ended; each new
    // copy starts the cursor again at the range's start.
    struct Step {
        PlaybackTicker::Tick tick;
        PlaybackTicker ticker;
    };
    Step Advance(int rangeEnd) const;
    Step Follow(int rangeStart, int rangeEnd, int64_t playedFrames, bool soundDone);

private:
    PlaybackTicker StartTicker(int rangeStart, int rangeLength) const;

    PlayProgram m_program;
    bool m_onDevice = false;
    uint64_t m_serial = 0;
    int m_pass = 0;
    // The device's last progress, to tell a device that stalls.
    int64_t m_lastHeardFrames = -1;
    int64_t m_lastProgressMs = 0;
};
