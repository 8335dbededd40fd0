#pragma once

// Bookkeeping of the playback ticker: the cursor runs over the playback range
// in steps, one per tick, while a countdown of the sound's duration goes down
// by 50 ms per tick (the timer fires every 47 ms, so the cursor finishes a
// little before the sound does).
struct PlaybackTicker {
    static constexpr int kTickMs = 47;
    static constexpr int kCountdownPerTickMs = 50;
    // The end timer fires this long after the sound's expected end.
    static constexpr int kEndMarginMs = 100;

    int remainMs = 0;  // duration still to count down
    int cursorPos = 0; // in samples, on the scale of the playback range
    int cursorStep = 0;

    // The ticker for a range of `length` samples from `start` at `sampleFreq` Hz.
    static PlaybackTicker Start(int start, int length, int sampleFreq);
    // Interval of the end timer for the same range, in milliseconds.
    static int EndTimerMs(int length, int sampleFreq);

    struct Tick {
        int cursorPos = 0;       // where this tick moved the cursor
        bool drawCursor = false; // the cursor is still inside the range
        bool finished = false;   // the countdown has run out: stop the ticker
    };
    // One tick for a range ending before sample `rangeEnd`; when it finishes,
    // the bookkeeping is back to zero, but the tick still tells where the
    // cursor went, so its last position can be drawn and analysed.
    Tick Advance(int rangeEnd);
    // One tick on the device's clock, for a sound that plays: the cursor
    // takes its step but never passes `heard`, the sample the device has
    // played up to (on the range's scale), and never goes back; the countdown
    // runs down as in Advance, but the ticker finishes only with the sound
    // (`soundDone`), and then at the range's end. When the device keeps pace,
    // the steps are Advance's.
    Tick Follow(int rangeEnd, int heard, bool soundDone);
};
