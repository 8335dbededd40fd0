/*
 * Computes the cursor ticker's countdown and step from a range's length and rate, then moves the
 * cursor one tick at a time. Advance keeps the ticker's own pace. Follow keeps that pace but never
 * lets the cursor pass what the device has played.
 */
#include "PlaybackTicker.h"

#include <algorithm>

namespace
{

// Duration of `length` samples in whole milliseconds, truncated.
int DurationMs(int length, int sampleFreq)
{
    // For example, 22050 samples at 44100 Hz give 500 ms.
    return static_cast<int>(static_cast<double>(length) / sampleFreq * 1000.0);
}

} // namespace

PlaybackTicker PlaybackTicker::Start(int start, int length, int sampleFreq)
{
    PlaybackTicker ticker;
    ticker.remainMs = DurationMs(length, sampleFreq);
    ticker.cursorPos = start;
    // The range is split over the countdown's ticks plus one. For example, 44100 samples over 1000
    // ms makes 20 ticks + 1, a step of 2100. The +1 keeps the divisor nonzero when less than one
    // tick's countdown remains.
    ticker.cursorStep = length / (ticker.remainMs / kCountdownPerTickMs + 1);
    return ticker;
}

int PlaybackTicker::EndTimerMs(int length, int sampleFreq)
{
    // For example, 44100 samples at 44100 Hz give 1000 + 100 = 1100 ms.
    return static_cast<int>(static_cast<double>(length) * 1000.0 / sampleFreq) + kEndMarginMs;
}

PlaybackTicker::Tick PlaybackTicker::Advance(int rangeEnd)
{
    Tick tick;
    cursorPos += cursorStep;
    tick.cursorPos = cursorPos;
    tick.drawCursor = cursorPos < rangeEnd;
    remainMs -= kCountdownPerTickMs;
    if (remainMs <= 0) {
        tick.finished = true;
        *this = PlaybackTicker{};
    }
    return tick;
}

PlaybackTicker::Tick PlaybackTicker::Follow(int rangeEnd, int heard, bool soundDone)
{
    Tick tick;
    if (soundDone) {
        tick.cursorPos = rangeEnd;
        tick.finished = true;
        *this = PlaybackTicker{};
        return tick;
    }
    // The inner min holds the step back at `heard`. The outer max keeps the cursor from moving
    // back when `heard` lies behind it.
    cursorPos = std::max(cursorPos, std::min(cursorPos + cursorStep, heard));
    tick.cursorPos = cursorPos;
    tick.drawCursor = cursorPos < rangeEnd;
    // The countdown stops at zero here, so only `soundDone` ends a followed ticker.
    remainMs = std::max(remainMs - kCountdownPerTickMs, 0);
    return tick;
}
