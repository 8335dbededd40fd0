#pragma once

#include <cstdint>

// What a play command plays: one range of the recording, slowed to `speed`
// (1.0 = as recorded), played `repeats` times with silence between the
// copies. All lengths are in frames at the recording's rate; a copy of the
// range lasts `PassFrames()` frames at the device, because slowing makes it
// longer. The pause "as long as the range" is the copy's played duration, so
// a learner who shadows a slowed copy has the same slowed time to do it.
struct PlayProgram {
    enum class Pause { None, OneSecond, AsLongAsTheRange };
    // `repeats` of 0 plays until stopped.
    static constexpr int kUntilStopped = 0;

    int rangeFrames = 0;
    int sampleFreq = 0;
    double speed = 1.0;
    int repeats = 1;
    Pause pause = Pause::None;

    // The frames of one played copy: the range's length divided by the speed, rounded.
    int64_t PassFrames() const;
    // The frames of silence between two copies.
    int64_t PauseFrames() const;
    // The whole program's frames; negative when it plays until stopped.
    int64_t TotalFrames() const;

    // Where the program is after `played` frames have been heard.
    struct Where {
        int pass = 0;         // the copy being played (or the one before the pause)
        int rangeOffset = 0;  // the source frame under the cursor, 0 … rangeFrames
        bool inPause = false; // between two copies: the cursor waits at the range's end
        bool finished = false;
    };
    Where At(int64_t played) const;

    // True when the device can be handed the range's samples as they are.
    bool IsPlainCopy() const { return speed == 1.0; }
};
