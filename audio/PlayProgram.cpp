/*
 * Turns a play program into frame counts at the device and maps played frames back onto the
 * recording. PassFrames is the length of one copy after slowing. PauseFrames and TotalFrames build
 * on it. At divides the played frames by one period, which is a copy plus its pause: the quotient
 * gives the copy, and the remainder falls either in that copy or in the pause after it.
 */
#include "PlayProgram.h"

#include <algorithm>
#include <cmath>

int64_t PlayProgram::PassFrames() const
{
    if (rangeFrames <= 0 || speed <= 0.0)
        return 0;
    // Taking at least 1 gives any non-empty range one played frame. For example, 44100 frames at
    // speed 0.5 give 88200.
    return std::max<int64_t>(1, std::llround(rangeFrames / speed));
}

int64_t PlayProgram::PauseFrames() const
{
    switch (pause) {
    case Pause::OneSecond:
        // One second holds as many frames as the sampling rate.
        return sampleFreq;
    case Pause::AsLongAsTheRange:
        return PassFrames();
    case Pause::None:
        break;
    }
    return 0;
}

int64_t PlayProgram::TotalFrames() const
{
    if (repeats == kUntilStopped)
        return -1;
    const int64_t copies = std::max(repeats, 1);
    // For example, 3 copies of 88200 frames with 44100-frame pauses give 3 * 88200 + 2 * 44100 =
    // 352800, since no pause follows the last copy. A negative `repeats` counts as one copy.
    return copies * PassFrames() + (copies - 1) * PauseFrames();
}

PlayProgram::Where PlayProgram::At(int64_t played) const
{
    Where where;
    const int64_t pass = PassFrames();
    const int64_t total = TotalFrames();
    // An empty range or a speed of zero or less counts as finished at once. In that case the
    // cursor rests at the range's end in the last copy.
    if (pass <= 0 || (total >= 0 && played >= total)) {
        where.pass = std::max(repeats, 1) - 1;
        where.rangeOffset = rangeFrames;
        where.finished = true;
        return where;
    }
    played = std::max<int64_t>(played, 0);
    const int64_t period = pass + PauseFrames();
    where.pass = static_cast<int>(played / period);
    const int64_t into = played % period;
    if (into >= pass) {
        where.inPause = true;
        where.rangeOffset = rangeFrames;
        return where;
    }
    // The stretch is even over the copy, so played time maps linearly back.
    where.rangeOffset = static_cast<int>(
        std::min<int64_t>(rangeFrames, into * static_cast<int64_t>(rangeFrames) / pass));
    return where;
}
