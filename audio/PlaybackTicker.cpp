#include "PlaybackTicker.h"

namespace
{

// Duration of `length` samples in whole milliseconds, truncated.
int DurationMs(int length, int sampleFreq)
{
    return static_cast<int>(static_cast<double>(length) / sampleFreq * 1000.0);
}

} // namespace

PlaybackTicker PlaybackTicker::Start(int start, int length, int sampleFreq)
{
    PlaybackTicker ticker;
    ticker.remainMs = DurationMs(length, sampleFreq);
    ticker.cursorPos = start;
    ticker.cursorStep = length / (ticker.remainMs / kCountdownPerTickMs + 1);
    return ticker;
}

int PlaybackTicker::EndTimerMs(int length, int sampleFreq)
{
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
