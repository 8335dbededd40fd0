/*
 * Keeps the play command's speed, repeat count and pause within their allowed values and renders
 * them, with the cursor position, as status-bar text. FromStored checks each saved number on its
 * own, so an invalid one keeps its default while the other two still load. Slower, Faster,
 * SetRepeats and CyclePause then change one choice without leaving the allowed set.
 */
#include "PlaybackChoices.h"

#include <cstdio>

namespace
{

bool IsRepeatCount(long repeats)
{
    // 0 (kUntilStopped) is accepted alongside 1, 2, 3 and 5; a count of 4 or above 5 is rejected.
    return repeats == 1 || repeats == 2 || repeats == 3 || repeats == 5 ||
           repeats == PlaybackChoices::kUntilStopped;
}

} // namespace

PlaybackChoices PlaybackChoices::FromStored(long speedPercent, long repeats, long pause)
{
    PlaybackChoices choices;
    // The multiple-of-10 test keeps the speed on the grid Slower and Faster step along, so a
    // stored 75 falls back to 100.
    if (speedPercent >= kSlowestPercent && speedPercent <= 100 && speedPercent % kStepPercent == 0)
        choices.m_speedPercent = static_cast<int>(speedPercent);
    if (IsRepeatCount(repeats))
        choices.m_repeats = static_cast<int>(repeats);
    if (pause >= 0 && pause <= 2)
        choices.m_pause = static_cast<Pause>(pause);
    return choices;
}

bool PlaybackChoices::Slower()
{
    if (m_speedPercent <= kSlowestPercent)
        return false;
    m_speedPercent -= kStepPercent;
    return true;
}

bool PlaybackChoices::Faster()
{
    if (m_speedPercent >= 100)
        return false;
    m_speedPercent += kStepPercent;
    return true;
}

bool PlaybackChoices::SetRepeats(int repeats)
{
    if (!IsRepeatCount(repeats))
        return false;
    m_repeats = repeats;
    return true;
}

void PlaybackChoices::CyclePause()
{
    // Modulo 3 wraps AsLongAsTheRange (2) back to None (0).
    m_pause = static_cast<Pause>((static_cast<int>(m_pause) + 1) % 3);
}

std::string PlaybackChoices::StatusText() const
{
    std::string text = "速さ " + std::to_string(m_speedPercent) + " %  ";
    text += m_repeats == kUntilStopped ? std::string("繰り返し 停止まで")
                                       : "繰り返し " + std::to_string(m_repeats) + " 回";
    switch (m_pause) {
    case Pause::None:
        text += "  間 なし";
        break;
    case Pause::OneSecond:
        text += "  間 1 秒";
        break;
    case Pause::AsLongAsTheRange:
        text += "  間 範囲と同じ";
        break;
    }
    return text;
}

std::string PositionText(double cursorSeconds, double rangeStart, double rangeEnd,
                         double lengthSeconds)
{
    char text[128];
    std::snprintf(text, sizeof text, "%.2f s  [%.2f\xE2\x80\x93%.2f]  / %.2f s", cursorSeconds,
                  rangeStart, rangeEnd, lengthSeconds);
    return text;
}
