#pragma once

#include <string>

// The learner's choices for how a play command plays the range: its speed,
// how many times, and the silence between the copies. Kept between runs as
// three numbers; any stored value out of range falls back to its default.
class PlaybackChoices
{
public:
    enum class Pause { None = 0, OneSecond = 1, AsLongAsTheRange = 2 };
    static constexpr int kUntilStopped = 0;
    static constexpr int kSlowestPercent = 50;
    static constexpr int kStepPercent = 10;

    // From stored values: speed in percent, repeat count, pause as 0, 1, 2.
    static PlaybackChoices FromStored(long speedPercent, long repeats, long pause);

    int SpeedPercent() const { return m_speedPercent; }
    int Repeats() const { return m_repeats; }
    Pause PauseKind() const { return m_pause; }

    // 10 % slower or faster, 50 … 100 %; false (no change) at the limit.
    bool Slower();
    bool Faster();
    // 1, 2, 3, 5 or kUntilStopped; false for any other count.
    bool SetRepeats(int repeats);
    // None → 1 s → as long as the range → none.
    void CyclePause();

    // "速さ 80 %  繰り返し 3 回  間 1 秒", UTF-8, for the status bar.
    std::string StatusText() const;

private:
    int m_speedPercent = 100;
    int m_repeats = 1;
    Pause m_pause = Pause::None;
};

// The status bar's "where am I": cursor time, range start–end and the
// recording's length, in seconds with two decimals, e.g.
// "1.23 s  [0.80–2.40]  / 9.98 s" (UTF-8).
std::string PositionText(double cursorSeconds, double rangeStart, double rangeEnd,
                         double lengthSeconds);
