#pragma once

#include <optional>
#include <vector>

#include "GradedCheck.h"

// The current lesson's last graded check while the lesson stays current, and
// the hints the learner has asked for since.
class GradingSession
{
public:
    // A new check: its result is kept and no hint has been given for it.
    void Keep(GradedResult result);
    // Another lesson is current: nothing is kept.
    void Forget();

    const std::optional<GradedResult>& Result() const { return m_result; }
    int HintPresses() const { return m_hintPresses; }
    // The letters shown of each word (HintLetters at the presses so far);
    // empty without a check.
    std::vector<int> Hints() const;

    enum class Hint {
        NoCheck,  // nothing graded yet: no hint to give
        AllShown, // every missing word is already whole; nothing changes
        OneMore,  // one more letter shown
    };
    Hint AskHint();

private:
    std::optional<GradedResult> m_result;
    int m_hintPresses = 0;
};
